// The meter's own tick, for strace: a window built as the program builds it
// (offscreen), over the scripted library and a real history file, ticking as
// its timer would. Between the two marker writes (to fd -1, so they fail
// harmlessly and show in the trace) no file may be touched.
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ZDMain.h"
#include "app/tests/MeterFolder.h"
#include "historyview/HistoryKeeper.h"
#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "zindrel-tick-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 2;
  LayOutMeterFolder(folder);
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", nullptr, 100'000'000, 1500);
  Ifmeter_Initialize();
  int status = 0;
  {
    std::chrono::nanoseconds now{0};
    TZDMainWindow window(TAppPaths{folder, folder + "/Zindrel.ini"}, [&now] { return now; });
    window.show();
    std::int64_t counter = 0;
    const auto tick = [&] {
      now += std::chrono::milliseconds(100);
      counter += 125'000;
      IfmeterFake_SetCounters(0, counter, counter / 4);
      window.TimerTimer();
    };
    // The first ticks meet the interface and read today's stored bytes; the
    // events they post (a repaint, the tray's picture) are handled before
    // the trace counts.
    for (int i = 0; i < 3; ++i) {
      tick();
      QApplication::processEvents();
    }
    // The history's worker has done what those ticks asked of it (traced
    // too, it must be idle between the markers).
    if (!window.History()->FlushAndWait()) status = 4;
    QApplication::processEvents();
    [[maybe_unused]] ssize_t marker = write(-1, "ticks-begin", 11);
    for (int i = 0; i < 20'000; ++i) tick();
    marker = write(-1, "ticks-end", 9);
    QApplication::processEvents();
    // The ticks' bytes reached the history: the probe traced real recording.
    if (!window.History()->FlushAndWait()) status = 4;
    if (window.History()->Today().Received == 0) status = 3;
  }
  Ifmeter_Finalize();
  std::filesystem::remove_all(folder);
  std::printf("%d\n", status);
  return status;
}
