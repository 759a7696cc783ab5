// SPDX-License-Identifier: MIT
#include "history/AppDayRecorder.h"

#include <algorithm>

void TAppDayRecorder::Add(const std::string& interface, const std::string& day,
                          const std::string& app, const std::string& name, std::int64_t received,
                          std::int64_t sent) {
  received = std::max<std::int64_t>(received, 0);
  sent = std::max<std::int64_t>(sent, 0);
  // A few applications per interface and day: a look through the list is
  // cheaper than any index, and the newest rows are looked at first.
  for (auto it = FPending.rbegin(); it != FPending.rend(); ++it) {
    if (it->App == app && it->Day == day && it->Interface == interface) {
      it->Bytes += {received, sent};
      if (!name.empty() && it->Name != name) it->Name = name;
      return;
    }
  }
  FPending.push_back({interface, day, app, name, {received, sent}});
}

void TAppDayRecorder::AddSources(const std::string& interface, const std::string& day,
                                 const std::string& kind, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    TSource source{interface, day, kind, name};
    if (std::find(FSources.begin(), FSources.end(), source) == FSources.end())
      FSources.push_back(std::move(source));
  }
}

void TAppDayRecorder::Restore(const TAppDayRecorder& unwritten) {
  for (const TSource& s : unwritten.FSources)
    if (std::find(FSources.begin(), FSources.end(), s) == FSources.end()) FSources.push_back(s);
  for (const TPending& p : unwritten.FPending) {
    // The name added since is the newer one.
    const auto same = std::find_if(FPending.begin(), FPending.end(), [&](const TPending& q) {
      return q.App == p.App && q.Day == p.Day && q.Interface == p.Interface;
    });
    if (same != FPending.end())
      same->Bytes += p.Bytes;
    else
      FPending.push_back(p);
  }
}
