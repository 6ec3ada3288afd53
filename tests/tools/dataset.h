// Shared by the data-set tests: the manifest of the build and the data
// folder the build wrote from it, with "$LIB/" pointing there. QEL_DATA_DIR
// points the checks at another copy of the folder, such as an installed one.
// The fixtures folder holds the tests' own files under "test/".
#pragma once

#include <cstdlib>
#include <string>

#include "tools/datagen/manifest.h"
#include "wux/file/path.h"

namespace qeltest {

inline const std::string MANIFEST = QEL_SOURCE_DIR "/tools/datagen/manifest.txt";
inline const std::string DATA =
    std::getenv("QEL_DATA_DIR") ? std::getenv("QEL_DATA_DIR") : QEL_PROGRAM_DIR;
inline const std::string FIXTURES = QEL_TEST_BINARY_DIR "/fixtures";

inline const tools::datagen::Manifest& manifest() {
  static const tools::datagen::Manifest m = tools::datagen::readManifest(MANIFEST);
  return m;
}

inline const tools::datagen::Manifest& fixtureManifest() {
  static const tools::datagen::Manifest m =
      tools::datagen::readManifest(QEL_SOURCE_DIR "/tests/tools/fixtures.txt");
  return m;
}

// Makes "$LIB/" the build's program folder.
inline void useBuiltData() { wux::file::Path::initialize(DATA + "/qel-datagen"); }
// Makes "$LIB/" the fixtures folder ("$LIB/test/figure.wuxm" ...).
inline void useFixtures() { wux::file::Path::initialize(FIXTURES + "/qel-datagen"); }

inline std::string lib(const std::string& path) { return "$LIB/" + path; }

}  // namespace qeltest
