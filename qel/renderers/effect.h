// qel.renderers generic effects: glows ("shine"), growing charge flashes
// ("charge_shine") and shock rings ("ring") drawn without image files. The
// geometry is generated (star, spiky burst, ring band) and the texture is a
// small colour ramp computed from two colours; the smoke ball texture of
// the particle shapes lives here too. Each renderer owns its effect: its
// own copy of the parameters, random geometry, material and display list,
// built once per animator. The generated textures are made once per kind
// and colour pair and shared through the resource cache, so a pool of a
// hundred copies of one effect computes and uploads one texture. Drawing
// allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/color.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/texture.h"

namespace qel {

using wux::video::Color;

enum class EffectKind : int32_t { shine, chargeShine, ring, particle };

// Start position and velocity per second of one particle, in the effect
// animator's own frame.
struct ParticleEmitter {
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
};
using ParticleEmitters = std::shared_ptr<const std::vector<ParticleEmitter>>;

// The corners of a tetrahedron of half size 0.2, the emitter points of
// sparkles and bullet trails; emitter i uses corner i mod 4.
inline constexpr std::array<Vector3, 4> TETRAHEDRON = {
    Vector3(0.2f, 0.2f, 0.2f), Vector3(0.2f, -0.2f, -0.2f), Vector3(-0.2f, 0.2f, -0.2f),
    Vector3(-0.2f, -0.2f, 0.2f)};
// n emitters at the tetrahedron corners scaled by scale / 0.2, moving with
// (vx p.x, vy p.y, vz) for corner p.
std::vector<ParticleEmitter> tetrahedronEmitters(uint32_t n, float scale, float vx, float vy,
                                                 float vz = 0.0f);

enum class ParticleShape : int32_t {
  shine,
  smoke,
  swellingSmoke,
  tintedSmoke,
  onpuMesh,
  bulletMesh,
  garvelMesh,
  himawariMesh,
  starMesh,
  sparkMesh,
  pertiwolMesh,
  gerskMesh,
  sotobaffMesh
};

// Mesh file of each shape; empty for the procedural ones.
inline constexpr std::array<std::string_view, 13> WUXM_PATH = {
    "",
    "",
    "",
    "",
    "$LIB/enemy/darvune/onpu.wuxm",
    "$LIB/enemy/gorvi/bullet.wuxm",
    "$LIB/enemy/nuvra/garvel.wuxm",
    "$LIB/enemy/lurbe/himawari.wuxm",
    "$LIB/player/volmitar/mini/star.wuxm",
    "$LIB/player/twinblade/tirmo/spark.wuxm",
    "$LIB/enemy/giga_dammerl/pertiwol.wuxm",
    "$LIB/player/onehandsword/gersk/particle.wuxm",
    "$LIB/player/doll/sotobaff/particle.wuxm"};

// The mesh path of a shape; a value outside the enumeration throws
// std::invalid_argument.
std::string_view particleMeshPath(ParticleShape shape);

struct GenericEffect {
  static constexpr int32_t W = 32;  // smoke ball texture size
  static constexpr int32_t H = 32;
  static constexpr Vector3 LIGHT{0.5773503f, -0.5773503f, -0.5773503f};
  static constexpr int32_t N = 16;                  // spikes of a charge shine
  static constexpr double D = 0.39269908169872414;  // pi / N

  struct Source {
    EffectKind kind = EffectKind::shine;
    wux::system::Scene* scene = nullptr;
    float innerRadius = std::numeric_limits<float>::quiet_NaN();
    float outerRadius = std::numeric_limits<float>::quiet_NaN();
    float timeOffset = std::numeric_limits<float>::quiet_NaN();
    float rotationPeriod = std::numeric_limits<float>::quiet_NaN();
    float pulsePeriod = std::numeric_limits<float>::quiet_NaN();
    float growTime = std::numeric_limits<float>::quiet_NaN();
    float radius = std::numeric_limits<float>::quiet_NaN();
    float time = std::numeric_limits<float>::quiet_NaN();
    // Particles only.
    ParticleShape shape = ParticleShape::shine;
    bool looping = false;
    float size = 1.0f;
    float random = 0.5f;
    float life = 1.0f;
    ParticleEmitters emitters;
    float duration = std::numeric_limits<float>::quiet_NaN();
    Color color1{0, 0, 0, 255};
    Color color2{0, 0, 0, 255};

    std::vector<wux::video::Vertex<1>> createVertices() const;

    std::shared_ptr<GenericEffect> create() const;
    std::shared_ptr<wux::video::Texture> createTexture() const;
    // Length of the "stand" animation of the kind.
    float standLength() const;
  };

  struct Particle {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    float size = 1.0f;
    float phase = 0.0f;  // turns
  };

  Source source;
  float interval = std::numeric_limits<float>::quiet_NaN();  // seconds between births
  std::vector<Particle> particles;                           // one per emitter
  std::shared_ptr<wux::video::Material> ownMaterial;
  std::shared_ptr<wux::video::Mesh> mesh;
  // Ring only: 34 vertices the display list draws in place, rewritten every draw.
  std::shared_ptr<std::vector<wux::video::Vertex<1>>> vertices;

  const wux::video::Material* material() const { return mesh->material(); }
  void draw(Animator* animator);
  void drawParticles(Animator* animator);
};

// [color1, color1, m, m, m, color2, color2, color2], m the truncated mean.
std::array<Color, 8> colorRamp(Color color1, Color color2);

Vector3 smokeNormal(int x, int y);
// Four-step toon ramp of a light term t.
Color smokeShade(double t, Color base, Color light);
// The W x H smoke ball texels, row by row.
std::vector<Color> smokeBallPixels(Color base, Color light);
// The resource cache's key of a generated texture: "#" kind "/" the two
// colours as eight hex digits each (no file path starts with "#").
std::string generatedTextureKey(std::string_view kind, Color color1, Color color2);

// The 14 fan vertices of a 4-spike star (spike radius 0.9 .. 1.1 b).
std::array<wux::video::Vertex<1>, 14> createShineVertices(float a, float b);
// The 66 fan vertices of the 16-spike burst.
std::array<wux::video::Vertex<1>, 66> createBurstVertices(float innerRadius, float outerRadius);
// The ring's band at a progress; flipped when the camera looks against the
// animator's front (d < 0 or not a number).
void placeRingVertices(std::span<wux::video::Vertex<1>, 34> vertices, float radius, double progress,
                       float d);
std::vector<wux::video::Vertex<1>> initialRingVertices();
// Pulse of a shine at time t: 0.5 .. 1.
float shineScale(double t, float pulsePeriod);

RendererFactory shine(float innerRadius, float outerRadius, float timeOffset, float rotationPeriod,
                      float pulsePeriod, Color color1, Color color2);
RendererFactory shine(float innerRadius, float outerRadius, float timeOffset, float rotationPeriod,
                      float pulsePeriod, float growTime, Color color1, Color color2);
RendererFactory ring(float radius, float time, Color color1, Color color2);
// The 14 fan vertices of a smoke blob, corners 0.75 .. 1.25 r.
std::array<wux::video::Vertex<1>, 14> createSmokeVertices(float r);
// Age of a particle born at `birth` at animator time `time`, or NaN when it
// is not shown (before its birth, after its death; looping wraps into
// [0, life), and a life that is not a positive finite number shows nothing).
double particleAge(double time, float birth, float life, bool looping);
// Scale of a particle of that size at that age.
float particleScale(ParticleShape shape, float size, double age, float life);
// Colour of a tinted smoke particle a fraction u through its life: white
// at birth, color1 at death.
Color particleTint(double u, Color color1);
// Particle effect: `emitTime` < 0 loops.
RendererFactory particle(ParticleShape shape, float size, float random, float life,
                         ParticleEmitters emitters, float emitTime, Color color1, Color color2);
RendererFactory genericEffect(std::shared_ptr<GenericEffect::Source> source);

}  // namespace qel
