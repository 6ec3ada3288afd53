/*
 * Ties one bullet laser component to an animator through curried free functions, so the updater
 * and the renderer each hold the component by shared pointer. The updater moves the ribbon's two
 * ends: while timer animation 0 runs the front follows the animator and the back trails at most
 * length behind, and in animation 1 the back slides up to the front. The renderer queues the
 * prebuilt drawing in the alpha meshes only on frames the updater left visible set, so the
 * updater's state decides what the renderer shows.
 */
#include "qel/renderers/bulletlaser.h"

#include <cmath>

#include "wux/system/scene.h"

namespace qel {

namespace {

Animator::Updater makeUpdater(std::shared_ptr<BulletLaserComponent> c, Animator* a) {
  return c->createUpdater(a);
}
Renderer makeRenderer(std::shared_ptr<BulletLaserComponent> c, Animator* a) {
  return c->createRenderer(a);
}
int32_t updateLaser(std::shared_ptr<BulletLaserComponent> c, int32_t state, Animator* a,
                    Animator::Context* context) {
  return c->update(state, a, context);
}
int32_t renderLaser(std::shared_ptr<BulletLaserComponent> c, int32_t state, Animator* a,
                    Animator::Context* context) {
  return c->render(state, a, context);
}
void drawLaser(BulletLaserComponent* c) { c->draw(); }

}  // namespace

Animator::UpdaterFactory BulletLaserComponent::updater() {
  return wux::base::curry(&makeUpdater, shared_from_this());
}

RendererFactory BulletLaserComponent::renderer() {
  return wux::base::curry(&makeRenderer, shared_from_this());
}

Animator::Updater BulletLaserComponent::createUpdater(Animator*) {
  // Both ends start at the origin; the first frame of animation 0 snaps them to the animator.
  head() = Vector3(0.0f, 0.0f, 0.0f);
  tail() = head();
  return wux::base::curry(&updateLaser, shared_from_this());
}

int32_t BulletLaserComponent::update(int32_t, Animator* a, Animator::Context*) {
  const bool changed = a->timer.changed;
  if (a->timer.position.index == 0) {
    // On the frame the timer switches into animation 0, both ends jump to the animator and the
    // ribbon hides, so no streak is drawn from an old position.
    if (changed) {
      head() = tail() = a->position;
      visible = false;
      return 0;
    }
    head() = a->position;
    const Vector3 d = head() - tail();
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The tail is pulled along the motion direction to exactly length behind the head, e.g. length
    // 2 with the head 5 units ahead leaves the tail 2 units back.
    if (l > length) {
      for (int i = 0; i < 3; ++i) tail()[i] = head()[i] - length * d[i] / l;
    }
    // The ribbon shows once the trail reaches an eighth of length, e.g. 0.25 for length 2.
    visible = l >= length / 8.0f;
    return 0;
  }
  if (changed) {
    // The tail's position at the switch is kept so the slide interpolates from a fixed start.
    endStart = tail();
    return 0;
  }
  const double p = a->timer.progress();
  // The tail moves linearly from endStart at progress 0 to the head at progress 1.
  for (int i = 0; i < 3; ++i) tail()[i] = float(head()[i] * p + endStart[i] * (1.0 - p));
  visible = p <= 0.95;
  return 0;
}

Renderer BulletLaserComponent::createRenderer(Animator* a) {
  polyline = wux::system::createPolyline(*a->scene);
  // Defines the timer's animations that update() reads by index: "run" at index 0 with length 1.0
  // and "end" at index 1 with length 0.5.
  a->timer.lengths.resize(2);
  a->timer.indices["run"] = 0;
  a->timer.indices["end"] = 1;
  a->timer.lengths[0] = 1.0;
  a->timer.lengths[1] = 0.5;
  // drawing captures this without ownership; the curried renderer holds the shared pointer.
  drawing = wux::base::curry(&drawLaser, this);
  return wux::base::curry(&renderLaser, shared_from_this());
}

int32_t BulletLaserComponent::render(int32_t, Animator* a, Animator::Context*) {
  if (visible) a->scene->alphaMeshes.add(drawing, a->position);
  return 0;
}

void BulletLaserComponent::draw() { polyline->draw(ends, width, texture); }

}  // namespace qel
