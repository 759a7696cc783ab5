// SPDX-License-Identifier: MIT
#include "router/RouterLoader.h"

#include <dlfcn.h>

#include <string>
#include <utility>

#include "core/Error.h"
#include "links/Links.h"

namespace {

// What a router that cannot be asked at all reads as: no data, and why.
class TUnloadedRouterSource : public ICounterSource {
 public:
  explicit TUnloadedRouterSource(std::string reason)
      : FProblem(ZD_TRANSLATE_NOOP("EZDError", "ルーターのモジュールを読み込めません: %1"),
                 {std::move(reason)}) {}

  TSourceReading Read() override {
    TSourceReading r;
    r.Name = kRouterName;
    r.Fresh = false;
    r.State = TSourceState::NoData;
    r.Problem = FProblem;
    return r;
  }
  bool Refresh() override { return true; }

 private:
  const EZDError FProblem;
};

std::string LoaderError(const char* fallback) {
  const char* error = ::dlerror();
  return error != nullptr ? error : fallback;
}

}  // namespace

std::unique_ptr<ICounterSource> LoadRouterSource(const TRouterSettings& settings,
                                                 std::int32_t intervalMs, TRouterClock clock) {
  // Never closed: the poll thread runs the module's code after its source
  // is gone. Opened again, a loaded module only gains a reference.
  void* module = ::dlopen(kRouterModuleFile, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr)
    return std::make_unique<TUnloadedRouterSource>(LoaderError(kRouterModuleFile));
  ::dlerror();
  void* entry = ::dlsym(module, kRouterModuleEntry);
  if (entry == nullptr)
    return std::make_unique<TUnloadedRouterSource>(LoaderError(kRouterModuleEntry));
  const auto make = reinterpret_cast<TMakeRouterSourceEntry>(entry);
  return std::unique_ptr<ICounterSource>(make(settings, intervalMs, clock));
}
