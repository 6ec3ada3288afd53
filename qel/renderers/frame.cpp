/*
 * Builds menu frames for the screen from a marked-up text and draws them with a focus cursor and
 * page arrows. Frame::create splits the text into lines and each line into coloured text and "$"
 * icon tokens. Each token becomes a FrameComponent holding a draw closure; packH lays a line's
 * components side by side, and pack stacks the lines. A Frame draws its rows from the top, puts
 * the blinking cursor on the row named by the animator's timer index, and moves that index by
 * pointer hover or by joystick steps from JoystickListener. A PageButton pages through several
 * Frames, sizes every page alike, draws arrows and an "index/count" counter, and adds one numbered
 * animation per page as each page is first reached.
 */
#include "qel/renderers/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>

#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/renderers/digit.h"
#include "qel/renderers/meshcomponent.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/context.h"
#include "wux/video/font.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/plane.h"
#include "wux/video/texture.h"

namespace qel {

using wux::video::Color;
using wux::video::GraphicContext;
using wux::video::Material;

namespace {

// Default orientation passed to every icon plane draw.
const wux::math::Orientation NEUTRAL;

// Copies the points into position-only vertices in a static display list. The material getter is
// called at draw time, so whatever it points at must outlive the mesh.
std::shared_ptr<wux::video::Mesh> stripMesh(const std::vector<Vector3>& points,
                                            GraphicContext& context,
                                            wux::video::BasicMesh::MaterialGetter material) {
  std::vector<wux::video::Vertex<0>> vertices(points.size());
  for (size_t i = 0; i < points.size(); ++i) vertices[i].position = points[i];
  std::shared_ptr<wux::video::DisplayList> list =
      wux::video::createStaticDisplayList<0>(vertices, context);
  return std::make_shared<wux::video::BasicMesh>(std::move(list), std::move(material));
}

// A default Material with only the colour and the screen queue set.
Material screenMaterial(Color colour) {
  Material m;
  m.color = colour;
  m.queue = wux::video::QUEUE_SCREEN;
  return m;
}

// Shared by every frame: opaque, untextured, white, unlit, screen queue.
Material* frameMaterial() {
  // Built on the first call; its address stays valid for the whole run, so this function can serve
  // directly as a material getter.
  static Material material = screenMaterial(wux::video::WHITE);
  return &material;
}

bool blinkFirstHalf(double time, double period) { return std::fmod(time, period) < period / 2.0; }

float aspectOf(Animator* a) { return a->scene->gameLoop->screen().aspect(); }

// Icons that could not be loaded, each reported once.
bool firstReport(std::string_view path) {
  // The std::less<> comparator lets find take the string_view without building a std::string.
  static std::set<std::string, std::less<>> reported;
  if (reported.find(path) != reported.end()) return false;
  reported.emplace(path);
  return true;
}

}  // namespace

// ---- Joystick listener ----

int32_t JoystickListener::dfocus(float v, float dt) {
  // Hysteresis: from rest, a push of at least 0.9 is needed (up gives -1, down +1), but a held
  // direction lasts until the stick crosses zero.
  int32_t d = 0;
  switch (direction) {
    case 0: d = v >= 0.9f ? -1 : v <= -0.9f ? 1 : 0; break;
    case -1: d = v <= -0.9f ? 1 : v > 0.0f ? -1 : 0; break;
    default: d = v >= 0.9f ? -1 : v < 0.0f ? 1 : 0; break;
  }
  // A new direction, including the return to 0, is reported at once and restarts the repeat clock.
  if (d != direction) {
    direction = d;
    repeats = 0;
    time = 0.0f;
    return d;
  }
  time += dt;
  // time is not reset after a repeat while the threshold grows by 0.125, so holding steps again at
  // 0.25 s, 0.375 s, 0.5 s and so on: one step every 0.125 s after the first 0.25 s, at most one
  // per call.
  if (time >= 0.25f + 0.125f * float(repeats)) {
    repeats += 1;
    return direction;
  }
  return 0;
}

// ---- Components ----

FrameComponent::FrameComponent(float w, float h, Draw d, GraphicContext* context)
    : width(w), height(h), cursorMaterial(screenMaterial(wux::video::RED)), draw(std::move(d)) {
  // Without a context no cursor mesh exists, and drawCursor does nothing.
  if (context == nullptr) return;
  auto points = createBarFrameVertices(Vector2(-w / 2.0f, -h / 2.0f), Vector2(w / 2.0f, h / 2.0f));
  // The getter points at this component's own cursorMaterial, so the colour set in drawCursor
  // reaches the mesh; the component must keep its address while the cursor is drawn.
  cursor = stripMesh(points, *context, [m = &cursorMaterial]() { return m; });
}

void FrameComponent::drawCursor(float x, float y, double time) {
  if (!cursor) return;
  // Blinks between orange and red, switching every half BLINK period.
  cursorMaterial.color = blinkFirstHalf(time, BLINK) ? Color{255, 192, 0, 255} : wux::video::RED;
  cursor->draw(Vector3(x, y, 0.0f));
}

// d is a quarter of the height. The points alternate inner and outer corners around the rectangle
// and close at p1, so the strip draws a band d wide. Example: p1 (-1, -0.5) and p2 (1, 0.5) give d
// 0.25 and an outer box (-1.25, -0.75) to (1.25, 0.75).
std::vector<Vector3> createBarFrameVertices(Vector2 p1, Vector2 p2) {
  const float d = (p2.y - p1.y) / 4.0f;
  const Vector2 a(p1.x - d, p1.y - d), b(p2.x + d, p2.y + d);
  return {Vector3(p1.x, p1.y, 0.0f), Vector3(a.x, a.y, 0.0f),   Vector3(p2.x, p1.y, 0.0f),
          Vector3(b.x, a.y, 0.0f),   Vector3(p2.x, p2.y, 0.0f), Vector3(b.x, b.y, 0.0f),
          Vector3(p1.x, p2.y, 0.0f), Vector3(a.x, b.y, 0.0f),   Vector3(p1.x, p1.y, 0.0f),
          Vector3(a.x, a.y, 0.0f)};
}

// Left/right pairs at rising heights, so the strip fills a rectangle grown by RADIUS on every
// side. Its corners are rounded in 30-degree steps: -90 degrees gives (a.x, a.y - R) and 0 degrees
// gives (a.x - R, a.y).
std::vector<Vector3> createFrameVertices(Vector2 a, Vector2 b) {
  std::vector<Vector3> v;
  v.reserve(16);
  const double R = Frame::RADIUS;
  for (int deg : {-90, -60, -30, 0}) {
    const double t = deg * PI / 180.0;
    v.emplace_back(float(a.x - R * std::cos(t)), float(a.y + R * std::sin(t)), 0.0f);
    v.emplace_back(float(b.x + R * std::cos(t)), float(a.y + R * std::sin(t)), 0.0f);
  }
  for (int deg : {0, 30, 60, 90}) {
    const double t = deg * PI / 180.0;
    v.emplace_back(float(a.x - R * std::cos(t)), float(b.y + R * std::sin(t)), 0.0f);
    v.emplace_back(float(b.x + R * std::cos(t)), float(b.y + R * std::sin(t)), 0.0f);
  }
  return v;
}

// ---- Markup ----

std::vector<FrameToken> Frame::parse(std::string_view line) {
  // Tokens are the non-empty runs between brace characters of BRACES. A run inside any brace takes
  // the colour of the brace character that ends it, and a run at depth 0 is black.
  std::vector<FrameToken> tokens;
  int32_t depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const FrameBrace* brace = nullptr;
    bool opens = false;
    for (const FrameBrace& b : BRACES) {
      if (line[i] == b.open || line[i] == b.close) {
        brace = &b;
        opens = line[i] == b.open;
        break;
      }
    }
    if (brace == nullptr) continue;
    if (start < i) {
      // A ";" ends an icon path only right after its "$"; anywhere else
      // it closes like any other brace.
      if (line[i] == ';' && start > 0 && line[start - 1] == '$')
        tokens.push_back({std::string(line.substr(start - 1, i - start + 1)), brace->colour});
      else
        tokens.push_back({std::string(line.substr(start, i - start)),
                          depth != 0 ? brace->colour : wux::video::BLACK});
    }
    // Each character of a brace moves the depth one level even when no text run precedes it.
    depth += opens ? 1 : -1;
    start = i + 1;
  }
  // Text after the last brace character is black even if a brace is still open.
  if (start < line.size()) tokens.push_back({std::string(line.substr(start)), wux::video::BLACK});
  return tokens;
}

// Ends a line at "\n", "\r" or "\r\n", with "\r\n" counted once. "a\r\nb\n" gives ["a", "b"], and
// "" or "\n" gives [""]. The views point into text, so text must outlive them.
std::vector<std::string_view> Frame::lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n' || text[i] == '\r') {
      out.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size() || out.empty()) out.push_back(text.substr(start));
  return out;
}

// ---- Layout ----

Vector2 Frame::size(std::span<const FrameComponentPtr> rows) {
  // The empty case returns early; otherwise rows.size() - 1 would wrap around. The width is the
  // widest row, and the height is the sum of the rows plus one INTERVAL between each pair of rows.
  if (rows.empty()) return Vector2(0.0f, 0.0f);
  float w = 0.0f, h = 0.0f;
  for (const auto& r : rows) {
    w = std::max(w, r->width);
    h += r->height;
  }
  return Vector2(w, h + INTERVAL * float(rows.size() - 1));
}

FrameComponentPtr Frame::pack(GraphicContext* context, std::span<const FrameComponentPtr> rows) {
  const Vector2 s = size(rows);
  // Copies of the shared pointers keep the rows alive as long as the packed component.
  std::vector<FrameComponentPtr> kept(rows.begin(), rows.end());
  auto draw = [kept, s](float x, float y) {
    float top = y + s.y / 2.0f;
    for (const auto& r : kept) {
      // Rows are left-aligned and stacked from the top. With s = (2, 1) and x = 0, a row 1 wide is
      // centred at -0.5.
      r->draw(x - s.x / 2.0f + r->width / 2.0f, top - r->height / 2.0f);
      top -= r->height + INTERVAL;
    }
  };
  return std::make_shared<FrameComponent>(s.x, s.y, std::move(draw), context);
}

FrameComponentPtr Frame::packH(GraphicContext* context, std::span<const FrameComponentPtr> items) {
  // A lone item is returned as is, without a wrapper.
  if (items.size() == 1) return items[0];
  float w = 0.0f, h = 0.0f;
  for (const auto& c : items) {
    w += c->width;
    h = std::max(h, c->height);
  }
  std::vector<FrameComponentPtr> kept(items.begin(), items.end());
  // Items run left to right without gaps, each centred vertically on y.
  auto draw = [kept, w](float x, float y) {
    float left = x - w / 2.0f;
    for (const auto& c : kept) {
      c->draw(left + c->width / 2.0f, y);
      left += c->width;
    }
  };
  return std::make_shared<FrameComponent>(w, h, std::move(draw), context);
}

FrameComponentPtr Frame::createIconComponent(std::string_view path, uint32_t pixels,
                                             wux::system::Scene& scene) {
  GraphicContext& context = scene.gameLoop->graphicContext();
  // Layout size is pixels / 240 while the plane is scaled by pixels / 480; 48 pixels gives a slot
  // of 0.2 and a scale of 0.1.
  const float side = float(pixels) / 240.0f;
  try {
    std::shared_ptr<wux::video::Mesh> plane =
        wux::video::createZPlane(wux::video::Texture::Cached(std::string(path)), context);
    const float s = float(pixels) / 480.0f;
    auto draw = [plane, s](float x, float y) {
      plane->draw(Vector3(x, y, 0.0f), &NEUTRAL, Vector3(s, s, s));
    };
    return std::make_shared<FrameComponent>(side, side, std::move(draw), &context);
  } catch (const std::exception& e) {
    // A text never ends the client: the icon becomes an outlined empty box.
    if (firstReport(path))
      std::printf("qel.frame: icon %s: %s\n", std::string(path).c_str(), e.what());
    // An 80% box sits inside the slot. Its cursor mesh, the bar outline, is coloured black and
    // drawn as the box's content instead of a focus marker.
    const float inner = side * 0.8f;
    auto box = std::make_shared<FrameComponent>(inner, inner, FrameComponent::Draw(), &context);
    box->cursorMaterial.color = wux::video::BLACK;
    // A raw pointer: capturing the shared box here would make the box own itself through its own
    // draw.
    box->draw = [b = box.get()](float x, float y) {
      if (b->cursor) b->cursor->draw(Vector3(x, y, 0.0f));
    };
    // The box outlives the draw it is bound to: the outer component keeps it.
    auto draw = [box](float x, float y) { box->draw(x, y); };
    return std::make_shared<FrameComponent>(side, side, std::move(draw), &context);
  }
}

FrameComponentPtr Frame::create(std::string_view text, wux::system::Scene& scene) {
  wux::system::GameLoop& loop = *scene.gameLoop;
  GraphicContext* context = &loop.graphicContext();
  std::vector<FrameComponentPtr> rows;
  for (std::string_view line : lines(text)) {
    std::vector<FrameComponentPtr> items;
    for (FrameToken& token : parse(line)) {
      // A token beginning with "$" is an icon path; any other token becomes text in its colour.
      if (!token.text.empty() && token.text[0] == '$') {
        items.push_back(createIconComponent(token.text, ICON_PIXELS, scene));
        continue;
      }
      std::shared_ptr<wux::video::Text> t = loop.createText(token.text, token.colour);
      auto draw = [t](float x, float y) { t->draw(x, y); };
      items.push_back(
          std::make_shared<FrameComponent>(t->width, t->height, std::move(draw), context));
    }
    // A line without tokens still becomes a zero-size row, so it still adds an INTERVAL gap.
    if (items.empty())
      rows.push_back(std::make_shared<FrameComponent>(
          0.0f, 0.0f, [](float, float) {}, context));
    else
      rows.push_back(packH(context, items));
  }
  // A one-line text is its row, with no vertical wrapper.
  return rows.size() == 1 ? rows[0] : pack(context, rows);
}

// ---- Frame ----

Vector2 Frame::renderPosition(const Vector3& p, float aspect, float w, float h) {
  // p in -1 .. 1 places the centre so the frame stays inside the margins: p.x = 1 puts its right
  // edge at aspect - MARGIN, and p.y = -1 its bottom edge at -(1 - MARGIN).
  return Vector2(p.x * (aspect - w / 2.0f - MARGIN), p.y * (1.0f - h / 2.0f - MARGIN));
}

Frame::Frame(GraphicContext& context, std::vector<FrameComponentPtr> r) : rows(std::move(r)) {
  const Vector2 s = size(rows);
  resize(s.x, s.y, context);
}

// Only the background is rebuilt. The rows are still stacked from the top, so extra height, such
// as PageButton's counter strip, stays empty at the bottom.
void Frame::resize(float w, float h, GraphicContext& context) {
  width = w;
  height = h;
  background =
      stripMesh(createFrameVertices(Vector2(-w / 2.0f, -h / 2.0f), Vector2(w / 2.0f, h / 2.0f)),
                context, frameMaterial);
}

Vector2 Frame::renderPosition(Animator* a) const {
  return renderPosition(a->position, aspectOf(a), width, height);
}

const Material* Frame::material() const { return frameMaterial(); }

void Frame::draw(Animator* a) {
  const Vector2 centre = renderPosition(a);
  const float left = centre.x - width / 2.0f;
  float top = centre.y + height / 2.0f;
  // The "selectnone" animation has index rows.size(), so while it plays no row gets a cursor.
  const int32_t focus = a->timer.position.index;
  const double time = a->scene->gameLoop->currentTime();
  for (size_t i = 0; i < rows.size(); ++i) {
    FrameComponent& r = *rows[i];
    const float x = left + r.width / 2.0f, y = top - r.height / 2.0f;
    if (focus == int32_t(i)) r.drawCursor(x, y, time);
    r.draw(x, y);
    top -= r.height + INTERVAL;
  }
  background->draw(Vector3(centre.x, centre.y, 0.0f));
}

// Uses the same stacking as draw; y in a gap between rows or outside them gives -1.
int32_t Frame::rowAt(float cy, float y) const {
  float top = cy + height / 2.0f;
  for (size_t i = 0; i < rows.size(); ++i) {
    const float h = rows[i]->height;
    const float c = top - h / 2.0f;
    if (std::fabs(y - c) <= h / 2.0f) return int32_t(i);
    top -= h + INTERVAL;
  }
  return -1;
}

int32_t Frame::update(int32_t, Animator* a, Animator::Context* c) {
  if (a->input == nullptr) return 0;
  const int32_t current = c->position.index;
  int32_t next = current;
  // Pointer mode: hovering over a row focuses it, and anywhere else selects the last animation,
  // "selectnone".
  if (!a->input->joystickDriven) {
    const Vector2 centre = renderPosition(a);
    const Vector3& p = a->input->gui.stick;
    int32_t row = -1;
    if (std::fabs(p.x - centre.x) <= width / 2.0f && std::fabs(p.y - centre.y) <= height / 2.0f)
      row = rowAt(centre.y, p.y);
    next = row >= 0 ? row : int32_t(a->timer.lengths.size()) - 1;
  } else if (current >= 0 && current < int32_t(rows.size())) {
    const int32_t step = dfocus(a->input->gui.stick.y, float(c->dt));
    // Clamped, so focus stops at the first and last rows without wrapping around.
    next = std::clamp(current + step, 0, int32_t(rows.size()) - 1);
  }
  // Any change restarts the new animation from time 0.
  if (next != current) {
    c->position.index = next;
    c->position.time = 0.0;
  }
  return 0;
}

// Animation i selects row i; the extra last one means no focus.
std::vector<SimpleAnimation> frameAnimations(uint32_t rows) {
  std::vector<SimpleAnimation> list;
  list.reserve(rows + 1);
  for (uint32_t i = 0; i < rows; ++i) list.push_back(animation("select" + std::to_string(i), 1.0));
  list.push_back(animation("selectnone", 1.0));
  return list;
}

Animator::UpdaterFactory frameRenderer(std::shared_ptr<Frame> frame) {
  auto animations = frameAnimations(frame->rowCount());
  return meshComponent(std::move(animations), std::move(frame));
}

// Renderer and updater are separate factories sharing one Frame.
Animator::UpdaterFactory frameUpdater(std::shared_ptr<Frame> frame) {
  return [frame](Animator*) -> Animator::Updater {
    return [frame](int32_t s, Animator* a, Animator::Context* c) { return frame->update(s, a, c); };
  };
}

// ---- Page button ----

PageButton::PageButton(std::vector<std::shared_ptr<Frame>> p, GraphicContext& context)
    : PageButton(uint32_t(p.size()), 0, context) {
  // Set after the delegating constructor, which has set count to the number of pages and
  // firstShown to 0.
  pages = std::move(p);
  resizePages(context);
}

PageButton::PageButton(uint32_t pageCount, uint32_t shownFirst, GraphicContext& context)
    : count(pageCount),
      firstShown(shownFirst),
      nextMaterial(screenMaterial({0, 255, 255, 255})),
      previousMaterial(screenMaterial({0, 255, 255, 255})) {
  const float R = RADIUS;
  // Drawn as strips: (a, b, c) is one triangle either way.
  next = stripMesh({Vector3(R, 0, 0), Vector3(0, R, 0), Vector3(0, -R, 0)}, context,
                   [m = &nextMaterial]() { return m; });
  // Points left, mirroring next.
  previous = stripMesh({Vector3(0, -R, 0), Vector3(0, R, 0), Vector3(-R, 0, 0)}, context,
                       [m = &previousMaterial]() { return m; });
}

void PageButton::resizePages(GraphicContext& context) {
  // With fewer than two pages no counter is drawn, so no page is resized.
  if (count < 2) return;
  float w = 0.0f, h = 0.0f;
  for (const auto& f : pages) {
    if (!f) continue;
    // Measured from the rows rather than the current size, so repeated calls do not add
    // COUNTER_STRIP again.
    const Vector2 rows = Frame::size(f->rows);
    w = std::max(w, rows.x);
    h = std::max(h, rows.y);
  }
  // Every page gets the size of the largest page plus the counter strip, so the arrows and counter
  // stay in place when pages turn.
  h += COUNTER_STRIP;
  for (const auto& f : pages)
    if (f && (f->width != w || f->height != h)) f->resize(w, h, context);
}

void PageButton::setPage(uint32_t p, std::shared_ptr<Frame> frame, GraphicContext& context) {
  if (p >= count)
    throw std::out_of_range("page " + std::to_string(p) + " of " + std::to_string(count));
  // Grows with null entries for pages not yet set.
  if (p >= pages.size()) pages.resize(size_t(p) + 1);
  pages[p] = std::move(frame);
  resizePages(context);
}

std::shared_ptr<Frame> PageButton::page(uint32_t p) const {
  return p < pages.size() ? pages[p] : nullptr;
}

std::vector<SimpleAnimation> PageButton::animations() const {
  std::vector<SimpleAnimation> list;
  // One numbered animation per stored page, and at least up to firstShown, so the timer can start
  // there; update adds the rest.
  const size_t named = std::max<size_t>(size_t(firstShown) + 1, pages.size());
  for (size_t i = 0; i < named; ++i) list.push_back(animation(std::to_string(i), 1.0));
  return list;
}

bool PageButton::hasNext(Animator*, int32_t index) const { return index + 1 < int32_t(count); }

Frame* PageButton::currentFrame(int32_t index) const {
  // The index is clamped to 0 .. count - 1, so an out-of-range index shows the nearest page; a
  // page not yet set gives null.
  if (count == 0) return nullptr;
  return page(uint32_t(std::clamp(index, 0, int32_t(count - 1)))).get();
}

float PageButton::digitSize(int32_t index) const {
  const Frame* f = currentFrame(index);
  auto digits = [](uint32_t v) {
    uint32_t n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
  };
  // "index/count": the digits of both numbers and the slash.
  const uint32_t glyphs = digits(uint32_t(index + 1)) + digits(pageCount()) + 1;
  // Each glyph gets an equal share of the frame width, capped at DIGIT_SIZE. Page 10 of 12 makes 2
  // + 2 + 1 = 5 glyphs, so a frame 1 wide gives 0.2.
  const float fit = f != nullptr ? f->width / float(glyphs) : DIGIT_SIZE;
  return std::min(DIGIT_SIZE, fit);
}

Vector2 PageButton::renderPosition(Animator* a, int32_t index, int32_t direction) const {
  const Frame* f = currentFrame(index);
  // Needs a set page; draw and isClicked check for one first.
  const Vector2 c = f->renderPosition(a);
  // The arrow's point sits 0.1 above the frame top, 0.05 left or right of centre, and the triangle
  // reaches RADIUS outward from it.
  return Vector2(c.x + float(direction) * 0.05f, c.y + f->height / 2.0f + 0.1f);
}

Vector2 PageButton::digitPosition(Animator* a, int32_t index) const {
  const Frame* f = currentFrame(index);
  const Vector2 c = f->renderPosition(a);
  // Centred in the counter strip at the bottom of the frame.
  return Vector2(c.x, c.y - f->height / 2.0f + COUNTER_STRIP / 2.0f);
}

void PageButton::draw(Animator* a) {
  const int32_t index = a->timer.position.index;
  if (currentFrame(index) == nullptr) return;
  if (count >= 2) {
    // Fetched from the scene on first draw and kept.
    if (digit == nullptr) digit = &sceneDigit(*a->scene);
    // In the rows' text colour: the page behind it is white.
    digit->draw(uint32_t(index + 1), pageCount(), digitPosition(a, index), digitSize(index),
                wux::video::BLACK);
  }
  const Color colour = blinkFirstHalf(a->scene->gameLoop->currentTime(), BLINK)
                           ? Color{0, 255, 255, 255}
                           : wux::video::BLUE;
  nextMaterial.color = colour;
  previousMaterial.color = colour;
  if (hasPrevious(index)) {
    const Vector2 p = renderPosition(a, index, -1);
    previous->draw(Vector3(p.x, p.y, 0.0f));
  }
  if (hasNext(a, index)) {
    const Vector2 p = renderPosition(a, index, 1);
    next->draw(Vector3(p.x, p.y, 0.0f));
  }
}

int32_t PageButton::isClicked(Animator* a, int32_t index) {
  // A page not built yet (the list box builds it as it opens it) has no arrows.
  if (a->input == nullptr || currentFrame(index) == nullptr) return 0;
  const Input& in = *a->input;
  if (!in.joystickDriven) {
    // Pointer clicks count only while attack is held.
    if (!in.gui.buttons[Input::attack]) return 0;  // confirm
    for (int32_t d : {-1, 1}) {
      if (d < 0 ? !hasPrevious(index) : !hasNext(a, index)) continue;
      const Vector2 p = renderPosition(a, index, d);
      // The hit area is the arrow's bounding box: RADIUS outward from its point in x and within
      // RADIUS of it in y.
      const float x0 = std::min(p.x, p.x + float(d) * RADIUS);
      const float x1 = std::max(p.x, p.x + float(d) * RADIUS);
      if (in.gui.stick.x >= x0 && in.gui.stick.x <= x1 && std::fabs(in.gui.stick.y - p.y) <= RADIUS)
        return d;
    }
    return 0;
  }
  // Negated because dfocus gives -1 for a push toward positive, so pushing right turns to the next
  // page. dt is fixed, so repeats count calls at 60 per second.
  const int32_t d = -joystick.dfocus(in.gui.stick.x, 1.0f / 60.0f);
  if ((d < 0 && !hasPrevious(index)) || (d > 0 && !hasNext(a, index))) return 0;
  return d;
}

int32_t PageButton::update(int32_t state, Animator* a, Animator::Context* c) {
  if (a->input == nullptr) return state;
  // State 0 waits for attack to be released, so the press that opened the button, or the last page
  // turn, cannot turn a page.
  if (state == 0) return a->input->gui.buttons[Input::attack] ? 0 : 1;  // confirm up
  const int32_t d = isClicked(a, c->position.index);
  if (d != 0) {
    // No clamp is needed here: isClicked returns a direction only when a page lies that way.
    c->position.index += d;
    c->position.time = 0.0;
    // Pages are named as they are first reached, one turn at a time.
    while (a->timer.lengths.size() <= size_t(c->position.index))
      a->timer.add(std::to_string(a->timer.lengths.size()), 1.0);
    // Back to state 0, so the button must be released before the next turn.
    return 0;
  }
  return 1;
}

Animator::UpdaterFactory pageButtonRenderer(std::shared_ptr<PageButton> button) {
  auto animations = button->animations();
  return meshComponent(std::move(animations), std::move(button));
}

// Shares the button with its renderer, so the page index and joystick state serve both.
Animator::UpdaterFactory pageButtonUpdater(std::shared_ptr<PageButton> button) {
  return [button](Animator*) -> Animator::Updater {
    return
        [button](int32_t s, Animator* a, Animator::Context* c) { return button->update(s, a, c); };
  };
}

}  // namespace qel
