// The launcher program: asks for a handle name, a port and a relay server
// address, keeps them for next time, and starts the game client (an address
// is given) or the relay server (no address) from the launcher's own folder.
#include <cstdio>
#include <string_view>

#include "launcher/dialog.h"
#include "launcher/platform.h"
#include "qel/startup/startup.h"
#include "qel_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("launcher %s\n", QEL_VERSION);
    return 0;
  }
  return qel::startup::runGuarded([] {
    launcher::Launcher launcher{launcher::valuesFile(),
                                launcher::pathFromUtf8(qel::startup::executableFolder()),
                                qel::startup::startProgram};
    launcher::Dialog dialog(launcher);
    return dialog.run();
  });
}
