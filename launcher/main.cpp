// The launcher program: asks for a handle name, a port and a relay server
// address, keeps them for next time, and starts the game client (an address
// is given) or the relay server (no address) from the launcher's own folder.
#include "launcher/dialog.h"
#include "launcher/platform.h"
#include "qel/startup/startup.h"

int main(int argc, char** argv) {
  return qel::startup::runGuarded([] {
    launcher::Launcher launcher{launcher::valuesFile(),
                                launcher::pathFromUtf8(qel::startup::executableFolder()),
                                qel::startup::startProgram};
    launcher::Dialog dialog(launcher);
    return dialog.run();
  });
}
