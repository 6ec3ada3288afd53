// qel.renderers cursors: the player's cursor (a spinning mark at the input's
// ground cursor with a dotted line of small marks from the fighter, or at the
// menu pointer in the screen layer while the input drives a menu) and the
// target cursor (an orange mark over a watched position that snaps in and
// then turns). The cursor keeps its own two copies of the cursor part's
// material; the target cursor marks the shared part material of its file.
// The dotted line is bounded, so a far or endless cursor ray never stalls
// a frame; drawing allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/input.h"
#include "qel/renderers/meshcomponent.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace qel {

inline constexpr const char* CURSOR_MESH_PATH = "$LIB/cursor/cursor.wuxm";
inline constexpr const char* TARGET_MESH_PATH = "$LIB/cursor/target.wuxm";

// The input state in which the stick and buttons drive the menus.
inline constexpr Input::State INPUT_MENU_STATE = Input::State::guiPointer;

struct Cursor {
  static constexpr Queueing QUEUEING = Queueing::fixedKey;
  static constexpr int32_t priority = -100;  // the key: before every other item of its queue
  static constexpr float INTERVAL = 0.4f;    // spacing of the line's marks
  static constexpr int32_t MAX_LINE_MARKS = 1024;

  // Loads the cursor mesh; with a pointer animator the cursor's animator
  // takes it as its parent and shares its input.
  static std::shared_ptr<Cursor> opCall(Animator* pointer, Animator* animator);
  // The menu material (screen layer) while the input drives a menu, else
  // the game one (billboard, front queue).
  wux::video::Material* material();
  void draw(Animator* a);

  wux::video::Material materials[2];
  Animator* animator = nullptr;
  std::shared_ptr<wux::video::Mesh> mesh;
};

// Renderer factory of a cursor following the pointer animator (or none):
// animation "stand" of 2 s, fixed key −100.
RendererFactory loadCursor(Animator* pointer);

struct TargetCursor {
  static std::shared_ptr<TargetCursor> opCall(Vector3** watched, Animator* animator);
  wux::video::Material* material() { return mesh->material(); }
  // "stand": no roll, shrinking from scale 4 to 2; "run": one turn per run.
  void draw(Animator* a);

  Vector3** watched = nullptr;
  std::shared_ptr<wux::video::Mesh> mesh;
  int32_t standIndex = 0;
};

// Renderer factory of a target cursor over the position *watched points to:
// animations "stand" (0.125 s) and "run" (2 s), keyed queueing.
RendererFactory loadTargetCursor(Vector3** watched);

}  // namespace qel
