// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

class QWidget;
struct xcb_connection_t;

// The frame's short road to an X11 window: the changed box of 0x00RRGGBB
// pixels goes to the server in one PutImage, past Qt's backing store. It
// applies only where those pixels are the window's own format (a 24-bit
// TrueColor window, 32 bits a pixel, the server's byte order little-endian)
// and nothing scales them; elsewhere (Wayland, offscreen, scaled screens)
// Put answers false and the caller repaints through Qt.
//
// Qt's backing store no longer holds what the window shows, so an expose
// (a menu closed over the window, a restore) must repaint from the frame
// rather than flush the store: Watch makes it so.
class TX11Frame {
 public:
  TX11Frame() = default;
  ~TX11Frame();
  TX11Frame(const TX11Frame&) = delete;
  TX11Frame& operator=(const TX11Frame&) = delete;

  // The box left, top, width x height of a frame stride pixels wide and rows
  // high, whose first row starts at frame, to the same place in widget's
  // window. False: nothing was sent (also for a box not inside the frame),
  // repaint through Qt.
  bool Put(QWidget* widget, const std::uint32_t* frame, int stride, int rows, int left, int top,
           int width, int height);

  // Forgets the window (its native window is about to change or go).
  void Reset();

 private:
  bool Usable(QWidget* widget);

  xcb_connection_t* FConnection = nullptr;
  std::uint32_t FWindow = 0;
  std::uint32_t FGc = 0;
  std::uint64_t FMaxBytes = 0;
  bool FFits = false;
  // A box narrower than the frame, its rows laid end to end.
  std::vector<std::uint32_t> FBox;
};

// Whether 0x00RRGGBB words are window's pixels as they stand on c: depth
// 24, TrueColor with the usual masks, 32 bits a pixel, little-endian images.
bool TakesFramePixels(xcb_connection_t* c, std::uint32_t window);

// Whether the box lies inside a frame of stride x rows pixels and fits one
// PutImage's coordinates.
bool PutBoxFits(int stride, int rows, int left, int top, int width, int height);

// Puts a box that fits (PutBoxFits) of a stride-wide frame to window in one
// PutImage, gathering a box narrower than the frame into scratch; false
// (nothing sent) when it would pass maxBytes, the connection's longest
// request.
bool PutFrameBox(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc,
                 std::uint64_t maxBytes, std::vector<std::uint32_t>& scratch,
                 const std::uint32_t* frame, int stride, int left, int top, int width, int height);

// Makes every expose of widget's window repaint the widget from its paint
// handler: a window whose pixels were put past the backing store must not
// be shown the store's stale copy.
void RepaintOnExpose(QWidget* widget);
