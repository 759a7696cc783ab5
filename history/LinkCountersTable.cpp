// SPDX-License-Identifier: MIT
#include "history/LinkCountersTable.h"

#include <cstring>

#include "history/HistoryTypes.h"

namespace {

// Stores the links' counters together with the run they were seen in, so that they can be compared
// later. Prepare must come first: Replace empties the table and fills it again, and All reads it
// back by kernel index, both through the statements it made. The two helpers copy a counter's bits
// unchanged, so 2^64 - 1 is stored as -1 and read back whole.
std::int64_t Signed(std::uint64_t value) {
  std::int64_t stored;
  std::memcpy(&stored, &value, sizeof stored);
  return stored;
}

std::uint64_t Unsigned(std::int64_t stored) {
  std::uint64_t value;
  std::memcpy(&value, &stored, sizeof value);
  return value;
}

}  // namespace

void TLinkCountersTable::Prepare(sqlite3* db) {
  FClear = TStatement(db, "DELETE FROM link_counters");
  FInsert = TStatement(db,
                       "INSERT OR REPLACE INTO link_counters(name, kernel_index, address, "
                       "received, sent, boot_id, netns, seen_utc, boot_seconds) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  FSelect = TStatement(db,
                       "SELECT name, kernel_index, address, received, sent, boot_id, netns, "
                       "seen_utc, boot_seconds FROM link_counters ORDER BY kernel_index");
}

void TLinkCountersTable::Close() {
  // The assignment swaps each handle into the temporary, whose destructor finalizes it;
  // sqlite3_close refuses a connection that still has unfinalized statements.
  for (TStatement* s : {&FClear, &FInsert, &FSelect}) *s = TStatement();
}

void TLinkCountersTable::Replace(const std::vector<TLinkMark>& links, const TRunMark& run) {
  // Without this, links that are gone from the new list would keep their old rows.
  FClear.Run();
  for (const TLinkMark& l : links)
    FInsert.Bind(1, l.Name)
        .Bind(2, l.Index)
        .Bind(3, AddressText(l.Address))
        .Bind(4, Signed(l.Received))
        .Bind(5, Signed(l.Sent))
        .Bind(6, run.BootId)
        .Bind(7, Signed(run.Namespace))
        .Bind(8, run.Utc)
        .Bind(9, run.BootSeconds)
        .Run();
}

std::vector<TStoredLinkMark> TLinkCountersTable::All() {
  std::vector<TStoredLinkMark> list;
  while (FSelect.Step()) {
    TStoredLinkMark m;
    m.Link.Name = FSelect.Text(0);
    m.Link.Index = static_cast<std::int32_t>(FSelect.Int(1));
    // Text that does not parse leaves the address all zeros, and the row is still returned.
    ParseAddressText(FSelect.Text(2), m.Link.Address);
    m.Link.Received = Unsigned(FSelect.Int(3));
    m.Link.Sent = Unsigned(FSelect.Int(4));
    m.Run.BootId = FSelect.Text(5);
    m.Run.Namespace = Unsigned(FSelect.Int(6));
    m.Run.Utc = FSelect.Int(7);
    m.Run.BootSeconds = FSelect.Int(8);
    list.push_back(std::move(m));
  }
  return list;
}
