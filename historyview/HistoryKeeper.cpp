#include "historyview/HistoryKeeper.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "core/SettingsLocation.h"
#include "history/Allowance.h"
#include "history/ByteUnits.h"
#include "links/Links.h"
#include "ui/Translations.h"

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("THistoryKeeper", text);
}

QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

}  // namespace

int THistoryKeeper::FlushIntervalFromEnvironment() {
  const char* value = std::getenv("ZINDREL_HISTORY_FLUSH_MS");
  if (value == nullptr || *value == '\0') return kDefaultFlushMs;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 100 || ms > 3'600'000) return kDefaultFlushMs;
  return static_cast<int>(ms);
}

THistoryKeeper::THistoryKeeper(std::string databasePath, int flushIntervalMs, TClock clock,
                               QObject* parent)
    : QObject(parent),
      FPath(std::move(databasePath)),
      FClock(clock ? std::move(clock) : TClock([] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      })),
      FTimer(new QTimer(this)) {
  FTimer->setInterval(flushIntervalMs);
  connect(FTimer, &QTimer::timeout, this, &THistoryKeeper::Flush);
}

THistoryKeeper::~THistoryKeeper() = default;

void THistoryKeeper::SetLinkSource(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  FLinkSource = std::move(source);
  FSysfs = std::move(sysfs);
  FLinkTraffic.Restart();
}

bool THistoryKeeper::Open() {
  try {
    // The settings' folder, which the first save would make (the user's
    // own, 0700), is made now, so that the first run has history too.
    EnsureSettingsFolder(FPath);
    FStore = std::make_unique<THistoryStore>(FPath, FClock());
  } catch (const std::exception& e) {
    FProblem = ErrorText(e);
    emit Message(FProblem, true);
    return false;
  }
  if (FStore->Notice()) {
    FProblem = ErrorText(*FStore->Notice());
    emit Message(FProblem, false);
  }
  FDay = LocalDayOf(FClock());
  DumpLinks();
  FTimer->start();
  return true;
}

void THistoryKeeper::Record(const char* name, const std::uint8_t* address, std::int64_t received,
                            std::int64_t sent) {
  if (!FStore) return;
  static constexpr std::uint8_t kNone[6] = {};
  if (name == nullptr) name = "";
  if (address == nullptr) address = kNone;
  if (!FWatchedKnown || FWatched.Name != name ||
      std::memcmp(FWatched.Address.data(), address, 6) != 0) {
    // Another interface: today's stored bytes are read outside the tick.
    FWatchedKnown = true;
    FWatched.Name = name;
    std::memcpy(FWatched.Address.data(), address, 6);
    FTodayStored = {};
    if (!FRefreshQueued) {
      FRefreshQueued = true;
      QTimer::singleShot(0, this, [this] {
        FRefreshQueued = false;
        RefreshToday();
      });
    }
  }
  FRecorder.Record(name, address, received, sent, FClock());
  FLinkTraffic.Ticked(name, address, received, sent);
}

// On the flush timer (and at every ending), never on the tick. A dump that
// fails adds nothing; the next whole one spans both periods.
void THistoryKeeper::DumpLinks() {
  if (!FLinkSource || !FLinkSource->Read(FLinks)) return;
  FLinkTraffic.Dumped(FLinks, FClock(), FRecorder);
  const std::vector<TLinkVerdict> verdicts = ClassifyLinks(FLinks, FSysfs);
  std::vector<THistoryRecorder::TClass> classes(FLinks.size());
  for (std::size_t i = 0; i < FLinks.size(); ++i) {
    classes[i].Key.Name = FLinks[i].Name;
    classes[i].Key.Address = FLinks[i].Address;
    classes[i].Physical = verdicts[i].Physical;
  }
  FRecorder.SetClasses(std::move(classes));
}

void THistoryKeeper::Flush() {
  if (!FStore) return;
  DumpLinks();
  try {
    FStore->Flush(FRecorder, FClock());
    FRecorder.ClearPending();
    FWriteFailureTold = false;
  } catch (const std::exception& e) {
    if (!FWriteFailureTold) {
      FWriteFailureTold = true;
      FProblem = ErrorText(e);
      emit Message(FProblem, true);
    }
    return;
  }
  AfterFlush();
}

void THistoryKeeper::FlushAtEnd(bool quiet) {
  if (!quiet) return Flush();
  if (!FStore) return;
  DumpLinks();
  try {
    FStore->Flush(FRecorder, FClock());
    FRecorder.ClearPending();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Zindrel: traffic history not saved: %s\n", e.what());
    return;
  }
  AfterFlush();
}

void THistoryKeeper::AfterFlush() {
  RefreshToday();
  CheckAllowances();
  emit Changed();
}

void THistoryKeeper::SetAllPhysical(bool shown, std::vector<std::string> excluded) {
  FAllPhysicalShown = shown;
  FExcluded = std::move(excluded);
  RefreshToday();
}

std::vector<std::int64_t> THistoryKeeper::AllPhysicalIds() const {
  std::vector<std::int64_t> ids;
  if (!FStore) return ids;
  for (const TStoredInterface& i : FStore->Interfaces())
    if (i.Physical && std::find(FExcluded.begin(), FExcluded.end(), i.Name) == FExcluded.end())
      ids.push_back(i.Id);
  return ids;
}

void THistoryKeeper::RefreshToday() {
  if (!FStore) return;
  FDay = LocalDayOf(FClock());
  FTodayStored = {};
  try {
    if (FAllPhysicalShown) {
      FTodayStored = FStore->Totals(AllPhysicalIds(), FDay.Start, FDay.End);
    } else if (FWatchedKnown) {
      if (const auto id = FStore->FindInterface(FWatched))
        FTodayStored = FStore->Totals(*id, FDay.Start, FDay.End);
    }
  } catch (const std::exception&) {
    // Reading can fail where writing did: the tooltip shows what it has.
  }
}

TTrafficTotals THistoryKeeper::Today() const {
  const std::int64_t now = FClock();
  // All physical: what the flushes stored, read again after each one.
  if (FAllPhysicalShown) return now < FDay.End ? FTodayStored : TTrafficTotals{};
  if (now < FDay.End) {
    TTrafficTotals sum = FTodayStored;
    sum += FRecorder.PendingTotals(FWatched, FDay.Start, FDay.End);
    return sum;
  }
  // Past midnight since the last flush: only what was recorded since.
  return FRecorder.PendingTotals(FWatched, FDay.End, INT64_MAX);
}

QString THistoryKeeper::TodayText() const {
  if (!FStore) return {};
  const TTrafficTotals today = Today();
  return Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "今日 ↓ %1 ↑ %2"))
      .arg(Bytes(today.Received), Bytes(today.Sent));
}

QString THistoryKeeper::AllPhysicalName() {
  return Tr(QT_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース"));
}

void THistoryKeeper::CheckAllowances() {
  try {
    const std::int64_t now = FClock();
    // The interfaces one by one, then all physical interfaces as one.
    std::vector<TStoredInterface> checked = FStore->Interfaces();
    checked.push_back({-1, kAllPhysicalName, {}});
    for (const TStoredInterface& i : checked) {
      const bool group = i.Id < 0;
      std::optional<TAllowance> allowance =
          group ? FStore->GroupAllowance(kAllPhysicalName) : FStore->Allowance(i.Id);
      if (!allowance) continue;
      const TAllowance before = *allowance;
      const TLocalSpan period = AllowancePeriodOf(now, allowance->ResetDay);
      const std::int64_t used = (group ? FStore->Totals(AllPhysicalIds(), period.Start, period.End)
                                       : FStore->Totals(i.Id, period.Start, period.End))
                                    .Both();
      const int level = AllowanceToAnnounce(*allowance, period, used);
      if (!(*allowance == before)) {
        if (group)
          FStore->SetGroupAllowance(kAllPhysicalName, allowance);
        else
          FStore->SetAllowance(i.Id, allowance);
      }
      if (level == 0) continue;
      const QString name = group ? AllPhysicalName() : QString::fromStdString(i.Name);
      const QString text =
          level >= 100
              ? Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                     "%1 の今期の通信量が上限の %2 に達しました。"))
                    .arg(name, Bytes(allowance->LimitBytes))
              : Tr(QT_TRANSLATE_NOOP("THistoryKeeper",
                                     "%1 の今期の通信量が上限 %2 の 80 % を超えました (%3)。"))
                    .arg(name, Bytes(allowance->LimitBytes), Bytes(used));
      emit Notify(QStringLiteral("Zindrel"), text);
    }
  } catch (const std::exception&) {
    // Tried again at the next flush.
  }
}
