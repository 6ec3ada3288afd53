/*
 * Draws the streak effects, and each kind follows the same order: create binds one animator,
 * render queues a draw in the scene's alpha meshes every frame, and draw runs when that queue is
 * drawn. A polyline particle spaces its items' start times in create, sets a single "run" timer
 * length, and draws each item from its own progress fraction. A skinned alpha billboard loads its
 * armature and meshes in create, and stores bone matrices in the graphic context before each draw.
 * Trajectory renderers draw the valid points of a shared record, and bit ribbons get a pulsing
 * width.
 */
#include "qel/renderers/streaks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"

namespace qel {

std::optional<PolylineParticle::Shape> PolylineParticle::Item::shapeAt(double u, int32_t mode) {
  // The negated test also rejects NaN, which is the NOT_SET that itemProgress returns for a hidden
  // item.
  if (!(u > 0.0)) return std::nullopt;
  if (mode == 0) return Shape{u * u, 1.0 - (1.0 - u) * (1.0 - u), 1.0};
  if (u < 0.25) return Shape{0.0, u / 0.25, u / 0.25};
  return Shape{0.0, 1.0, 1.0 - (u - 0.25) / 0.75};
}

void PolylineParticle::Item::draw(double u, Animator* a, wux::video::Polyline* line) const {
  const std::optional<Shape> shape = shapeAt(u, mode);
  if (!shape) return;
  std::array<Vector3, POINTS> points;
  for (int i = 0; i < POINTS; ++i) {
    // With POINTS = 16, i / 15 spreads the points from the tail at i = 0 to the head at i = 15.
    const double s = shape->tail + (shape->head - shape->tail) * i * (1.0 / 15.0);
    a->orientation.toWorld(curve(s), points[size_t(i)]);
    points[size_t(i)] += a->position;
  }
  line->draw(points, float(width * shape->width));
}

namespace {

// These free functions hold the shared pointer, so the struct lives as long as the renderer or
// factory that holds them.
int32_t renderStreaks(const std::shared_ptr<PolylineParticle>& p, int32_t state, Animator* a, Animator::Context* c) {
  return p->render(state, a, c);
}
void drawStreaks(PolylineParticle* p) { p->draw(); }
Renderer createStreaks(std::shared_ptr<PolylineParticle> p, Animator* a) { return p->create(a); }

}  // namespace

Renderer PolylineParticle::create(Animator* a) {
  if (items.empty()) throw std::invalid_argument("polyline particle: no items");
  const double n = double(items.size());
  // When looping, the first item's duration is split across the items; otherwise spread is.
  // Example: 4 items with spread 2 start at 0, 0.5, 1 and 1.5.
  const double step = (loop ? items[0].duration : spread) / n;
  double total = items[0].duration;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].start = double(i) * step;
    total = std::max(total, items[i].start + items[i].duration);
  }
  // A non-looping run lasts until the last item ends: the example above with durations of 1 gives
  // 2.5.
  a->timer.lengths.assign(1, loop ? items[0].duration : total);
  a->timer.indices["run"] = 0;
  animator = a;
  // The drawing holds a plain pointer to this, and the returned renderer keeps the struct alive.
  drawing = wux::base::curry(&drawStreaks, this);
  return wux::base::curry(&renderStreaks, shared_from_this());
}

RendererFactory PolylineParticle::factory() {
  return wux::base::curry(&createStreaks, shared_from_this());
}

int32_t PolylineParticle::render(int32_t, Animator* a, Animator::Context*) {
  animator = a;
  a->scene->alphaMeshes.add(drawing, a->position);
  return 0;
}

double PolylineParticle::itemProgress(size_t i, double t) const {
  const Item& item = items[i];
  if (loop) {
    double u = std::fmod(t - item.start, item.duration);
    if (u < 0.0) u += item.duration;
    return u / item.duration;
  }
  if (item.start <= t && t < item.start + item.duration) return (t - item.start) / item.duration;
  return NOT_SET;
}

void PolylineParticle::draw() {
  const double t = animator->timer.position.time;
  for (size_t i = 0; i < items.size(); ++i)
    items[i].draw(itemProgress(i, t), animator, polyline.get());
}

namespace {

int32_t renderGlow(const std::shared_ptr<SkinnedAlphaBillboard>& b, int32_t state, Animator* a, Animator::Context* c) {
  return b->render(state, a, c);
}
void drawGlow(SkinnedAlphaBillboard* b) { b->draw(); }
Renderer createGlow(std::shared_ptr<SkinnedAlphaBillboard> b, Animator* a) { return b->create(a); }

}  // namespace

Renderer SkinnedAlphaBillboard::create(Animator* a) {
  // The armature is opened on every create, and its animation list fills the animator's timer
  // below.
  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(armaturePath));
  boneMatrices = getBoneMatrices(*armature);
  meshes = loadMeshes(meshPath, graphicContextOf(a));
  for (auto& m : meshes) {
    // The part materials are shared by every user of the file.
    m->material()->billboard = true;
    m->material()->blendMode = wux::video::BLEND_INVERSE_ADDITIVE;
  }
  fillTimerTable(a->timer, armature->animationList()->items());
  animator = a;
  drawing = wux::base::curry(&drawGlow, this);
  return wux::base::curry(&renderGlow, shared_from_this());
}

RendererFactory SkinnedAlphaBillboard::factory() {
  return wux::base::curry(&createGlow, shared_from_this());
}

int32_t SkinnedAlphaBillboard::render(int32_t, Animator* a, Animator::Context*) {
  animator = a;
  a->scene->alphaMeshes.add(drawing, a->position);
  return 0;
}

void SkinnedAlphaBillboard::draw() {
  animator->scene->gameLoop->graphicContext().skinningMatrices =
      boneMatrices(animator->timer.position);
  // A default orientation is passed because the billboard materials face the camera themselves.
  const Orientation upright;
  for (auto& m : meshes) m->draw(animator->position, &upright);
}

std::span<const Vector3> BallTrajectory::valid() const {
  // The count is capped at the capacity, so an over-full count draws only the stored points.
  return std::span<const Vector3>(points).first(std::min<size_t>(count, points.size()));
}

float bitRibbonWidth(const BallTrajectory& t, double time) {
  // Phase runs over [0, 0.125), so the width climbs by up to an eighth: width 2 at time 1.0625
  // gives 1.0625.
  const double phase = std::fmod(time, 0.125);
  float w = float(t.width * 0.5 * (1.0 + phase));
  const std::span<const Vector3> p = t.valid();
  const size_t n = p.size();
  // Three points give two steps; the width doubles while the newest squared step is longer than
  // the one before.
  if (n >= 3) {
    const Vector3 newest = p[n - 1] - p[n - 2];
    const Vector3 before = p[n - 2] - p[n - 3];
    if (newest.dot(newest) > before.dot(before)) w *= 2.0f;
  }
  return w;
}

void BallTrajectoryRenderer::draw(Animator*) {
  polyline->draw(trajectory->valid(), trajectory->width, trajectory->texture);
}

void BitTrajectoryRenderer::draw(Animator* a) {
  const double time = a->scene->gameLoop->currentTime();
  polyline->draw(trajectory->valid(), bitRibbonWidth(*trajectory, time), trajectory->texture);
}

namespace {

template <class R>
std::shared_ptr<R> buildTrajectory(std::shared_ptr<BallTrajectory> trajectory, Animator* a) {
  // A missing record throws when the renderer is built, not when the factory is made.
  if (!trajectory) throw std::invalid_argument("trajectory renderer: no record");
  auto r = std::make_shared<R>();
  r->trajectory = std::move(trajectory);
  r->polyline = wux::system::createPolyline(*a->scene);
  return r;
}

}  // namespace

RendererFactory ballTrajectoryRenderer(std::shared_ptr<BallTrajectory> trajectory) {
  return meshComponent(NO_ANIMATIONS, &buildTrajectory<BallTrajectoryRenderer>,
                       std::move(trajectory));
}

RendererFactory bitTrajectoryRenderer(std::shared_ptr<BallTrajectory> trajectory) {
  return meshComponent(NO_ANIMATIONS, &buildTrajectory<BitTrajectoryRenderer>,
                       std::move(trajectory));
}

}  // namespace qel
