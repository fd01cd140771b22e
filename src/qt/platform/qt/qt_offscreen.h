// Drawing without a window, for velmora-batch: a graphics session that gives the painted
// graphs their fonts, and a paint whose only output is the PIC file it writes. The header
// needs no Qt.
#pragma once

#include <functional>
#include <memory>

#include "platform/surface.h"

// While it lives, a Qt GUI application exists: on the offscreen platform when no display is
// at hand, with a private runtime folder when the session has none (so that Qt prints no
// warning about a shared one), and with C number formatting, which Qt would otherwise take
// from the environment. Does nothing when an application exists already.
class OffscreenGraphics {
 public:
  OffscreenGraphics();
  ~OffscreenGraphics();
  OffscreenGraphics(const OffscreenGraphics&) = delete;
  OffscreenGraphics& operator=(const OffscreenGraphics&) = delete;

 private:
  struct Application;
  std::unique_ptr<Application> application_;
};

// Runs draw on a width x height surface that keeps no picture: it claims the full extent over
// a one-pixel image whose drawing is clipped away. The PIC output of a paint depends on the
// surface only through its extent and its font. Needs an OffscreenGraphics.
void paintForPicOnly(int width, int height, const std::function<void(Surface&)>& draw);
