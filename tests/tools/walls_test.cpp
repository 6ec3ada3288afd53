// The walls of every place of the location table, as the generated data
// builds them: the terrain body of the place's pieces (the triangles of the
// terrain vertex file beside a piece's mesh, or else of the mesh, that reach
// z = 0.1, as the terrain renderer keeps them) and the ground plane in
// a physics world, and rows of characters of the players' size driven at
// full running speed into every wall, a few units apart all along it, and
// into every corner, for four seconds, the way the game drives them each
// frame. Every one of them stays inside, standing on the ground. (Walls made
// of a few long thin triangles let characters through at some places.)
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qel/state/locations.h"
#include "tests/tools/dataset.h"
#include "wux/file/terrain.h"
#include "wux/physics/charactercontroller.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/video/meshfile.h"

namespace {

namespace fs = std::filesystem;
using wux::math::Vector3;
using wux::physics::CharacterController;

struct Nothing : wux::physics::Collidable {};

wux::physics::CollisionObjectContainer container() {
  return {std::make_shared<Nothing>(), 0};
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr float RUN = 8.0f;        // above the fastest run of a player
constexpr float DT = 1.0f / 30;    // the game's slowest frame
constexpr int FRAMES = 4 * 30;
constexpr float SPACING = 5.0f;    // between the characters along a wall
constexpr float INSIDE = 3.0f;     // where they start, off the wall
constexpr uint16_t TERRAIN = 1, PLAYERS = 2;

class PlaceWalls : public testing::TestWithParam<std::string> {};

TEST_P(PlaceWalls, HoldCharactersDrivenIntoThemAllAlongAndIntoTheCorners) {
  const qel::Location& place = *qel::findLocation(GetParam());
  // The place's terrain body: every piece without an armature (the
  // animated ones are drawn skinned and have no body).
  std::vector<Vector3> kept;
  for (const auto& piece : place.terrain) {
    if (!piece.armature.empty()) continue;
    const std::string path = std::string(piece.mesh) + ".wuxm";
    const std::string vertices = std::string(piece.mesh) + ".wuxt";
    std::vector<Vector3> p;
    if (fs::exists(fs::path(qeltest::DATA) / vertices))
      p = wux::file::parseTerrainVertices(slurp(fs::path(qeltest::DATA) / vertices), vertices);
    else
      p = *wux::video::parseMesh(slurp(fs::path(qeltest::DATA) / path), path, true).shape.positions;
    for (size_t k = 0; k + 2 < p.size(); k += 3)
      if (std::max({p[k].z, p[k + 1].z, p[k + 2].z}) >= 0.1f)
        kept.insert(kept.end(), p.begin() + long(k), p.begin() + long(k) + 3);
  }
  ASSERT_FALSE(kept.empty());
  wux::physics::World world;
  wux::physics::RigidBody body(0.0f, nullptr, std::make_shared<wux::physics::TerrainShape>(kept),
                               container(), Vector3(0, 0, 0));
  wux::physics::RigidBody ground(
      0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
      container(), Vector3(0, 0, 0));
  body.enter(world, TERRAIN, uint16_t(~TERRAIN));
  ground.enter(world, TERRAIN, uint16_t(~TERRAIN));

  // The walls around the place's first stair, found along the four axes.
  const auto& stair = place.stairs.front();
  const Vector3 from(stair.x, stair.y, 1.0f);
  float bound[4];  // east, north, west, south
  const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int d = 0; d < 4; ++d) {
    auto& hit = world.rayTest(from, from + Vector3(dirs[d][0], dirs[d][1], 0) * 2000.0f, TERRAIN);
    ASSERT_TRUE(hit.hasHit()) << "no wall along " << dirs[d][0] << ", " << dirs[d][1];
    bound[d] = d % 2 == 0 ? hit.hitPoint().x : hit.hitPoint().y;
  }
  const float e = bound[0], n = bound[1], w = bound[2], s = bound[3];

  // Each runner: where it starts and which way it runs.
  struct Runner {
    std::unique_ptr<CharacterController> body;
    Vector3 start, run;
  };
  std::vector<Runner> runners;
  auto add = [&](float x, float y, float dx, float dy) {
    const float l = std::hypot(dx, dy);
    Runner r{std::make_unique<CharacterController>(0.4f, 1.4f, container(), Vector3(x, y, 0.7f)),
             Vector3(x, y, 0.7f), Vector3(dx / l * RUN, dy / l * RUN, 0)};
    r.body->run(world, PLAYERS, uint16_t(~PLAYERS));
    runners.push_back(std::move(r));
  };
  for (float x = w + INSIDE; x <= e - INSIDE; x += SPACING) {
    add(x, n - INSIDE, 0, 1);
    add(x + SPACING / 2, s + INSIDE, 0, -1);
  }
  for (float y = s + INSIDE + SPACING / 4; y <= n - INSIDE; y += SPACING) {
    add(e - INSIDE, y, 1, 0);
    add(w + INSIDE, y + SPACING / 2, -1, 0);
  }
  const float c = INSIDE + 2.0f;  // corners: off both walls, running into both
  add(e - c, n - c, 1, 1);
  add(w + c, n - c, -1, 1);
  add(w + c, s + c, -1, -1);
  add(e - c, s + c, 1, -1);
  ASSERT_LT(runners.size(), 1000u) << "the physics world holds 1024 objects";

  for (int f = 0; f < FRAMES; ++f) {
    for (Runner& r : runners) {
      r.body->update();
      Vector3 p;
      r.body->getPosition(p);
      r.body->setPosition(p);
      r.body->setVelocity(r.run, DT);
    }
    world.update(DT);
  }
  int through = 0;
  for (const Runner& r : runners) {
    Vector3 p;
    r.body->getPosition(p);
    const bool inside = p.x > w && p.x < e && p.y > s && p.y < n && p.z > 0.3f && p.z < 1.5f;
    if (!inside && ++through <= 5)
      ADD_FAILURE() << "a character driven from " << r.start.x << ", " << r.start.y
                    << " ended at " << p.x << ", " << p.y << ", " << p.z;
  }
  EXPECT_EQ(through, 0) << "of " << runners.size() << " characters left " << place.name;
}

std::vector<std::string> places() {
  std::vector<std::string> names;
  for (const auto& loc : qel::locationSources()) names.emplace_back(loc.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(LocationTable, PlaceWalls, testing::ValuesIn(places()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
