// qel.client: the game client's main routine. It brings the engine up (data
// and home folders, settings, the window "QEL", or "QEL(Online)" in a
// session that reached its relay server, the light, sound and volumes),
// wires the game's parts, runs the title and the
// location loop, and at the end writes the saves, the input devices and the
// settings (only when changed), shows a save that failed then in the game's
// message window before the window closes, and shuts the engine down. The
// window's close box and the system's end requests (SIGTERM, SIGHUP, SIGINT;
// on Windows the console's close, log-off and shutdown) end the run as ESC
// does, saving first, for as long as it lasts, from its first instant (a
// request before the window opened ends it at the title); afterwards they
// are caught for nothing until the program has ended; the shutdown also
// runs when an error ends the run, and the error then propagates to the
// program's entry, which prints it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/scenes/locationloop.h"

namespace wux::system {
class GameLoop;
}

namespace qel {

struct Remote;

// The whole run: args holds the program's path first, then nothing
// (offline) or a handle name, a port and the relay server's address.
// Returns 0; failures raise.
int mymain(const std::vector<std::string>& args);
// The same with the scenes that makeScenes gives for the run's loop (tests
// run the start-up and shutdown around stubbed scenes).
using ScenesMaker =
    wux::base::Delegate<ClientScenes(wux::system::GameLoop& loop, Pauser& pauser, Remote* remote)>;
int mymain(const std::vector<std::string>& args, ScenesMaker makeScenes);

// The online session the arguments ask for, started; null with fewer than
// three arguments after the program's path. A port that is not a number
// raises; further arguments are ignored.
Remote* createRemote(const std::vector<std::string>& args);
// The port argument cut to 16 bits; raises when it is not a number.
uint16_t sessionPort(const std::vector<std::string>& args);

// Fills clientParts() with the builders of this build.
void installClientParts();
// Gives the enemy builder the scenes' drops and message windows.
void installEnemyParts();

// The real scenes of a run on loop.
ClientScenes clientScenes(wux::system::GameLoop& loop, Pauser& pauser, Remote* remote);

// The window's title.
inline constexpr const char* WINDOW_TITLE = "QEL";
inline constexpr const char* ONLINE_WINDOW_TITLE = "QEL(Online)";

}  // namespace qel
