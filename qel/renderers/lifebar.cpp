/*
 * Builds a life bar from the mesh file's "lifebar" and "icon" parts plus a four-vertex green
 * gauge, and redraws it every frame from the fighter's Capacity. The constructor loads everything
 * once. Each draw writes the counter, moves the gauge's right edge to the current fraction, then
 * draws gauge, icon and frame at the animator's position. lifebar wraps Bar in a mesh component,
 * building one Bar per animator from that animator's graphic context.
 */
#include "qel/renderers/lifebar.h"

#include <stdexcept>

#include "qel/renderers/digit.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/simpleanimation.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/meshfile.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

// Turns an absent part into an error at load time that names the file and the part, instead of a
// failed lookup later.
std::shared_ptr<wux::video::MeshSource> part(const wux::video::MeshFile::Parts& parts,
                                             const char* name) {
  auto it = parts.find(name);
  if (it == parts.end())
    throw std::runtime_error(std::string(Bar::PATH) + ": missing part " + name);
  return it->second;
}

}  // namespace

Bar::Bar(Capacity* c, const std::string& iconPath, wux::video::GraphicContext& context)
    : capacity(c) {
  auto parts = wux::video::MeshFile::opCall(PATH, context);
  auto framePart = part(parts, "lifebar");
  auto iconPart = part(parts, "icon");
  frame = std::make_shared<wux::video::BasicMesh>(framePart);
  // The icon material is a copy, so the texture set below changes only this bar; the lambda below
  // points at this member, so the Bar must stay where it was built.
  iconMaterial = *iconPart->material();
  iconMaterial.texture = wux::video::Texture::Cached(iconPath);
  icon = std::make_shared<wux::video::BasicMesh>(iconPart->displayList(),
                                                 [m = &iconMaterial]() { return m; });
  // This marks the file part's own material rather than a copy.
  framePart->material()->queue = wux::video::QUEUE_SCREEN;

  // Vertices run top-left, bottom-left, top-right, bottom-right; draw rewrites only x of entries 2
  // and 3, so the left edge stays at X, e.g. a fraction of 0.5 puts the right edge at 0.22 + 0.28
  // = 0.50.
  vertices = std::make_shared<std::vector<wux::video::Vertex<0>>>(4);
  (*vertices)[0].position = Vector3(X, Y, 0.0f);
  (*vertices)[1].position = Vector3(X, Y - H, 0.0f);
  (*vertices)[2].position = Vector3(X + W, Y, 0.0f);
  (*vertices)[3].position = Vector3(X + W, Y - H, 0.0f);
  gaugeMaterial.color = wux::video::GREEN;
  gaugeMaterial.queue = wux::video::QUEUE_SCREEN;
  gauge = std::make_shared<wux::video::BasicMesh>(
      wux::video::createDynamicDisplayList<0>(vertices, context),
      [m = &gaugeMaterial]() { return m; });
}

const wux::video::Material* Bar::material() const { return frame->material(); }

float Bar::gaugeRight() const {
  // A maximum of 0 would make the fraction NaN: the gauge is then empty.
  if (capacity->max == 0) return X;
  return X + capacity->fraction() * W;
}

void Bar::draw(Animator* a) {
  // The scene is reachable only through the animator passed to draw, so its digits are looked up
  // here on first use.
  if (digit == nullptr) digit = &sceneDigit(*a->scene);
  const Vector3& p0 = a->position;
  const wux::video::Color colour =
      capacity->value == capacity->max ? wux::video::YELLOW : wux::video::WHITE;
  // The counter is centred under the gauge: x at its middle, X + W/2 = 0.50 right of the animator,
  // y at its bottom edge, Y − H = −0.08.
  digit->draw(capacity->value, capacity->max, Vector2(p0.x + X + W / 2.0f, p0.y + Y - H),
              DIGIT_SIZE, colour);
  const float right = gaugeRight();
  (*vertices)[2].position.x = right;
  (*vertices)[3].position.x = right;
  // z is dropped so the bar is placed by the animator's x and y alone.
  const Vector3 p(p0.x, p0.y, 0.0f);
  gauge->draw(p, &a->orientation);
  icon->draw(p, &a->orientation);
  frame->draw(p, &a->orientation);
}

Animator::UpdaterFactory lifebar(Capacity* capacity, std::string iconPath) {
  // Each animator gets its own Bar, built with its own game loop's graphic context.
  auto make = [](Capacity* c, const std::string& icon, Animator* a) {
    return std::make_shared<Bar>(c, icon, a->scene->gameLoop->graphicContext());
  };
  return meshComponent(std::vector<SimpleAnimation>{animation("stand", 1.0)}, make, capacity,
                       std::move(iconPath));
}

}  // namespace qel
