/*
 * Draws a flat black disc as a decal under an animator. createShadow gives each animator a Shadow
 * with its own black material and a static display list built from circleVertices. It hands that
 * Shadow to createMeshComponent with no animations. draw places the disc at the animator's x and y
 * at a fixed small height and wraps the mesh draw in beginDecals and endDecals.
 */
#include "qel/renderers/shadow.h"

#include <cmath>

#include "qel/core/units.h"
#include "qel/renderers/meshes.h"
#include "wux/video/basicmesh.h"
#include "wux/video/decal.h"

namespace qel {

std::vector<wux::video::Vertex<0>> circleVertices(float r, int n) {
  // An n below 2 still yields two vertices, (r, 0, 0) and (−r, 0, 0), and the loop adds none.
  std::vector<wux::video::Vertex<0>> v(size_t(std::max(n, 2)));
  const size_t last = v.size() - 1;
  v[0].position = Vector3(r, 0.0f, 0.0f);
  // Fills the inner vertices in strip order, alternating sides. For n = 16 the step is 22.5°: i =
  // 0 gives +22.5°, i = 1 gives −22.5°, i = 2 gives +45°, and so on up to ±157.5°. With the two
  // ends that makes 16 vertices.
  for (size_t i = 0; i + 1 < last; ++i) {
    const double step = 2.0 * PI / double(n);
    double a = step * double(i / 2 + 1);
    if (i % 2 == 1) a = -a;
    v[1 + i].position = Vector3(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
  }
  v[last].position = Vector3(-r, 0.0f, 0.0f);
  return v;
}

void Shadow::draw(Animator* a) {
  // The height is fixed at 1/128, whatever the animator's own z.
  const Vector3 p(a->position.x, a->position.y, 0.0078125f);
  wux::video::GraphicContext& context = graphicContextOf(a);
  // The mesh draw must sit between beginDecals and endDecals on the same context.
  wux::video::beginDecals(context);
  mesh->draw(p, &a->orientation);
  wux::video::endDecals(context);
}

namespace {

wux::video::Material* materialOf(wux::video::Material* m) { return m; }

Renderer createShadow(float r, Animator* a) {
  auto s = std::make_shared<Shadow>();
  s->ownMaterial = std::make_shared<wux::video::Material>();
  s->ownMaterial->color = wux::video::BLACK;
  std::shared_ptr<wux::video::DisplayList> list =
      wux::video::createStaticDisplayList<0>(circleVertices(r, 16), graphicContextOf(a));
  // The material callable holds its own shared_ptr to ownMaterial, so the material lives as long
  // as the mesh does.
  s->mesh =
      std::make_shared<wux::video::BasicMesh>(list, wux::base::curry(&materialOf, s->ownMaterial));
  return createMeshComponent(NO_ANIMATIONS, std::move(s), a);
}

}  // namespace

RendererFactory shadow(float r) { return wux::base::curry(&createShadow, r); }

}  // namespace qel
