// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whether some process holds an flock on a file, told without taking one:
// a test lock, however brief, would make a writer that starts at that
// moment find its file taken. The kernel lists the locks in /proc/locks
// (of this pid namespace). No Qt.

// Whether the text of /proc/locks lists an exclusive flock that is held
// (not one waited for) on the inode. The device is not compared: btrfs and
// overlay mounts report another one to stat than in the list, and a match
// of another device's inode only costs a reader the slower way.
bool FlockListed(std::string_view procLocks, std::uint64_t inode);

// Whether the lock file at path (never followed where it is a link) is
// held exclusively. True where that cannot be told (no /proc, a lock that
// is no regular file): the caller then takes the careful way.
bool FileLockHeld(const std::string& path);
