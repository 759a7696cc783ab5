// SPDX-License-Identifier: MIT
// The cost of the history's dump, once per flush period: one Read of every
// link, and the physical rule over them. BM_Read runs in the namespace as
// it stands; the /N benchmarks (as root) move the process into a network
// namespace of its own with N links (loopback and N-1 ifb: this costs what
// any link without traffic costs), so 3 and 2,000 interfaces are measured
// the same way on any machine.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ifmeter/linux/Netlink.h"
#include "links/Links.h"

namespace {

// A fresh namespace holding `count` links, with a sysfs that shows them.
// Empty on success, else why not.
std::string EnterNamespaceWith(int count) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return "needs root (unshare)";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0)
    return "cannot mount a sysfs of the namespace";
  if (count > 1) {
    const std::string command = "for i in $(seq 2 " + std::to_string(count) +
                                "); do echo link add ifb$i type ifb; done | ip -batch -";
    if (std::system(command.c_str()) != 0) return "ip -batch failed (no ifb?)";
  }
  return {};
}

void BM_Read(benchmark::State& state) {
  auto source = MakeKernelLinkSource();
  std::vector<TLink> links;
  for (auto _ : state) {
    if (!source->Read(links)) state.SkipWithError("no answer from the kernel");
    benchmark::DoNotOptimize(links.data());
  }
  state.counters["links"] = static_cast<double>(links.size());
}
BENCHMARK(BM_Read);

void BM_ReadInNamespace(benchmark::State& state) {
  const std::string why = EnterNamespaceWith(static_cast<int>(state.range(0)));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  BM_Read(state);
}
BENCHMARK(BM_ReadInNamespace)->Arg(2)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What a tick of "all physical interfaces" reads now: the members' counters
// alone (two of them here), among 2, 200 and 2,000 links; BM_ReadInNamespace
// is what it read before, a dump of every link.
void BM_TickMembersInNamespace(benchmark::State& state) {
  const std::string why = EnterNamespaceWith(static_cast<int>(state.range(0)));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  auto source = MakeKernelLinkSource();
  std::vector<TLink> links;
  if (!source->Read(links) || links.size() < 2) state.SkipWithError("no links");
  const std::vector<std::int32_t> members = {links[0].Index, links[1].Index};
  for (auto _ : state) {
    if (!source->ReadSome(members, links)) state.SkipWithError("no answer from the kernel");
    benchmark::DoNotOptimize(links.data());
  }
}
BENCHMARK(BM_TickMembersInNamespace)->Arg(2)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What a tick of one interface reads, through the statistics library's
// request, among as many links: its cost must not grow with them.
void BM_TickOneInterfaceInNamespace(benchmark::State& state) {
  const std::string why = EnterNamespaceWith(static_cast<int>(state.range(0)));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ifmeter::TNetlink netlink;
  std::vector<ifmeter::TLinkInfo> links;
  if (!netlink.ListLinks(links) || links.empty()) state.SkipWithError("no links");
  ifmeter::TCounters counters;
  for (auto _ : state) {
    if (netlink.ReadCounters(links.back(), counters) != ifmeter::TReadResult::Ok)
      state.SkipWithError("no answer from the kernel");
    benchmark::DoNotOptimize(counters);
  }
}
BENCHMARK(BM_TickOneInterfaceInNamespace)
    ->Arg(2)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

// The rule over a namespace's links: as the kernel gave them (ifb: the
// kind decides, no file is asked), and with the kinds taken away, so that
// each link asks sysfs up to three times, as a card does (the worst case).
void BM_ClassifyInNamespace(benchmark::State& state) {
  const std::string why = EnterNamespaceWith(static_cast<int>(state.range(0)));
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<TLink> links;
  if (!MakeKernelLinkSource()->Read(links)) state.SkipWithError("no answer from the kernel");
  if (state.range(1) == 0)
    for (TLink& link : links) link.Kind.clear();
  const TSysfsNet sysfs;
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyLinks(links, sysfs));
  state.counters["links"] = static_cast<double>(links.size());
}
BENCHMARK(BM_ClassifyInNamespace)
    ->ArgNames({"links", "kinds"})
    ->Args({3, 1})
    ->Args({2000, 1})
    ->Args({3, 0})
    ->Args({2000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
