// SPDX-License-Identifier: MIT
#include "router/SnmpClient.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "router/Gateway.h"

namespace {

// IF-MIB and RFC 1213, numerically.
const std::vector<unsigned long> kIfName = {1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1};
// Rows of these columns end in the interface's ifIndex, so one index serves all of them and ifName
// too.
const std::vector<unsigned long> kIfHCInOctets = {1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6};
const std::vector<unsigned long> kIfHCOutOctets = {1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 10};
const std::vector<unsigned long> kIfInOctets = {1, 3, 6, 1, 2, 1, 2, 2, 1, 10};
const std::vector<unsigned long> kIfOutOctets = {1, 3, 6, 1, 2, 1, 2, 2, 1, 16};
const std::vector<unsigned long> kIfOperStatus = {1, 3, 6, 1, 2, 1, 2, 2, 1, 8};
const std::vector<unsigned long> kIpRouteIfIndexDefault = {1,  3, 6, 1, 2, 1, 4,
                                                           21, 1, 2, 0, 0, 0, 0};
// A router with more interfaces than this is walked no further.
constexpr std::size_t kMaxRows = 4096;

// The library reads no configuration or MIB file of the user's and keeps no
// state: it only carries this program's questions. init_snmp is left out,
// as it loads every MIB module it knows of (and complains of each missing
// one on stderr); the single-session API needs only the transports.
void InitOnce() {
  // The options are global to the library, so they are set once per process however many clients
  // there are. The constructor calls this, which puts them in place before a session can be
  // opened.
  static std::once_flag once;
  std::call_once(once, [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_tdomain_init();
  });
}

// Takes the column by value, so the shared constants stay as they are. Column ifInOctets with
// index 3 gives 1.3.6.1.2.1.2.2.1.10.3.
std::vector<unsigned long> With(std::vector<unsigned long> oid, std::uint32_t index) {
  oid.push_back(index);
  return oid;
}

}  // namespace

TSnmpClient::TSnmpClient(TRouterSettings settings) : FSettings(std::move(settings)) {
  InitOnce();
}

TSnmpClient::~TSnmpClient() {
  Close();
}

// Null means "no session" to Ask, which then connects, and lets this run twice without closing a
// session twice.
void TSnmpClient::Close() {
  if (FSession != nullptr) snmp_sess_close(FSession);
  FSession = nullptr;
}

// A question without an answer: SNMP v2c agents drop a wrong community
// without a word, so that is the likely cause.
EZDError TSnmpClient::Failed(int status) const {
  // Only a timeout gets the hint about the community; another status, such as a failed send, gets
  // the general message below.
  if (status == STAT_TIMEOUT)
    return EZDError(ZD_TRANSLATE_NOOP("EZDError",
                                      "%1 のポート %2 から 1 秒以内に SNMP の応答がありません "
                                      "(SNMP は有効ですか、コミュニティは正しいですか)"),
                    {FHost, std::to_string(FSettings.Port)});
  return EZDError(ZD_TRANSLATE_NOOP("EZDError", "%1 への SNMP の問い合わせに失敗しました"),
                  {FHost});
}

bool TSnmpClient::Connect(TProblem& problem) {
  // Connecting again replaces the session, so the old one is closed before its pointer is
  // overwritten.
  Close();
  FHost = FSettings.Address.empty() ? ReadDefaultRoute().Gateway : ResolveIpv4(FSettings.Address);
  if (FHost.empty()) {
    problem = FSettings.Address.empty() ? NoGateway() : Unresolved(FSettings.Address);
    return false;
  }
  netsnmp_session session;
  snmp_sess_init(&session);
  // The session struct only points at peer and community, so both strings must live until
  // snmp_sess_open returns. They are local copies because the library wants pointers to non-const
  // characters.
  std::string peer = "udp:" + FHost + ":" + std::to_string(FSettings.Port);
  session.peername = peer.data();
  session.version = SNMP_VERSION_2c;
  std::string community = FSettings.Community;
  session.community = reinterpret_cast<u_char*>(community.data());
  session.community_len = community.size();
  // net-snmp counts this in microseconds. Without retries a question waits for one timeout at
  // most.
  session.timeout = kRouterTimeoutMs * 1000L;
  session.retries = 0;
  // The library copies what it keeps.
  FSession = snmp_sess_open(&session);
  if (FSession == nullptr) {
    problem =
        EZDError(ZD_TRANSLATE_NOOP("EZDError", "%1 への SNMP セッションを開けません"), {FHost});
    return false;
  }
  // Comes last because choosing the port already asks questions over the open session.
  return ChooseWan(problem);
}

// Fills values by position: values[i] belongs to oids[i], and on success there are as many as were
// asked for. An object the agent lacks is no failure; its entry just stays without Present, and
// callers must check that.
bool TSnmpClient::Get(const std::vector<TOid>& oids, std::vector<TValue>& values,
                      TProblem& problem) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  for (const TOid& oid : oids) snmp_add_null_var(pdu, oid.data(), oid.size());
  netsnmp_pdu* response = nullptr;
  // The library takes over the request PDU, but the response belongs to this method, so each way
  // out below frees it.
  const int status = snmp_sess_synch_response(FSession, pdu, &response);
  if (status != STAT_SUCCESS || response == nullptr) {
    if (response != nullptr) snmp_free_pdu(response);
    problem = Failed(status);
    return false;
  }
  values.assign(oids.size(), {});
  // Under v2c a missing object is marked in its own variable, so an error status here concerns the
  // whole question.
  if (response->errstat != SNMP_ERR_NOERROR) {
    problem =
        EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターが SNMP の問い合わせを拒否しました: %1"),
                 {snmp_errstring(static_cast<int>(response->errstat))});
    snmp_free_pdu(response);
    return false;
  }
  std::size_t i = 0;
  // Bounded by both lists: a short answer leaves the remaining entries not Present, and a long one
  // cannot write past values.
  for (netsnmp_variable_list* v = response->variables; v != nullptr && i < values.size();
       v = v->next_variable, ++i) {
    TValue& value = values[i];
    switch (v->type) {
      case ASN_COUNTER64:
        value.Present = true;
        value.Wide = true;
        // The library keeps a Counter64 as two 32-bit halves: high 1 and low 5 make 4294967301.
        value.Number = (std::uint64_t{v->val.counter64->high} << 32) | v->val.counter64->low;
        break;
      case ASN_COUNTER:
      case ASN_GAUGE:
      case ASN_INTEGER:
      case ASN_TIMETICKS:
        value.Present = true;
        // The library stores these as a signed long. Keeping the low 32 bits makes a sign-extended
        // counter unsigned again: -1 reads as 4294967295.
        value.Number = static_cast<std::uint32_t>(*v->val.integer);
        break;
      case ASN_OCTET_STR:
        value.Present = true;
        // An octet string carries its length and need not end in a zero byte, so val_len decides,
        // cut at 256 bytes.
        value.Text.assign(reinterpret_cast<const char*>(v->val.string),
                          v->val_len < 256 ? v->val_len : 256);
        break;
      default:  // noSuchObject, noSuchInstance, endOfMibView
        break;
    }
  }
  snmp_free_pdu(response);
  return true;
}

// Sends one GETNEXT per row, each asking for what follows the OID just answered. An agent without
// the column gives true with no rows, which ChooseWan relies on to try the next column; false
// means that a question got no answer.
bool TSnmpClient::Walk(const TOid& column, std::vector<std::pair<std::uint32_t, TValue>>& rows,
                       TProblem& problem) {
  rows.clear();
  std::vector<oid> at(column.begin(), column.end());
  // The cap also ends the walk with an agent that keeps answering with the same row.
  while (rows.size() < kMaxRows) {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GETNEXT);
    snmp_add_null_var(pdu, at.data(), at.size());
    netsnmp_pdu* response = nullptr;
    const int status = snmp_sess_synch_response(FSession, pdu, &response);
    if (status != STAT_SUCCESS || response == nullptr) {
      if (response != nullptr) snmp_free_pdu(response);
      problem = Failed(status);
      return false;
    }
    netsnmp_variable_list* v = response->variables;
    // After a column's last row GETNEXT runs on into whatever follows, so the name must be the
    // column plus exactly one sub-identifier. The length is compared before the prefix, so
    // std::equal does not read past a shorter name.
    const bool inside = response->errstat == SNMP_ERR_NOERROR && v != nullptr &&
                        v->name_length == column.size() + 1 &&
                        std::equal(column.begin(), column.end(), v->name) &&
                        v->type != SNMP_ENDOFMIBVIEW;
    if (inside) {
      TValue value;
      value.Present = true;
      if (v->type == ASN_COUNTER64) {
        value.Wide = true;
        value.Number = (std::uint64_t{v->val.counter64->high} << 32) | v->val.counter64->low;
      } else if (v->type == ASN_OCTET_STR) {
        value.Text.assign(reinterpret_cast<const char*>(v->val.string),
                          v->val_len < 256 ? v->val_len : 256);
      } else if (v->val.integer != nullptr) {
        value.Number = static_cast<std::uint32_t>(*v->val.integer);
      }
      // The index and the next starting OID are copied out here because v points into the
      // response, freed below.
      const auto index = static_cast<std::uint32_t>(v->name[column.size()]);
      at.assign(v->name, v->name + v->name_length);
      rows.emplace_back(index, std::move(value));
    }
    snmp_free_pdu(response);
    if (!inside) break;
  }
  return true;
}

// Settles FIndex, FWanName, FChosen and FNarrow, which Ask and Describe use afterwards. A
// configured port that cannot be found by name is an error and does not fall back to guessing.
bool TSnmpClient::ChooseWan(TProblem& problem) {
  // 0 stands for "none chosen" throughout, as ifIndex values start at 1.
  FIndex = 0;
  FWanName.clear();
  const std::string& wan = FSettings.WanInterface;
  std::vector<std::pair<std::uint32_t, TValue>> names;
  // Digits alone are taken as an ifIndex without a lookup: "12" is index 12, even if some
  // interface is named 12. A "0" ends in the error for no index below.
  if (!wan.empty() && wan.find_first_not_of("0123456789") == std::string::npos) {
    FIndex = static_cast<std::uint32_t>(std::strtoul(wan.c_str(), nullptr, 10));
    FChosen = "set";
  } else if (!wan.empty()) {
    if (!Walk(kIfName, names, problem)) return false;
    // If several rows bear the name, the last one stays.
    for (const auto& [index, value] : names)
      if (value.Text == wan) FIndex = index;
    if (FIndex == 0) {
      problem = EZDError(
          ZD_TRANSLATE_NOOP("EZDError", "ルーターに %1 という名前のインターフェースがありません"),
          {wan});
      return false;
    }
    FChosen = "set";
  } else {
    std::vector<TValue> route;
    if (!Get({kIpRouteIfIndexDefault}, route, problem)) return false;
    // An agent without this route entry still answers the GET, only without a value, and the byte
    // counters decide instead.
    if (!route.empty() && route[0].Present && route[0].Number > 0) {
      FIndex = static_cast<std::uint32_t>(route[0].Number);
      FChosen = "default route";
    } else {
      std::vector<std::pair<std::uint32_t, TValue>> in, out;
      if (!Walk(kIfHCInOctets, in, problem) || !Walk(kIfHCOutOctets, out, problem)) return false;
      // Only when the 64-bit column is empty are both directions walked again in 32 bits, so the
      // sums never mix the two widths.
      if (in.empty() && (!Walk(kIfInOctets, in, problem) || !Walk(kIfOutOctets, out, problem)))
        return false;
      std::uint64_t most = 0;
      // The first row is taken even with no bytes, so an idle router still gets a port. With sums
      // of 0, 800 and 800 for indexes 1, 2 and 3, index 1 is taken, then 2 replaces it; 3 is not
      // greater, so 2 stays.
      for (const auto& [index, value] : in) {
        std::uint64_t bytes = value.Number;
        // The directions are paired by index and not by position, since the two walks need not
        // list the same rows.
        for (const auto& [other, sent] : out)
          if (other == index) bytes += sent.Number;
        if (FIndex == 0 || bytes > most) {
          FIndex = index;
          most = bytes;
        }
      }
      FChosen = "most bytes";
    }
  }
  if (FIndex == 0) {
    problem = EZDError(
        ZD_TRANSLATE_NOOP("EZDError", "ルーターはインターフェースのカウンターを公開していません"),
        {});
    return false;
  }
  std::vector<TValue> values;
  // One question gets the name and tests for 64-bit counters. Neither has to exist: the name falls
  // back to, say, "ifIndex 3", and a missing ifHCInOctets sets FNarrow, so that Ask uses the
  // 32-bit columns.
  if (!Get({With(kIfName, FIndex), With(kIfHCInOctets, FIndex)}, values, problem)) return false;
  FWanName = values[0].Present ? values[0].Text : "ifIndex " + std::to_string(FIndex);
  FNarrow = !values[1].Present;
  return true;
}

bool TSnmpClient::Ask(TCounters& counters, TProblem& problem) {
  if (FSession == nullptr && !Connect(problem)) return false;
  std::vector<TValue> values;
  // Both forms ask in the same order (in, out, status), so the code below reads values[0] to
  // values[2] either way.
  const bool ok = FNarrow ? Get({With(kIfInOctets, FIndex), With(kIfOutOctets, FIndex),
                                 With(kIfOperStatus, FIndex)},
                                values, problem)
                          : Get({With(kIfHCInOctets, FIndex), With(kIfHCOutOctets, FIndex),
                                 With(kIfOperStatus, FIndex)},
                                values, problem);
  if (!ok) return false;
  // Both counters are required. The status is not: without it the link counts as not down.
  if (!values[0].Present || !values[1].Present) {
    problem = EZDError(ZD_TRANSLATE_NOOP("EZDError", "ルーターに %1 のカウンターがありません"),
                       {FWanName});
    return false;
  }
  counters.In = values[0].Number;
  counters.Out = values[1].Number;
  // The width comes from the types in this answer, not from FNarrow, and one narrow counter makes
  // the pair 32-bit.
  counters.Bits = values[0].Wide && values[1].Wide ? 64 : 32;
  counters.Down = values[2].Present && values[2].Number == 2;  // ifOperStatus down(2)
  return true;
}

// Before a port is chosen this is only the protocol and the host, which is empty until Connect has
// run.
std::string TSnmpClient::Describe() const {
  std::string text = "SNMP " + FHost;
  if (!FWanName.empty()) text += ", " + FWanName + " (" + FChosen + ")";
  return text;
}
