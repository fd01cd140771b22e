#include "platform/qt/qt_print_job.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <csignal>

#include <sys/resource.h>

#include "support/test_directory.h"

namespace {

// A printer that prints to a PDF file, as "Print to File" does.
std::unique_ptr<QPrinter> pdfPrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setDocName("Print: Printing");
  return printer;
}

// Searches the raw PDF bytes for "/Type /Page" and one delimiter after it, so that the "/Type
// /Pages" node of the page tree is not counted. A file that cannot be opened gives -1, which
// matches no expected count.
int pageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  QByteArray pdf = file.readAll();
  return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                          pdf.count("/Type /Page/") + pdf.count("/Type /Page "));
}

void drawLine(Surface& surface) {
  surface.setPen({{0, 0, 0}, 1});
  surface.moveTo(0, 0);
  surface.lineTo(surface.width(), surface.height());
}

TEST(QtPrintJobTest, AJobPrintsItsPagesOnThePrintableArea) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtprint").string()));
  for (int pages : {1, 2}) {
    SCOPED_TRACE(pages);
    QString path = dir.filePath(QString("job%1.pdf").arg(pages));
    auto printer = pdfPrinter(path);
    // Read before the move below, which leaves this pointer null.
    int width = printer->width(), height = printer->height();
    auto job = QtPrintJob::start(std::move(printer));
    ASSERT_NE(job, nullptr);
    for (int page = 0; page < pages; ++page) {
      EXPECT_EQ(job->surface().width(), width);
      EXPECT_EQ(job->surface().height(), height);
      drawLine(job->surface());
      job->endPage();
    }
    job->endDocument();
    EXPECT_EQ(pageCount(path), pages);
  }
  dir.removeRecursively();
}

// A file that cannot be written whole is not written at all, and the job says why: a missing
// folder, and a disk that fills up while the file is written (a file size limit stands in for
// it). An earlier file of that name stays as it was.
TEST(QtPrintJobTest, AFileThatCannotBeWrittenWholeIsNotWritten) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtprintfail").string()));
  struct Case {
    const char* what;
    QString path;
    rlim_t sizeLimit;  // RLIM_INFINITY: none
    bool earlierFile;
  } cases[] = {
      {"folder missing", dir.filePath("none/job.pdf"), RLIM_INFINITY, false},
      {"disk full", dir.filePath("full.pdf"), 300, false},
      {"disk full over an earlier file", dir.filePath("earlier.pdf"), 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.earlierFile) {
      QFile earlier(c.path);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
    }
    auto job = QtPrintJob::start(pdfPrinter(c.path));
    ASSERT_NE(job, nullptr);
    drawLine(job->surface());
    job->endPage();
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit != RLIM_INFINITY) {
      rlimit limit = before;
      limit.rlim_cur = c.sizeLimit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    OutputFailure failure;
    const bool finished = job->finish(failure);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(failure.reason.empty());
    EXPECT_EQ(failure.path, c.path.toStdString());
    QFile file(c.path);
    if (c.earlierFile) {
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), QByteArray("earlier"));
    } else {
      EXPECT_FALSE(file.exists()) << "a file cut short was left";
    }
    // Nothing beside it either: the temporary file went with the failure.
    QFileInfo info(c.path);
    const QStringList left = QDir(info.absolutePath()).entryList(QDir::Files);
    EXPECT_EQ(left.size(), c.earlierFile ? 1 : 0) << left.join(' ').toStdString();
    if (c.earlierFile) QFile::remove(c.path);
  }
  dir.removeRecursively();
}

}  // namespace
