// Shared by the data-set tests: the manifest of the build and the data
// folder the build wrote from it, with "$LIB/" pointing there. QEL_DATA_DIR
// points the checks at another copy of the folder, such as an installed one,
// which holds the game's files without the tests' fixtures.
#pragma once

#include <cstdlib>
#include <string>

#include "tools/datagen/manifest.h"
#include "wux/file/path.h"

namespace qeltest {

inline const std::string MANIFEST = std::string(QEL_SOURCE_DIR) + "/tools/datagen/manifest.txt";
inline const std::string DATA =
    std::getenv("QEL_DATA_DIR") ? std::getenv("QEL_DATA_DIR") : QEL_PROGRAM_DIR;

inline const tools::datagen::Manifest& manifest() {
  static const tools::datagen::Manifest m = [] {
    tools::datagen::Manifest read = tools::datagen::readManifest(MANIFEST);
    if (std::getenv("QEL_DATA_DIR") != nullptr)
      std::erase_if(read.entries, [](const auto& e) { return tools::datagen::isFixture(e.path); });
    return read;
  }();
  return m;
}

// Makes "$LIB/" the build's program folder.
inline void useBuiltData() { wux::file::Path::initialize(DATA + "/qel-datagen"); }

inline std::string lib(const std::string& path) { return "$LIB/" + path; }

}  // namespace qeltest
