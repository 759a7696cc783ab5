// SPDX-License-Identifier: MIT
#include "platform/x11/X11FramePort.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/x11/X11Frame.h"

TX11FramePort::~TX11FramePort() {
  Forget();
  if (FConnection != nullptr) xcb_disconnect(FConnection);
}

void TX11FramePort::Forget() {
  if (FGc != 0 && FConnection != nullptr) {
    xcb_free_gc(FConnection, FGc);
    xcb_flush(FConnection);
  }
  FGc = 0;
  FWindow = 0;
}

bool TX11FramePort::Aim(std::uint32_t window) {
  Forget();
  if (window == 0) return false;
  // Connected when first aimed: a meter that never takes this road keeps
  // no second connection.
  if (FConnection == nullptr) FConnection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(FConnection) != 0) return false;
  if (!TakesFramePixels(FConnection, window)) return false;
  FWindow = window;
  FGc = xcb_generate_id(FConnection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(FConnection, FGc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  FMaxBytes = std::uint64_t{xcb_get_maximum_request_length(FConnection)} * 4;
  xcb_flush(FConnection);
  return true;
}

bool TX11FramePort::Put(const std::uint32_t* frame, int stride, int rows, int left, int top,
                        int width, int height) {
  if (FWindow == 0 || !PutBoxFits(stride, rows, left, top, width, height)) return false;
  // An error (the window went before the window's thread aimed elsewhere)
  // sends the frames Qt's way until the next aim.
  while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
    const bool error = event->response_type == 0;
    std::free(event);
    if (error) {
      Forget();
      return false;
    }
  }
  return PutFrameBox(FConnection, FWindow, FGc, FMaxBytes, FBox, frame, stride, left, top, width,
                     height);
}
