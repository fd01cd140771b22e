#include "platform/qt/qt_print_job.h"

#include <QPrinter>

namespace {
constexpr double kPictureHeightShare = 0.6;
}

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

std::unique_ptr<QtPrintJob> QtPrintJob::start(std::unique_ptr<QPrinter> printer) {
  std::unique_ptr<QtPrintJob> job(new QtPrintJob(std::move(printer)));
  if (!job->painter_.begin(job->printer_.get())) return nullptr;
  // The painter's origin is the top-left corner of the printable area, in printer pixels.
  job->surface_ = std::make_unique<QtPainterSurface>(job->painter_, job->printer_->width(),
                                                     job->printer_->height(), kPictureHeightShare);
  return job;
}

QtPrintJob::~QtPrintJob() { endDocument(); }

Surface& QtPrintJob::surface() {
  if (!pageOpen_) {
    printer_->newPage();
    pageOpen_ = true;
  }
  return *surface_;
}

void QtPrintJob::endPage() { pageOpen_ = false; }

void QtPrintJob::endDocument() {
  if (painter_.isActive()) painter_.end();
}
