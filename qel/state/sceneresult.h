// qel.sceneresult: the result of an action scene, kept in the scene under
// "result": the location the loop goes on with and where the party starts
// there. It starts empty; whatever ends the scene (stairs, doors, the camp
// menu, the first player's knock-out) fills it, the first writer winning
// where that matters. A plain record: no behaviour, no ownership.
#pragma once

#include <string>

#include "qel/core/scenekeys.h"
#include "wux/math/vector.h"
#include "wux/system/scene.h"

namespace qel {

struct ActionSceneResult {
  std::string location;  // empty while the scene runs
  wux::math::Vector2 position{0.0f, 0.0f};

  static ActionSceneResult* of(wux::system::Scene& scene) {
    return wux::system::SceneUnique<ActionSceneResult, scenekey::RESULT>::get(scene);
  }
};

}  // namespace qel
