// SPDX-License-Identifier: MIT
#include "platform/x11/X11Hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace {

// Marks a window to be left out of taskbars and pagers, and asks the X server where a window is.
// SetSkipTaskbarAndPager looks up the atoms, merges them into the window's state property at once
// and queues a client message for a later pass of the event loop, so the request holds whether or
// not the window is mapped yet. RootPosition shares none of that and blocks for one reply. Both
// work on Qt's own connection and do nothing without it. Replies come from xcb as malloc'ed
// blocks, so each is freed here once its value is copied out.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

struct TAtoms {
  xcb_atom_t State, SkipTaskbar, SkipPager;
};

// The names are looked up on the first call, one round trip each, and kept for the life of the
// process; c is ignored afterwards. A lookup that failed stays XCB_ATOM_NONE as well.
const TAtoms& Atoms(xcb_connection_t* c) {
  static const TAtoms atoms{Atom(c, "_NET_WM_STATE"), Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                            Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  return atoms;
}

// Before the window is mapped the window manager reads the property.
void AddToStateProperty(xcb_connection_t* c, xcb_window_t w, const TAtoms& a) {
  std::vector<xcb_atom_t> states;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, a.State, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply != nullptr) {
    // A property that was never set answers with another type and format, which leaves states
    // empty.
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
      const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      // The length is in bytes and an atom takes four: 12 bytes make three atoms.
      states.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  // The write below replaces the whole list, so states set by others are carried over, and a
  // repeated call adds no duplicates.
  for (xcb_atom_t atom : {a.SkipTaskbar, a.SkipPager})
    if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.State, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
}

// Once mapped, a state change is a client message to the root window.
void SendStateMessage(xcb_connection_t* c, xcb_window_t w, const TAtoms& a) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen == nullptr) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = w;
  event.type = a.State;
  event.data.data32[0] = 1;  // _NET_WM_STATE_ADD
  event.data.data32[1] = a.SkipTaskbar;
  event.data.data32[2] = a.SkipPager;
  event.data.data32[3] = 1;  // from a normal application
  // xcb_send_event reads 32 bytes whatever the event's type, hence a zeroed buffer of exactly that
  // size.
  std::array<char, 32> bytes{};
  std::memcpy(bytes.data(), &event, sizeof event);
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 bytes.data());
}

}  // namespace

void SetSkipTaskbarAndPager(QWindow* window) {
  xcb_connection_t* c = X11Connection();
  if (c == nullptr || window == nullptr) return;
  const TAtoms& atoms = Atoms(c);
  if (atoms.State == XCB_ATOM_NONE) return;
  // The id is read afresh: a change of the stay-on-top flag makes a new one.
  AddToStateProperty(c, static_cast<xcb_window_t>(window->winId()), atoms);
  xcb_flush(c);
  // By the time this runs the window may be hidden or destroyed: as the timer's context it cancels
  // the call when it goes, and visibility and id are asked again.
  QTimer::singleShot(0, window, [window = QPointer<QWindow>(window)] {
    xcb_connection_t* conn = X11Connection();
    if (window == nullptr || !window->isVisible() || conn == nullptr) return;
    SendStateMessage(conn, static_cast<xcb_window_t>(window->winId()), Atoms(conn));
    xcb_flush(conn);
  });
}

std::optional<QPoint> RootPosition(QWindow* window) {
  xcb_connection_t* c = X11Connection();
  // handle() is tested before winId(), which would otherwise create the native window just to
  // answer.
  if (c == nullptr || window == nullptr || window->handle() == nullptr) return std::nullopt;
  const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // Translating the window's own (0, 0) counts every parent between it and the root: at (4, 28) in
  // a frame at (100, 50), it gives (104, 78).
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
  if (reply == nullptr) return std::nullopt;
  const QPoint at(reply->dst_x, reply->dst_y);
  std::free(reply);
  return at;
}
