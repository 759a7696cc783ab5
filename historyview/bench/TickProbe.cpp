// The tick as the program runs it, for strace: the sampler against the
// scripted library, the keeper recording its deltas, today's tooltip text.
// Between the two marker writes (to fd -1, so they fail harmlessly and show
// in the trace) no file may be touched.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "historyview/HistoryKeeper.h"
#include "ifmeter/ifmeter.h"
#include "ifmeter/ifmeter_fake.h"
#include "measure/TrafficSampler.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "zindrel-tick-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 2;
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("eth0", mac, 100'000'000, 1500);
  Ifmeter_Initialize();
  Ifmeter_SetIndex(0);
  int status = 0;
  {
    THistoryKeeper keeper(folder + "/Zindrel-history.sqlite3", 60'000);
    if (!keeper.Open()) status = 2;
    TTrafficSampler sampler;
    std::int64_t counter = 0;
    const auto tick = [&] {
      counter += 125'000;
      IfmeterFake_SetCounters(0, counter, counter / 4);
      sampler.TakeSample();
      const TTrafficDelta& d = sampler.LastDelta();
      keeper.Record(Ifmeter_GetName(), Ifmeter_GetAddress(), d.In, d.Out);
      return keeper.TodayText().size();
    };
    // The first ticks meet the interface and read today's stored bytes.
    tick();
    tick();
    QCoreApplication::processEvents();
    tick();
    std::size_t sink = 0;
    [[maybe_unused]] ssize_t marker = write(-1, "ticks-begin", 11);
    for (int i = 0; i < 20'000; ++i) sink += tick();
    marker = write(-1, "ticks-end", 9);
    keeper.Flush();
    if (!keeper.Today().Received) status = 3;
    std::printf("%zu\n", sink);
  }
  Ifmeter_Finalize();
  std::filesystem::remove_all(folder);
  return status;
}
