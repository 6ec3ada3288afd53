#include "qel/renderers/terrain.h"

#include <algorithm>
#include <vector>

#include "qel/core/scenekeys.h"
#include "qel/renderers/meshes.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/file/terrain.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/decal.h"
#include "wux/video/texture.h"

namespace qel {

std::vector<Vector3> keptTerrainTriangles(std::span<const Vector3> positions) {
  std::vector<Vector3> kept;
  kept.reserve(positions.size() - positions.size() % 3);
  for (size_t k = 0; k + 2 < positions.size(); k += 3) {
    const float top = std::max({positions[k].z, positions[k + 1].z, positions[k + 2].z});
    if (top >= 0.1f)
      kept.insert(kept.end(), positions.begin() + long(k), positions.begin() + long(k) + 3);
  }
  return kept;
}

std::string terrainVertexPath(std::string_view meshPath) {
  constexpr std::string_view MESH = ".wuxm";
  std::string out(meshPath);
  if (out.ends_with(MESH)) out.resize(out.size() - MESH.size());
  return out + ".wuxt";
}

namespace {

using wux::physics::RigidBody;

struct TerrainBodies {
  std::shared_ptr<RigidBody> body;
  std::shared_ptr<RigidBody> ground;  // only the scene's first terrain with a body has one
};

struct GroundMarker {};

// The terrain's drawing, the first of the world's opaque drawings (its key
// of the unlit queue, which is drawn before the lit one): its solid parts,
// then its unlit parts, the marks painted on the ground (the stairs'
// circles, the ways), as decals under the shadows and figures drawn after.
struct TerrainMesh {
  static constexpr Queueing QUEUEING = Queueing::fixedKey;
  static constexpr int32_t priority = TERRAIN_DRAW_KEY;
  wux::video::Material* material() { return &queueing; }
  void draw(Animator* a) {
    for (auto& mesh : solid) mesh->draw(a->position, &a->orientation, a->scale);
    if (marks.empty()) return;
    wux::video::GraphicContext& context = graphicContextOf(a);
    wux::video::beginDecals(context);
    for (auto& mesh : marks) mesh->draw(a->position, &a->orientation, a->scale);
    wux::video::endDecals(context);
  }
  MeshList solid, marks;
  wux::video::Material queueing;  // unlit and opaque: only routes the drawing
};

void enterBodies(const std::shared_ptr<TerrainBodies>& bodies, Animator* a) {
  const uint16_t mask = uint16_t(~a->group);
  if (bodies->ground) bodies->ground->enter(*a->world(), a->group, mask);
  bodies->body->enter(*a->world(), a->group, mask);
}

void leaveBodies(const std::shared_ptr<TerrainBodies>& bodies, Animator*) {
  if (bodies->ground) bodies->ground->leave();
  bodies->body->leave();
}

void buildBodies(Animator* a, std::shared_ptr<wux::physics::TerrainShape> shape) {
  if (!shape) return;
  auto bodies = std::make_shared<TerrainBodies>();
  const Vector3 origin(0.0f, 0.0f, 0.0f);
  bodies->body =
      std::make_shared<RigidBody>(0.0f, nullptr, std::move(shape), a->collisionContainer(), origin);
  wux::system::Scene& scene = *a->scene;
  using Ground = wux::system::SceneUnique<GroundMarker, scenekey::HAS_GROUND>;
  if (Ground::find(scene) == nullptr) {
    Ground::get(scene);
    bodies->ground = std::make_shared<RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
        a->collisionContainer(), origin);
  }
  a->addEvent(wux::base::curry(&enterBodies, bodies), wux::base::curry(&leaveBodies, bodies));
}

std::shared_ptr<wux::physics::TerrainShape> shapeOf(std::span<const Vector3> positions) {
  std::vector<Vector3> kept = keptTerrainTriangles(positions);
  if (kept.empty()) return nullptr;
  return std::make_shared<wux::physics::TerrainShape>(kept);
}

// The collision tree of a terrain vertex file, built once and kept in the
// resource cache beside the vertices (a static shape is shared by the
// bodies of every scene that stands on it): coming back to a place does not
// build its tree again. Counted at 32 bytes a kept corner, about what the
// shape's copy of the triangles and its tree hold.
std::shared_ptr<wux::physics::TerrainShape> cachedShapeOf(const std::string& vertexPath) {
  wux::file::Cache& cache = wux::file::Cache::instance();
  const std::string key = "#shape/" + vertexPath;
  if (auto shape = cache.get<wux::physics::TerrainShape>(key)) return shape;
  std::vector<Vector3> kept =
      keptTerrainTriangles(*wux::file::loadTerrainVertices(wux::file::Path(vertexPath)));
  if (kept.empty()) return nullptr;
  auto shape = std::make_shared<wux::physics::TerrainShape>(kept);
  cache.add<wux::physics::TerrainShape>(key, shape, uint32_t(kept.size() * 32));
  return shape;
}

std::shared_ptr<TerrainMesh> createTerrain(const std::string& path, Animator* a) {
  a->life.set(9999);
  const std::string vertexPath = terrainVertexPath(path);
  const bool present = wux::file::Path(vertexPath).exists();
  wux::video::GraphicContext& context = graphicContextOf(a);
  std::vector<Vector3> meshTriangles;
  wux::video::MeshFile::ShapeReceiver receiver;
  if (!present) receiver = [&meshTriangles](const std::vector<Vector3>& p) { meshTriangles = p; };
  auto parts = meshFileParts(path, context, receiver);
  buildBodies(a, present ? cachedShapeOf(vertexPath) : shapeOf(meshTriangles));
  auto terrain = std::make_shared<TerrainMesh>();
  for (auto& part : parts) {
    // A part without a texture is drawn untextured.
    if (auto& texture = part->material()->texture) texture->repeat();
    (part->material()->lighting ? terrain->solid : terrain->marks)
        .push_back(std::make_shared<wux::video::BasicMesh>(part));
  }
  return terrain;
}

}  // namespace

RendererFactory loadTerrain(std::string path) {
  return meshComponent(std::vector{animation("stand", 100.0)}, &createTerrain, std::move(path));
}

}  // namespace qel
