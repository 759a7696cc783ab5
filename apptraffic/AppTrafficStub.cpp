// SPDX-License-Identifier: MIT
// A stand-in for the kernel's measuring: every byte the interfaces moved is
// Other.
#include <memory>

#include "apptraffic/AppTraffic.h"

namespace {

class TOtherOnly : public TAppTraffic {
 public:
  std::vector<TAppUse> Sample(const std::vector<std::string>&, TInterfaceBytes moved) override {
    TAppUse other;
    other.Received = moved.Received;
    other.Sent = moved.Sent;
    return {other};
  }
  void Reset() override {}
};

}  // namespace

std::unique_ptr<TAppTraffic> MakeKernelAppTraffic() {
  return std::make_unique<TOtherOnly>();
}
