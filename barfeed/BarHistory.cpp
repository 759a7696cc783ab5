// SPDX-License-Identifier: MIT
#include "barfeed/BarHistory.h"

#include <sys/stat.h>
#include <exception>
#include <utility>

#include "history/Allowance.h"
#include "history/HistorySummary.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "links/Links.h"

// Reads traffic totals and allowance use from a database that may be missing, appear later or
// fail. Interface and AllPhysical follow one path: Store opens or reuses the connection, Figures
// sums the spans, and Done or Failed decides whether the connection is kept. An EZDError or
// std::exception on the way becomes nullopt for the caller, with the reason held in FProblem until
// TakeProblem asks for it.
TBarHistory::TBarHistory(std::string path) : FPath(std::move(path)) {}
TBarHistory::~TBarHistory() = default;

// Opened when first there: a meter may start its history after the feed.
THistoryStore* TBarHistory::Store() {
  if (FStore != nullptr) return FStore.get();
  struct stat info {};
  // A missing file is not a problem to report: FProblem is left alone and the next call looks
  // again.
  if (::stat(FPath.c_str(), &info) != 0) return nullptr;
  FStore = std::make_unique<THistoryStore>(FPath, THistoryStore::kReadOnly);
  return FStore.get();
}

namespace {

template <typename TIds>
THistoryFigures Figures(THistoryStore& store, const TIds& ids,
                        const std::optional<TAllowance>& allowance, std::int64_t now) {
  THistoryFigures figures;
  const TLocalSpan day = LocalDayOf(now);
  const TLocalSpan month = LocalMonthOf(now);
  figures.Today = store.Totals(ids, day.Start, day.End);
  figures.ThisMonth = store.Totals(ids, month.Start, month.End);
  // Without a positive limit the optional fields stay unset, so a caller can tell no allowance
  // from nothing used.
  if (allowance && allowance->LimitBytes > 0) {
    const TLocalSpan period = AllowancePeriodOf(now, allowance->ResetDay);
    const std::int64_t used = store.Totals(ids, period.Start, period.End).Both();
    figures.AllowanceUsed = used;
    figures.AllowanceLimit = allowance->LimitBytes;
    figures.AllowanceLevel = AllowanceLevel(used, *allowance);
    figures.AllowancePastHighest = AllowancePastHighest(used, *allowance);
  }
  return figures;
}

}  // namespace

std::optional<THistoryFigures> TBarHistory::Interface(const TInterfaceKey& key, std::int64_t now) {
  if (key.Name.empty()) return std::nullopt;
  try {
    THistoryStore* store = Store();
    if (store == nullptr) return std::nullopt;
    const std::optional<std::int64_t> id = store->FindInterface(key);
    FProblem.reset();
    std::optional<THistoryFigures> figures;
    // An interface the database does not know leaves figures empty, without an error.
    if (id) figures = Figures(*store, *id, store->Allowance(*id), now);
    // Done may destroy the store, so the pointer must not be used past here; figures already holds
    // its own values.
    Done();
    return figures;
  } catch (const EZDError& e) {
    Failed(e);
  } catch (const std::exception& e) {
    Failed(EZDError(e.what()));
  }
  return std::nullopt;
}

std::optional<THistoryFigures> TBarHistory::AllPhysical(const std::vector<std::string>& excluded,
                                                        std::int64_t now) {
  try {
    THistoryStore* store = Store();
    if (store == nullptr) return std::nullopt;
    const std::vector<std::int64_t> ids = PhysicalInterfaceIds(*store, excluded);
    FProblem.reset();
    const THistoryFigures figures =
        Figures(*store, ids, store->GroupAllowance(kAllPhysicalName), now);
    Done();
    return figures;
  } catch (const EZDError& e) {
    Failed(e);
  } catch (const std::exception& e) {
    Failed(EZDError(e.what()));
  }
  return std::nullopt;
}

// A store taken at rest sees no later write (a meter started since): the
// next read opens it afresh.
void TBarHistory::Done() {
  if (FStore != nullptr && FStore->AtRest()) FStore.reset();
}

// A store that failed is opened afresh at the next read.
void TBarHistory::Failed(EZDError error) {
  FStore.reset();
  FProblem = std::move(error);
}

std::optional<EZDError> TBarHistory::TakeProblem() {
  // Problems are told apart by their message. A success clears FProblem but not FToldProblem: the
  // same message after a recovery stays untold, while a different one told in between makes it new
  // again.
  if (!FProblem || FProblem->what() == FToldProblem) return std::nullopt;
  FToldProblem = FProblem->what();
  return FProblem;
}
