// SPDX-License-Identifier: MIT
// The meter's own tick, for strace: the tick the program runs, over the
// scripted library, the default skin and a real history file, ticking as the
// window's timer would. Between the two marker writes (to fd -1, so they
// fail harmlessly and show in the trace) no file may be touched.
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Settings.h"
#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistorySink.h"
#include "ifmeter/ifmeter_fake.h"
#include "links/Links.h"
#include "netwatch/StatsLibrary.h"
#include "tick/MeterTick.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "zindrel-tick-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 2;
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 100'000'000, 1500);
  StatsLibrary::Open();
  int status = 0;
  {
    // As the window sets them up: the history beside the settings file,
    // with every link's counters from the kernel at each flush.
    THistoryKeeper history(HistoryPathBeside(folder + "/Zindrel.ini"),
                           THistoryKeeper::kDefaultFlushMs);
    history.SetLinkSource(MakeKernelLinkSource());
    if (!history.Open()) status = 4;
    THistorySink sink(&history);
    std::chrono::nanoseconds now{0};
    TMeterTick meter([&now] { return now; });
    TSettings settings;
    settings.MaxTransferTotal = settings.MaxTransferIn = settings.MaxTransferOut = 12'500'000;
    meter.Configure(settings);
    meter.SetSink(&sink);
    meter.Selection().Choose(0, "");
    meter.Selection().Select();
    meter.LoadSkin(TSkinFolder(ZINDREL_SOURCE_DIR "/skin/default"));
    std::int64_t counter = 0;
    const auto tick = [&] {
      now += std::chrono::milliseconds(100);
      counter += 125'000;
      IfmeterFake_SetCounters(0, counter, counter / 4);
      return meter.Run();
    };
    // The first ticks meet the interface and read today's stored bytes.
    for (int i = 0; i < 3; ++i) {
      tick();
      QCoreApplication::processEvents();
    }
    // The history's worker has done what those ticks asked of it (traced
    // too, it must be idle between the markers).
    if (!history.FlushAndWait()) status = 4;
    QCoreApplication::processEvents();
    [[maybe_unused]] ssize_t marker = write(-1, "ticks-begin", 11);
    bool shown = false;
    for (int i = 0; i < 20'000; ++i) shown |= tick().Frame.Any;
    marker = write(-1, "ticks-end", 9);
    // The ticks drew frames and their bytes reached the history: the probe
    // traced the real work.
    if (!shown) status = 5;
    if (!history.FlushAndWait()) status = 4;
    if (history.Today().Received == 0) status = 3;
  }
  StatsLibrary::Close();
  std::filesystem::remove_all(folder);
  std::printf("%d\n", status);
  return status;
}
