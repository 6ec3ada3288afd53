/*
 * Builds and draws the generic effects: billboarded shines and charge bursts, a flat expanding
 * ring, and particle sprays. Each factory fills a Source, genericEffect wraps it in a mesh
 * component with a single "stand" animation whose length depends on the kind, and on creation the
 * Source builds a GenericEffect holding its mesh and, except for particles drawn from a mesh file,
 * its own material. Generated textures and static fans are kept in the resource cache under a text
 * key so copies share them; the ring instead owns vertices rewritten on each draw. draw dispatches
 * on the kind and derives scale, roll and particle positions from the animator's timer.
 */
#include "qel/renderers/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/meshes.h"
#include "wux/file/cache.h"
#include "wux/math/orientation.h"
#include "wux/math/wave.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/camera.h"

namespace qel {

// Emitters cycle through the four TETRAHEDRON points scaled by scale / 0.2, so scale 0.2 keeps
// them unchanged; the velocity scales x and y by the position and takes vz as given.
std::vector<ParticleEmitter> tetrahedronEmitters(uint32_t n, float scale, float vx, float vy,
                                                 float vz) {
  std::vector<ParticleEmitter> out(n);
  const float k = scale / 0.2f;
  for (uint32_t i = 0; i < n; ++i) {
    const Vector3 p = TETRAHEDRON[i % 4] * k;
    out[i].position = p;
    out[i].velocity = Vector3(vx * p.x, vy * p.y, vz);
  }
  return out;
}

using wux::video::Vertex;

// An eight-texel ramp: two texels of c1, three of their midpoint and three of c2.
std::array<Color, 8> colorRamp(Color c1, Color c2) {
  const Color m = Color::mix(0.5f, c1, c2);
  return {c1, c1, m, m, m, c2, c2, c2};
}

// Maps texel (x, y) of a 32-wide grid to [-1, 1] at texel centres and lifts it onto a unit
// hemisphere; outside the circle the normal is the flat rim direction. E.g. x = 31 gives nx = (63
// - 32) / 32, about 0.97.
Vector3 smokeNormal(int x, int y) {
  const double nx = (2.0 * (x + 0.5) - 32.0) / 32.0;
  const double ny = (2.0 * (y + 0.5) - 32.0) / 32.0;
  const double s = 1.0 - nx * nx - ny * ny;
  if (s >= 0.0) return Vector3(float(nx), float(ny), float(std::sqrt(s)));
  const double l = std::sqrt(nx * nx + ny * ny);
  return Vector3(float(nx / l), float(ny / l), 0.0f);
}

// Base colour when t is not positive, a steep rise to half the light by t = 0.125, a plateau to
// 0.75, then a rise to full light at 0.875 and beyond; e.g. t = 0.8 adds light * 0.7.
Color smokeShade(double t, Color base, Color light) {
  if (t <= 0.0) return base;
  if (t <= 0.125) return base + (light * float(t)) * 4.0f;
  if (t <= 0.75) return base + light * 0.5f;
  if (t <= 0.875) return base + light * float((t - 0.75) * 4.0 + 0.5);
  return base + light;
}

std::vector<Color> smokeBallPixels(Color base, Color light) {
  std::vector<Color> pixels(size_t(GenericEffect::W * GenericEffect::H));
  const Vector3& l = GenericEffect::LIGHT;
  for (int y = 0; y < GenericEffect::H; ++y)
    for (int x = 0; x < GenericEffect::W; ++x) {
      const Vector3 n = smokeNormal(x, y);
      // t grows as the normal points against LIGHT.
      const float t = -(l.x * n.x + l.y * n.y + l.z * n.z);
      pixels[size_t(y * GenericEffect::W + x)] = smokeShade(t, base, light);
    }
  return pixels;
}

// A four-pointed star fan: the centre, then for each point a base vertex at radius a, a tip at
// radius b scaled by 1 + (fraction() - 0.5) * 0.2, and another base vertex, the base vertices PI /
// 12 either side of the tip; the last vertex repeats the first rim vertex to close the fan.
std::array<Vertex<1>, 14> createShineVertices(float a, float b) {
  std::array<Vertex<1>, 14> v;
  v[0].position = Vector3(0.0f, 0.0f, 0.0f);
  // Texture u is 0 at the centre and 1 on the rim, so on the ramp texture the centre takes color1
  // and the rim color2.
  v[0].texCoord = {0.0f, 0.0f};
  const double w = PI / 12.0;
  for (int i = 0; i < 4; ++i) {
    const double angle = i * PI / 2.0;
    const double r = b * ((fraction() - 0.5) * 0.2 + 1.0);
    const size_t k = size_t(3 * i);
    v[k + 1].position = Vector3(float(a * std::cos(angle - w)), float(a * std::sin(angle - w)), 0);
    v[k + 2].position = Vector3(float(r * std::cos(angle)), float(r * std::sin(angle)), 0.0f);
    v[k + 3].position = Vector3(float(a * std::cos(angle + w)), float(a * std::sin(angle + w)), 0);
    for (size_t j = 1; j <= 3; ++j) v[k + j].texCoord = {1.0f, 0.0f};
  }
  v[13] = v[1];
  return v;
}

// A 64-point burst fan in groups of four rim points: points 0 and 1 of a group lie at a random
// radius between 0.75 and 1.25 of outerRadius, and points 2 and 3 ((k & 2) set) at innerRadius.
std::array<Vertex<1>, 66> createBurstVertices(float innerRadius, float outerRadius) {
  std::array<Vertex<1>, 66> v;
  v[0].position = Vector3(0.0f, 0.0f, 0.0f);
  v[0].texCoord = {0.0f, 0.0f};
  double angle = 0.0;
  std::array<double, 4> step{0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < 64; ++k) {
    const float r =
        (k & 2) != 0 ? innerRadius : random_uniform(0.75f * outerRadius, 1.25f * outerRadius);
    v[size_t(k) + 1].position =
        Vector3(float(r * std::cos(angle)), float(r * std::sin(angle)), 0.0f);
    v[size_t(k) + 1].texCoord = {1.0f, 0.0f};
    // At each group's start four angle steps are drawn, y between the two outer points, half the
    // rest on each side of the inner pair and x between the inner points; they sum to
    // GenericEffect::D, so every group spans exactly D radians.
    if (k % 4 == 0) {
      const double x = random_uniform(0.09817477f, 0.2945243f);
      const double s = GenericEffect::D - x;
      const double y = random_uniform(float(s * 0.25), float(s * 0.75));
      step = {y, (s - y) * 0.5, x, (s - y) * 0.5};
    }
    angle += step[size_t(k % 4)];
  }
  // The last vertex repeats the first rim vertex to close the fan.
  v[65] = v[1];
  return v;
}

// Pairs of one u = 1 and one u = 0 vertex; the positions are all zero until placeRingVertices
// fills them on each draw.
std::vector<Vertex<1>> initialRingVertices() {
  std::vector<Vertex<1>> v(34);
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].position = Vector3(0.0f, 0.0f, 0.0f);
    v[i].texCoord = {i % 2 == 0 ? 1.0f : 0.0f, 0.0f};
  }
  return v;
}

// The inner edge follows expand(progress) and the outer runs one eighth of the animation ahead, at
// full radius from progress 0.875 on. A negative or NaN d reverses the order of the sixteen pairs,
// and so the winding.
void placeRingVertices(std::span<Vertex<1>, 34> v, float radius, double progress, float d) {
  const double q = progress + 0.125;
  const float rIn = radius * wux::math::expand(float(progress));
  const float rOut = radius * (q < 1.0 ? wux::math::expand(float(q)) : 1.0f);
  const bool flipped = !(d >= 0.0f);
  for (int i = 0; i < 16; ++i) {
    const int k = flipped ? 15 - i : i;
    const double angle = k * PI / 8.0;
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    v[size_t(2 * i)].position = Vector3(rIn * c, 0.0f, rIn * s);
    v[size_t(2 * i) + 1].position = Vector3(rOut * c, 0.0f, rOut * s);
  }
  // The last pair repeats the first to close the ring.
  v[32] = v[0];
  v[33] = v[1];
}

// Pulses between 0.5 and 1 with tri's period, e.g. 1 at half the period.
float shineScale(double t, float pulsePeriod) { return 0.5f + 0.5f * tri(float(t), pulsePeriod); }

// A fixed 60 for a shine, growTime for a charge shine, time for a ring and duration for particles;
// a kind outside the switch throws.
float GenericEffect::Source::standLength() const {
  switch (kind) {
    case EffectKind::shine: return 60.0f;
    case EffectKind::chargeShine: return growTime;
    case EffectKind::ring: return time;
    case EffectKind::particle: return duration;
  }
  throw std::invalid_argument("effect: unknown kind");
}

std::string generatedTextureKey(std::string_view kind, Color color1, Color color2) {
  char key[64];
  const int n = std::snprintf(key, sizeof key, "#%.*s/%02x%02x%02x%02x/%02x%02x%02x%02x",
                              int(kind.size()), kind.data(), color1.r, color1.g, color1.b, color1.a,
                              color2.r, color2.g, color2.b, color2.a);
  // snprintf returns the untruncated length, so the string is clamped to what fits in the buffer,
  // and to empty when it reports an error.
  return std::string(key, size_t(n > 0 ? std::min<int>(n, int(sizeof key) - 1) : 0));
}

namespace {

// A generated texture, made (pixels computed, mipmaps built) once per kind
// and colour pair and kept in the resource cache beside the file textures:
// every pooled copy of an effect draws with the same one.
template <class Pixels>
std::shared_ptr<wux::video::Texture> generatedTexture(std::string_view kind, Color color1,
                                                      Color color2, int width, int height,
                                                      Pixels pixels) {
  wux::file::Cache& cache = wux::file::Cache::instance();
  const std::string key = generatedTextureKey(kind, color1, color2);
  // A cache hit skips computing the pixels.
  if (auto kept = cache.get<wux::video::Texture>(key)) return kept;
  const auto texels = pixels(color1, color2);
  auto texture =
      std::make_shared<wux::video::Texture>(std::span<const Color>(texels), width, height);
  // The texture is charged to the cache at its size().
  cache.add<wux::video::Texture>(key, texture, texture->size());
  return texture;
}

// A fan of vertices, compiled once per key and kept in the resource cache:
// every pooled copy of an effect draws the same list. Compiling one copies
// its vertices into the driver's list memory, which now and then means a
// fresh buffer of its own (milliseconds), so a pool of copies made one per
// frame would pay it again and again.
std::shared_ptr<wux::video::DisplayList> sharedFan(const std::string& key,
                                                   const std::vector<Vertex<1>>& vertices,
                                                   wux::video::GraphicContext& context) {
  wux::file::Cache& cache = wux::file::Cache::instance();
  // A cache hit skips compiling the list; the vertices passed in are then unused.
  if (auto kept = cache.get<wux::video::DisplayList>(key)) return kept;
  std::shared_ptr<wux::video::DisplayList> list = wux::video::createFanStaticDisplayList<1>(
      std::span<const Vertex<1>>(vertices), context);
  cache.add<wux::video::DisplayList>(key, list, uint32_t(sizeof(Vertex<1>) * vertices.size()));
  return list;
}

// The key of a fan drawn by every effect of one kind and radii.
std::string fanKey(std::string_view kind, float inner, float outer) {
  char key[64];
  // %a prints the radii exactly, so only equal radii share a key.
  const int n = std::snprintf(key, sizeof key, "#fan/%.*s/%a/%a", int(kind.size()), kind.data(),
                              double(inner), double(outer));
  return std::string(key, size_t(n > 0 ? std::min<int>(n, int(sizeof key) - 1) : 0));
}

}  // namespace

std::shared_ptr<wux::video::Texture> GenericEffect::Source::createTexture() const {
  // Particle shapes with a mesh file draw with that file's material and get no texture; smoke
  // shapes get a generated W x H shaded ball, and the shine shape and all other kinds get the 8 x
  // 1 ramp.
  if (kind == EffectKind::particle) {
    if (!particleMeshPath(shape).empty()) return nullptr;
    if (shape != ParticleShape::shine)
      return generatedTexture("smoke", color1, color2, W, H, &smokeBallPixels);
  }
  return generatedTexture("ramp", color1, color2, 8, 1, &colorRamp);
}

namespace {

wux::video::Material* materialOf(wux::video::Material* m) { return m; }

}  // namespace

std::vector<Vertex<1>> GenericEffect::Source::createVertices() const {
  // Only the shine and smoke shapes have fan vertices; any other shape gives an empty list. The
  // fan is cached per shape, so every particle effect of a shape keeps the random jitter of the
  // first one built.
  switch (shape) {
    case ParticleShape::shine: {
      const auto v = createShineVertices(0.5f, 1.0f);
      return {v.begin(), v.end()};
    }
    case ParticleShape::smoke:
    case ParticleShape::swellingSmoke:
    case ParticleShape::tintedSmoke: {
      const auto v = createSmokeVertices(1.0f);
      return {v.begin(), v.end()};
    }
    default: return {};
  }
}

namespace {

std::shared_ptr<GenericEffect> createParticles(const GenericEffect::Source& source) {
  auto e = std::make_shared<GenericEffect>();
  wux::video::GraphicContext& context = source.scene->gameLoop->graphicContext();
  const std::string_view path = particleMeshPath(source.shape);
  const size_t n = source.emitters ? source.emitters->size() : 0;
  // Births are one interval apart: a one-shot spreads them over duration minus one life so the
  // last particle dies within duration, e.g. duration 3, life 1 and 4 emitters give 0.5. A looping
  // effect spreads them over the whole duration. With no emitters the quotient is not finite, but
  // no particle reads it.
  e->interval = float((double(source.duration) - (source.looping ? 0.0 : source.life)) / double(n));
  e->particles.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const ParticleEmitter& emitter = (*source.emitters)[i];
    GenericEffect::Particle p;
    p.position = emitter.position;
    // Speed and size each get their own factor between 1 and random + 1; phase offsets the
    // particle's roll.
    const float k = random_uniform(1.0f, source.random + 1.0f);
    p.velocity = emitter.velocity * k;
    p.size = source.size * random_uniform(1.0f, source.random + 1.0f);
    p.phase = float(fraction());
    e->particles.push_back(p);
  }
  // Shapes without a mesh file draw a cached fan with an own material per effect, so tinting one
  // effect leaves the others alone.
  if (path.empty()) {
    e->ownMaterial = std::make_shared<wux::video::Material>();
    e->ownMaterial->texture = source.createTexture();
    // The fan's vertices follow the shape alone.
    const std::string key = fanKey("particle/" + std::to_string(int(source.shape)), 0.0f, 0.0f);
    e->mesh = std::make_shared<wux::video::BasicMesh>(
        sharedFan(key, source.createVertices(), context),
        wux::base::curry(&materialOf, e->ownMaterial.get()));
  } else {
    e->mesh = loadFirstMesh(path, context);
  }
  // For a mesh file this marks the cached part's material, shared by every user of the file.
  e->mesh->material()->billboard = true;
  e->source = source;
  return e;
}

}  // namespace

// Every other kind gets an own material; only the ring is not billboarded, since it lies in the
// animator's x-z plane and turns with its orientation.
std::shared_ptr<GenericEffect> GenericEffect::Source::create() const {
  if (kind == EffectKind::particle) return createParticles(*this);
  auto e = std::make_shared<GenericEffect>();
  wux::video::GraphicContext& context = scene->gameLoop->graphicContext();
  e->ownMaterial = std::make_shared<wux::video::Material>();
  e->ownMaterial->texture = createTexture();
  e->ownMaterial->billboard = kind != EffectKind::ring;
  auto getter = wux::base::curry(&materialOf, e->ownMaterial.get());
  std::shared_ptr<wux::video::DisplayList> list;
  if (kind == EffectKind::shine) {
    const auto v = createShineVertices(innerRadius, outerRadius);
    // Shine and burst fans are cached per kind and radii, so all effects with the same radii keep
    // the jitter of the first one built.
    list = sharedFan(fanKey("shine", innerRadius, outerRadius), {v.begin(), v.end()}, context);
  } else if (kind == EffectKind::chargeShine) {
    const auto v = createBurstVertices(innerRadius, outerRadius);
    list = sharedFan(fanKey("burst", innerRadius, outerRadius), {v.begin(), v.end()}, context);
  } else {
    // The ring's vertex vector is handed to a dynamic list, so placeRingVertices can rewrite it in
    // place on each draw.
    e->vertices = std::make_shared<std::vector<Vertex<1>>>(initialRingVertices());
    list = wux::video::createDynamicDisplayList<1>(e->vertices, context);
  }
  e->mesh = std::make_shared<wux::video::BasicMesh>(std::move(list), std::move(getter));
  e->source = *this;
  return e;
}

std::string_view particleMeshPath(ParticleShape shape) {
  const auto i = static_cast<int32_t>(shape);
  // A shape outside WUXM_PATH throws with its number.
  if (i < 0 || i >= static_cast<int32_t>(WUXM_PATH.size()))
    throw std::invalid_argument("particle: unknown shape " + std::to_string(i));
  return WUXM_PATH[size_t(i)];
}

// A twelve-point fan of radius r, each rim point scaled by 1 + (fraction() - 0.5) * 0.5; the
// texture coordinates map the unjittered circle onto the texture so the shaded ball fills the fan.
std::array<Vertex<1>, 14> createSmokeVertices(float r) {
  std::array<Vertex<1>, 14> v;
  v[0].position = Vector3(0.0f, 0.0f, 0.0f);
  v[0].texCoord = {0.5f, 0.5f};
  for (int k = 0; k < 12; ++k) {
    const double angle = k * PI / 6.0;
    const double rho = r * ((fraction() - 0.5) * 0.5 + 1.0);
    const double c = std::cos(angle), s = std::sin(angle);
    v[size_t(k) + 1].position = Vector3(float(rho * c), float(rho * s), 0.0f);
    v[size_t(k) + 1].texCoord = {float(0.5 + 0.5 * c), float(0.5 + 0.5 * s)};
  }
  v[13] = v[1];
  return v;
}

// Returns NaN to hide a particle before its birth, at or past its life, or when a looping wrap is
// impossible. Looping takes the age modulo life, and the two corrections keep it in [0, life)
// despite fmod's negative results and rounding; e.g. time 2.3, birth 0.5 and life 1 give 0.8.
double particleAge(double time, float birth, float life, bool looping) {
  constexpr double HIDDEN = std::numeric_limits<double>::quiet_NaN();
  double age = time - double(birth);
  if (looping) {
    // A wrap needs a positive finite life, or it would never end.
    if (!(life > 0.0f && std::isfinite(life)) || !std::isfinite(age)) return HIDDEN;
    age = std::fmod(age, double(life));
    if (age < 0.0) age += life;
    if (age >= life) age -= life;
  }
  if (!(age >= 0.0) || age >= life) return HIDDEN;
  return age;
}

// Particles shrink linearly to zero over their life; swelling smoke first grows from half size by
// expand(2u) until half its life, then falls linearly from size at u = 0.5 to zero at u = 1.
float particleScale(ParticleShape shape, float size, double age, float life) {
  const double u = age / life;
  if (shape == ParticleShape::swellingSmoke) {
    if (2.0 * age < life) return size * (0.5f + 0.5f * wux::math::expand(float(2.0 * u)));
    return float(size * 2.0 * (1.0 - u));
  }
  return float(size * (1.0 - u));
}

// Mixes color1 with white by the age fraction u.
Color particleTint(double u, Color color1) {
  return Color::mix(float(u), color1, wux::video::WHITE);
}

void GenericEffect::drawParticles(Animator* a) {
  const float life = source.life;
  for (size_t i = 0; i < particles.size(); ++i) {
    const Particle& p = particles[i];
    // A particle's birth follows from its index alone.
    const float birth = interval * float(i);
    const double age = particleAge(a->timer.position.time, birth, life, source.looping);
    if (std::isnan(age)) continue;
    const float s = particleScale(source.shape, p.size, age, life);
    // The tint is written to the mesh material before each particle's draw.
    if (source.shape == ParticleShape::tintedSmoke)
      mesh->material()->color = particleTint(age / life, source.color1);
    Vector3 local;
    // The position is linear in age in local space, then turned by the animator's orientation and
    // moved to its position.
    for (int j = 0; j < 3; ++j) local[j] = float(p.position[j] + double(p.velocity[j]) * age);
    Vector3 world;
    a->orientation.toWorld(local, world);
    world += a->position;
    // Each particle turns once per unit of age, starting from its random phase.
    const float angle = float((double(p.phase) + age) * 2.0 * PI);
    mesh->draw(world, wux::math::getBillboardOrientation(angle), Vector3(s, s, s));
  }
}

void GenericEffect::draw(Animator* a) {
  if (source.kind == EffectKind::particle) {
    drawParticles(a);
    return;
  }
  if (source.kind == EffectKind::ring) {
    // The dot product of the camera's and the animator's fronts picks the winding in
    // placeRingVertices.
    const Vector3& cameraFront = a->scene->camera()->orientation()->front;
    const Vector3& front = a->orientation.front;
    const float d = cameraFront.x * front.x + cameraFront.y * front.y + cameraFront.z * front.z;
    placeRingVertices(std::span<Vertex<1>, 34>(vertices->data(), 34), source.radius,
                      a->timer.progress(), d);
    mesh->draw(a->position, &a->orientation);
    return;
  }
  // Shines run on timer time plus a fixed offset, so effects with different offsets pulse and turn
  // out of step.
  const double t = a->timer.position.time + double(source.timeOffset);
  float s = shineScale(t, source.pulsePeriod);
  // The charge shine also grows with the progress of "stand", from zero at its start.
  if (source.kind == EffectKind::chargeShine) s *= float(a->timer.progress());
  // One turn per rotationPeriod.
  const float angle = float(2.0 * PI * t / source.rotationPeriod);
  mesh->draw(a->position, wux::math::getBillboardOrientation(angle), Vector3(s, s, s));
}

namespace {

std::shared_ptr<GenericEffect> buildEffect(std::shared_ptr<GenericEffect::Source> source,
                                           Animator* a) {
  // The scene is set on the shared source before create(), which reads it for the graphic context.
  source->scene = a->scene;
  return source->create();
}

}  // namespace

RendererFactory genericEffect(std::shared_ptr<GenericEffect::Source> source) {
  std::vector<SimpleAnimation> list{animation("stand", source->standLength())};
  return meshComponent(std::move(list), &buildEffect, std::move(source));
}

namespace {

std::shared_ptr<GenericEffect::Source> shineSource(EffectKind kind, float innerRadius,
                                                   float outerRadius, float timeOffset,
                                                   float rotationPeriod, float pulsePeriod,
                                                   Color color1, Color color2) {
  auto s = std::make_shared<GenericEffect::Source>();
  s->kind = kind;
  s->innerRadius = innerRadius;
  s->outerRadius = outerRadius;
  s->timeOffset = timeOffset;
  s->rotationPeriod = rotationPeriod;
  s->pulsePeriod = pulsePeriod;
  s->color1 = color1;
  s->color2 = color2;
  return s;
}

}  // namespace

RendererFactory shine(float innerRadius, float outerRadius, float timeOffset, float rotationPeriod,
                      float pulsePeriod, Color color1, Color color2) {
  return genericEffect(shineSource(EffectKind::shine, innerRadius, outerRadius, timeOffset,
                                   rotationPeriod, pulsePeriod, color1, color2));
}

RendererFactory shine(float innerRadius, float outerRadius, float timeOffset, float rotationPeriod,
                      float pulsePeriod, float growTime, Color color1, Color color2) {
  auto s = shineSource(EffectKind::chargeShine, innerRadius, outerRadius, timeOffset,
                       rotationPeriod, pulsePeriod, color1, color2);
  // The grow time is also the length of "stand" for this kind.
  s->growTime = growTime;
  return genericEffect(std::move(s));
}

RendererFactory particle(ParticleShape shape, float size, float random, float life,
                         ParticleEmitters emitters, float emitTime, Color color1, Color color2) {
  particleMeshPath(shape);  // refuse an unknown shape when the factory is made
  auto s = std::make_shared<GenericEffect::Source>();
  s->kind = EffectKind::particle;
  // A negative emitTime means looping, and the duration is then one life.
  s->looping = emitTime < 0.0f;
  s->shape = shape;
  s->size = size;
  s->random = random;
  s->life = life;
  s->emitters = std::move(emitters);
  s->color1 = color1;
  s->color2 = color2;
  // A one-shot lasts the emission time plus one life, so the last-born particle can finish.
  s->duration = s->looping ? life : life + emitTime;
  return genericEffect(std::move(s));
}

RendererFactory ring(float radius, float time, Color color1, Color color2) {
  auto s = std::make_shared<GenericEffect::Source>();
  s->kind = EffectKind::ring;
  s->radius = radius;
  // The ring's "stand" lasts time, over which its edges expand from the centre to radius.
  s->time = time;
  s->color1 = color1;
  s->color2 = color2;
  return genericEffect(std::move(s));
}

}  // namespace qel
