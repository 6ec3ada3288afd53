/*
 * Wraps the terrain and logo loaders into new animators of the scene in the "stand" state; terrain
 * pieces get a fixed life through lifeFix.
 */
#include "qel/scenes/sceneobjects.h"

#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/terrain.h"
#include "qel/updaters/attack.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"

namespace qel {

Animator* createTerrain(wux::system::Scene& scene, std::string path) {
  return Animator::create(scene, nullptr, "stand", loadTerrain(std::move(path)),
                          lifeFix(STATIC_TERRAIN_LIFE));
}

Animator* createTerrain(wux::system::Scene& scene, std::string meshPath, std::string armaturePath) {
  // The armature is loaded from its path first; the mesh is then skinned by it.
  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(armaturePath));
  return Animator::create(scene, nullptr, "stand", loadMesh(armature, {std::move(meshPath)}),
                          lifeFix(ANIMATED_TERRAIN_LIFE));
}

// No life is fixed for the logo, unlike the terrain pieces.
Animator* createLogo(wux::system::Scene& scene, std::string path) {
  return Animator::create(
      scene, nullptr, "stand",
      loadScreenMesh(std::move(path), wux::video::BLEND_ALPHA, {animation("stand", 1.0)}));
}

}  // namespace qel
