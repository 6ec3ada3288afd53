// The game client program: prints its version when asked, else plays the game
// (no arguments: offline; a handle name, a port and a relay server's address:
// online). An error that ends the run is printed as "Error: <message>" and
// the program ends with status 1, after the client has shut the engine down.
#include <cstdio>
#include <string_view>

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
    return qel::mymain(qel::startup::arguments(argc, argv));
  });
}
