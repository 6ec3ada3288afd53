// Scenes drawn for real under Xvfb (Mesa's software renderer): transition
// and split-screen viewports, queue routing, pass order and state, a lit
// textured quad read back pixel by pixel, pause and per-scene singletons.
#include "wux/system/scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_config.h"
#include "wux/system/gameloop.h"
#include "wux/video/texture.h"

namespace {

using wux::math::Vector3;
using wux::system::GameLoop;
using wux::system::Scene;
using wux::video::Material;
using wux::video::Viewport;

class FrozenClock : public GameLoop::Clock {
 public:
  uint32_t ticks() override { return 0; }
  void delay(uint32_t) override {}
  double time() override { return 0.0; }
  void setTime(double) override {}
  void sleep(double) override {}
};

// A 640 × 480 window paced at a fixed 1/60 s step with no real waiting.
class SceneTest : public testing::Test {
 protected:
  SceneTest() : loop("QEL", &config) { loop.setClock(&clock); }

  // Runs the scene for n frames (fewer when it ends); after each frame, with
  // its drawing still in the back buffer, calls after(frame index, result).
  template <class After>
  int runFrames(Scene& scene, int n, After after) {
    int frames = 0;
    loop.runScene([&](int32_t) {
      int32_t r = scene.execute(0);
      after(frames, r);
      ++frames;
      return (r < 0 || frames >= n) ? -1 : 0;
    });
    return frames;
  }
  int runFrames(Scene& scene, int n) {
    return runFrames(scene, n, [](int, int32_t) {});
  }

  static std::vector<uint8_t> readPixel(int x, int y) {
    std::vector<uint8_t> p(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  qeltest::MapConfig config{{"window.size.x", "640"}, {"window.size.y", "480"}};
  FrozenClock clock;
  GameLoop loop;
};

TEST_F(SceneTest, OpeningGrowsFromTheCentreAndClosingEndsAfterOneSecond) {
  Scene scene(loop);
  std::vector<Viewport> viewports;
  std::vector<int32_t> results;
  runFrames(scene, 61, [&](int, int32_t r) {
    viewports.push_back(loop.screen().viewport());
    results.push_back(r);
  });
  ASSERT_EQ(viewports.size(), 61u);
  EXPECT_EQ(viewports[0], (Viewport{315, 236, 10, 7}));
  EXPECT_EQ(viewports[59], (Viewport{0, 0, 639, 479}));
  EXPECT_EQ(viewports[60], (Viewport{0, 0, 640, 480}));
  EXPECT_EQ(results, std::vector<int32_t>(61, 1));
  EXPECT_FLOAT_EQ(scene.fade, 0.0f);
  EXPECT_FALSE(scene.fadeOuted());

  scene.fadeOut();
  results.clear();
  viewports.clear();
  runFrames(scene, 100, [&](int, int32_t r) {
    results.push_back(r);
    viewports.push_back(loop.screen().viewport());
  });
  ASSERT_EQ(results.size(), 61u);
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), 60);
  EXPECT_EQ(results.back(), -1);
  EXPECT_EQ(viewports[0], (Viewport{5, 4, 629, 472}));  // shrinking from full size
  EXPECT_TRUE(scene.fadeOuted());
}

TEST(SceneFade, AClosingFadeLandingExactlyOnZeroEndsTheScene) {
  // A step of 1/4 s takes 1.0 to exactly 0 in four frames.
  qeltest::MapConfig quarter{{"refreshrate", "4"}, {"vsync", "1"}};
  GameLoop loop("QEL", &quarter);
  FrozenClock clock;
  loop.setClock(&clock);
  Scene scene(loop);
  scene.fadeOut();
  std::vector<int32_t> results;
  loop.runScene([&](int32_t) {
    results.push_back(scene.execute(0));
    return results.size() < 10 ? results.back() : -1;
  });
  EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 1, -1}));
}

struct SplitCase {
  int cameras;
  bool fixedFrame;
  std::vector<Viewport> viewports;  // one per camera, in drawing order
};

TEST_F(SceneTest, SplitScreenViewports) {
  const SplitCase cases[] = {
      {1, false, {{0, 0, 640, 480}}},
      {2, false, {{0, 240, 640, 240}, {0, 0, 640, 240}}},
      // Three cameras leave the bottom-right quarter empty.
      {3, false, {{0, 240, 320, 240}, {0, 0, 320, 240}, {320, 240, 320, 240}}},
      {4, false, {{0, 240, 320, 240}, {0, 0, 320, 240}, {320, 240, 320, 240}, {320, 0, 320, 240}}},
      {1, true, {{64, -16, 512, 512}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameras << " cameras" << (c.fixedFrame ? ", fixed" : ""));
    Scene scene(loop);
    scene.fade = 0.0f;
    scene.fixedFrame = c.fixedFrame;
    for (int i = 1; i < c.cameras; ++i) scene.addCamera();
    std::vector<Viewport> seen;
    std::vector<wux::video::Camera*> drawnWith;
    Material screenMaterial;
    screenMaterial.queue = wux::video::QUEUE_SCREEN;
    scene.tasks.add(
        [&](int32_t) {
          scene.draw(
              &screenMaterial,
              [&] {
                seen.push_back(loop.screen().viewport());
                drawnWith.push_back(scene.camera());
              },
              0);
          return 0;
        },
        0);
    runFrames(scene, 1);
    EXPECT_EQ(seen, c.viewports);
    for (size_t i = 0; i < drawnWith.size(); ++i) EXPECT_EQ(drawnWith[i], scene.cameras[i].get());
    // Between frames the current camera is the one drawn last.
    EXPECT_EQ(scene.camera(), scene.cameras.back().get());
    // The camera takes the aspect of its viewport.
    const Viewport& last = c.viewports.back();
    EXPECT_FLOAT_EQ(scene.camera()->aspect, float(last.width) / float(last.height));
  }
}

TEST_F(SceneTest, NoCameraOrMoreThanFourEndTheScene) {
  for (int cameras : {0, 5}) {
    SCOPED_TRACE(cameras);
    Scene scene(loop);
    if (cameras == 0) scene.cameras.clear();
    for (int i = 1; i < cameras; ++i) scene.addCamera();
    scene.fade = 0.0f;
    std::vector<int32_t> results;
    runFrames(scene, 3, [&](int, int32_t r) { results.push_back(r); });
    EXPECT_EQ(results, (std::vector<int32_t>{-1}));
  }
}

// Which queue a material lands in, seen from the order and state in which
// the drawings run.
TEST_F(SceneTest, RoutingAndPassOrder) {
  Scene scene(loop);
  scene.fade = 0.0f;
  struct Drawn {
    std::string name;
    GLboolean depthMask;
    GLboolean blend;
    GLboolean cull;
    GLfloat depthRange[2];
  };
  std::vector<Drawn> drawn;
  auto record = [&](std::string name) {
    return wux::system::DrawCallable([&drawn, name] {
      Drawn d{name, 0, 0, 0, {0, 0}};
      glGetBooleanv(GL_DEPTH_WRITEMASK, &d.depthMask);
      d.blend = glIsEnabled(GL_BLEND);
      d.cull = glIsEnabled(GL_CULL_FACE);
      glGetFloatv(GL_DEPTH_RANGE, d.depthRange);
      drawn.push_back(d);
    });
  };
  auto material = [](int queue, wux::video::BlendModes blend, bool lighting) {
    Material m;
    m.queue = queue;
    m.blendMode = blend;
    m.lighting = lighting;
    return m;
  };
  const Material screenOpaque = material(0, wux::video::BLEND_OPAQUE, false);
  const Material screenAlpha = material(0, wux::video::BLEND_ALPHA, true);
  const Material front = material(1, wux::video::BLEND_ADDITIVE, false);
  const Material lit = material(2, wux::video::BLEND_OPAQUE, true);
  const Material unlit = material(2, wux::video::BLEND_OPAQUE, false);
  const Material middleAlpha = material(2, wux::video::BLEND_ALPHA, false);
  const Material otherQueue = material(3, wux::video::BLEND_OPAQUE, false);
  scene.tasks.add(
      [&](int32_t) {
        scene.draw(&middleAlpha, record("never: blended middle"), 0);
        scene.draw(&otherQueue, record("never: queue 3"), 0);
        scene.draw(&screenAlpha, record("alpha screen"), 0);
        scene.draw(&lit, record("lit 2"), 2);
        scene.draw(&lit, record("lit 1"), 1);
        scene.draw(&unlit, record("unlit"), 5);
        scene.draw(&front, record("front"), 0);
        scene.draw(&screenOpaque, record("screen b"), 7);
        scene.draw(&screenOpaque, record("screen a"), -7);
        scene.alphaMeshes.add(record("alpha far"), Vector3(0, 50, 0));
        scene.alphaMeshes.add(record("alpha behind"), Vector3(0, -3, 0));
        scene.alphaMeshes.add(record("alpha near"), Vector3(3, 5, 1));
        return 0;
      },
      0);
  runFrames(scene, 1);
  std::vector<std::string> order;
  for (const Drawn& d : drawn) order.push_back(d.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"screen a", "screen b", "front", "unlit", "lit 1", "lit 2",
                                      "alpha behind", "alpha near", "alpha far", "alpha screen"}));
  auto find = [&](const std::string& name) {
    for (const Drawn& d : drawn)
      if (d.name == name) return d;
    ADD_FAILURE() << name;
    return Drawn{};
  };
  const struct {
    const char* name;
    bool depthMask, blend, cull;
    float near, far;
  } states[] = {
      {"screen a", true, false, true, 0, 0},    {"front", true, false, true, 0, 0},
      {"unlit", true, false, true, 0, 1},       {"lit 1", true, false, true, 0, 1},
      {"alpha near", false, true, false, 0, 1}, {"alpha screen", false, true, true, 0, 0},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    Drawn d = find(s.name);
    EXPECT_EQ(bool(d.depthMask), s.depthMask);
    EXPECT_EQ(bool(d.blend), s.blend);
    EXPECT_EQ(bool(d.cull), s.cull);
    EXPECT_FLOAT_EQ(d.depthRange[0], s.near);
    EXPECT_FLOAT_EQ(d.depthRange[1], s.far);
  }
}

TEST_F(SceneTest, PausedScenesRedrawTheLastQueuedFrameAndRunOnlyTheSecondList) {
  Scene scene(loop);
  scene.fade = 0.0f;
  Material screen, front;
  screen.queue = wux::video::QUEUE_SCREEN;
  front.queue = wux::video::QUEUE_FRONT;
  int updates = 0, seconds = 0, oldDrawings = 0;
  int secondDrawings[3] = {0, 0, 0};  // screen, front, translucent world
  scene.tasks.add(
      [&](int32_t) {
        ++updates;
        scene.draw(
            &screen, [&] { ++oldDrawings; }, 0);
        return 0;
      },
      0);
  // A menu of the second list: it queues its windows every frame.
  scene.secondTasks.add(
      [&](int32_t) {
        ++seconds;
        scene.draw(
            &screen, [&] { ++secondDrawings[0]; }, 1);
        scene.draw(
            &front, [&] { ++secondDrawings[1]; }, 0);
        scene.alphaMeshes.add([&] { ++secondDrawings[2]; }, Vector3(0.0f, 5.0f, 0.0f));
        return 0;
      },
      0);
  runFrames(scene, 2);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(oldDrawings, 2);
  scene.paused = 1;
  for (int frame = 1; frame <= 30; ++frame) {
    SCOPED_TRACE("paused frame " + std::to_string(frame));
    runFrames(scene, 1);
    EXPECT_EQ(oldDrawings, 2 + frame) << "the last unpaused frame's drawing, once";
    for (int drawn : secondDrawings) EXPECT_EQ(drawn, 2 + frame) << "once per frame";
    EXPECT_EQ(scene.opaqueScreenMeshes.size(), 2u);
  }
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(seconds, 32);
  scene.paused = 0;
  runFrames(scene, 1);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(oldDrawings, 33);
  for (int drawn : secondDrawings) EXPECT_EQ(drawn, 33);
}

struct World {
  int initialised = 0;
  Scene* scene = nullptr;
  uint32_t argument = 0;
  void initialize(Scene& s) {
    ++initialised;
    scene = &s;
  }
  void initialize(Scene& s, uint32_t a) {
    initialize(s);
    argument = a;
  }
};

// A drawing that queues another into the queue being drawn, with the queue
// full so the addition moves its storage: the pass ends with every drawing
// of the start drawn once, and the new ones wait for the next pass.
TEST(SceneQueues, DrawingsQueuedWhileAQueueIsDrawnWaitForTheNextPass) {
  wux::system::OpaqueMeshes opaque;
  wux::system::AlphaMeshes alpha;
  wux::video::Camera camera;
  std::vector<int> drawn;
  const std::string tag(64, 'x');  // bound state a stale walk would read
  auto fill = [&](auto& queue, auto add) {
    const uint32_t n = queue.items.capacity();
    for (uint32_t i = 0; i < n; ++i)
      add([&drawn, add, i, tag] {
        drawn.push_back(int(i) + int(tag.size()) - 64);
        if (i == 0)
          for (int k = 0; k < 4; ++k) add([&drawn] { drawn.push_back(-1); });
      });
    return n;
  };
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "opaque" : "alpha");
    drawn.clear();
    uint32_t n = 0;
    if (which == 0) {
      n = fill(opaque, [&opaque](wux::system::DrawCallable d) { opaque.add(std::move(d), 0); });
      opaque.draw();
    } else {
      n = fill(alpha, [&alpha](wux::system::DrawCallable d) {
        alpha.add(std::move(d), Vector3(0.0f, 1.0f, 0.0f));
      });
      alpha.draw(camera);
    }
    ASSERT_EQ(drawn.size(), size_t(n));
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(std::count(drawn.begin(), drawn.end(), int(i)), 1);
    EXPECT_EQ(which == 0 ? opaque.size() : alpha.size(), n + 4) << "kept for the next pass";
  }
}

TEST_F(SceneTest, PerSceneSingletons) {
  Scene a(loop), b(loop);
  using TheWorld = wux::system::SceneUnique<World, "world">;
  World* first = TheWorld::get(a);
  EXPECT_EQ(TheWorld::get(a), first);
  EXPECT_EQ(first->initialised, 1);
  EXPECT_EQ(first->scene, &a);
  World* other = TheWorld::get(b, 7);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->argument, 7u);
  EXPECT_EQ(a.findUnique<World>("world").get(), first);
  EXPECT_EQ(a.findUnique<int>("world"), nullptr);
  EXPECT_FALSE(a.hasUnique("hasGround"));
  a.setUnique("hasGround", std::make_shared<bool>(true));
  EXPECT_TRUE(a.hasUnique("hasGround"));
  using Clash = wux::system::SceneUnique<World, "hasGround">;
  EXPECT_THROW(Clash::get(a), std::logic_error);
  EXPECT_THROW(Clash::find(a), std::logic_error);

  // find makes nothing; a type without initialize is made default-valued.
  Scene c(loop);
  EXPECT_EQ(TheWorld::find(c), nullptr);
  EXPECT_FALSE(c.hasUnique("world"));
  using Plain = wux::system::SceneUnique<std::vector<int>, "plain">;
  Plain::get(c)->push_back(3);
  ASSERT_NE(Plain::find(c), nullptr);
  EXPECT_EQ(*Plain::find(c), std::vector<int>{3});
}

// One textured quad lit by the light, seen straight on, read back by pixel;
// a screen item hides the world behind it. The frame is also written as a
// PNG beside the test for anyone who wants to look at it.
TEST_F(SceneTest, DrawsALitTexturedQuadAndScreenItemsInFront) {
  Scene scene(loop);
  scene.fade = 0.0f;
  loop.screen().setClearColor(0, 0, 0);
  // Quadrants bottom-left, bottom-right, top-left, top-right.
  const wux::video::Color texels[4] = {
      {200, 100, 40, 255}, {40, 200, 100, 255}, {100, 40, 200, 255}, {240, 240, 240, 255}};
  Material quad;
  quad.texture = std::make_shared<wux::video::Texture>(std::span(texels), 2, 2);
  quad.lighting = true;
  wux::video::Light light;
  light.direction = Vector3(0, 1, 0);  // shining away from the camera onto the quad
  light.diffuse = 0.5f;
  light.ambient = 0.25f;
  loop.graphicContext().light(light);

  Material overlay;
  overlay.queue = wux::video::QUEUE_SCREEN;
  overlay.color = wux::video::RED;
  wux::video::GraphicContext& gc = loop.graphicContext();
  scene.tasks.add(
      [&](int32_t) {
        scene.draw(
            &quad,
            [&] {
              gc.pushMatrix();
              gc.set(&quad, &wux::math::IDENTITY_MATRIX);
              glBegin(GL_QUADS);
              glNormal3f(0, -1, 0);
              glTexCoord2f(0, 0);
              glVertex3f(-1, 5, -1);
              glTexCoord2f(1, 0);
              glVertex3f(1, 5, -1);
              glTexCoord2f(1, 1);
              glVertex3f(1, 5, 1);
              glTexCoord2f(0, 1);
              glVertex3f(-1, 5, 1);
              glEnd();
              gc.popMatrix();
            },
            0);
        // A small red square at the screen's upper-right, over the quad.
        scene.draw(
            &overlay,
            [&] {
              gc.pushMatrix();
              gc.set(&overlay, &wux::math::IDENTITY_MATRIX);
              glBegin(GL_QUADS);
              glVertex2f(0.1f, 0.1f);
              glVertex2f(0.4f, 0.1f);
              glVertex2f(0.4f, 0.4f);
              glVertex2f(0.1f, 0.4f);
              glEnd();
              gc.popMatrix();
            },
            0);
        return 0;
      },
      0);
  std::vector<uint8_t> frame(640 * 480 * 4);
  runFrames(scene, 1, [&](int, int32_t) {
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  });
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/scene_lit_quad.png", 640, 480, frame);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &frame[(size_t(y) * 640 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Light ambient 0.25 + diffuse 0.5 facing the light, plus OpenGL's own
  // scene ambient of 0.2: each texel times 0.95 (unlit it would be 1.0, with
  // the default light 1.0 clamped).
  // Half a unit off centre at depth 5 is 0.5 / (5 tan 22.5°) of the half height.
  const int offset = int(0.5 / (5 * 0.41421356) * 240);
  const struct {
    const char* name;
    int x, y;
    std::vector<int> rgb;
  } probes[] = {
      {"bottom left texel", 320 - offset, 240 - offset, {190, 95, 38}},
      {"bottom right texel", 320 + offset, 240 - offset, {38, 190, 95}},
      {"top left texel", 320 - offset, 240 + offset, {95, 38, 190}},
      {"screen item over the top right texel", 320 + 60, 240 + 60, {255, 0, 0}},
      {"background", 10, 10, {0, 0, 0}},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    std::vector<int> got = pixel(p.x, p.y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], p.rgb[i], 6) << "channel " << i;
  }
}

}  // namespace
