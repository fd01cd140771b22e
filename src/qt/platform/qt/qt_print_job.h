// One print job on a QPrinter: the page's picture fills its full width and the top 60 % of
// its height, texts compressed with it.
#pragma once

#include <memory>

#include <QPainter>

#include "platform/qt/qt_painter_surface.h"
#include "core/safe_output.h"
#include "platform/window_system.h"

class QBuffer;
class QPdfWriter;
class QPrinter;

class QtPrintJob : public PrintJob {
 public:
  // Begins the first page; null when the printer cannot be drawn on.
  static std::unique_ptr<QtPrintJob> start(std::unique_ptr<QPrinter> printer);
  ~QtPrintJob() override;

  // The surface is the printable area in printer pixels, width by height.
  Surface& surface() override;
  // The next use of the surface begins a new page.
  void endPage() override;
  // Sends the job; nothing more is drawn.
  void endDocument() override;
  // Ends the job; a job printed to a PDF file was drawn in memory and is written now through
  // a temporary file renamed into place, so the file is whole or not there.
  bool finish(OutputFailure& failure) override;

 private:
  explicit QtPrintJob(std::unique_ptr<QPrinter> printer);

  std::unique_ptr<QPrinter> printer_;
  // Printing to a PDF file: the page is drawn on pdf_ into buffer_, written at finish.
  std::string pdfPath_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QPdfWriter> pdf_;
  QPainter painter_;
  std::unique_ptr<QtPainterSurface> surface_;
  bool pageOpen_ = true;
};
