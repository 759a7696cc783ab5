// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Replaces a small file's contents whole, so that a crash, a kill or a full
// disk leaves either the old file or the new one, never a mix:
//
// - the new text goes to a temporary in the same folder (unnamed where the
//   file system allows, so a kill mostly leaves nothing), is flushed, and is
//   renamed over the file;
// - the new file keeps what the old one carried: owner and group (where the
//   caller may set them), permission bits, ACLs and extended attributes; a
//   new file gets the mode the process's umask (or the folder's default ACL)
//   gives;
// - a path that is a link is written where the link points, also when the
//   target does not exist yet (it is created; the link stays a link);
// - a file the caller may not write is refused, though the folder would let
//   a rename through;
// - where the folder refuses a temporary but the file itself is writable, the
//   file is written in place: the whole text, then the truncation, then a
//   flush;
// - temporaries of replacements that were interrupted (killed) and that no
//   running writer holds are removed.
//
// Returns false when nothing was replaced; the old file is then as it was.
bool ReplaceFileContents(const std::string& path, std::string_view text);

// The file a path stands for, the one a replacement writes: links in its
// last component followed, also to a target that does not exist yet; the
// path itself when it is no link. Folders on the way are the kernel's to
// resolve. Empty for a loop of links, and for a link of another user
// (not root).
std::string FollowLinks(std::string path);

// The temporary a replacement of the file named name uses in its folder:
// "." + name + "." and six letters or digits.
bool IsTemporaryOf(std::string_view entry, std::string_view name);
