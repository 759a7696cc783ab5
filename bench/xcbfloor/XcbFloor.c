// SPDX-License-Identifier: MIT
/* The least that a program drawing on every tick can cost, the client and
 * the X server: a bare xcb window, no toolkit and no event loop, that sleeps
 * to the next tick and sends one PutImage of the given size with new pixels.
 *
 *   zindrel_xcb_floor [INTERVAL_MS [WIDTH HEIGHT]]   (100, 1 x 1)
 *
 * It runs until it is killed. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  const xcb_atom_t atom = reply != NULL ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return atom;
}

int main(int argc, char** argv) {
  const long interval = argc > 1 ? atol(argv[1]) : 100;
  const int width = argc > 3 ? atoi(argv[2]) : 1;
  const int height = argc > 3 ? atoi(argv[3]) : 1;
  if (interval <= 0 || width <= 0 || height <= 0 || width > 1024 || height > 1024) return 2;

  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen->root_depth != 24) return 1;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 192, 109, 160, 40, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, NULL);
  static const char kTitle[] = "Zindrel xcb floor";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kTitle - 1, kTitle);
  /* Found by its process, as the benchmark finds every program's window. */
  const uint32_t pid = (uint32_t)getpid();
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                      32, 1, &pid);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t noExposures = 0;
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  xcb_flush(c);

  const size_t pixels = (size_t)width * (size_t)height;
  uint32_t* frame = calloc(pixels, sizeof *frame);
  if (frame == NULL) return 1;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (uint32_t tick = 1;; ++tick) {
    next.tv_nsec += interval % 1000 * 1000000L;
    next.tv_sec += interval / 1000 + next.tv_nsec / 1000000000L;
    next.tv_nsec %= 1000000000L;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    for (size_t i = 0; i < pixels; ++i) frame[i] = (tick * 2654435761u + (uint32_t)i) & 0xFFFFFFu;
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, (uint16_t)width, (uint16_t)height, 0, 0,
                  0, 24, (uint32_t)(pixels * sizeof *frame), (const uint8_t*)frame);
    if (xcb_flush(c) <= 0) return 0; /* the server went away */
  }
}
