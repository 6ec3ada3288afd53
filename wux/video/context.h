// wux.video.context: the one owner of the fixed-function OpenGL state. It sets
// depth layer, culling and blending per render pass, applies a Material before
// each drawing, loads projection and view matrices, multiplies in model
// matrices (with a billboard variant) and keeps the one directional light.
// A process-wide singleton created once a GL context is current and never
// destroyed; main thread only, between the frame's start and the swap. It
// reads no GL error (the game loop reports them) and allocates nothing.
#pragma once

#include <cstdint>
#include <span>

#include "wux/math/matrix.h"
#include "wux/math/vector.h"
#include "wux/video/light.h"
#include "wux/video/material.h"

namespace wux::video {

// Depth layers: every fragment of the screen layer lies in front of the world,
// the back layer only fills what nothing nearer covered.
enum DepthLayer : int32_t { LAYER_SCREEN = 0, LAYER_MIDDLE = 1, LAYER_BACK = 2 };

struct GraphicContextState {
  bool depthMask = true;  // depth writes
  bool cull = true;       // back-face culling
  bool blend = false;     // blending; also makes setMaterial apply the blend mode
  int32_t layer = LAYER_MIDDLE;
};

class GraphicContext {
 public:
  // The unique instance, made on the first call (a GL context must be current).
  static GraphicContext& instance();

  // Puts the OpenGL state of a freshly made context in order: the light,
  // depth test, texturing and the default pass state. The constructor calls
  // it; a game loop calls it again when it opens a new window.
  void initialize();

  virtual void state(GraphicContextState s);
  // setMaterial then setModelMatrix with the material's billboard flag.
  virtual void set(const Material* m, const wux::math::Matrix* model);
  virtual void light(const Light& l);
  virtual void projectionMatrix(const wux::math::Matrix* m);
  // Also places the light: a direction fixed in world space.
  virtual void viewMatrix(const wux::math::Matrix* m);
  virtual void pushMatrix();
  virtual void popMatrix();

  void setMaterial(const Material* m);
  void blendMode(BlendModes b);
  void setModelMatrix(const wux::math::Matrix* model, bool billboard);

  GraphicContextState currentState;
  wux::math::Vector3 lightDirection;
  // Bone matrices of the skinned mesh being drawn, set just before it draws;
  // the renderer owns the storage.
  std::span<const wux::math::Matrix> skinningMatrices;

 protected:
  GraphicContext();
  virtual ~GraphicContext() = default;
};

// The row-major matrix column by column in one shared buffer of 16 floats,
// valid until the next call.
const float* transpose(const wux::math::Matrix* m);

}  // namespace wux::video
