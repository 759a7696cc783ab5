// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

// Whether a file the meter reads or writes could have been planted by
// another user. Trusted are this user (the effective uid) and root; a link,
// a file or a folder of anyone else is not followed, as sshd and git treat
// files owned by someone else. No Qt.

bool IsTrustedOwner(uid_t owner);

struct TPathOwnerCheck {
  enum class TRisk {
    None,           // the folder, every link on the way and the file are trusted
    ForeignFolder,  // the folder holding the path belongs to another user
    ForeignLink,    // a link on the way belongs to another user
    ForeignFile,    // the file at the end belongs to another user
    Dangling,       // a trusted link whose target does not exist
    Loop,           // links that never end
  } Risk = TRisk::None;
  std::string Culprit;  // the folder, link or file concerned
  std::string Target;   // the file the path stands for, links followed
};

// Checks the folder of path, each link in its last component (followed
// to its target) and the file at the end, when there is one. Folders on
// the way to the folder are the kernel's to resolve.
TPathOwnerCheck CheckPathOwners(const std::string& path);
