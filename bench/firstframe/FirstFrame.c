// SPDX-License-Identifier: MIT
/* Time from exec to a program's first frame on screen, measured from
 * outside through the X server: the first drawing (a DAMAGE report) into the
 * top-level window that has the given title, after it was mapped.
 *
 *   zindrel_first_frame [--timeout S] TITLE COMMAND [ARG...]
 *
 * Prints "map_ms paint_ms" (milliseconds from just before exec), then ends
 * the program with SIGTERM (SIGKILL two seconds later). Exit status 0, or 1
 * when no frame came within the timeout (default 20 s). A window whose
 * background the server paints on map would count that paint as its frame;
 * Qt's windows have no background, so their first report is a real frame. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

enum { kMaxWindows = 256 };

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return atom;
}

/* Whether the window's _NET_WM_NAME or WM_NAME is exactly title. */
static int HasTitle(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8,
                    const char* title) {
  const xcb_atom_t names[2] = {netName, XCB_ATOM_WM_NAME};
  const xcb_atom_t types[2] = {utf8, XCB_ATOM_STRING};
  for (int i = 0; i < 2; ++i) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, names[i], types[i], 0, 256), NULL);
    if (r == NULL) continue;
    const int len = xcb_get_property_value_length(r);
    const int same =
        len == (int)strlen(title) && memcmp(xcb_get_property_value(r), title, len) == 0;
    free(r);
    if (same) return 1;
  }
  return 0;
}

static pid_t gChild = -1;

static void StopChild(void) {
  if (gChild <= 0) return;
  kill(gChild, SIGTERM);
  for (int i = 0; i < 20; ++i) {
    if (waitpid(gChild, NULL, WNOHANG) == gChild) return;
    usleep(100000);
  }
  kill(gChild, SIGKILL);
  waitpid(gChild, NULL, 0);
}

int main(int argc, char** argv) {
  int timeoutS = 20;
  int arg = 1;
  if (arg + 1 < argc && strcmp(argv[arg], "--timeout") == 0) {
    timeoutS = atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg < 2) {
    fprintf(stderr, "usage: zindrel_first_frame [--timeout S] TITLE COMMAND [ARG...]\n");
    return 2;
  }
  const char* title = argv[arg];
  char** command = argv + arg + 1;

  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "zindrel_first_frame: cannot open the display\n");
    return 2;
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (damage == NULL || !damage->present) {
    fprintf(stderr, "zindrel_first_frame: the X server has no DAMAGE extension\n");
    return 2;
  }
  free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
  const xcb_atom_t netName = InternAtom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
  xcb_flush(c);

  const double start = NowMs();
  gChild = fork();
  if (gChild < 0) return 2;
  if (gChild == 0) {
    execvp(command[0], command);
    _exit(127);
  }

  /* Top-level windows created since the start, each watched for its map
   * and for drawing into it. */
  xcb_window_t windows[kMaxWindows];
  int count = 0;
  xcb_window_t target = XCB_NONE;
  double mapMs = -1, paintMs = -1;
  const int fd = xcb_get_file_descriptor(c);
  while (paintMs < 0) {
    xcb_generic_event_t* event;
    while (paintMs < 0 && (event = xcb_poll_for_event(c)) != NULL) {
      const double at = NowMs() - start;
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        const xcb_create_notify_event_t* e = (const xcb_create_notify_event_t*)event;
        if (e->parent == root && count < kMaxWindows) {
          windows[count++] = e->window;
          const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
          xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
          xcb_damage_create(c, xcb_generate_id(c), e->window,
                            XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
          xcb_flush(c);
        }
      } else if (type == XCB_MAP_NOTIFY && target == XCB_NONE) {
        const xcb_map_notify_event_t* e = (const xcb_map_notify_event_t*)event;
        for (int i = 0; i < count; ++i) {
          if (windows[i] == e->window && HasTitle(c, e->window, netName, utf8, title)) {
            target = e->window;
            mapMs = at;
          }
        }
      } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
        const xcb_damage_notify_event_t* e = (const xcb_damage_notify_event_t*)event;
        if (target != XCB_NONE && e->drawable == target) paintMs = at;
      }
      free(event);
    }
    if (paintMs >= 0) break;
    if (xcb_connection_has_error(c)) break;
    if (NowMs() - start > timeoutS * 1000.0) break;
    if (waitpid(gChild, NULL, WNOHANG) == gChild) {
      gChild = -1;
      break;
    }
    struct pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 50);
  }
  StopChild();
  if (paintMs < 0) {
    fprintf(stderr, "zindrel_first_frame: no frame from a window titled '%s'\n", title);
    return 1;
  }
  printf("%.1f %.1f\n", mapMs, paintMs);
  return 0;
}
