/*
 * Loads a tree by parsing the whole file's text; saves by creating a missing parent folder, then
 * writing the tree's text.
 */
#include "wux/file/tree_path.h"

using wux::text::Tree;

namespace wux::file {

Tree loadTree(const wux::file::Path& path) { return Tree::fromText(path.read()); }

void saveTree(const Tree& tree, const wux::file::Path& path) {
  wux::file::Path folder = path.dirname();
  if (!folder.path.empty() && !folder.exists()) folder.mkdir();
  path.write(tree.toString());
}

}  // namespace wux::file
