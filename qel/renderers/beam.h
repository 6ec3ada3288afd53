// qel.renderers beams: the renderer of beam and laser animators, one or
// several parallel textured ribbons along the animator's front axis with a
// glowing disc at each end, pulsing while "stand" runs and shrinking to
// nothing in its last quarter second. Also the small numeric helpers the
// effects share (tri, random_uniform). The component owns its ribbon drawer;
// the texture and the head mesh (one per colour and width) belong to the
// resource cache. Drawing allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/polyline.h"
#include "wux/video/texture.h"

namespace qel {

enum class BeamColor : int32_t { red, green, line, purple, yellow, twinblade, onehandsword };

inline constexpr std::array<std::string_view, 7> PATHLIST = {
    "$LIB/action/beam/red.png",
    "$LIB/action/beam/green.png",
    "$LIB/player/bow/chargeshoteffect/line.png",
    "$LIB/action/beam/purple.png",
    "$LIB/action/beam/yellow.png",
    "$LIB/player/twinblade/tirmo/beam.png",
    "$LIB/player/onehandsword/gersk/beam.png"};

// The texture path of a colour; a value outside the enumeration throws
// std::invalid_argument.
std::string_view beamTexturePath(BeamColor color);

// Triangle wave in [0, 1]: 0 at t = 0, 1 at period / 2, 0 again at period.
float tri(float t, float period);
// A uniform random value between a and b, whichever is larger.
float random_uniform(float a, float b);

// Width factor of a beam with `remain` seconds of "stand" left: pulses
// between half and full eight times a second, then falls from 1 to 0 over
// the last quarter second.
float beamScale(double remain);

// Offset of ribbon i of `segments` along the right axis, in widths; the
// ribbons are one width apart and centred on the animator.
float ribbonOffset(uint32_t i, uint32_t segments);

std::array<wux::video::Vertex<1>, 18> beamHeadVertices(float radius);
// A billboard disc fan drawn additively with the beam texture.
std::shared_ptr<wux::video::Mesh> beamHeadMesh(wux::video::GraphicContext& context, float radius,
                                               std::shared_ptr<wux::video::Texture> texture);

struct PolylineComponent {
  static constexpr Queueing QUEUEING = Queueing::blended;

  std::unique_ptr<wux::video::Polyline> polyline;
  std::shared_ptr<wux::video::Texture> texture;
  float width = std::numeric_limits<float>::quiet_NaN();
  float range = std::numeric_limits<float>::quiet_NaN();
  std::shared_ptr<wux::video::Mesh> head;  // shared; none for twinblade
  uint32_t segments = 1;

  void draw(Animator* animator);
};

// Renderer factory of a beam `range` long, 2 x `radius` wide, whose
// "stand" animation lasts `time` seconds. A colour outside the enumeration
// throws std::invalid_argument here.
RendererFactory beamPolyline(float range, float radius, float time, uint32_t segments,
                             BeamColor color);

}  // namespace qel
