/*
 * Prints through QtPrintJob into PDF files and counts the pages that come out. A job takes over a
 * configured printer, offers its surface for drawing, and needs endPage after each page and
 * endDocument before the file is read. A printer whose output cannot be opened yields a null job
 * instead.
 */
#include "platform/qt/qt_print_job.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>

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

TEST(QtPrintJobTest, APrinterThatCannotBeDrawnOnGivesNoJob) {
  EXPECT_EQ(QtPrintJob::start(pdfPrinter("/nonexistent-folder/job.pdf")), nullptr);
}

}  // namespace
