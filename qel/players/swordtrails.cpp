/*
 * Sets up and drives the two blade components and the heal handlers. A blade's renderer() runs
 * before its update(): it binds the attack, polyline, single "run" animation and hit test. Each
 * frame, update() moves the record's points, render() queues the drawing that was bound once, and
 * draw() passes the points and width to the polyline.
 */
#include "qel/players/swordtrails.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "wux/file/path.h"
#include "wux/physics/shape.h"
#include "wux/system/scene.h"
#include "wux/video/material.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;

// Rows follow the Type values, which parameter() uses as indices.
const std::array<SwordPolylineComponent::Parameter, 4> SwordPolylineComponent::PARAMETERS = {{
    {0.25, 7.5, 0.25, "$LIB/player/dagger/killerdagger/beam.png", Fraction{1, 1}, false},
    {0.5, 4.0, 0.25, "$LIB/player/onehandsword/gersk/beam.png", Fraction{1, 3}, true},
    {0.125, 6.0, 0.25, "$LIB/player/onehandsword/gersk/beam.png", Fraction{1, 3}, false},
    {0.25, 7.0, 0.375, "$LIB/player/doll/sotobaff/beam.png", Fraction{1, 2}, true},
}};

namespace {

// The entity's only animation, "run", of the given length.
void runOnly(Animator* a, double length) {
  // Replaces any animations with "run" at index 0 and resets the position to it, so update()'s
  // timer.length(index) reads this length.
  a->timer.indices.clear();
  a->timer.indices.emplace("run", 0);
  a->timer.lengths.assign(1, length);
  a->timer.position.index = 0;
}

std::shared_ptr<wux::video::Texture> texture(std::string_view path) {
  return wux::video::Texture::Cached(wux::file::Path(path));
}

}  // namespace

// ---- the straight blade ----

Animator::Renderer SwordPolylineComponent::renderer(Animator* a) {
  // parameter() indexes the table unchecked, so this check at binding guards every later update.
  if (int32_t(type) < 0 || size_t(type) >= PARAMETERS.size())
    throw std::invalid_argument("SwordPolylineComponent: no parameters of type " +
                                std::to_string(int32_t(type)));
  const Parameter& p = parameter();
  a->collision.type = CollisionType::attack;
  if (damageSource)
    setAttackDamage(a, damageSource, p.damage, nullptr);
  else
    setAttackDamage(a, p.damage, nullptr);
  polyline = wux::system::createPolyline(*a->scene);
  runOnly(a, p.duration);
  polyline->material->texture = texture(p.texture);
  tester = a->tester(std::make_shared<wux::physics::SphereShape>(float(p.radius)), false);
  width = float(p.radius);
  points.fill(Vector3(0.0f, 0.0f, 0.0f));
  // The record outlives its queued drawings: the renderer holds it.
  drawing = curry(&SwordPolylineComponent::draw, this);
  // shared_from_this() throws std::bad_weak_ptr unless a shared pointer already owns the record.
  return curry(&SwordPolylineComponent::render, shared_from_this());
}

Animator::Updater SwordPolylineComponent::updater(Animator*) {
  return curry(&SwordPolylineComponent::update, shared_from_this());
}

int32_t SwordPolylineComponent::update(int32_t, Animator* a, Animator::Context* c) {
  const Parameter& p = parameter();
  const Vector3 at = a->position;
  const Vector3& f = a->orientation.front;
  const double t = c->position.time;
  const double length = a->timer.length(c->position.index);
  const float l = float(p.length);
  if (p.extends) {
    // Extending blades grow from one to two lengths over 4/30 s: with length 4.0 the front end is
    // 4 units ahead at t = 0 and 8 from 0.133 s on.
    constexpr double GROWTH = 4.0 / 30.0;
    points[0] = at;
    points[1] = t < GROWTH ? at + f * float(p.length * (1.0 + t / GROWTH)) : at + f * (2.0f * l);
  } else {
    // t0 lies 8/30 of the duration before the animation's end: duration 0.25 s gives t0 ≈ 0.183 s,
    // and the back end stays a full length behind until then.
    const double t0 = length - p.duration * 8.0 / 30.0;
    points[1] = at + f * l;
    points[0] = t <= t0 ? at - f * l : at - f * float(p.length * (t - t0) / (length - t0));
  }
  // Radius 0.25 at halfway gives 0.25 × 0.75 = 0.1875 and 0 at the end; a zero length or start
  // time gives full width.
  const double progress = length > 0.0 && t > 0.0 ? t / length : 0.0;
  width = float(p.radius * (1.0 - progress * progress));
  // The hit test runs only on frames whose timer reports a change, not on every update.
  if (a->timer.changed) tester(points[0], points[1]);
  return 0;
}

int32_t SwordPolylineComponent::render(int32_t, Animator* a, Animator::Context*) {
  a->scene->alphaMeshes.add(drawing, a->position);
  return 0;
}

void SwordPolylineComponent::draw() {
  polyline->draw(std::span<const Vector3>(points.data(), points.size()), width);
}

Animator::UpdaterFactory SwordPolylineComponent::rendererFactory() {
  return curry(&SwordPolylineComponent::renderer, shared_from_this());
}

Animator::UpdaterFactory SwordPolylineComponent::updaterFactory() {
  return curry(&SwordPolylineComponent::updater, shared_from_this());
}

// ---- the crescent ----

Animator::Renderer SwordPolylineComponent2::renderer(Animator* a) {
  a->collision.type = CollisionType::attack;
  setAttackDamage(a, Fraction{1, 1}, nullptr);
  polyline = wux::system::createPolyline(*a->scene);
  runOnly(a, DURATION);
  polyline->material->texture = texture("$LIB/player/dagger/killerdagger/trajectory2.png");
  polyline->material->blendMode = wux::video::BLEND_ALPHA;
  contactTester = a->contactTester(std::make_shared<wux::physics::SphereShape>(1.0f), false);
  width = R;
  points.fill(Vector3(0.0f, 0.0f, 0.0f));
  drawing = curry(&SwordPolylineComponent2::draw, this);
  return curry(&SwordPolylineComponent2::render, shared_from_this());
}

Animator::Updater SwordPolylineComponent2::updater(Animator*) {
  return curry(&SwordPolylineComponent2::update, shared_from_this());
}

int32_t SwordPolylineComponent2::update(int32_t, Animator* a, Animator::Context* c) {
  const Vector3 f = a->orientation.front;
  // A crescent facing against its parent slides backward along its own front and has its arc
  // mirrored vertically.
  const bool reversed = a->parent != nullptr && f.dot(a->parent->orientation.front) < 0.0f;
  const float step = SPEED * float(c->dt);
  a->position = reversed ? a->position - f * step : a->position + f * step;
  const double length = a->timer.length(c->position.index);
  const double u = length > 0.0 && c->position.time > 0.0 ? c->position.time / length : 0.0;
  for (int32_t i = 0; i < POINTS; ++i) {
    // The arc lies on a circle of radius RT centred RT below the entity, so theta = π/2 touches
    // it; at u = 0 the 16 points span 0 to π/2, at u = 1 they span π/2 to 5π/4.
    const double theta = double(i) * PI * (0.25 * u + 0.5) / 15.0 + u * PI / 2.0;
    Vector3 local(float(double(RT) * std::cos(theta)), float(double(RT) * std::sin(theta)) - RT,
                  0.0f);
    if (reversed) local.y = -local.y;
    Vector3 w;
    a->orientation.toWorld(local, w);
    points[size_t(i)] = w + a->position;
  }
  if (a->timer.changed) contactTester();
  return 0;
}

int32_t SwordPolylineComponent2::render(int32_t, Animator* a, Animator::Context*) {
  a->scene->alphaMeshes.add(drawing, a->position);
  return 0;
}

void SwordPolylineComponent2::draw() {
  polyline->draw(std::span<const Vector3>(points.data(), points.size()), width);
}

Animator::UpdaterFactory SwordPolylineComponent2::rendererFactory() {
  return curry(&SwordPolylineComponent2::renderer, shared_from_this());
}

Animator::UpdaterFactory SwordPolylineComponent2::updaterFactory() {
  return curry(&SwordPolylineComponent2::updater, shared_from_this());
}

// ---- heals ----

Animator::CollisionHandler KillerHeal::create(Animator* a) {
  // Only the first call sets the owner, so handlers made for later animators heal the first one.
  if (owner == nullptr) owner = a;
  return curry(&KillerHeal::heal, shared_from_this());
}

// The shift rounds down: damage 10 adds 2.
void KillerHeal::heal(Animator*, Animator::CollisionContext c) { owner->life.add(c.damage >> 2); }

Animator::CollisionHandler WindHeal::initialize(Animator* a) {
  owner = a;
  return curry(&WindHeal::heal, shared_from_this());
}

// Damage 20 adds 2; damage below 8 adds nothing.
void WindHeal::heal(Animator*, Animator::CollisionContext c) { owner->life.add(c.damage >> 3); }

}  // namespace qel
