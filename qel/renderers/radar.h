// qel.renderers.Radar: the minimap in the top-right corner of an action
// scene: the players (green), the active enemies (red, bosses orange) and the
// dropped items (cyan) around the point at the centre of the view, turned so
// that up is the camera's forward on the ground, scaled each draw so every
// player and enemy fits (at least ±20 units). What it marks comes from a
// collector that fills the positions each draw (the scene's fighters), the
// drops from the scene's DropItemList. The radar owns its two meshes and its
// buffers; they keep their storage, so drawing allocates nothing once warm.
#pragma once

#include <memory>
#include <vector>

#include "qel/core/animator.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"
#include "wux/video/color.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace wux::video {
class Camera;
class GraphicContext;
}  // namespace wux::video

namespace qel {

using wux::math::Vector2;
struct DropItemList;

// The positions the radar marks, refilled for every draw.
struct RadarTargets {
  struct Enemy {
    Vector3 position;
    bool boss = false;
  };
  void clear() {
    players.clear();
    enemies.clear();
    drops.clear();
  }
  std::vector<Vector3> players;
  std::vector<Enemy> enemies;
  std::vector<Vector3> drops;
};
using RadarCollector = wux::base::Delegate<void(RadarTargets&)>;

struct RadarMark {
  Vector2 position;
  wux::video::Color colour;
};

struct Radar {
  static constexpr const char* PATH = "$LIB/action/radar.wuxm";
  static constexpr float MARKER_SIZE = 1.0f / 120.0f;
  static constexpr double SIZE = 0.12;
  static constexpr double MARGIN = 0.08;
  static constexpr double MINIMUM_RANGE = 20.0;
  static constexpr double CENTRE_Y = 0.8;
  static constexpr wux::video::Color PLAYER{0, 255, 0, 255};
  static constexpr wux::video::Color ENEMY{255, 0, 0, 255};
  static constexpr wux::video::Color BOSS{255, 128, 0, 255};
  static constexpr wux::video::Color DROP{0, 255, 255, 255};

  Radar(RadarCollector collector, DropItemList* drops, wux::video::GraphicContext& context);

  // The marks of the targets seen around centre with the ground directions
  // of screen right and up, on a screen of that aspect: players, enemies,
  // then drops (pinned to the square's edge when outside).
  static void layout(const RadarTargets& targets, const Vector3& centre, const Vector3& right,
                     const Vector3& up, float aspect, std::vector<RadarMark>& marks);

  const wux::video::Material* material() const;
  void draw(Animator* a);
  // Collects and lays out for a camera (what draw() does before drawing).
  void prepare(wux::video::Camera& camera, float aspect);

  RadarCollector collector;
  DropItemList* dropItems;
  std::shared_ptr<wux::video::Mesh> marker;
  wux::video::Material markerMaterial;
  std::shared_ptr<wux::video::Mesh> background;
  RadarTargets targets;
  std::vector<RadarMark> marks;
};

// The radar's renderer factory: one animation "stand" of 60 seconds.
Animator::UpdaterFactory radar(RadarCollector collector);

// A collector over the scene's fighters: every player animator listed by
// fighters->players->animators(), every entry of
// fighters->enemies->activeEnemies whose animator is in the scene.
template <class Fighters>
RadarCollector radarCollector(Fighters* fighters) {
  return [fighters](RadarTargets& t) {
    // Room for every enemy the scene may wake (its active list has room for
    // each placement once they are built), so that an arrival grows nothing.
    t.enemies.reserve(fighters->enemies->activeEnemies.capacity());
    for (Animator* p : fighters->players->animators()) t.players.push_back(p->position);
    for (const auto& e : fighters->enemies->activeEnemies)
      if (e.animator != nullptr && e.animator->useCount != 0)
        t.enemies.push_back({e.animator->position, bool(e.boss)});
  };
}

}  // namespace qel
