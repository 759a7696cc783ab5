// SPDX-License-Identifier: MIT
#include "apptraffic/Attribution.h"

#include <algorithm>

// Turns absolute per-socket counters into per-application rows that add up to the interfaces' own
// count. Update compares a dump with the baselines kept by cookie, reports the differences and
// then forgets sockets the dump lacked. Once a caller has summed those differences by owner,
// BoundToInterfaces shrinks each direction with ScaleTo if needed and puts the unexplained rest in
// Other. FPrimed, false until a dump completes, decides whether a new socket's counters are
// history or fresh traffic.
void TSocketBaselines::Update(const std::vector<TTcpSocket>& sockets,
                              std::vector<TMovedSocket>& moved,
                              std::vector<std::shared_ptr<const TAppIdentity>>* gone,
                              std::vector<std::pair<std::uint64_t, TSocketState>>* departed) {
  moved.clear();
  const std::uint32_t generation = ++FGeneration;
  for (const TTcpSocket& socket : sockets) {
    if (!socket.HasBytes) continue;
    auto [it, added] = FStates.try_emplace(socket.Cookie);
    TSocketState& state = it->second;
    // A known cookie with a different nonzero inode is another socket, so its old counters,
    // process and owner must go.
    const bool fresh =
        added || (socket.Inode != 0 && state.Inode != 0 && state.Inode != socket.Inode);
    if (fresh) {
      state = TSocketState{};
      state.Inode = socket.Inode;
      if (socket.Inode == 0) state.Pid = -1;
    }
    // Closed by its program: whoever held it keeps it.
    if (socket.Inode == 0) state.Inode = 0;
    // Stamped before the early exits below, or the sweep would drop a socket that only took its
    // baseline.
    state.Seen = generation;
    state.State = socket.State;
    if (fresh && !FPrimed) {
      state.Received = socket.Received;
      state.Sent = socket.Sent;
      continue;
    }
    if (socket.Received < state.Received || socket.Sent < state.Sent) {
      state.Received = socket.Received;
      state.Sent = socket.Sent;
      continue;
    }
    const std::uint64_t received = socket.Received - state.Received;
    const std::uint64_t sent = socket.Sent - state.Sent;
    state.Received = socket.Received;
    state.Sent = socket.Sent;
    // The state pointer survives later insertions, as unordered_map never moves its elements, and
    // the sweep spares entries of this generation.
    if (received != 0 || sent != 0) moved.push_back({&socket, &state, received, sent});
  }
  // LAST_ACK and CLOSING: both FINs are sent, nothing more can move.
  constexpr std::uint8_t kLastAck = 9, kClosing = 11;
  std::erase_if(FStates, [&](const auto& entry) {
    const TSocketState& state = entry.second;
    if (state.Seen == generation) return false;
    // Only owned sockets are handed on, so receivers may use Owner without a null check.
    if (state.Owner && state.State != kLastAck && state.State != kClosing) {
      if (gone != nullptr) gone->push_back(state.Owner);
      if (departed != nullptr) departed->emplace_back(entry.first, state);
    }
    return true;
  });
  FPrimed = true;
}

void TSocketBaselines::Reset() {
  FStates.clear();
  FPrimed = false;
}

namespace {

// Holds the product of two 64-bit counters without overflow.
__extension__ typedef unsigned __int128 TWide;

// Scales the values of one direction down to `total`, keeping their sum
// exactly equal to it (largest remainders).
void ScaleTo(std::vector<std::uint64_t*>& values, std::uint64_t total) {
  TWide sum = 0;
  for (const std::uint64_t* v : values) sum += *v;
  // Past this point sum is above zero, so the divisions are defined.
  if (sum <= total) return;
  struct TPart {
    std::size_t Index;
    TWide Remainder;
    std::uint64_t Original;
  };
  std::vector<TPart> parts;
  std::uint64_t given = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Values 5, 3, 2 for a total of 7 give 3, 2, 1 with remainders 5, 1, 4; the byte left goes to
    // the first, making 4, 2, 1.
    const TWide product = static_cast<TWide>(*values[i]) * total;
    parts.push_back({i, product % sum, *values[i]});
    *values[i] = static_cast<std::uint64_t>(product / sum);
    given += *values[i];
  }
  std::stable_sort(parts.begin(), parts.end(), [](const TPart& a, const TPart& b) {
    return a.Remainder != b.Remainder ? a.Remainder > b.Remainder : a.Original > b.Original;
  });
  // Fewer left over than there are rows: each remainder is below one.
  for (std::size_t i = 0; given < total; ++i, ++given) ++*values[parts[i].Index];
}

}  // namespace

std::vector<TAppUse> BoundToInterfaces(std::vector<TAppUse> apps, TInterfaceBytes moved) {
  // These point into apps, so scaling must finish before rows are erased or sorted.
  std::vector<std::uint64_t*> received, sent;
  for (TAppUse& app : apps) {
    received.push_back(&app.Received);
    sent.push_back(&app.Sent);
  }
  ScaleTo(received, moved.Received);
  ScaleTo(sent, moved.Sent);
  std::erase_if(apps, [](const TAppUse& a) { return a.Received == 0 && a.Sent == 0; });
  std::sort(apps.begin(), apps.end(), [](const TAppUse& a, const TAppUse& b) {
    const auto x = static_cast<TWide>(a.Received) + a.Sent;
    const auto y = static_cast<TWide>(b.Received) + b.Sent;
    return x != y ? x > y : a.Name != b.Name ? a.Name < b.Name : a.Id < b.Id;
  });
  TAppUse other;
  std::uint64_t rowsReceived = 0, rowsSent = 0;
  for (const TAppUse& app : apps) {
    rowsReceived += app.Received;
    rowsSent += app.Sent;
  }
  // Cannot wrap: after scaling, the rows' sum is at most moved.
  other.Received = moved.Received - rowsReceived;
  other.Sent = moved.Sent - rowsSent;
  // Added even when no rows remain, so callers can rely on back() being Other.
  apps.push_back(std::move(other));
  return apps;
}
