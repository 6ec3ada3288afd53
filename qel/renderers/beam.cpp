/*
 * Draws beams as straight textured polylines, with optional additive fan heads at both ends,
 * pulsing and then shrinking as the animation's time runs out. beamPolyline checks the colour and
 * returns a mesh-component factory that calls buildBeam for each animator. buildBeam fills a
 * PolylineComponent with its polyline, cached texture, range, width and segment count. For every
 * colour but twinblade it adds a head mesh shared through the resource cache.
 * PolylineComponent::draw lays the segments side by side along the animator's right vector.
 */
#include "qel/renderers/beam.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/renderers/meshes.h"
#include "wux/file/cache.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"

namespace qel {

// Any enum value outside PATHLIST throws std::invalid_argument. The returned view points into
// PATHLIST.
std::string_view beamTexturePath(BeamColor color) {
  const auto i = static_cast<int32_t>(color);
  if (i < 0 || i >= static_cast<int32_t>(PATHLIST.size()))
    throw std::invalid_argument("beam: unknown colour " + std::to_string(i));
  return PATHLIST[size_t(i)];
}

// A triangle wave from 0 up to 1 and back over each period. With period 0.125, t = 0.03125 and t =
// 0.09375 both give 0.5.
float tri(float t, float period) {
  const float m = std::fmod(t, period);
  const float h = period * 0.5f;
  return m < h ? m / h : (period - m) / h;
}

// f = 0 gives b and f = 1 gives a.
float random_uniform(float a, float b) {
  const double f = fraction();
  return float(double(a) * f + (1.0 - f) * double(b));
}

// In the last 0.25 s the scale falls linearly, so remain 0.1 gives 0.4. Before that it swings
// between 0.5 and 1 every 0.125 s: remain 0.3125 gives fmod 0.0625, which equals h, so the scale
// is 1.
float beamScale(double remain) {
  if (remain <= 0.25) return float(remain * 4.0);
  return 0.5f + 0.5f * tri(float(remain), 0.125f);
}

float ribbonOffset(uint32_t i, uint32_t segments) {
  // Signed: an unsigned (segments - 1) would wrap for zero segments.
  const double half = (double(segments) - 1.0) * 0.5;
  // Centres the segments on the beam's axis: 3 segments give −1, 0, 1 and 2 give −0.5, 0.5.
  return float(double(i) - half);
}

// A triangle fan: a centre vertex, 16 rim vertices 22.5° apart, and a copy of the first rim vertex
// that closes the fan. The centre maps to texture (0.5, 0.5) and the rim to (0.5, 1).
std::array<wux::video::Vertex<1>, 18> beamHeadVertices(float r) {
  std::array<wux::video::Vertex<1>, 18> v;
  v[0].position = Vector3(0.0f, 0.0f, 0.0f);
  v[0].texCoord = {0.5f, 0.5f};
  for (int k = 0; k < 16; ++k) {
    const double angle = 2.0 * PI * k / 16.0;
    v[size_t(k) + 1].position =
        Vector3(float(r * std::cos(angle)), float(r * std::sin(angle)), 0.0f);
    v[size_t(k) + 1].texCoord = {0.5f, 1.0f};
  }
  v[17] = v[1];
  return v;
}

namespace {

wux::video::Material* materialOf(wux::video::Material* m) { return m; }

// The mesh keeps its material alive through the getter's bound pointer.
struct HeadMesh : wux::video::BasicMesh {
  // Bases are built before members, so m.get() is read before m is moved into ownMaterial.
  HeadMesh(std::shared_ptr<wux::video::DisplayList> list, std::shared_ptr<wux::video::Material> m)
      : BasicMesh(std::move(list), wux::base::curry(&materialOf, m.get())),
        ownMaterial(std::move(m)) {}
  std::shared_ptr<wux::video::Material> ownMaterial;
};

}  // namespace

// The material is additive, billboarded and uses the given texture; the mesh owns it.
std::shared_ptr<wux::video::Mesh> beamHeadMesh(wux::video::GraphicContext& context, float radius,
                                               std::shared_ptr<wux::video::Texture> texture) {
  auto m = std::make_shared<wux::video::Material>();
  m->blendMode = wux::video::BLEND_ADDITIVE;
  m->texture = std::move(texture);
  m->billboard = true;
  const auto vertices = beamHeadVertices(radius);
  std::shared_ptr<wux::video::DisplayList> list = wux::video::createFanStaticDisplayList<1>(
      std::span<const wux::video::Vertex<1>>(vertices), context);
  return std::make_shared<HeadMesh>(std::move(list), std::move(m));
}

void PolylineComponent::draw(Animator* a) {
  // The time left in animation 0, which drives beamScale.
  const double remain = a->timer.length(0) - a->timer.position.time;
  const float s = beamScale(remain);
  const Vector3 scale(s, s, s);
  const Orientation upright;
  for (uint32_t i = 0; i < segments; ++i) {
    std::array<Vector3, 2> ends;
    ends[0] = a->position;
    // With more than one segment, each start shifts sideways by width × offset: 2 segments of
    // width 2 sit at ±1.
    if (segments != 1) ends[0] += a->orientation.right * (width * ribbonOffset(i, segments));
    ends[1] = ends[0] + a->orientation.front * range;
    // The ribbon's width shrinks with the scale, and heads are drawn upright at both ends.
    polyline->draw(ends, width * s, texture);
    if (head) {
      head->draw(ends[0], &upright, scale);
      head->draw(ends[1], &upright, scale);
    }
  }
}

namespace {

// Every beam of one colour and width draws the same head: it is made once
// and kept in the resource cache beside the beam's texture.
std::shared_ptr<wux::video::Mesh> sharedHeadMesh(wux::video::GraphicContext& context, float radius,
                                                 BeamColor color,
                                                 std::shared_ptr<wux::video::Texture> texture) {
  // Keyed by colour and by radius in hex-float form, so nearly equal radii get separate keys. The
  // cached head is built at four times the beam radius.
  char key[48];
  std::snprintf(key, sizeof key, "#beamhead/%d/%a", static_cast<int>(color), double(radius));
  wux::file::Cache& cache = wux::file::Cache::instance();
  if (auto kept = cache.get<wux::video::Mesh>(key)) return kept;
  auto mesh = beamHeadMesh(context, radius * 4.0f, std::move(texture));
  cache.add<wux::video::Mesh>(key, mesh, uint32_t(sizeof(wux::video::Vertex<1>) * 18));
  return mesh;
}

std::shared_ptr<PolylineComponent> buildBeam(float range, float radius, uint32_t segments,
                                             BeamColor color, Animator* a) {
  // The width is the diameter; the texture comes from the colour's path.
  auto c = std::make_shared<PolylineComponent>();
  c->polyline = wux::system::createPolyline(*a->scene);
  c->texture = wux::video::Texture::Cached(wux::file::Path(std::string(beamTexturePath(color))));
  c->range = range;
  c->width = radius * 2.0f;
  c->segments = segments;
  // twinblade beams get no head, so draw skips the head calls.
  if (color != BeamColor::twinblade)
    c->head = sharedHeadMesh(graphicContextOf(a), radius, color, c->texture);
  return c;
}

}  // namespace

RendererFactory beamPolyline(float range, float radius, float time, uint32_t segments,
                             BeamColor color) {
  // Only called for its check, so an unknown colour throws when the factory is made rather than
  // when a beam is built.
  beamTexturePath(color);  // refuse an unknown colour when the factory is made
  // A single stand animation lasting time; its length is what draw measures remain against.
  return meshComponent(std::vector<SimpleAnimation>{animation("stand", time)}, &buildBeam, range,
                       radius, segments, color);
}

}  // namespace qel
