// The launcher's file on Linux lives with the game's settings, in ~/.qel/.
#include "launcher/platform.h"

#include <cstdlib>
#include <stdexcept>

namespace launcher {

std::filesystem::path valuesFile() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("getenv(\"HOME\") failed!");
  return std::filesystem::path(home) / ".qel" / "net.txt";
}

}  // namespace launcher
