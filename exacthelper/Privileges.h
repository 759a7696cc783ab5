// SPDX-License-Identifier: MIT
// The helper's privileges: CAP_NET_ADMIN, given to its file by the user,
// and nothing else. No Qt.
#pragma once

#include <string>

// "" when this process may go on: it runs as an ordinary user (not root,
// not set-user-ID or set-group-ID) and its permitted capabilities are
// CAP_NET_ADMIN alone. Else what is wrong and what to do about it; program
// is the path to name in the setcap line.
std::string CheckPrivileges(const std::string& program);

// Keeps CAP_NET_ADMIN effective and drops every other capability of every
// set this process may change, and sets no_new_privs; false when the
// kernel refused.
bool KeepOnlyNetAdmin();
// Drops every capability (once the destroy groups are joined: the kernel
// checks at the join only).
bool DropAllCapabilities();
