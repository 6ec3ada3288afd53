// qel.frame: the game's windows. A Frame is a rounded white box holding rows
// of laid-out components; rows come from a small markup (coloured words in
// brackets, "$path;" icons) or are built by code. The animator that shows a
// frame places it (its position, −1 to 1 per axis, maps onto the screen) and
// its animation index is the focused row. PageButton adds page arrows and a
// page counter to a list spread over several frames; JoystickListener turns a
// stick axis into repeated focus steps.
// Frames, components and page buttons are shared records: the UI code that
// built them and the renderers that draw them hold the same ones. Markup is
// read byte by byte and never beyond the text (peers' handles pass through
// it); a missing icon is drawn as an empty box and reported once. Drawing and
// focus handling allocate nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel/core/animator.h"
#include "qel/renderers/simpleanimation.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"
#include "wux/video/color.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace wux::system {
class Scene;
}
namespace wux::video {
class GraphicContext;
}

namespace qel {

using wux::math::Vector2;
struct Digit;

// Turns an axis into focus steps: −1 or 1 as a direction starts (beyond
// ±0.9), again after 0.25 s, then every 0.125 s while it is held.
struct JoystickListener {
  int32_t dfocus(float axis, float dt);

  int32_t direction = 0;
  uint32_t repeats = 0;
  float time = 0.0f;
};

// One laid-out piece of a frame, drawn centred at a point; its bar frame
// ring marks it when it has the focus.
struct FrameComponent {
  using Draw = wux::base::Delegate<void(float x, float y)>;
  static constexpr double BLINK = 0.5;  // focus blink period, seconds

  // Without a graphic context the component has no focus ring (layout only).
  FrameComponent(float width, float height, Draw draw, wux::video::GraphicContext* context);
  void drawCursor(float x, float y, double time);

  float width = 0.0f;
  float height = 0.0f;
  std::shared_ptr<wux::video::Mesh> cursor;
  wux::video::Material cursorMaterial;
  Draw draw;
};
using FrameComponentPtr = std::shared_ptr<FrameComponent>;

// One piece of a markup line.
struct FrameToken {
  std::string text;
  wux::video::Color colour = wux::video::BLACK;
  friend bool operator==(const FrameToken&, const FrameToken&) = default;
};

struct FrameBrace {
  char open;
  char close;
  wux::video::Color colour;
};
inline constexpr FrameBrace BRACES[] = {
    {'(', ')', {0, 0, 255, 255}},   {'[', ']', {255, 0, 0, 255}}, {'{', '}', {0, 255, 0, 255}},
    {'<', '>', {255, 0, 255, 255}}, {'$', ';', {0, 0, 0, 255}},
};

struct Frame {
  static constexpr float INTERVAL = 1.0f / 30.0f;  // gap between rows
  static constexpr float RADIUS = 1.0f / 32.0f;    // rounded corners
  static constexpr float MARGIN = 0.05f;           // to the screen edge
  static constexpr uint32_t ICON_PIXELS = 32;

  // The tokens of one markup line.
  static std::vector<FrameToken> parse(std::string_view line);
  // The lines of a text: any line break ends a line; a text without any
  // gives one (empty) line.
  static std::vector<std::string_view> lines(std::string_view text);
  // (widest row, heights plus INTERVAL between rows); (0, 0) for no rows.
  static Vector2 size(std::span<const FrameComponentPtr> rows);
  // Rows stacked left-aligned, INTERVAL apart.
  static FrameComponentPtr pack(wux::video::GraphicContext* context,
                                std::span<const FrameComponentPtr> rows);
  // Side by side on one centre line; one component is returned as it is.
  static FrameComponentPtr packH(wux::video::GraphicContext* context,
                                 std::span<const FrameComponentPtr> items);
  // One component for a whole markup text, in the scene's font.
  static FrameComponentPtr create(std::string_view text, wux::system::Scene& scene);
  // A square icon of pixels / 240 screen units.
  static FrameComponentPtr createIconComponent(std::string_view path, uint32_t pixels,
                                               wux::system::Scene& scene);
  // Where a frame of size w × h is centred for an animator at p.
  static Vector2 renderPosition(const Vector3& p, float aspect, float w, float h);

  Frame(wux::video::GraphicContext& context, std::vector<FrameComponentPtr> rows);
  // Sets the size and rebuilds the background for it.
  void resize(float w, float h, wux::video::GraphicContext& context);

  uint32_t rowCount() const { return uint32_t(rows.size()); }
  Vector2 renderPosition(Animator* a) const;
  const wux::video::Material* material() const;
  // Rows first (the focused one with its ring), then the background.
  void draw(Animator* a);
  // Focus by pointer or stick; returns 0.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
  int32_t dfocus(float axis, float dt) { return joystick.dfocus(axis, dt); }
  // The row under screen height y for a frame centred at cy, or −1.
  int32_t rowAt(float cy, float y) const;

  std::vector<FrameComponentPtr> rows;
  float width = 0.0f;
  float height = 0.0f;
  std::shared_ptr<wux::video::Mesh> background;
  JoystickListener joystick;
};

// The bar frame ring around p1..p2 and the background strip, as vertices.
std::vector<Vector3> createBarFrameVertices(Vector2 p1, Vector2 p2);
std::vector<Vector3> createFrameVertices(Vector2 a, Vector2 b);

// Page arrows and the page counter of a list spread over several frames; the
// animator's animation index is the page shown.
struct PageButton {
  static constexpr float RADIUS = 0.1f;
  static constexpr double BLINK = 0.5;
  static constexpr float DIGIT_SIZE = 0.0625f;
  // Two or more pages keep a strip below their rows for the page counter.
  static constexpr float COUNTER_STRIP = DIGIT_SIZE + 1.0f / 30.0f;

  // Two or more pages are all resized to the largest width and height of
  // their rows, and COUNTER_STRIP taller, for the page counter below the
  // rows: inside its page, so that it never runs over the arrows or what
  // lies around the list. A null page is one not built yet (setPage builds
  // it in).
  PageButton(std::vector<std::shared_ptr<Frame>> pages, wux::video::GraphicContext& context);
  // count pages, none built yet, shown first from page firstShown: nothing
  // is made per page until it is shown, so a list of any length opens alike.
  PageButton(uint32_t count, uint32_t firstShown, wux::video::GraphicContext& context);

  // Puts page p in place; every page built so far keeps the largest size.
  // std::out_of_range past the last page.
  void setPage(uint32_t p, std::shared_ptr<Frame> page, wux::video::GraphicContext& context);

  uint32_t pageCount() const { return count; }
  // Page p, null while it is not built.
  std::shared_ptr<Frame> page(uint32_t p) const;
  // "0", "1", ... one second each, up to the first page shown or the last
  // page given; update() names each later page as the player turns to it.
  std::vector<SimpleAnimation> animations() const;
  const wux::video::Material* material() const { return &previousMaterial; }
  void draw(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
  // −1, 0 or 1: the page step asked for this frame.
  int32_t isClicked(Animator* a, int32_t index);
  bool hasPrevious(int32_t index) const { return index > 0; }
  bool hasNext(Animator* a, int32_t index) const;
  // The page shown at index; null while it is not built.
  Frame* currentFrame(int32_t index) const;
  // The size of the page counter's digits: DIGIT_SIZE, or less when the
  // counter "index/count" would be wider than the page.
  float digitSize(int32_t index) const;
  // Where an arrow is drawn: above the page, beside its centre.
  Vector2 renderPosition(Animator* a, int32_t index, int32_t direction) const;
  // The centre of the page counter: in the strip below the page's rows.
  Vector2 digitPosition(Animator* a, int32_t index) const;

  // The pages built so far by number, up to the last one built.
  std::vector<std::shared_ptr<Frame>> pages;
  uint32_t count = 0;
  uint32_t firstShown = 0;
  Digit* digit = nullptr;  // the scene's, fetched at the first draw
  std::shared_ptr<wux::video::Mesh> next;
  std::shared_ptr<wux::video::Mesh> previous;
  wux::video::Material nextMaterial;
  wux::video::Material previousMaterial;
  JoystickListener joystick;

 private:
  void resizePages(wux::video::GraphicContext& context);
};

// Renderer factories: a frame's table is "select0".."select<n−1>" and
// "selectnone", a page button's one entry per page.
Animator::UpdaterFactory frameRenderer(std::shared_ptr<Frame> frame);
Animator::UpdaterFactory pageButtonRenderer(std::shared_ptr<PageButton> button);
// The animation names of a frame of n rows, in index order.
std::vector<SimpleAnimation> frameAnimations(uint32_t rows);

}  // namespace qel

namespace qel {
// The frame's and the page button's own updaters, forwarding to update().
Animator::UpdaterFactory frameUpdater(std::shared_ptr<Frame> frame);
Animator::UpdaterFactory pageButtonUpdater(std::shared_ptr<PageButton> button);
}  // namespace qel
