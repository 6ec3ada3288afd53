// qel.locationloop: the client's run from the title to the last scene. After
// the title has given a save it plays the opening movie for a new game, then
// runs one action scene per location, starting at the camp, each turn first
// playing the movie the next location and the first save's flags call for,
// and at the end writes every save of the run. The scenes are reached
// through a ClientScenes record, so the order and the movie choice can be
// driven with stubs; the program's record runs the real ones. Also the pause
// key and the scene light. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "qel/core/flags.h"
#include "qel/state/player.h"
#include "qel/state/sceneresult.h"
#include "wux/base/curry.h"

namespace wux::system {
class Scene;
}
namespace wux::video {
class GraphicContext;
}

namespace qel {

// The P key pauses and resumes the action scene that runs, and nothing else.
struct Pauser {
  static constexpr int KEY = 'P';

  wux::system::Scene* scene = nullptr;

  void onKey(int key, bool pressed);
};

// The world's one light: from above at 45° toward +y, warm white.
void setLight(wux::video::GraphicContext& context);

enum class Movie { none, opening, boss, ending, gembrolEnd };

// The movie to play before entering location with these flags.
Movie movieFor(std::string_view location, const Flags& flags);
// The flag changes that follow a movie.
void afterMovie(Movie movie, Flags& flags);

// What the loop runs.
struct ClientScenes {
  using Saves = std::vector<std::shared_ptr<SaveData>>;

  // The title: the chosen save, or null on a quit (the cooperative saves, if
  // any, are left in coopChoice()).
  wux::base::Delegate<std::shared_ptr<SaveData>()> title;
  // Plays a movie; false when this build has no such movie (then skipped).
  wux::base::Delegate<bool(Movie)> movie;
  // One action scene; nothing when the player quit.
  wux::base::Delegate<std::optional<ActionSceneResult>(const Saves&, const ActionSceneResult&)>
      actionScene;
  // Whether the game loop's quit flag is set.
  wux::base::Delegate<bool()> quitRequested;
  // Drops the resource cache.
  wux::base::Delegate<void()> clearCache;
  // Shows what the player has not been told yet when the run ends (a save
  // that failed at the end) before the window closes; the client calls it
  // after the saves and the settings were written.
  wux::base::Delegate<void()> lastNotices;
};

// Title, opening, locations and saving. Returns whether a save was chosen
// (false: quit at the title, nothing was written).
bool runGame(const ClientScenes& scenes);

// Gives unreferenced heap memory back to the system.
void releaseMemory();

}  // namespace qel
