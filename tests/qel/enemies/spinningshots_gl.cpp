// The spinning shots turn as many times in their animation as they are
// meant to: the drawn mesh is read back through OpenGL's feedback mode (the
// vertices as the renderer sends them, in world coordinates) two frames
// apart, and the turn between them is compared with the shot's turns per
// animation length.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "qel/enemies/bossattacks.h"
#include "qel/enemies/shots.h"
#include "qel/players/pirrak.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr float BOX = 4.0f;  // half the size of the box read around the shot

Vector3 sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float length(const Vector3& a) { return std::sqrt(dot(a, a)); }

class SpinningShots : public qeltest::BossAttackTest {
 protected:
  // The world coordinates of the vertices one queued drawing sends, with an
  // orthographic view of the box around centre.
  static std::vector<Vector3> feedback(const wux::system::DrawCallable& draw,
                                       const Vector3& centre) {
    std::vector<GLfloat> buffer(1 << 16);
    glViewport(0, 0, 1000, 1000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(centre.x - BOX, centre.x + BOX, centre.y - BOX, centre.y + BOX, -(centre.z + BOX),
            -(centre.z - BOX));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLboolean culled = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    if (culled) glEnable(GL_CULL_FACE);
    std::vector<Vector3> vertices;
    auto world = [&](const GLfloat* v) {
      return Vector3(centre.x + BOX * (v[0] / 500.0f - 1.0f),
                     centre.y + BOX * (v[1] / 500.0f - 1.0f),
                     centre.z + BOX * (2.0f * v[2] - 1.0f));
    };
    for (GLint i = 0; i < used;) {
      const GLint token = GLint(buffer[size_t(i++)]);
      GLint count = 0;
      if (token == GL_POLYGON_TOKEN) count = GLint(buffer[size_t(i++)]);
      else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) count = 2;
      else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
               token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN)
        count = 1;
      else if (token == GL_PASS_THROUGH_TOKEN) {
        ++i;
        continue;
      }
      for (GLint k = 0; k < count; ++k, i += 3) vertices.push_back(world(&buffer[size_t(i)]));
    }
    return vertices;
  }

  // The vertices of the drawing centred on the shot: every world drawing is
  // read, and the one whose vertices' mean is the shot's position is the
  // shot's mesh.
  std::vector<Vector3> shotVertices(Animator* shot) {
    std::vector<wux::system::DrawCallable> drawings;
    for (auto* queue : {&scene->opaqueMiddleLitMeshes, &scene->opaqueMiddleUnlitMeshes,
                        &scene->opaqueFrontMeshes})
      for (const auto& item : queue->items) drawings.push_back(item.draw);
    for (const auto& item : scene->alphaMeshes.items) drawings.push_back(item.draw);
    for (const auto& draw : drawings) {
      std::vector<Vector3> v = feedback(draw, shot->position);
      if (v.empty()) continue;
      Vector3 mean(0.0f, 0.0f, 0.0f);
      for (const Vector3& p : v) mean = mean + p;
      mean = mean * (1.0f / float(v.size()));
      if (length(sub(mean, shot->position)) < 0.05f) return v;
    }
    return {};
  }

  // One frame; the shot's vertices as drawn in it.
  std::vector<Vector3> drawnFrame(Animator* shot) {
    frame();
    std::vector<Vector3> v = shotVertices(shot);
    for (auto* q :
         {&scene->opaqueScreenMeshes, &scene->alphaScreenMeshes, &scene->opaqueFrontMeshes,
          &scene->opaqueMiddleLitMeshes, &scene->opaqueMiddleUnlitMeshes})
      q->clear();
    scene->alphaMeshes.clear();
    return v;
  }

  // The turn in degrees that carries the vertices a (about their mean) onto
  // b (about theirs), read about the axis the vertices turned around.
  static std::optional<double> turnBetween(const std::vector<Vector3>& a,
                                           const std::vector<Vector3>& b) {
    if (a.size() != b.size() || a.empty()) return std::nullopt;
    Vector3 ma(0.0f, 0.0f, 0.0f), mb(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < a.size(); ++i) {
      ma = ma + a[i];
      mb = mb + b[i];
    }
    ma = ma * (1.0f / float(a.size()));
    mb = mb * (1.0f / float(b.size()));
    // The axis stands across the moves of two vertices that moved apart.
    Vector3 axis(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < a.size() && length(axis) < 1e-3f; ++i)
      for (size_t j = i + 1; j < a.size() && length(axis) < 1e-3f; ++j)
        axis = cross(sub(sub(b[i], mb), sub(a[i], ma)), sub(sub(b[j], mb), sub(a[j], ma)));
    if (length(axis) < 1e-3f) return 0.0;
    axis = axis * (1.0f / length(axis));
    // The vertex farthest from the axis shows the turn best.
    double best = 0.0, angle = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      Vector3 u = sub(a[i], ma), w = sub(b[i], mb);
      u = sub(u, axis * dot(u, axis));
      w = sub(w, axis * dot(w, axis));
      if (length(u) > best) {
        best = length(u);
        angle = std::atan2(double(dot(axis, cross(u, w))), double(dot(u, w)));
      }
    }
    return std::fabs(angle) * 180.0 / std::numbers::pi;
  }
};

TEST_F(SpinningShots, TurnAsOftenAsTheirAnimationSays) {
  struct Case {
    const char* name;
    const char* boss;
    Animator* (*create)(Animator*);
    const char* animation;
    double turns;   // in one run of the animation
    double length;  // seconds
    int frames;     // between the two readings: a turn well below half a turn
  } cases[] = {
      {"wolb's rolling pumpkin", "wolb", &qel::createWolbKabocha, "run", 8.0, 2.0, 1},
      {"the maid's boomerang", "maid_boomerang", &qel::createMaidBoomerang, "run", 8.0, 43.0 / 30.0, 1},
      {"the pirrak stone (a boss throws it here)", "wolb", &qel::createPirrakShot, "run", 2.0, 5.0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator* boss = puppet(c.boss);
    Animator* shot = enterAt(c.create(boss), boss);
    play(shot, c.animation);
    step();
    const std::vector<Vector3> first = drawnFrame(shot);
    steps(c.frames - 1);
    const std::vector<Vector3> second = drawnFrame(shot);
    ASSERT_FALSE(first.empty()) << "the shot's mesh was not found among the drawings";
    ASSERT_EQ(animationOf(shot), c.animation);
    const auto turned = turnBetween(first, second);
    ASSERT_TRUE(turned.has_value());
    EXPECT_NEAR(*turned, 360.0 * c.turns * c.frames * loop->step / c.length, 0.5);
    shot->terminate();
    boss->terminate();
    steps(2);
  }
}

}  // namespace
