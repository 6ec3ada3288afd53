/*
 * Runs the client's game over a ClientScenes record. The first save's flags and the next location
 * pick the movie to play, and afterMovie updates those flags. runGame clears the cooperative
 * choice and takes a save from the title. It then plays action scenes from BASE_LOCATION until one
 * returns nothing, trimming memory between scenes, and finally writes every save. Also holds the
 * pause key handler and the light setup.
 */
#include "qel/scenes/locationloop.h"

#include <malloc.h>

#include <cmath>

#include "qel/core/units.h"
#include "qel/scenes/title.h"
#include "qel/state/locations.h"
#include "wux/system/scene.h"
#include "wux/video/context.h"
#include "wux/video/light.h"

namespace qel {

namespace {

constexpr double ANGLE = PI / 4.0;

}  // namespace

void Pauser::onKey(int key, bool pressed) {
  // Releases and other keys are ignored. paused switches between 0 and 1.
  if (scene == nullptr || key != KEY || !pressed) return;
  scene->paused = scene->paused == 0 ? 1 : 0;
}

void setLight(wux::video::GraphicContext& context) {
  wux::video::Light light;
  // With ANGLE at 45° the direction is about (0, 0.707, −0.707).
  light.direction = wux::math::Vector3(0.0f, float(std::cos(ANGLE)), float(-std::sin(ANGLE)));
  light.color = wux::video::Color{255, 230, 205, 255};
  light.diffuse = 1.0f;
  light.ambient = 0.25f;
  context.light(light);
}

Movie movieFor(std::string_view location, const Flags& flags) {
  // The boss movie plays on every entry to dammerl_stage, whatever the flags. At base the flags
  // are checked in order, so giga_dammerl outranks gembrol_ed.
  if (location == "dammerl_stage") return Movie::boss;
  if (location != "base") return Movie::none;
  if (flags.contains("giga_dammerl")) return Movie::ending;
  if (flags.contains("gembrol_ed")) return Movie::gembrolEnd;
  if (flags.contains("2ndnewgame")) return Movie::opening;
  return Movie::none;
}

void afterMovie(Movie movie, Flags& flags) {
  switch (movie) {
    case Movie::ending:
      flags.add("ending");
      // Removing the trigger flag keeps the movie from playing again on the next return to base.
      // The same goes for gembrol_ed below.
      flags.remove("giga_dammerl");
      break;
    case Movie::gembrolEnd: flags.remove("gembrol_ed"); break;
    case Movie::opening: flags.set({std::string("2ndgame")}); break;
    default: break;
  }
}

// glibc keeps freed memory in its heap until asked to hand it back; other C
// libraries (the Windows build's) return it themselves.
void releaseMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

bool runGame(const ClientScenes& scenes) {
  // Clears any cooperative choice from an earlier run before the title can fill it again.
  coopChoice() = CoopChoice{};
  std::shared_ptr<SaveData> save = scenes.title();
  if (!save) return false;
  // A playtime of 0 marks a new game.
  if (save->playtime == 0) {
    scenes.movie(Movie::opening);
    scenes.clearCache();
  }
  const std::vector<std::shared_ptr<SaveData>> coop = coopChoice().datas;
  // Cooperative saves, when chosen, replace the single title save. Movie flags come from the front
  // one.
  const ClientScenes::Saves saves = coop.empty() ? ClientScenes::Saves{save} : coop;
  if (!scenes.quitRequested()) {
    std::optional<ActionSceneResult> result = ActionSceneResult{std::string(BASE_LOCATION)};
    while (result) {
      Flags& flags = saves.front()->flags;
      const Movie movie = movieFor(result->location, flags);
      // The cache is cleared both before and after the movie, so the movie and the action scenes
      // never share cached resources.
      if (movie != Movie::none) {
        scenes.clearCache();
        releaseMemory();
        scenes.movie(movie);
        scenes.clearCache();
        afterMovie(movie, flags);
      }
      releaseMemory();
      // Returns nothing when the player quits, which ends the loop.
      result = scenes.actionScene(saves, *result);
    }
  }
  // Runs even when a quit was requested before the first scene.
  for (const auto& s : saves) s->save();
  return true;
}

}  // namespace qel
