// Text trees as files: the save slots are read and written through these.
// Reading takes the whole file through Path (a missing or unreadable file
// raises wux::file::FileError, so callers test exists() first); writing
// creates the file's folder (one level) when missing and replaces the file
// atomically, so a crash while saving never leaves a broken slot.
#pragma once

#include "wux/file/path.h"
#include "wux/text/tree.h"

namespace wux::file {

// The tree of a file's text (Tree(Path)).
wux::text::Tree loadTree(const wux::file::Path& path);
// Writes the tree's text form to the file (Tree.save(Path)).
void saveTree(const wux::text::Tree& tree, const wux::file::Path& path);

}  // namespace wux::file
