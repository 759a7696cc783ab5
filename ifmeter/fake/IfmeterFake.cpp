// SPDX-License-Identifier: MIT
// The fake statistics library: the same exports as the real one, with
// interfaces and counters scripted by tests (ifmeter/ifmeter_fake.h).
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ifmeter/fake/FakeScript.h"
#include "ifmeter/ifmeter_fake.h"

namespace {

using namespace ifmeter;

// Plays the statistics library over one process-wide TState. Interfaces come from
// IfmeterFake_AddInterface or from the file that IFMETER_FAKE_SCRIPT names. Ifmeter_Initialize
// copies them into the list, Ifmeter_SetIndex selects an entry, Ifmeter_Update refreshes that
// entry's counters, and the getters read it through Current; until the first Update the counters
// are 0. The Ifmeter_ functions also pass through Record, which counts and logs them for the
// tests.
const char* const kFunctionNames[] = {
    "Ifmeter_Initialize",     "Ifmeter_Finalize",     "Ifmeter_Num",
    "Ifmeter_SetIndex",       "Ifmeter_Update",       "Ifmeter_GetName",
    "Ifmeter_GetAddress",     "Ifmeter_GetSpeed",     "Ifmeter_GetMTU",
    "Ifmeter_GetInOctets",    "Ifmeter_GetOutOctets", "Ifmeter_GetInOctets64",
    "Ifmeter_GetOutOctets64", "Ifmeter_IsFresh",      "Ifmeter_GetSpeed64",
    "Ifmeter_GetWifiBitrate"};
constexpr int kFunctionCount = sizeof kFunctionNames / sizeof kFunctionNames[0];
// Indexes both kFunctionNames and TState::Counts, so the order must match the names above; a new
// function goes in the same place in both.
enum TFunction {
  kInitialize,
  kFinalize,
  kNum,
  kSetIndex,
  kUpdate,
  kGetName,
  kGetAddress,
  kGetSpeed,
  kGetMTU,
  kGetInOctets,
  kGetOutOctets,
  kGetInOctets64,
  kGetOutOctets64,
  kIsFresh,
  kGetSpeed64,
  kGetWifiBitrate
};
// Bounds the text of the log only; the counts go on beyond it.
constexpr int kMaxLoggedCalls = 100000;

// The source side, as the test or script sets it. A listed entry takes up new counters at Update
// but a new speed only at the next Initialize, since the getters read its snapshot.
struct TScripted {
  std::string Name;
  uint8_t Address[6] = {};
  int64_t Speed = 0;        // bits per second
  int64_t WifiBitrate = 0;  // bits per second, read live
  int32_t MTU = 0;
  int64_t In = 0, Out = 0;
  bool Removed = false;
  int32_t FailingUpdates = 0;  // Updates still to fail, keeping the last counters
};

struct TListed {
  int32_t Id = 0;      // into TState::Scripted
  TScripted Snapshot;  // as listed by Initialize; In/Out as of the last Update
  // Once set, it stays until Initialize rebuilds the list. The entry keeps its place, so the
  // indexes of the others do not shift.
  bool Gone = false;
};

// Counters of one interface driven by the script file; kept by name across
// rewrites and re-initialisations so the values go on rising.
struct TDriver {
  TScriptCounters Script;
  int64_t BaseIn = 0, BaseOut = 0;
  int64_t BaseNs = -1;  // -1: from the process's first Update
  size_t NextStep = 0;
};

struct TScriptFile {
  std::string Path;
  bool Loaded = false;
  // IFMETER_FAKE_RECHECK_MS: Update looks at the file at most this often
  // (0, the default: every Update). Long runs set it to spare a stat a tick.
  int64_t RecheckNs = 0;
  int64_t CheckedNs = 0;
  struct stat Stat {};
  TFakeScript Script;
  // Entries outlive the script line that made them: an interface that drops out and returns finds
  // its old driver.
  std::map<std::string, TDriver> Drivers;
};

struct TState {
  std::vector<TScripted> Scripted;
  std::vector<TListed> List;
  int32_t Selected = 0;
  int32_t Counts[kFunctionCount] = {};
  int LoggedCalls = 0;
  std::string Log;
  std::string LogCopy;
  TScriptFile File;
  // The zero point of the rates. Only IfmeterFake_Reset clears it, so a new Initialize does not
  // restart them.
  int64_t FirstUpdateNs = -1;
  bool Fresh = true;
};

TState& State() {
  static TState state;
  return state;
}

void Record(TFunction function, const char* argument = nullptr) {
  TState& state = State();
  ++state.Counts[function];
  if (state.LoggedCalls > kMaxLoggedCalls) return;
  if (!state.Log.empty()) state.Log += ", ";
  // Call 100001 adds "..." and takes the number past the limit, so later calls return above.
  if (++state.LoggedCalls > kMaxLoggedCalls) {
    state.Log += "...";
    return;
  }
  // Skips the prefix: Ifmeter_SetIndex with 2 is logged as "SetIndex(2)".
  state.Log += kFunctionNames[function] + std::strlen("Ifmeter_");
  if (argument != nullptr) state.Log.append("(").append(argument).append(")");
}

int64_t NowNs() {
  // The monotonic clock, so setting the system time cannot move the counters.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// base + rate * ns / 1e9, saturated instead of overflowing for absurd rates.
int64_t Grown(int64_t base, int64_t rate, int64_t ns) {
  // Whole seconds and the rest are added separately. Base 1000 and rate 500 after 2.5 s give 1000
  // + 1000 + 250 = 2250.
  const int64_t seconds = ns / 1000000000;
  const int64_t rest = ns % 1000000000;
  const long double value = static_cast<long double>(base) +
                            static_cast<long double>(rate) * static_cast<long double>(seconds) +
                            static_cast<long double>(rate) * static_cast<long double>(rest) / 1e9L;
  // The limit lies a little below INT64_MAX, about 9.223e18, so large values are caught before the
  // cast could overflow.
  return value >= 9.2e18L ? INT64_MAX : static_cast<int64_t>(value);
}

void RateValue(const TState& state, const TDriver& driver, int64_t now, int64_t& in, int64_t& out) {
  // BaseNs is set only once a rate has been replaced in mid-run. Before the first Update no time
  // counts as passed and the base stands.
  const int64_t since = driver.BaseNs >= 0 ? driver.BaseNs : state.FirstUpdateNs;
  const int64_t ns = state.FirstUpdateNs < 0 ? 0 : now - since;
  in = Grown(driver.BaseIn, driver.Script.InRate, ns);
  out = Grown(driver.BaseOut, driver.Script.OutRate, ns);
}

// (Re)reads the script file when it changed. Returns whether a script is in
// force.
bool LoadScript(TState& state, bool atInitialize) {
  TScriptFile& file = state.File;
  struct stat now {};
  if (stat(file.Path.c_str(), &now) != 0) {
    // Reported only at Initialize; a file that vanishes later leaves the last script in force
    // without a message at each Update.
    if (atInitialize) std::fprintf(stderr, "ifmeter fake: cannot read %s\n", file.Path.c_str());
    return file.Loaded;
  }
  // The inode shows a file replaced by renaming, size and time one rewritten in place. Stat means
  // nothing until Loaded is set.
  if (file.Loaded && now.st_ino == file.Stat.st_ino && now.st_size == file.Stat.st_size &&
      now.st_mtim.tv_sec == file.Stat.st_mtim.tv_sec &&
      now.st_mtim.tv_nsec == file.Stat.st_mtim.tv_nsec)
    return true;
  std::ifstream in(file.Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Parsed into a local, so a malformed rewrite leaves the script in force untouched.
  TFakeScript script;
  std::string error;
  if (!in || !ParseFakeScript(text.str(), script, error)) {
    std::fprintf(stderr, "ifmeter fake: %s: %s\n", file.Path.c_str(),
                 error.empty() ? "cannot read" : error.c_str());
    return file.Loaded;
  }
  // Remembered only after a good parse, so a malformed file is read again at the next check.
  file.Stat = now;
  file.Loaded = true;
  file.Script = std::move(script);

  // One reading for all drivers, so rates changed by the same rewrite switch at the same instant.
  const int64_t at = NowNs();
  for (const auto& [name, counters] : file.Script.Counters) {
    auto found = file.Drivers.find(name);
    if (found == file.Drivers.end()) {
      TDriver driver;
      driver.Script = counters;
      driver.BaseIn = counters.InStart;
      driver.BaseOut = counters.OutStart;
      file.Drivers.emplace(name, driver);
      continue;
    }
    TDriver& driver = found->second;
    // From rate to rate the start values of the new line are not used; the driver keeps its own
    // base.
    const bool bothRates = driver.Script.Kind == TScriptCounters::TKind::Rate &&
                           counters.Kind == TScriptCounters::TKind::Rate;
    if (bothRates && state.FirstUpdateNs >= 0) {
      // A new rate goes on from where the old one got to.
      RateValue(state, driver, at, driver.BaseIn, driver.BaseOut);
      // Moved only after RateValue has used the old base. 100 bytes/s from 0 for 10 s makes the
      // base 1000; 50 bytes/s for 4 s more then reads 1200.
      driver.BaseNs = at;
    } else if (!bothRates &&
               (driver.Script.Kind != counters.Kind || driver.Script.Steps != counters.Steps)) {
      // A new kind or a different list of steps starts over at the first step. An equal list keeps
      // its place, so editing another interface's line does not rewind this one.
      driver = TDriver{};
      driver.BaseIn = counters.InStart;
      driver.BaseOut = counters.OutStart;
    }
    // Last, because RateValue above still needs the old rate.
    driver.Script = counters;
  }
  return true;
}

bool ScriptMode(TState& state) {
  return !state.File.Path.empty();
}

void UpdateFromScript(TState& state, TListed& entry) {
  TScriptFile& file = state.File;
  const int64_t now = file.RecheckNs > 0 ? NowNs() : 0;
  // With no interval set the file is checked at each Update and the clock is not read for it.
  if (file.RecheckNs <= 0 || now - file.CheckedNs >= file.RecheckNs) {
    file.CheckedNs = now;
    LoadScript(state, false);
  }
  const TFakeScript& script = state.File.Script;
  bool listed = false;
  for (const TScriptInterface& item : script.Interfaces)
    listed = listed || item.Name == entry.Snapshot.Name;
  // An interface dropped from the file vanishes at its next Update. One added to the file appears
  // only after the next Initialize.
  if (!listed) {
    entry.Gone = true;
    return;
  }
  auto found = state.File.Drivers.find(entry.Snapshot.Name);
  if (found == state.File.Drivers.end()) {
    // Reached when the interface has had no counter line; it reads 0 both ways.
    entry.Snapshot.In = entry.Snapshot.Out = 0;
    return;
  }
  TDriver& driver = found->second;
  if (driver.Script.Kind == TScriptCounters::TKind::Rate) {
    RateValue(state, driver, NowNs(), entry.Snapshot.In, entry.Snapshot.Out);
  } else if (!driver.Script.Steps.empty()) {
    const size_t last = driver.Script.Steps.size() - 1;
    // One step per Update, whatever the time passed, and the last one repeats: three steps are
    // read as 0, 1, 2, 2.
    const auto& step = driver.Script.Steps[driver.NextStep < last ? driver.NextStep : last];
    entry.Snapshot.In = step.first;
    entry.Snapshot.Out = step.second;
    ++driver.NextStep;
  }
}

// Null for an index outside the list, an interface that is gone or a finalized library; the
// getters turn that into 0, "" or kNoAddress.
const TListed* Current() {
  const TState& state = State();
  if (state.Selected < 0 || static_cast<size_t>(state.Selected) >= state.List.size())
    return nullptr;
  const TListed& entry = state.List[static_cast<size_t>(state.Selected)];
  return entry.Gone ? nullptr : &entry;
}

// Gives the caller six readable bytes even when no interface is selected.
const uint8_t kNoAddress[6] = {};

}  // namespace

extern "C" {

void IfmeterFake_Reset(void) {
  // Also drops the script's drivers, the call log and the zero point of the rates. Pointers handed
  // out earlier are void after this.
  State() = TState{};
}

// The result is the index for the other IfmeterFake_ functions, not for Ifmeter_SetIndex, which
// counts listed entries. With eth0 and eth1 added and 0 removed before Initialize, eth1 is 1 here
// and 0 there.
int32_t IfmeterFake_AddInterface(const char* name, const uint8_t* mac6, int32_t speedBitsPerSecond,
                                 int32_t mtu) {
  TState& state = State();
  TScripted item;
  // Kernel names are at most 15 bytes; keep the fake as strict.
  item.Name = std::string(name != nullptr ? name : "").substr(0, 15);
  if (mac6 != nullptr) std::memcpy(item.Address, mac6, 6);
  item.Speed = speedBitsPerSecond;
  item.MTU = mtu;
  state.Scripted.push_back(item);
  return static_cast<int32_t>(state.Scripted.size() - 1);
}

// Takes speeds beyond the 32 bits of IfmeterFake_AddInterface. Listed entries show it after the
// next Initialize.
void IfmeterFake_SetSpeed64(int32_t index, int64_t speedBitsPerSecond) {
  TState& state = State();
  if (index < 0 || static_cast<size_t>(index) >= state.Scripted.size()) return;
  state.Scripted[static_cast<size_t>(index)].Speed = speedBitsPerSecond;
}

void IfmeterFake_SetWifiBitrate(int32_t index, int64_t bitsPerSecond) {
  TState& state = State();
  if (index < 0 || static_cast<size_t>(index) >= state.Scripted.size()) return;
  state.Scripted[static_cast<size_t>(index)].WifiBitrate = bitsPerSecond;
}

void IfmeterFake_SetCounters(int32_t index, int64_t inOctets, int64_t outOctets) {
  TState& state = State();
  if (index < 0 || static_cast<size_t>(index) >= state.Scripted.size()) return;
  state.Scripted[static_cast<size_t>(index)].In = inOctets;
  state.Scripted[static_cast<size_t>(index)].Out = outOctets;
}

void IfmeterFake_RemoveInterface(int32_t index) {
  TState& state = State();
  if (index < 0 || static_cast<size_t>(index) >= state.Scripted.size()) return;
  // Marked rather than erased, so the indexes already handed out stay valid.
  state.Scripted[static_cast<size_t>(index)].Removed = true;
  for (TListed& entry : state.List)
    if (entry.Id == index) entry.Gone = true;
}

void IfmeterFake_FailUpdates(int32_t index, int32_t count) {
  TState& state = State();
  if (index < 0 || static_cast<size_t>(index) >= state.Scripted.size()) return;
  // Replaces what was left of an earlier count instead of adding to it; a negative count clears
  // it.
  state.Scripted[static_cast<size_t>(index)].FailingUpdates = count > 0 ? count : 0;
}

// Wants the full name, "Ifmeter_Update", though the log shortens it. A known function that was not
// called gives 0, an unknown name -1.
int32_t IfmeterFake_CallCount(const char* functionName) {
  if (functionName == nullptr) return -1;
  for (int i = 0; i < kFunctionCount; ++i)
    if (std::strcmp(functionName, kFunctionNames[i]) == 0) return State().Counts[i];
  return -1;
}

const char* IfmeterFake_CallLog(void) {
  TState& state = State();
  // The copy keeps the returned text unchanged while more calls are logged; it holds until the
  // next IfmeterFake_CallLog or a reset.
  state.LogCopy = state.Log;
  return state.LogCopy.c_str();
}

void IfmeterFake_ClearCalls(void) {
  TState& state = State();
  std::fill(std::begin(state.Counts), std::end(state.Counts), 0);
  state.LoggedCalls = 0;
  state.Log.clear();
}

void Ifmeter_Initialize(void) {
  Record(kInitialize);
  TState& state = State();
  state.List.clear();
  state.Fresh = true;
  const char* path = std::getenv("IFMETER_FAKE_SCRIPT");
  if (path != nullptr && *path != '\0') {
    // Another path drops the old script and its drivers; the same path keeps them, and with them
    // the counters reached.
    if (state.File.Path != path) state.File = TScriptFile{};
    state.File.Path = path;
    const char* recheck = std::getenv("IFMETER_FAKE_RECHECK_MS");
    const long long ms = recheck != nullptr ? std::atoll(recheck) : 0;
    // Accepts 1 to 3599999 ms. Anything else, text without a number included, means a check at
    // each Update.
    state.File.RecheckNs = ms > 0 && ms < 3600000 ? ms * 1000000 : 0;
    state.File.CheckedNs = NowNs();
    // In script mode the file alone supplies the interfaces: those added by
    // IfmeterFake_AddInterface go, and so do pending failures.
    state.Scripted.clear();
    if (LoadScript(state, true)) {
      for (const TScriptInterface& item : state.File.Script.Interfaces) {
        TScripted scripted;
        scripted.Name = item.Name;
        std::memcpy(scripted.Address, item.Address, 6);
        scripted.Speed = item.Speed;
        scripted.MTU = item.MTU;
        state.Scripted.push_back(scripted);
      }
    }
  }
  for (size_t id = 0; id < state.Scripted.size(); ++id) {
    if (state.Scripted[id].Removed) continue;
    TListed entry;
    // Removed interfaces are skipped, so the position in List and this index can differ.
    entry.Id = static_cast<int32_t>(id);
    entry.Snapshot = state.Scripted[id];
    // Counters are read by Update, as from a real source.
    entry.Snapshot.In = entry.Snapshot.Out = 0;
    state.List.push_back(entry);
  }
}

void Ifmeter_Finalize(void) {
  Record(kFinalize);
  // Scripted interfaces, the selection and the drivers stay, so a new Initialize can list them
  // again.
  State().List.clear();
}

int32_t Ifmeter_Num(void) {
  Record(kNum);
  return static_cast<int32_t>(State().List.size());
}

void Ifmeter_SetIndex(int32_t index) {
  Record(kSetIndex, std::to_string(index).c_str());
  // Not checked here; Current deals with an index outside the list.
  State().Selected = index;
}

void Ifmeter_Update(void) {
  Record(kUpdate);
  TState& state = State();
  // Set before the selection is looked at, so the rates start to run even if this Update finds no
  // interface.
  if (state.FirstUpdateNs < 0) state.FirstUpdateNs = NowNs();
  state.Fresh = true;
  if (Current() == nullptr) return;
  TListed& entry = state.List[static_cast<size_t>(state.Selected)];
  TScripted* scripted = static_cast<size_t>(entry.Id) < state.Scripted.size()
                            ? &state.Scripted[static_cast<size_t>(entry.Id)]
                            : nullptr;
  // Comes before the script, so a failed Update uses up no step. Rates follow the clock, so the
  // next good one includes the time missed.
  if (scripted != nullptr && scripted->FailingUpdates > 0) {
    --scripted->FailingUpdates;
    state.Fresh = false;
    return;
  }
  if (ScriptMode(state)) {
    UpdateFromScript(state, entry);
    return;
  }
  const TScripted& source = state.Scripted[static_cast<size_t>(entry.Id)];
  entry.Snapshot.In = source.In;
  entry.Snapshot.Out = source.Out;
}

const char* Ifmeter_GetName(void) {
  Record(kGetName);
  const TListed* entry = Current();
  // Points into the list, so Initialize and Finalize end its life.
  return entry != nullptr ? entry->Snapshot.Name.c_str() : "";
}

const uint8_t* Ifmeter_GetAddress(void) {
  Record(kGetAddress);
  const TListed* entry = Current();
  return entry != nullptr ? entry->Snapshot.Address : kNoAddress;
}

// Saturated as the real library's.
int32_t Ifmeter_GetSpeed(void) {
  Record(kGetSpeed);
  const TListed* entry = Current();
  const int64_t speed = entry != nullptr ? entry->Snapshot.Speed : 0;
  // 10 Gbit/s, 10000000000, reads as 2147483647.
  return speed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(speed);
}

int64_t Ifmeter_GetSpeed64(void) {
  Record(kGetSpeed64);
  const TListed* entry = Current();
  return entry != nullptr ? entry->Snapshot.Speed : 0;
}

// Live, as the real library asks the kernel at each call.
int64_t Ifmeter_GetWifiBitrate(void) {
  Record(kGetWifiBitrate);
  const TListed* entry = Current();
  if (entry == nullptr) return 0;
  const TState& state = State();
  const size_t id = static_cast<size_t>(entry->Id);
  // Taken from the source side, not the snapshot, so a new value shows without an Update.
  return id < state.Scripted.size() ? state.Scripted[id].WifiBitrate : 0;
}

int32_t Ifmeter_GetMTU(void) {
  Record(kGetMTU);
  const TListed* entry = Current();
  return entry != nullptr ? entry->Snapshot.MTU : 0;
}

int32_t Ifmeter_GetInOctets(void) {
  Record(kGetInOctets);
  const TListed* entry = Current();
  // Keeps the low 32 bits, as a counter that wraps: 4294967297 reads as 1 and 3000000000 as
  // -1294967296.
  return entry != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(entry->Snapshot.In)) : 0;
}

int32_t Ifmeter_GetOutOctets(void) {
  Record(kGetOutOctets);
  const TListed* entry = Current();
  return entry != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(entry->Snapshot.Out)) : 0;
}

int64_t Ifmeter_GetInOctets64(void) {
  Record(kGetInOctets64);
  const TListed* entry = Current();
  return entry != nullptr ? entry->Snapshot.In : 0;
}

int64_t Ifmeter_GetOutOctets64(void) {
  Record(kGetOutOctets64);
  const TListed* entry = Current();
  return entry != nullptr ? entry->Snapshot.Out : 0;
}

int32_t Ifmeter_IsFresh(void) {
  Record(kIsFresh);
  // Tells of the last Update, whichever interface was selected then, and reading it does not
  // change it.
  return State().Fresh ? 1 : 0;
}

}  // extern "C"
