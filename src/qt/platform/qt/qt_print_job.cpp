#include "platform/qt/qt_print_job.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>

namespace {
constexpr double kPictureHeightShare = 0.6;
}

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

std::unique_ptr<QtPrintJob> QtPrintJob::start(std::unique_ptr<QPrinter> printer) {
  std::unique_ptr<QtPrintJob> job(new QtPrintJob(std::move(printer)));
  QPrinter& p = *job->printer_;
  QPaintDevice* device = &p;
  if (p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty()) {
    // The same page, drawn in memory: nothing touches the file before the page is whole.
    job->pdfPath_ = QFile::encodeName(p.outputFileName()).toStdString();
    job->buffer_ = std::make_unique<QBuffer>();
    job->buffer_->open(QIODevice::WriteOnly);
    job->pdf_ = std::make_unique<QPdfWriter>(job->buffer_.get());
    job->pdf_->setPageLayout(p.pageLayout());
    job->pdf_->setResolution(p.resolution());
    job->pdf_->setTitle(p.docName());
    job->pdf_->setCreator(p.creator());
    device = job->pdf_.get();
  }
  if (!job->painter_.begin(device)) return nullptr;
  // The painter's origin is the top-left corner of the printable area, in printer pixels.
  job->surface_ = std::make_unique<QtPainterSurface>(job->painter_, device->width(),
                                                     device->height(), kPictureHeightShare);
  return job;
}

QtPrintJob::~QtPrintJob() { endDocument(); }

Surface& QtPrintJob::surface() {
  if (!pageOpen_) {
    if (pdf_)
      pdf_->newPage();
    else
      printer_->newPage();
    pageOpen_ = true;
  }
  return *surface_;
}

void QtPrintJob::endPage() { pageOpen_ = false; }

void QtPrintJob::endDocument() {
  OutputFailure failure;
  finish(failure);
}

bool QtPrintJob::finish(OutputFailure& failure) {
  if (!painter_.isActive()) return true;
  const bool ended = painter_.end();
  if (!pdf_) return true;
  pdf_.reset();
  const QByteArray bytes = buffer_->data();
  buffer_.reset();
  if (!ended || bytes.isEmpty()) {
    failure = {pdfPath_, "the page could not be drawn", 0, true};
    return false;
  }
  return writeFileSafely(pdfPath_, std::string_view(bytes.constData(), bytes.size()), failure);
}
