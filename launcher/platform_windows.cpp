// The launcher's file on Windows lives with the game's settings, in
// ".qel\net.txt" beside the launcher, or in the local application data
// folder when the launcher's folder cannot be written.
#include "launcher/platform.h"

#include <stdexcept>

#include "wuxsys/wide.h"

namespace launcher {

std::filesystem::path valuesFile() {
  std::optional<wuxsys::UserFolder> user = wuxsys::userFolder();
  if (!user) throw std::runtime_error("couldn't read the launcher's own path");
  return std::filesystem::path(user->folder) / ".qel" / "net.txt";
}

}  // namespace launcher
