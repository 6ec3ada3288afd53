// qel.timers: what a knock-out leads to. The scene's quit timer
// ("quittimer") lets the lose music play for a few seconds and then fades
// the scene out; a resurrection timer brings a knocked-out partner back
// beside the first player's main character after ten seconds. Both run in
// the scene's first task list, so they stand still while it is paused, and
// count the game loop's frame time. They own nothing but their countdown:
// the rebuild goes through SceneFighters::reload.
#pragma once

#include <cstdint>

namespace wux::system {
class Scene;
}

namespace qel {

struct QuitTimer {
  double time = 0.0;
  wux::system::Scene* scene = nullptr;
  bool entered = false;

  // The scene's quit timer, made on first use.
  static QuitTimer* of(wux::system::Scene& scene);
  void initialize(wux::system::Scene& scene);
  // Starts the countdown once; later calls keep the first time.
  void enter(double seconds);
  int32_t execute(int32_t state);
};

void addQuitTimer(wux::system::Scene& scene, double seconds);

// Seconds a knocked-out partner waits, and how long it then cannot be hit.
inline constexpr float RESURRECTION_SECONDS = 10.0f;
inline constexpr float RESURRECTION_INVINCIBILITY = 2.0f;

// Starts a resurrection timer for local fighter item i of the scene's
// SceneFighters (made with an enemy limit of 8 if the scene had none).
void addRessurectionTimer(wux::system::Scene& scene, int32_t i);

}  // namespace qel
