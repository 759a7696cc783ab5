/* SPDX-License-Identifier: MIT */
/* The floor of a status bar feed: read one interface's two counters from
 * sysfs once an interval and print a line of rates. What any feed costs at
 * the least. Usage: zindrel_bar_floor IFACE INTERVAL_MS */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long Counter(const char* iface, const char* name) {
  char path[256];
  long long value = 0;
  snprintf(path, sizeof path, "/sys/class/net/%s/statistics/%s", iface, name);
  FILE* f = fopen(path, "r");
  if (f != NULL) {
    if (fscanf(f, "%lld", &value) != 1) value = 0;
    fclose(f);
  }
  return value;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long ms = atol(argv[2]);
  const struct timespec interval = {ms / 1000, (ms % 1000) * 1000000L};
  long long rx = Counter(argv[1], "rx_bytes"), tx = Counter(argv[1], "tx_bytes");
  for (;;) {
    nanosleep(&interval, NULL);
    const long long nrx = Counter(argv[1], "rx_bytes"), ntx = Counter(argv[1], "tx_bytes");
    printf("{\"text\": \"%lld %lld\"}\n", (nrx - rx) * 1000 / ms, (ntx - tx) * 1000 / ms);
    fflush(stdout);
    rx = nrx;
    tx = ntx;
  }
}
