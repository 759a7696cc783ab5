// SPDX-License-Identifier: MIT
#include "platform/x11/X11Frame.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "platform/x11/X11Connection.h"

namespace {

class TExposeRepaint : public QObject {
 public:
  explicit TExposeRepaint(QWidget* widget) : QObject(widget), FWidget(widget) {
    setObjectName(QString::fromLatin1(kName));
  }
  static constexpr const char* kName = "ZindrelExposeRepaint";

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Marked dirty before Qt handles the expose, the widget is painted
    // afresh instead of the backing store being flushed as it stands.
    if (event->type() == QEvent::Expose) FWidget->update();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* FWidget;
};

}  // namespace

bool TakesFramePixels(xcb_connection_t* c, std::uint32_t window) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
  if (!bpp32) return false;

  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool depth24 = geometry != nullptr && geometry->depth == 24;
  const xcb_visualid_t visual = attributes != nullptr ? attributes->visual : 0;
  std::free(geometry);
  std::free(attributes);
  if (!depth24 || visual == 0) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s)) {
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d)) {
      if (d.data->depth != 24) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u &&
               v.data->green_mask == 0x00FF00u && v.data->blue_mask == 0x0000FFu;
      }
    }
  }
  return false;
}

TX11Frame::~TX11Frame() {
  Reset();
}

void TX11Frame::Reset() {
  if (FGc != 0 && FConnection != nullptr) xcb_free_gc(FConnection, FGc);
  FWindow = 0;
  FGc = 0;
  FFits = false;
}

bool TX11Frame::Usable(QWidget* widget) {
  QWindow* window = widget->windowHandle();
  if (window == nullptr || !window->isExposed() || widget->devicePixelRatioF() != 1.0) return false;
  // The id is read afresh: the stay-on-top flag re-creates the native window.
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (id == FWindow && id != 0) return FFits;
  Reset();
  // The connection lives as long as the application: looked up once a window.
  FConnection = X11Connection();
  if (FConnection == nullptr) return false;
  FWindow = id;
  FFits = TakesFramePixels(FConnection, id);
  if (FFits) {
    FGc = xcb_generate_id(FConnection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(FConnection, FGc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    FMaxBytes = std::uint64_t{xcb_get_maximum_request_length(FConnection)} * 4;
  }
  return FFits;
}

bool PutBoxFits(int stride, int rows, int left, int top, int width, int height) {
  // Compared as differences: a sum of two ints near their limit would wrap.
  return width > 0 && height > 0 && left >= 0 && top >= 0 && left <= stride - width &&
         top <= rows - height && width <= 0xFFFF && height <= 0xFFFF && left <= 0x7FFF &&
         top <= 0x7FFF;
}

bool TX11Frame::Put(QWidget* widget, const std::uint32_t* frame, int stride, int rows, int left,
                    int top, int width, int height) {
  if (!PutBoxFits(stride, rows, left, top, width, height)) return false;
  if (!Usable(widget)) return false;
  // One request or none: a skin too large for it takes Qt's road.
  return PutFrameBox(FConnection, FWindow, FGc, FMaxBytes, FBox, frame, stride, left, top, width,
                     height);
}

bool PutFrameBox(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc,
                 std::uint64_t maxBytes, std::vector<std::uint32_t>& scratch,
                 const std::uint32_t* frame, int stride, int left, int top, int width, int height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint64_t bytes = std::uint64_t{pixels} * sizeof(std::uint32_t);
  if (bytes + 64 > maxBytes) return false;
  const std::uint32_t* first = frame + static_cast<std::size_t>(top) * stride + left;
  const std::uint32_t* data = first;
  // Whole rows go as they lie; a narrower box is gathered, so the server
  // copies only what changed.
  if (width != stride) {
    scratch.resize(pixels);
    for (int y = 0; y < height; ++y)
      std::memcpy(scratch.data() + static_cast<std::size_t>(y) * width,
                  first + static_cast<std::size_t>(y) * stride, width * sizeof(std::uint32_t));
    data = scratch.data();
  }
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(width),
                static_cast<std::uint16_t>(height), static_cast<std::int16_t>(left),
                static_cast<std::int16_t>(top), 0, 24, static_cast<std::uint32_t>(bytes),
                reinterpret_cast<const std::uint8_t*>(data));
  xcb_flush(c);
  return true;
}

void RepaintOnExpose(QWidget* widget) {
  QWindow* window = widget->windowHandle();
  if (window == nullptr) return;
  QObject* filter = widget->findChild<QObject*>(QString::fromLatin1(TExposeRepaint::kName),
                                                Qt::FindDirectChildrenOnly);
  if (filter == nullptr) filter = new TExposeRepaint(widget);
  // Installing again moves it to the front; a filter is never installed twice.
  window->installEventFilter(filter);
}
