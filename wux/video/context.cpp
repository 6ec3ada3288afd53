/*
 * Owns the fixed-function OpenGL state through one lazily made GraphicContext. initialize()
 * readies a fresh context, state() switches depth layer, culling and blending per pass and records
 * them in currentState, and set() applies a material and multiplies in a model matrix. Matrices
 * reach GL through transpose(), whose single static buffer each call overwrites.
 */
#include "wux/video/context.h"

#include <GL/gl.h>

#include "wux/video/texture.h"

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL
// Defined here only when the GL header lacks these two enumerants.
#define GL_LIGHT_MODEL_COLOR_CONTROL 0x81F8
#define GL_SEPARATE_SPECULAR_COLOR 0x81FA
#endif

namespace wux::video {

using wux::math::Matrix;

GraphicContext& GraphicContext::instance() {
  static GraphicContext* unique = new GraphicContext();  // lives until exit, by design
  return *unique;
}

GraphicContext::GraphicContext() { initialize(); }

void GraphicContext::initialize() {
  // With a separate specular colour the highlight is added after texturing, so a dark texture does
  // not dim it.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_DEPTH_TEST);
  // RGB rows of odd widths are not 4-byte aligned; the default alignment
  // would make every upload read past the end of such a buffer.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The default pass: depth writes, back-face culling, no blending, middle layer.
  state(GraphicContextState{});
  glEnable(GL_LIGHT0);
  light(defaultLight());
}

void GraphicContext::state(GraphicContextState s) {
  // Stored first so setMaterial and endDecals can read back the pass's own settings.
  currentState = s;
  glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
  if (s.cull)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  if (s.blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  switch (s.layer) {
    case LAYER_SCREEN:
      // All screen fragments share depth 0: with depth writes GL_LESS lets the first one drawn at
      // a pixel keep it, without them GL_LEQUAL lets each later one pass too.
      glDepthRange(0.0, 0.0);
      glDepthFunc(s.depthMask ? GL_LESS : GL_LEQUAL);
      break;
    case LAYER_MIDDLE:
      glDepthRange(0.0, 1.0);
      glDepthFunc(GL_LESS);
      break;
    case LAYER_BACK:
      // At depth 1, GL_LEQUAL passes only where nothing nearer than the far plane was written.
      glDepthRange(1.0, 1.0);
      glDepthFunc(GL_LEQUAL);
      break;
    default: break;  // no caller passes another layer
  }
}

void GraphicContext::setMaterial(const Material* m) {
  // Reads four bytes from r onward, relying on Color being four packed RGBA bytes.
  glColor4ubv(&m->color.r);
  if (m->texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m->texture->id());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (m->lighting) {
    const GLfloat diffuse[4] = {m->diffuse, m->diffuse, m->diffuse, 1.0f};
    const GLfloat specular[4] = {m->specular, m->specular, m->specular, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMateriali(GL_FRONT, GL_SHININESS, m->shininess);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
  } else {
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
  }
  // The blend function matters only in a blending pass, so opaque passes leave it alone.
  if (currentState.blend) blendMode(m->blendMode);
}

void GraphicContext::blendMode(BlendModes b) {
  switch (b) {
    case BLEND_ALPHA: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case BLEND_ADDITIVE: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case BLEND_INVERSE_ADDITIVE: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); break;
    // An opaque material in a blended pass (a later part of a file, whose
    // format has no blend field) replaces what lies below it.
    default: glBlendFunc(GL_ONE, GL_ZERO); break;
  }
}

void GraphicContext::set(const Material* m, const Matrix* model) {
  setMaterial(m);
  setModelMatrix(model, m->billboard);
}

void GraphicContext::setModelMatrix(const Matrix* model, bool billboard) {
  glMultMatrixf(transpose(model));
  if (!billboard) return;
  // For a billboard, the upper-left 3×3 of model-view (view rotation times model rotation) is
  // overwritten with the model's own 3×3, so the quad keeps only its model rotation and scale
  // relative to the eye while the translation column stays as computed.
  GLfloat mv[16];  // column-major: element (row r, column c) at 4c + r
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mv[4 * c + r] = model->at(r, c);
  glLoadMatrixf(mv);
}

void GraphicContext::projectionMatrix(const Matrix* m) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(transpose(m));
}

void GraphicContext::viewMatrix(const Matrix* m) {
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(transpose(m));
  // Set after loading the view so GL transforms it by the view matrix and the light stays fixed in
  // world space; w = 0 makes it directional, and the vector is negated because GL expects the
  // direction toward the light.
  const GLfloat position[4] = {-lightDirection.x, -lightDirection.y, -lightDirection.z, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void GraphicContext::light(const Light& l) {
  lightDirection = l.direction;
  const float c[3] = {l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f};
  const GLfloat diffuse[4] = {c[0] * l.diffuse, c[1] * l.diffuse, c[2] * l.diffuse, 1.0f};
  const GLfloat ambient[4] = {c[0] * l.ambient, c[1] * l.ambient, c[2] * l.ambient, 1.0f};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
}

void GraphicContext::pushMatrix() { glPushMatrix(); }
void GraphicContext::popMatrix() { glPopMatrix(); }

const float* transpose(const Matrix* m) {
  static float buffer[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) buffer[4 * c + r] = m->at(r, c);
  return buffer;
}

}  // namespace wux::video
