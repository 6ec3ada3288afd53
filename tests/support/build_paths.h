// The build's folders as the tests see them. Every test and benchmark object
// includes this first; only a small generated source per program holds the
// folders themselves, so an object compiled in one checkout serves another.
#pragma once

namespace qeltest {
const char* programDir();     // the programs and the generated data folder
const char* sourceDir();      // the top of the source tree
const char* testBinaryDir();  // the build folder of the test's own sources
}  // namespace qeltest

#define QEL_PROGRAM_DIR (::qeltest::programDir())
#define QEL_SOURCE_DIR (::qeltest::sourceDir())
#define QEL_TEST_BINARY_DIR (::qeltest::testBinaryDir())
