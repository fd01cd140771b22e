// One print job on a QPrinter: the page's picture fills its full width and the top 60 % of
// its height, texts compressed with it.
#pragma once

#include <memory>

#include <QPainter>

#include "platform/qt/qt_painter_surface.h"
#include "platform/window_system.h"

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

 private:
  explicit QtPrintJob(std::unique_ptr<QPrinter> printer);

  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  std::unique_ptr<QtPainterSurface> surface_;
  bool pageOpen_ = true;
};
