/*
 * Builds a weapon trail for one attack animation. The trajectory function checks its arguments and
 * stores them in a shared recipe. createTrail then gives each animator a component holding a
 * ribbon sampled for the animator's current animation, a copy of that ribbon for its dynamic
 * display list, its own additive material and a strike-point table. The strike binder turns the
 * table into the striker's spawner. Each frame, execute picks the visible part of the ribbon,
 * queues draw, and spawns the striker once per pass through the window.
 */
#include "qel/renderers/trail.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "qel/renderers/meshes.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"

namespace qel {

using wux::video::Vertex;

TrajectoryStrikePoint::TrajectoryStrikePoint(std::span<const Vertex<1>> ribbon, float s, float e,
                                             float r)
    : radius(r), start(s), end(e) {
  // Vertices come in pairs, and each pair gives one center; a trailing odd vertex is ignored.
  centers.reserve(ribbon.size() / 2);
  for (size_t i = 0; i + 1 < ribbon.size(); i += 2)
    centers.push_back((ribbon[i].position + ribbon[i + 1].position) * 0.5f);
}

// Maps t - dt and t onto sample indices. The returned radius is the farthest perpendicular offset
// of the in-between centers from the chord, plus the blade half length. Example: s = 0, e = 1, 11
// centers, t = 0.5, dt = 0.1 gives i0 = 4 and i1 = 5.
bool TrajectoryStrikePoint::get(double t, double dt, Vector3* from, Vector3* to, float* r) const {
  const double s = start, e = end;
  const size_t m = centers.size();
  if (m == 0 || t <= s || t - dt >= e) return false;
  size_t i1 = size_t((t - s) / (e - s) * double(m - 1));
  if (i1 >= m) i1 = m - 1;
  // A step that began before the window starts at the first center.
  const size_t i0 = t - dt > s ? size_t((t - dt - s) / (e - s) * double(m - 1)) : 0;
  // The test fails when both times fall on the same sample, so no new sample is added.
  if (i1 <= i0) return false;
  Vector3 d = centers[i1] - centers[i0];
  d.normalize();
  float w = 0.0f;
  for (size_t i = i0 + 1; i < i1; ++i) {
    Vector3 off;
    // Crossing the offset with the unit chord direction gives each center's distance from the
    // chord line.
    off.cross(centers[i] - centers[i0], d);
    w = std::max(w, std::sqrt(off.dot(off)));
  }
  *from = centers[i0];
  *to = centers[i1];
  *r = w + radius;
  return true;
}

std::span<const Vertex<1>> visibleRibbon(std::span<const Vertex<1>> full, float start, float end,
                                         double t) {
  const double s = start, e = end;
  // The negated test also returns nothing for a NaN time.
  if (!(t >= s) || t >= e + 0.5 || full.size() < 2) return {};
  if (t < e) {
    const size_t pairs = full.size() / 2;
    // Example: 10 vertices (5 pairs), s = 0, e = 1, t = 0.5 gives k = 2, so the first 6 vertices
    // are shown.
    const size_t k = size_t(double(pairs - 1) * (t - s) / (e - s));
    return full.first(std::min(2 * k + 2, full.size()));
  }
  // After the window the front is cut away: a quarter second past the end drops 5 of 10 vertices.
  const size_t cut = size_t(double(full.size()) * (t - e) / 0.5);
  return full.subspan(std::min(cut, full.size()));
}

int32_t TrajectoryComponent::execute(int32_t, Animator* a, Animator::Context* context) {
  const double t = a->timer.position.time;
  const double dt = context ? context->dt : 0.0;
  if (t >= time.start) {
    // Once the fade is over, this returns before the strike check, so struck keeps its value.
    if (t >= double(time.end) + 0.5) return 0;
    visible = visibleRibbon(vertices->vertices, time.start, time.end, t);
    animator = a;
    a->scene->alphaMeshes.add(drawing, a->position);
  }
  // While the window still lies beyond this step, struck is cleared, so a replayed animation
  // strikes again.
  if (double(time.start) > t + dt) {
    struck = false;
  } else if (!struck) {
    a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), strikeSpawner);
    struck = true;
  }
  return 0;
}

void TrajectoryComponent::draw() {
  if (visible.size() < 3) return;
  // The storage holds the whole ribbon, so the copy never grows it.
  shown->assign(visible.begin(), visible.end());
  mesh->draw(animator->position, &animator->orientation);
}

namespace {

wux::video::Material* materialOf(wux::video::Material* m) { return m; }
int32_t executeTrail(const std::shared_ptr<TrajectoryComponent>& c, int32_t state, Animator* a,
                     Animator::Context* context) {
  return c->execute(state, a, context);
}
void drawTrail(TrajectoryComponent* c) { c->draw(); }
bool sampleTrail(const std::shared_ptr<TrajectoryStrikePoint>& p, double t, double dt,
                 Vector3* from, Vector3* to, float* radius) {
  return p->get(t, dt, from, to, radius);
}

struct TrailRecipe {
  wux::video::TrajectoryTime time;
  wux::video::TrajectoryPosition position;
  std::shared_ptr<wux::video::Armature> armature;
  uint32_t n;
  std::shared_ptr<wux::video::Texture> texture;
  StrikeBinder strike;
};

// The animator's current animation index must exist in the armature, or std::out_of_range is
// thrown.
Animator::Updater createTrail(const std::shared_ptr<TrailRecipe>& r, Animator* a) {
  const auto& animations = r->armature->animationList()->items();
  const int32_t index = a->timer.position.index;
  if (index < 0 || size_t(index) >= animations.size())
    throw std::out_of_range("trail: the animator's animation is not in the armature");
  auto c = std::make_shared<TrajectoryComponent>();
  c->time = r->time;
  c->time.animation = animations[size_t(index)];
  c->vertices = std::make_unique<wux::video::TrajectoryVertices>(r->position, c->time, int(r->n));
  // The copy of the whole ribbon is the vertex list that the display list below is built from.
  c->shown = std::make_shared<std::vector<Vertex<1>>>(c->vertices->vertices);
  // Each animator gets its own material, so setting blend and texture leaves other users
  // untouched.
  c->ownMaterial = std::make_shared<wux::video::Material>();
  c->ownMaterial->blendMode = wux::video::BLEND_INVERSE_ADDITIVE;
  c->ownMaterial->texture = r->texture;
  c->mesh = std::make_shared<wux::video::BasicMesh>(
      wux::video::createDynamicDisplayList<1>(c->shown, graphicContextOf(a)),
      wux::base::curry(&materialOf, c->ownMaterial.get()));
  // Half the base-to-tip distance: base (0,0,0) and tip (0,0,2) give 1.
  const float radius =
      std::sqrt((r->position.base - r->position.tip).dot(r->position.base - r->position.tip)) *
      0.5f;
  auto points = std::make_shared<TrajectoryStrikePoint>(
      std::span<const Vertex<1>>(c->vertices->vertices), c->time.start, c->time.end, radius);
  // The strike window is 1/15 s longer than the ribbon's window.
  const TrailStrike strike{radius, r->time.start, float(double(r->time.end) + 1.0 / 15.0),
                           wux::base::curry(&sampleTrail, points)};
  c->strikeSpawner = r->strike(a, strike);
  // The drawing holds a plain pointer; the returned updater holds the component's shared pointer.
  c->drawing = wux::base::curry(&drawTrail, c.get());
  return wux::base::curry(&executeTrail, c);
}

}  // namespace

Animator::UpdaterFactory trajectory(float start, float end, Vector3 base, Vector3 tip,
                                    std::string boneName,
                                    std::shared_ptr<wux::video::Armature> armature, uint32_t n,
                                    std::shared_ptr<wux::video::Texture> texture,
                                    StrikeBinder strike) {
  // The negated test also rejects NaN bounds.
  if (!(end > start)) throw std::invalid_argument("trail: the window must end after it starts");
  if (n < 2) throw std::invalid_argument("trail: a ribbon needs at least two samples");
  if (!armature) throw std::invalid_argument("trail: no armature");
  auto r = std::make_shared<TrailRecipe>();
  r->time.start = start;
  r->time.end = end;
  r->position = {base, tip, armature->boneTree(), std::move(boneName)};
  r->armature = std::move(armature);
  r->n = n;
  r->texture = std::move(texture);
  r->strike = std::move(strike);
  return wux::base::curry(&createTrail, r);
}

}  // namespace qel
