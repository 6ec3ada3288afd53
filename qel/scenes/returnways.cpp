/*
 * Lays arrowhead rows from the arrival point to the reachable stairs and wraps them in one
 * drawable animator. returnWayRows plans the rows with ways::returnRows, keeping only stairs that
 * have no flag or whose flag the first player's save holds, then drops each row whose way meets
 * something at knee height in the lead's physics world. createReturnWays sorts the rows' arrows
 * into an on list and a back list and picks a picture for each beside the first terrain mesh. It
 * hands both lists to a mesh component, whose builder buildMeshes turns each non-empty list into
 * one static display list of quads. All of them are drawn between beginDecals and endDecals at the
 * ground-marks draw key.
 */
#include "qel/scenes/returnways.h"

#include <memory>
#include <utility>
#include <vector>

#include "qel/renderers/meshes.h"
#include "qel/renderers/terrain.h"
#include "wux/file/path.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/world.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/decal.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/meshsource.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

using wux::math::Vector2;
using wux::math::Vector3;
using wux::video::Face;
using wux::video::Vertex;

// The height at which a row must be open: a wall across it stops a walker.
constexpr float KNEE = 1.0f;
// The painted ways lie this high above the ground (a decal: the height only
// keeps them off the ground's own plane).
constexpr float LIFT = 0.022f;
// One display list holds at most this many corners (16-bit indices).
constexpr size_t MOST_CORNERS = 65535;

// A ray is cast along each segment between consecutive corners, lifted to KNEE; the first hit
// rejects the way. A way with fewer than two corners has no segment and counts as open, and k + 1
// < size keeps an empty list from underflowing.
bool openAtKnee(wux::physics::World& world, const ways::Way& way) {
  for (size_t k = 0; k + 1 < way.corners.size(); ++k) {
    const auto& a = way.corners[k];
    const auto& b = way.corners[k + 1];
    // Corner x and y become the ray's ground coordinates and KNEE its z, so z is the height here;
    // the rays are tested as the neutral collision group.
    auto& hit = world.rayTest(Vector3(float(a.x), float(a.y), KNEE),
                              Vector3(float(b.x), float(b.y), KNEE), CollisionGroup::neutral);
    if (hit.hasHit()) return false;
  }
  return true;
}

// A list's geometry with the material of one way picture.
class Rows : public wux::video::MeshSource {
 public:
  Rows(std::shared_ptr<wux::video::DisplayList> list, wux::video::Material material)
      : list_(std::move(list)), material_(std::move(material)) {}
  std::shared_ptr<wux::video::DisplayList> displayList() override { return list_; }
  wux::video::Material* material() override { return &material_; }

 private:
  std::shared_ptr<wux::video::DisplayList> list_;
  wux::video::Material material_;
};

// Each arm becomes four corners with UVs (0,0), (1,0), (1,1) and (0,1) at height LIFT, and two
// triangles. All vertices share one white colour, so the picture shows unchanged.
std::shared_ptr<wux::video::Mesh> rowsMesh(const std::vector<ways::Arrow>& arrows,
                                           const std::string& picture,
                                           wux::video::GraphicContext& context) {
  std::vector<Vertex<5>> vertices;
  std::vector<Face> faces;
  const wux::video::Color white{255, 255, 255, 255};
  for (const ways::Arrow& arrow : arrows) {
    // Checked once per arrow, before any of its arms: once eight more corners would pass 65535,
    // this arrow and every later one are dropped whole. This keeps the uint16_t indices below in
    // range.
    if (vertices.size() + 8 > MOST_CORNERS) break;
    for (const ways::Arm& arm : ways::armsOf(arrow)) {
      const auto first = uint16_t(vertices.size());
      constexpr float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k) {
        const auto& c = arm.corners[size_t(k)];
        vertices.push_back({Vector3(float(c.x), float(c.y), LIFT), {U[k], V[k]}, white});
      }
      const uint16_t p0 = first, p1 = uint16_t(first + 1), p2 = uint16_t(first + 2),
                     p3 = uint16_t(first + 3);
      // The winding follows the arm's own orientation. With first = 8, a counter-clockwise arm
      // gives (8,9,10) and (8,10,11); otherwise (8,11,10) and (8,10,9).
      if (arm.counterClockwise)
        faces.insert(faces.end(), {Face{{p0, p1, p2}}, Face{{p0, p2, p3}}});
      else
        faces.insert(faces.end(), {Face{{p0, p3, p2}}, Face{{p0, p2, p1}}});
    }
  }
  auto list = std::make_shared<wux::video::StaticDisplayList<5>>(
      std::span<const Vertex<5>>(vertices), std::span<const Face>(faces), context);
  wux::video::Material material;
  material.texture = wux::video::Texture::Cached(wux::file::Path(picture));
  return std::make_shared<wux::video::BasicMesh>(
      std::make_shared<Rows>(std::move(list), std::move(material)));
}

// Drawn right after the terrain, as the marks painted on it are.
struct ReturnWayMeshes {
  // The fixed key GROUND_MARKS_DRAW_KEY orders these draws right after the terrain.
  static constexpr Queueing QUEUEING = Queueing::fixedKey;
  static constexpr int32_t priority = GROUND_MARKS_DRAW_KEY;
  wux::video::Material* material() { return &queueing; }
  // One beginDecals/endDecals pair wraps every mesh; each mesh is drawn at the animator's
  // position, orientation and scale.
  void draw(Animator* a) {
    wux::video::GraphicContext& context = graphicContextOf(a);
    wux::video::beginDecals(context);
    for (auto& mesh : meshes) mesh->draw(a->position, &a->orientation, a->scale);
    wux::video::endDecals(context);
  }
  MeshList meshes;
  wux::video::Material queueing;  // unlit and opaque: only routes the drawing
};

// Arrows grouped by direction with each group's picture path, built once and read by buildMeshes.
struct RowArrows {
  std::vector<ways::Arrow> on, back;
  std::string onPicture, backPicture;
};

// Yields zero, one or two meshes: an empty direction is skipped, so no empty display list is made.
std::shared_ptr<ReturnWayMeshes> buildMeshes(const std::shared_ptr<const RowArrows>& rows,
                                             Animator* a) {
  auto meshes = std::make_shared<ReturnWayMeshes>();
  wux::video::GraphicContext& context = graphicContextOf(a);
  if (!rows->on.empty()) meshes->meshes.push_back(rowsMesh(rows->on, rows->onPicture, context));
  if (!rows->back.empty())
    meshes->meshes.push_back(rowsMesh(rows->back, rows->backPicture, context));
  return meshes;
}

}  // namespace

std::vector<ways::Row> returnWayRows(const ScenePlayers& players, const Location& place,
                                     Vector2 arrival) {
  // With no players, first is null and only stairs without a flag count as present.
  const SaveData* first = players.items.empty() ? nullptr : players.items.front().saveData.get();
  auto present = [&](size_t k) {
    const auto& flag = place.stairs[k].flag;
    return flag.empty() || (first != nullptr && first->flags.contains(flag));
  };
  std::vector<ways::Row> rows = ways::returnRows(place, {arrival.x, arrival.y}, present);
  Animator* lead = players.items.empty() ? nullptr : players.items.front().animator;
  // With no lead or no physics world, the knee test is skipped and every planned row is kept.
  if (lead != nullptr && lead->world() != nullptr)
    std::erase_if(rows, [&](const ways::Row& row) { return !openAtKnee(*lead->world(), row.way); });
  return rows;
}

// The folder is the first terrain mesh's path up to its last slash. "maps/cave/floor.obj" gives
// "$LIB/maps/cave/way.png"; with no slash, or with no terrain, the result is "$LIB/way.png".
std::string wayPicture(const Location& place, bool on) {
  std::string folder;
  if (!place.terrain.empty()) {
    const std::string_view mesh = place.terrain.front().mesh;
    const size_t slash = mesh.rfind('/');
    if (slash != std::string_view::npos) folder = std::string(mesh.substr(0, slash + 1));
  }
  return "$LIB/" + folder + (on ? "way.png" : "wayback.png");
}

Animator* createReturnWays(const ScenePlayers& players, const Location& place, Vector2 arrival) {
  if (players.scene == nullptr) return nullptr;
  auto arrows = std::make_shared<RowArrows>();
  // Each row's arrows are appended to the list for its direction, so several rows toward stairs
  // that lead on share one mesh.
  for (const ways::Row& row : returnWayRows(players, place, arrival))
    (row.on ? arrows->on : arrows->back).insert((row.on ? arrows->on : arrows->back).end(),
                                                row.arrows.begin(), row.arrows.end());
  // Returns null when nothing is left to draw, so the scene gets no empty animator.
  if (arrows->on.empty() && arrows->back.empty()) return nullptr;
  arrows->onPicture = wayPicture(place, true);
  arrows->backPicture = wayPicture(place, false);
  std::shared_ptr<const RowArrows> rows = std::move(arrows);
  // A single "stand" animation of length 100.0 carries the mesh component, which builds the meshes
  // from the shared rows through buildMeshes.
  return Animator::create(*players.scene, nullptr, "stand",
                          meshComponent(std::vector{animation("stand", 100.0)}, &buildMeshes,
                                        std::move(rows)));
}

}  // namespace qel
