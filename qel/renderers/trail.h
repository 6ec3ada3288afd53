// qel.renderers weapon trails: for one attack animation, the ribbon a blade
// sweeps (sampled once from the armature) drawn up to the current time and
// fading from its older end after the window, plus the strike points that
// let a striker sweep the same ribbon once per swing. Per animator the
// component owns its ribbon, material and display list; the strike is
// reached only through a bound callable the weapon builder supplies (it
// fills its strike source and returns the striker's spawner), so this
// module never starts anything itself. Per-frame work allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/texture.h"
#include "wux/video/trajectory.h"

namespace qel {

// The swept capsule of one animation step: false when the step adds no
// sample of the window.
using TrailSample = Delegate<bool(double t, double dt, Vector3* from, Vector3* to, float* radius)>;

// What the trail hands the strike of one animator: the blade's half length,
// the strike's window and the trail sample; it returns the striker's spawner.
struct TrailStrike {
  float radius;
  float start;
  float end;
  TrailSample sample;
};
using StrikeBinder = Delegate<Animator::Spawner(Animator*, const TrailStrike&)>;

struct TrajectoryStrikePoint {
  float radius = 0.0f;           // half the blade
  std::vector<Vector3> centers;  // midpoints of each sample's base and tip
  float start = 0.0f;
  float end = 0.0f;

  TrajectoryStrikePoint(std::span<const wux::video::Vertex<1>> ribbon, float start, float end,
                        float radius);
  bool get(double t, double dt, Vector3* from, Vector3* to, float* radius) const;
};

// The part of the ribbon shown at animation time t: up to t inside the
// window, fading from the older end for half a second after it; an empty
// view before the window and after the fade.
// `full` is the whole ribbon of the window [start, end).
std::span<const wux::video::Vertex<1>> visibleRibbon(std::span<const wux::video::Vertex<1>> full,
                                                     float start, float end, double t);

struct TrajectoryComponent {
  std::shared_ptr<wux::video::Mesh> mesh;
  std::shared_ptr<wux::video::Material> ownMaterial;
  wux::video::TrajectoryTime time;
  std::unique_ptr<wux::video::TrajectoryVertices> vertices;
  // The display list's vertex list: refilled with the shown part each draw.
  std::shared_ptr<std::vector<wux::video::Vertex<1>>> shown;
  std::span<const wux::video::Vertex<1>> visible;
  Animator* animator = nullptr;
  Animator::Spawner strikeSpawner;
  bool struck = false;
  DrawCallable drawing;

  int32_t execute(int32_t state, Animator* animator, Animator::Context* context);
  void draw();
};

// The updater factory of one attack animation's trail. The window must end
// after it starts and n be at least 2 (std::invalid_argument otherwise,
// when the factory is made).
Animator::UpdaterFactory trajectory(float start, float end, Vector3 base, Vector3 tip,
                                    std::string boneName,
                                    std::shared_ptr<wux::video::Armature> armature, uint32_t n,
                                    std::shared_ptr<wux::video::Texture> texture,
                                    StrikeBinder strike);

}  // namespace qel
