// The launcher's file on Windows lives beside the launcher, in ".qel\net.txt".
#include "launcher/platform.h"

#include "launcher/launcher.h"

#include "qel/startup/startup.h"

namespace launcher {

std::filesystem::path valuesFile() {
  return pathFromUtf8(qel::startup::executableFolder()) / ".qel" / "net.txt";
}

}  // namespace launcher
