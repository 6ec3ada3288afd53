// qel.renderers generic effects: glows ("shine"), growing charge flashes
// ("charge_shine") and shock rings ("ring") drawn without image files. The
// geometry is generated (star, spiky burst, ring band) and the texture is a
// small colour ramp computed from two colours; the smoke ball texture of
// the particle shapes lives here too. Each renderer owns its effect: its
// own copy of the parameters, random geometry, material, texture and
// display list, built once per animator. Drawing allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/color.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/texture.h"

namespace qel {

using wux::video::Color;

enum class EffectKind : int32_t { shine, chargeShine, ring };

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
    Color color1{0, 0, 0, 255};
    Color color2{0, 0, 0, 255};

    std::shared_ptr<GenericEffect> create() const;
    std::shared_ptr<wux::video::Texture> createTexture() const;
    // Length of the "stand" animation of the kind.
    float standLength() const;
  };

  Source source;
  std::shared_ptr<wux::video::Material> ownMaterial;
  std::shared_ptr<wux::video::Mesh> mesh;
  // Ring only: 34 vertices the display list draws in place, rewritten every draw.
  std::shared_ptr<std::vector<wux::video::Vertex<1>>> vertices;

  const wux::video::Material* material() const { return ownMaterial.get(); }
  void draw(Animator* animator);
};

// [color1, color1, m, m, m, color2, color2, color2], m the truncated mean.
std::array<Color, 8> colorRamp(Color color1, Color color2);

Vector3 smokeNormal(int x, int y);
// Four-step toon ramp of a light term t.
Color smokeShade(double t, Color base, Color light);
// The W x H smoke ball texels, row by row.
std::vector<Color> smokeBallPixels(Color base, Color light);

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
RendererFactory genericEffect(std::shared_ptr<GenericEffect::Source> source);

}  // namespace qel
