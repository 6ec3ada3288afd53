// The graphic context's OpenGL state, read back from a real context (Mesa's
// software renderer under Xvfb): pass states, materials, blend modes,
// billboards and the light.
#include "wux/video/context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/mesa_pin.h"
#include "tests/support/shared_window.h"
#include "wux/video/texture.h"

namespace {

using wux::math::Matrix;
using wux::math::Vector3;
using wux::video::GraphicContext;
using wux::video::GraphicContextState;
using wux::video::Material;

// The window is opened once for the suite; initialize runs before every test so each starts from
// the state InitialState checks.
class ContextTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { qeltest::openSharedWindow(); }
  void SetUp() override {
    gc = &GraphicContext::instance();
    gc->initialize();
  }
  // Reads one integer state value back from OpenGL.
  static GLint integer(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
  }
  GraphicContext* gc = nullptr;
};

TEST_F(ContextTest, InitialState) {
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 1);
  EXPECT_EQ(integer(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_MODULATE);
  GLfloat ambient[4];
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 0.25f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  // The components square to 0.125, 0.375 and 0.5, summing to 1, so the default light direction is
  // unit length.
  EXPECT_NEAR(gc->lightDirection.x, -0.35355f, 1e-5f);
  EXPECT_NEAR(gc->lightDirection.y, -0.61237f, 1e-5f);
  EXPECT_NEAR(gc->lightDirection.z, -0.70711f, 1e-5f);
}

TEST_F(ContextTest, PassStates) {
  const struct {
    GraphicContextState state;
    float nearRange, farRange;
    GLenum depthFunc;
  } cases[] = {
      {{true, true, false, 0}, 0, 0, GL_LESS},     // opaque screen
      {{true, true, false, 1}, 0, 1, GL_LESS},     // opaque middle
      {{false, true, false, 2}, 1, 1, GL_LEQUAL},  // opaque back
      {{false, false, true, 1}, 0, 1, GL_LESS},    // alpha middle
      {{false, true, true, 0}, 0, 0, GL_LEQUAL},   // alpha screen
  };
  // In these cases the layer alone picks the depth range: layer 0 gives [0, 0], layer 1 gives [0,
  // 1], layer 2 gives [1, 1].
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.state.layer << " mask " << c.state.depthMask);
    gc->state(c.state);
    EXPECT_EQ(gc->currentState.layer, c.state.layer);
    GLboolean mask;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(bool(mask), c.state.depthMask);
    EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), c.state.cull);
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.state.blend);
    GLfloat range[2];
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], c.nearRange);
    EXPECT_FLOAT_EQ(range[1], c.farRange);
    EXPECT_EQ(GLenum(integer(GL_DEPTH_FUNC)), c.depthFunc);
  }
}

TEST_F(ContextTest, MaterialsSetColourTextureAndLighting) {
  const wux::video::Color texel[1] = {wux::video::WHITE};
  Material lit;
  lit.lighting = true;
  lit.diffuse = 0.5f;
  lit.specular = 0.25f;
  lit.shininess = 16;
  lit.color = {10, 20, 30, 40};
  lit.texture = std::make_shared<wux::video::Texture>(std::span(texel), 1, 1);
  gc->setMaterial(&lit);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  // The material's texture is bound by its own id.
  EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), lit.texture->id());
  EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
  GLfloat v[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[3], 1.0f);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
  // Ambient carries the diffuse value 0.5.
  EXPECT_FLOAT_EQ(v[2], 0.5f);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
  EXPECT_FLOAT_EQ(v[1], 0.25f);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
  EXPECT_FLOAT_EQ(v[0], 16.0f);
  // The current colour is the material colour divided by 255, alpha included: 10 gives 10/255, 40
  // gives 40/255.
  glGetFloatv(GL_CURRENT_COLOR, v);
  EXPECT_NEAR(v[0], 10 / 255.0f, 1e-6f);
  EXPECT_NEAR(v[3], 40 / 255.0f, 1e-6f);

  // Unlit after lit, without a texture.
  Material plain;
  gc->setMaterial(&plain);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
}

TEST_F(ContextTest, BlendModesApplyOnlyInBlendedPasses) {
  const struct {
    wux::video::BlendModes mode;
    GLenum source, destination;
  } cases[] = {
      {wux::video::BLEND_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {wux::video::BLEND_ADDITIVE, GL_SRC_ALPHA, GL_ONE},
      {wux::video::BLEND_INVERSE_ADDITIVE, GL_ONE_MINUS_DST_COLOR, GL_ONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Material m;
    m.blendMode = c.mode;
    gc->state({false, true, false, 1});
    // A sentinel function, so the next check can tell whether setMaterial changed it.
    glBlendFunc(GL_ZERO, GL_ZERO);
    gc->setMaterial(&m);  // blending off: the function stays
    EXPECT_EQ(GLenum(integer(GL_BLEND_SRC)), GLenum(GL_ZERO));
    gc->state({false, false, true, 1});
    gc->setMaterial(&m);
    EXPECT_EQ(GLenum(integer(GL_BLEND_SRC)), c.source);
    EXPECT_EQ(GLenum(integer(GL_BLEND_DST)), c.destination);
  }
}

// OpenGL returns the matrix column-major; element 4 × col + row goes into row row, column col.
Matrix modelview() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  Matrix r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.at(row, col) = m[4 * col + row];
  return r;
}

TEST_F(ContextTest, ModelMatricesAndBillboards) {
  // View: a quarter turn about z and a shift.
  const Matrix view(0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
  // Model: scale 2 and a translation.
  const Matrix model(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1);
  Material m;
  for (bool billboard : {false, true}) {
    SCOPED_TRACE(billboard);
    m.billboard = billboard;
    gc->viewMatrix(&view);
    // Pushed before set so that the pop restores the view, which the end of the loop checks.
    gc->pushMatrix();
    gc->set(&m, &model);
    const Matrix got = modelview();
    gc->popMatrix();
    const Matrix product = view * model;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        // A billboard keeps the model's own 3 × 3 block: the scale stays,
        // the camera's rotation is gone; the position still goes through both.
        const bool own = billboard && r < 3 && c < 3;
        EXPECT_FLOAT_EQ(got.at(r, c), own ? model.at(r, c) : product.at(r, c))
            << "row " << r << " column " << c;
      }
    // The pop restored the view.
    EXPECT_EQ(modelview(), view);
  }
}

TEST_F(ContextTest, LightTakesEffectAtTheNextViewMatrix) {
  wux::video::Light l;
  l.direction = Vector3(0, 0, -1);
  l.color = {255, 128, 0, 7};
  l.diffuse = 0.5f;
  l.ambient = 0.1f;
  gc->viewMatrix(&wux::math::IDENTITY_MATRIX);
  gc->light(l);
  GLfloat v[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_NEAR(v[2], 0.70711f, 1e-5f);  // still the default light's
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
  // Diffuse is the colour over 255 times diffuse: 255 gives 0.5, 128 gives 128/255 × 0.5.
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_NEAR(v[1], 128 / 255.0f * 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(v[3], 1.0f);  // the colour's alpha is ignored
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
  // Specular comes out at 0.5 as well.
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
  EXPECT_FLOAT_EQ(v[0], 0.1f);

  // Placed under a view turned a quarter about x: eye coordinates.
  const Matrix view(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
  // The light's position is its negated direction, (0, 0, 1), and the view's second row (0, 0, −1)
  // sends it to y = −1.
  gc->viewMatrix(&view);
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_NEAR(v[0], 0.0f, 1e-6f);
  EXPECT_NEAR(v[1], -1.0f, 1e-6f);
  EXPECT_NEAR(v[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);  // directional
}

TEST(Transpose, ColumnMajorInOneSharedBuffer) {
  const Matrix a(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // The result points into one buffer that every call reuses, so a caller must copy it before
  // calling again.
  const float* t = wux::video::transpose(&a);
  const float want[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], want[i]);
  const float* again = wux::video::transpose(&wux::math::IDENTITY_MATRIX);
  EXPECT_EQ(again, t);
  EXPECT_EQ(t[1], 0.0f);  // the first result is gone
}

}  // namespace
