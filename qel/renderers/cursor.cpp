/*
 * Builds and draws the player's cursor and the target cursor as mesh components. The player cursor
 * keeps two copies of the cursor part's material, and its mesh picks one per draw through
 * material(), by whether the shared input is in menu state. Its draw then places either a small
 * mark at the GUI stick or the main mark at the ground cursor plus a bounded dotted line from the
 * parent animator. The target cursor sets up the loaded mesh's material and draws at whatever
 * position the watched pointer holds at the time, scaling during "stand" and turning during "run".
 */
#include "qel/renderers/cursor.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/renderers/meshes.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/camera.h"

namespace qel {

namespace {

// One full billboard turn per animation run, e.g. progress 0.5 gives half a turn.
Orientation rollOf(double progress) {
  return *wux::math::getBillboardOrientation(float(progress * 2.0 * PI));
}

wux::video::Material* cursorMaterial(Cursor* c) { return c->material(); }

}  // namespace

std::shared_ptr<Cursor> Cursor::opCall(Animator* pointer, Animator* animator) {
  auto parts = meshFileParts(CURSOR_MESH_PATH, graphicContextOf(animator));
  auto c = std::make_shared<Cursor>();
  c->animator = animator;
  if (pointer) {
    animator->parent = pointer;
    animator->input = pointer->input;
  }
  // Assigning *material() copies the part's material, so edits to these two leave the file's own
  // material unchanged.
  c->materials[0] = *parts.front()->material();
  c->materials[0].billboard = true;
  c->materials[0].queue = wux::video::QUEUE_FRONT;
  c->materials[1] = *parts.front()->material();
  c->materials[1].queue = wux::video::QUEUE_SCREEN;
  // A raw pointer: the cursor owns the mesh that asks it.
  c->mesh = std::make_shared<wux::video::BasicMesh>(parts.front()->displayList(),
                                                    wux::base::curry(&cursorMaterial, c.get()));
  return c;
}

wux::video::Material* Cursor::material() {
  // Without an input the game material is used.
  const bool menu = animator->input && animator->input->state == INPUT_MENU_STATE;
  return &materials[menu ? 1 : 0];
}

void Cursor::draw(Animator* a) {
  const Input* input = a->input;
  if (!input) return;
  const Orientation roll = rollOf(a->timer.progress());
  const Vector3 small(0.25f, 0.25f, 0.25f);
  if (input->state == INPUT_MENU_STATE) {
    // In menu state only a quarter-size mark is drawn, and only when the input is not
    // joystick-driven.
    if (!input->joystickDriven) mesh->draw(input->gui.stick, &roll, small);
    return;
  }
  mesh->draw(input->cursor, &roll);
  // The dotted line starts at the parent's position, so without a parent only the main mark is
  // drawn.
  if (!a->parent) return;
  const Vector3 from = a->parent->position;
  Vector3 d = input->cursor - from;
  float length = d.length();
  // An endless or undefined ray draws only the main mark.
  if (!std::isfinite(length)) return;
  // d is normalised only for a positive length; a zero length leaves it zero.
  if (length > 0.0f) d *= 1.0f / length;
  // The line is cut at the camera's far distance.
  if (a->scene && a->scene->camera()) length = std::min(length, a->scene->camera()->far);
  // The first mark sits one to two intervals out and shifts with time, so the dots travel outward;
  // e.g. time 1.0 gives k = 0.2 + 0.4 = 0.6, then 1.0, 1.4 and so on.
  float k = std::fmod(float(a->timer.position.time), INTERVAL) + INTERVAL;
  if (!std::isfinite(k)) return;
  // Both the length and MAX_LINE_MARKS stop the loop, so even a huge finite length draws at most
  // 1024 small marks.
  for (int32_t marks = 0; k < length && marks < MAX_LINE_MARKS; ++marks, k += INTERVAL)
    mesh->draw(from + d * k, &roll, small);
}

RendererFactory loadCursor(Animator* pointer) {
  return meshComponent(std::vector{animation("stand", 2.0)}, &Cursor::opCall, pointer);
}

std::shared_ptr<TargetCursor> TargetCursor::opCall(Vector3** watched, Animator* animator) {
  // A null pointer-to-pointer is refused here; a null *watched later only skips drawing.
  if (!watched) throw std::invalid_argument("target cursor: nothing to watch");
  auto t = std::make_shared<TargetCursor>();
  t->watched = watched;
  t->mesh = loadFirstMesh(TARGET_MESH_PATH, graphicContextOf(animator));
  wux::video::Material* m = t->mesh->material();
  m->billboard = true;
  m->queue = wux::video::QUEUE_FRONT;
  m->color = wux::video::Color{255, 128, 0, 255};
  // The index of "stand" is looked up once, so draw compares integers each frame.
  t->standIndex = animator->animationIndex("stand");
  return t;
}

void TargetCursor::draw(Animator* a) {
  if (!*watched) return;
  const double progress = a->timer.progress();
  if (a->timer.position.index == standIndex) {
    // E.g. progress 0.5 gives (2 - 0.5) * 2 = 3.
    const float s = float((2.0 - progress) * 2.0);
    const Orientation none;
    mesh->draw(**watched, &none, Vector3(s, s, s));
  } else {
    const Orientation roll = rollOf(progress);
    mesh->draw(**watched, &roll, Vector3(1.0f, 1.0f, 1.0f));
  }
}

RendererFactory loadTargetCursor(Vector3** watched) {
  return meshComponent(std::vector{animation("stand", 0.125), animation("run", 2.0)},
                       &TargetCursor::opCall, watched);
}

}  // namespace qel
