// The game client program: prints its version when asked, else plays the game
// (no arguments: offline; a handle name, a port and a relay server's address:
// online). An error that ends the run is printed as "Error: <message>" and
// the program ends with status 1, after the client has shut the engine down.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/startup/startup.h"
#include "qel_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("qel %s\n", QEL_VERSION);
    return 0;
  }
  return qel::startup::runGuarded([argc, argv] {
    qel::installClientParts();
    std::vector<std::string> args = qel::startup::arguments(argc, argv);
    // The data folder lies beside the executable itself, however it was
    // started: through PATH, by a path, or through a link in another folder
    // (a games package's /usr/games/qel). Without /proc the path it was
    // started by is the best guess left.
    try {
      if (!args.empty()) args[0] = qel::startup::executablePath();
    } catch (const std::runtime_error&) {
    }
    return qel::mymain(args);
  });
}
