// qel.renderers terrain: a location's ground and walls, drawn as a static
// mesh and turned into the physics ground. The collision triangles come from
// the ".wuxt" vertex file beside the mesh file when there is one, else from
// the mesh's own triangles; triangles wholly below z = 0.1 are dropped, as
// the scene's one infinite ground plane at z = 0 (made by the first terrain
// with a body, marked "hasGround") takes over there. The bodies belong to the
// terrain animator and enter and leave the physics world with it; the
// collision tree of a vertex file is built once and shared from the resource
// cache (key "#shape/" and the file's path text) by every later scene.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "qel/renderers/meshcomponent.h"
#include "wux/physics/rigidbody.h"

namespace qel {

// The triangles (three positions each, a trailing partial one ignored) whose
// highest corner is at least 0.1.
std::vector<Vector3> keptTerrainTriangles(std::span<const Vector3> positions);

// The vertex file's name for a mesh path: a trailing ".wuxm" replaced by
// ".wuxt", any other name with ".wuxt" appended.
std::string terrainVertexPath(std::string_view meshPath);

// A renderer factory of the terrain mesh at path (animation "stand" of 100 s)
// that also builds the terrain body and, once per scene, the ground plane,
// and sets the terrain's life to 9999. Parts without a texture are drawn
// untextured; textured parts repeat their texture. The terrain is drawn
// before the rest of the world: its lit parts, then its unlit ones, the
// marks painted on the ground, as decals that hide no shadow nor foot
// drawn after them. The terrain is drawn
// first of the world (ground queue, before the shadows): its lit parts, then
// its unlit ones, the marks painted on the ground, as decals that hide no
// shadow nor foot drawn after them.
RendererFactory loadTerrain(std::string path);

// The keys of the world's unlit queue the ground is drawn at: the terrain
// first, then the marks laid on it at run time (the ways from a return
// point), before every other drawing of the world.
inline constexpr int32_t TERRAIN_DRAW_KEY = -2;
inline constexpr int32_t GROUND_MARKS_DRAW_KEY = -1;

}  // namespace qel
