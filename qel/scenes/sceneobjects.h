// qel.animators (scene objects): the small entities the title and action
// scenes place: a location's terrain pieces (static, or skinned and
// animated) and the title logo in the screen layer. Each builder returns a
// new animator of the scene, not entered; the scene owns it and the caller
// places it. Terrain entities keep their life full so nothing ever knocks
// the ground out. Nothing here runs per frame beyond the components.
#pragma once

#include <string>

#include "qel/core/animator.h"

namespace wux::system {
class Scene;
}

namespace qel {

// Life that no blow can take from a piece of ground.
inline constexpr int32_t STATIC_TERRAIN_LIFE = 999999;
inline constexpr int32_t ANIMATED_TERRAIN_LIFE = 9999;

// A static terrain piece from a mesh file, with its physics ground.
Animator* createTerrain(wux::system::Scene& scene, std::string path);
// An animated terrain piece: the mesh skinned by the armature, starting in "stand".
Animator* createTerrain(wux::system::Scene& scene, std::string meshPath, std::string armaturePath);

// The title logo: every part of the mesh file in the screen layer, alpha
// blended, with one animation "stand" of one second.
Animator* createLogo(wux::system::Scene& scene, std::string path);

}  // namespace qel
