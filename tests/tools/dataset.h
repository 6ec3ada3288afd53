// Shared by the data-set tests: the manifest of the build and the data
// folder the build wrote from it, with "$LIB/" pointing there.
#pragma once

#include <string>

#include "tools/datagen/manifest.h"
#include "wux/file/path.h"

namespace qeltest {

inline const std::string MANIFEST = QEL_SOURCE_DIR "/tools/datagen/manifest.txt";
inline const std::string DATA = QEL_PROGRAM_DIR;

inline const tools::datagen::Manifest& manifest() {
  static const tools::datagen::Manifest m = tools::datagen::readManifest(MANIFEST);
  return m;
}

// Makes "$LIB/" the build's program folder.
inline void useBuiltData() { wux::file::Path::initialize(DATA + "/qel-datagen"); }

inline std::string lib(const std::string& path) { return "$LIB/" + path; }

}  // namespace qeltest
