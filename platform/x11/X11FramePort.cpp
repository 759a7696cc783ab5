// SPDX-License-Identifier: MIT
#include "platform/x11/X11FramePort.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint64_t bytes = std::uint64_t{pixels} * sizeof(std::uint32_t);
  if (bytes + 64 > FMaxBytes) return false;
  const std::uint32_t* first = frame + static_cast<std::size_t>(top) * stride + left;
  const std::uint32_t* data = first;
  if (width != stride) {
    FBox.resize(pixels);
    for (int y = 0; y < height; ++y)
      std::memcpy(FBox.data() + static_cast<std::size_t>(y) * width,
                  first + static_cast<std::size_t>(y) * stride, width * sizeof(std::uint32_t));
    data = FBox.data();
  }
  xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc,
                static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0, 24,
                static_cast<std::uint32_t>(bytes), reinterpret_cast<const std::uint8_t*>(data));
  xcb_flush(FConnection);
  return true;
}
