// SPDX-License-Identifier: MIT
#include "router/UpnpClient.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpdev.h>

#include <cstdlib>
#include <utility>

#include "router/Gateway.h"
#include "router/UpnpReply.h"

namespace {

// The host of an http://HOST[:PORT]/... address.
std::string HostOf(const std::string& url) {
  // Text without "://" gives an empty host, which can never equal a wanted address in Connect.
  const std::size_t start = url.find("://");
  if (start == std::string::npos) return {};
  const std::size_t from = start + 3;
  const std::size_t end = url.find_first_of(":/", from);
  return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

TUpnpClient::TUpnpClient(TRouterSettings settings) : FSettings(std::move(settings)) {}

// Discovers the IGD and keeps its control URL and service type for Value. The URL is emptied first
// because Ask takes an empty one as "not connected": a failed attempt is thus repeated at the next
// question.
bool TUpnpClient::Connect(TProblem& problem) {
  FControlUrl.clear();
  const TDefaultRoute route = ReadDefaultRoute();
  // Resolved to an address because it is compared as text with the host in each device's
  // description URL.
  const std::string wanted =
      FSettings.Address.empty() ? std::string() : ResolveIpv4(FSettings.Address);
  if (!FSettings.Address.empty() && wanted.empty()) {
    problem = Unresolved(FSettings.Address);
    return false;
  }
  int failure = 0;
  // "": no minissdpd socket, only what answers on the link.
  UPNPDev* devices =
      upnpDiscover(kRouterTimeoutMs, route.Interface.empty() ? nullptr : route.Interface.c_str(),
                   "", UPNP_LOCAL_PORT_ANY, 0, 2, &failure);
  UPNPDev* keep = nullptr;
  // Where Address is set, only that router's devices.
  UPNPDev** link = &devices;
  // link points at the pointer that leads to the current device, so the first device is unlinked
  // like any other. Removed ones are chained onto keep, and devices retains the rest in order.
  while (*link != nullptr) {
    UPNPDev* device = *link;
    if (!wanted.empty() && HostOf(device->descURL) != wanted) {
      *link = device->pNext;
      device->pNext = keep;
      keep = device;
    } else {
      link = &device->pNext;
    }
  }
  // keep holds the devices that were sorted out; those still in devices are needed for
  // UPNP_GetValidIGD.
  freeUPNPDevlist(keep);
  if (devices == nullptr) {
    if (!wanted.empty())
      problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "%1 のルーターは UPnP の検索に応答しません"),
                         {wanted});
    else if (route.Interface.empty())
      problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "UPnP のルーターが応答しません"), {});
    else
      problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "%1 で応答した UPnP のルーターはありません"),
                         {route.Interface});
    return false;
  }
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = {};
  const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  // Any other result leaves FControlUrl empty and ends in the error below, as does a gateway
  // without the WAN counter service.
  if (found == 1 || found == 2) {
    if (urls.controlURL_CIF != nullptr) FControlUrl = urls.controlURL_CIF;
    FServiceType = data.CIF.servicetype;
  }
  // The control URL was copied into a string above, so the library's own strings can go now. With
  // 0 there are none to free.
  if (found != 0) FreeUPNPUrls(&urls);
  if (FControlUrl.empty() || FServiceType.empty()) {
    problem = EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                         "見つかった UPnP 機器は WAN のカウンターを持つ"
                                         "インターネット ゲートウェイではありません"),
                       {});
    return false;
  }
  FHost = HostOf(FControlUrl);
  return true;
}

// Runs one SOAP action without arguments and reads one element of its answer. value is written
// only on success.
bool TUpnpClient::Value(const char* action, const char* name, std::uint64_t& value,
                        TProblem& problem) {
  int size = 0;
  char* reply =
      simpleUPnPcommand(-1, FControlUrl.c_str(), FServiceType.c_str(), action, nullptr, &size);
  if (reply == nullptr) {
    problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "%1 から UPnP の応答がありません"), {FHost});
    return false;
  }
  // The reply is a malloc'd buffer that this method must free. The counter is parsed into read
  // first, so nothing needs the buffer after that.
  const TUpnpValue read =
      ReadUpnpReply(std::string_view(reply, static_cast<std::size_t>(size > 0 ? size : 0)), name);
  std::free(reply);
  if (!read.Value) {
    problem = read.Fault;
    return false;
  }
  value = *read.Value;
  return true;
}

bool TUpnpClient::Ask(TCounters& counters, TProblem& problem) {
  if (FControlUrl.empty() && !Connect(problem)) return false;
  // The standard's ui4: wraps at 4 GiB.
  counters.Bits = 32;
  // The second question is sent only if the first succeeded, so on failure counters may be half
  // filled. Emptying the URL makes the next Ask discover the router anew, which finds it again if
  // its address or port changed.
  if (!Value("GetTotalBytesReceived", "NewTotalBytesReceived", counters.In, problem) ||
      !Value("GetTotalBytesSent", "NewTotalBytesSent", counters.Out, problem)) {
    FControlUrl.clear();
    return false;
  }
  // Some IGDs give more than 32 bits: those are counted whole.
  if (counters.In > 0xFFFF'FFFFu || counters.Out > 0xFFFF'FFFFu) counters.Bits = 64;
  return true;
}

std::string TUpnpClient::Describe() const {
  return "UPnP " + FHost;
}
