// Effects drawn for real under Xvfb from the generated data: a beam, a
// shine, a ring, a particle burst, a skinned glow and a weapon trail each
// light the screen where the camera sees them (a screenshot of each is
// written beside the test binary for review), a beam of no ribbons draws
// nothing, and the trail starts one
// striker per swing, none more while hit-stop holds its timer. Particles and
// streaks lie in their animator's frame: turned with it and moved to it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/streaks.h"
#include "qel/renderers/trail.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/file/cache.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"

namespace {

using qel::Animator;
using qel::Color;
using wux::math::Vector3;

constexpr int WIDTH = 320, HEIGHT = 240;

struct Shot {
  int lit = 0;
  double x = 0.0, y = 0.0;  // centroid of the lit pixels, from the bottom left
};

class EffectsTest : public qeltest::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    wux::file::Cache::instance().clear();
    scene->fade = 0.0f;
    loop->screen().setClearColor(0.0f, 0.0f, 0.0f);
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  // Runs one frame and reads the screen back; saves it as a PNG for review.
  Shot shoot(const std::string& name = "") {
    scene->execute(0);
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Shot s;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const uint8_t* p = &px[size_t(y * WIDTH + x) * 4];
        if (p[0] > 16 || p[1] > 16 || p[2] > 16) {
          ++s.lit;
          s.x += x;
          s.y += y;
        }
      }
    if (s.lit > 0) {
      s.x /= s.lit;
      s.y /= s.lit;
    }
    if (!name.empty())
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/effect_" + name + ".png", WIDTH,
                            HEIGHT, px);
    return s;
  }

  // Shows the effect 4 units in front of the camera for a few frames and
  // expects it drawn around the screen's centre.
  void expectCentred(qel::RendererFactory renderer, const std::string& name, int frames,
                     Vector3 front = {0.0f, 1.0f, 0.0f}, Vector3 at = {0.0f, 4.0f, 0.0f}) {
    Animator* a = make(std::move(renderer));
    a->enter(at);
    a->orientation.lookat(front);
    Shot s;
    for (int f = 0; f < frames; ++f) s = shoot(f + 1 == frames ? name : "");
    EXPECT_GT(s.lit, 30) << name << " is drawn";
    EXPECT_NEAR(s.x, WIDTH / 2.0, WIDTH / 8.0) << name;
    EXPECT_NEAR(s.y, HEIGHT / 2.0, HEIGHT / 8.0) << name;
  }
};

TEST_F(EffectsTest, BeamAcrossTheView) {
  expectCentred(qel::beamPolyline(3.0f, 0.25f, 2.0f, 1, qel::BeamColor::red), "beam", 4,
                Vector3(1.0f, 0.0f, 0.0f), Vector3(-1.5f, 4.0f, 0.0f));
}

TEST_F(EffectsTest, ABeamOfNoRibbonsDrawsNothing) {
  Animator* a = make(qel::beamPolyline(3.0f, 0.25f, 2.0f, 0, qel::BeamColor::red));
  a->enter(Vector3(-1.5f, 4.0f, 0.0f));
  a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  for (int f = 0; f < 3; ++f) EXPECT_EQ(shoot().lit, 0) << "frame " << f;
}

TEST_F(EffectsTest, Shine) {
  expectCentred(
      qel::shine(0.3f, 1.0f, 0.0f, 2.0f, 0.5f, Color{255, 250, 180, 255}, Color{255, 120, 20, 255}),
      "shine", 3);
}

TEST_F(EffectsTest, RingFacingTheCamera) {
  expectCentred(qel::ring(2.0f, 1.0f, Color{80, 200, 255, 255}, Color{20, 40, 200, 255}), "ring",
                10);
}

TEST_F(EffectsTest, SmokeParticles) {
  auto emitters = std::make_shared<std::vector<qel::ParticleEmitter>>();
  for (float x : {-0.6f, 0.6f})
    for (float z : {-0.6f, 0.6f})
      emitters->push_back({Vector3(x, 0.0f, z), Vector3(0.0f, 0.0f, 0.0f)});
  expectCentred(qel::particle(qel::ParticleShape::smoke, 0.6f, 0.2f, 2.0f, emitters, -1.0f,
                              Color{90, 90, 110, 255}, Color{200, 200, 220, 255}),
                "particles", 3);
}

// A pool makes its copies of an effect one after another while the game
// runs: the copies of one kind and size draw one fan, compiled by the first
// (a compile may cost the driver a fresh buffer), while another size has its
// own and every ring keeps the list it rewrites at each draw.
TEST_F(EffectsTest, CopiesOfAnEffectDrawOneFan) {
  using Source = qel::GenericEffect::Source;
  const auto emitters = std::make_shared<std::vector<qel::ParticleEmitter>>(
      1, qel::ParticleEmitter{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)});
  const auto source = [&](qel::EffectKind kind, float radius, qel::ParticleShape shape) {
    Source s;
    s.kind = kind;
    s.scene = scene.get();
    s.innerRadius = radius;
    s.outerRadius = 2.0f * radius;
    s.radius = radius;
    s.time = 1.0f;
    s.shape = shape;
    s.emitters = emitters;
    s.duration = 1.0f;
    return s;
  };
  const auto listOf = [](const Source& s) {
    const auto e = s.create();
    return static_cast<wux::video::BasicMesh&>(*e->mesh).displayList;
  };
  struct Case {
    const char* name;
    qel::EffectKind kind;
    qel::ParticleShape shape;
    bool shared;
  };
  const Case cases[] = {
      {"shine", qel::EffectKind::shine, qel::ParticleShape::shine, true},
      {"charge shine", qel::EffectKind::chargeShine, qel::ParticleShape::shine, true},
      {"shine particles", qel::EffectKind::particle, qel::ParticleShape::shine, true},
      {"smoke particles", qel::EffectKind::particle, qel::ParticleShape::smoke, true},
      {"ring", qel::EffectKind::ring, qel::ParticleShape::shine, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto first = listOf(source(c.kind, 0.5f, c.shape));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(listOf(source(c.kind, 0.5f, c.shape)) == first, c.shared);
    if (c.kind != qel::EffectKind::particle) {
      EXPECT_NE(listOf(source(c.kind, 0.75f, c.shape)), first) << "another size";
    }
  }
}

// The trail sweeps the figure's spinning bone in a plane facing the camera.
TEST_F(EffectsTest, TrailIsDrawnAndStartsOneStrikerPerSwing) {
  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/test/figure.wuxa"));
  int strikers = 0;
  qel::TrailStrike given{};
  qel::StrikeBinder binder = [&](Animator*, const qel::TrailStrike& s) -> Animator::Spawner {
    given = s;
    return [&strikers](Animator::Starter*) -> Animator* {
      ++strikers;
      return nullptr;
    };
  };
  auto texture = wux::video::Texture::Cached(wux::file::Path("$LIB/action/beam/green.png"));
  qel::RendererFactory table = [armature](Animator* a) -> qel::Renderer {
    qel::fillTimerTable(a->timer, armature->animationList()->items());
    // As the per-animation updater table does, select the trail's animation
    // before its factory runs.
    a->timer.position.index = int32_t(armature->animationList()->indexOf("spin"));
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
  Animator* a =
      make(table,
           {qel::trajectory(0.25f, 1.0f, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.5f, 0.0f, 0.0f),
                            "hips", armature, 16, texture, binder)},
           nullptr, "spin");
  a->enter(Vector3(0.0f, 4.0f, 0.0f));
  a->orientation.front = Vector3(0.0f, 0.0f, 1.0f);
  a->orientation.right = Vector3(1.0f, 0.0f, 0.0f);
  a->orientation.up = Vector3(0.0f, -1.0f, 0.0f);
  EXPECT_FLOAT_EQ(given.radius, 0.75f);
  EXPECT_FLOAT_EQ(given.start, 0.25f);
  EXPECT_NEAR(given.end, 1.0f + 1.0f / 15.0f, 1e-6f);

  Shot s;
  for (int f = 0; f < 24; ++f) s = shoot(f == 23 ? "trail" : "");  // to 0.75 s
  EXPECT_EQ(strikers, 1) << "one striker across the window";
  EXPECT_GT(s.lit, 30) << "the trail is drawn";
  // The bone's front turns to the screen's top: the part of the turn swept
  // so far lies above the centre.
  EXPECT_NEAR(s.x, WIDTH / 2.0, WIDTH / 4.0);
  EXPECT_GT(s.y, HEIGHT / 2.0);

  a->timer.position.time = 0.0;  // the swing restarts: the strike re-arms
  for (int f = 0; f < 24; ++f) shoot();
  EXPECT_EQ(strikers, 2);

  // Hit-stop inside the window: the clock stands and the strike is not
  // started again.
  a->timer.position.time = 0.0;
  for (int f = 0; f < 12; ++f) shoot();  // to 0.4 s, inside the window
  ASSERT_EQ(strikers, 3);
  const double held = a->timer.position.time;
  a->collision.freeze = -2.0f;
  for (int f = 0; f < 20; ++f) shoot();
  EXPECT_DOUBLE_EQ(a->timer.position.time, held) << "the timer stands during hit-stop";
  EXPECT_EQ(strikers, 3) << "no second striker while frozen";
  a->collision.freeze = 0.0f;
  for (int f = 0; f < 6; ++f) shoot();
  EXPECT_EQ(strikers, 3) << "nor when the clock runs on inside the same window";
}

// The glow is drawn at the animator's position whatever its orientation, in
// the additive blend every user of the part's material then shares.
TEST_F(EffectsTest, SkinnedGlowIsDrawnUprightAtItsPosition) {
  auto glow = std::make_shared<qel::SkinnedAlphaBillboard>();
  glow->armaturePath = "$LIB/test/figure.wuxa";
  glow->meshPath = "$LIB/test/figure.wuxm";
  Animator* a = make(glow->factory());
  a->enter(Vector3(0.0f, 5.0f, -1.0f));
  a->orientation.lookat(Vector3(0.0f, 0.0f, -1.0f));  // not used by the glow
  Shot s;
  for (int f = 0; f < 3; ++f) s = shoot(f == 2 ? "glow" : "");
  EXPECT_GT(s.lit, 30) << "the glow is drawn";
  EXPECT_NEAR(s.x, WIDTH / 2.0, WIDTH / 8.0);
  EXPECT_EQ(glow->animator, a);
  ASSERT_FALSE(glow->meshes.empty());
  for (auto& m : glow->meshes) {
    EXPECT_TRUE(m->material()->billboard);
    EXPECT_EQ(m->material()->blendMode, wux::video::BLEND_INVERSE_ADDITIVE);
  }
  EXPECT_GE(a->timer.indexOf("spin"), 0) << "the glow fills the timer table from its armature";
}

// A particle's emitter and a streak's curve are in the animator's own frame:
// an animator at P facing -x (so its right is +y) shows them where an
// unturned animator shows the point P + (right, front, up) · offset. Each case
// is drawn both ways and the two screens must agree; the turned one alone
// (offset not turned, or not moved to P) lands elsewhere.
TEST_F(EffectsTest, ParticlesAndStreaksAreTurnedWithTheirAnimatorAndMovedToIt) {
  const Vector3 at(1.0f, 3.0f, -0.5f);
  // Local (1.5, 0, 0.5): 1.5 to the right (+y) and 0.5 up of P.
  const Vector3 local(1.5f, 0.0f, 0.5f);
  const Vector3 world(1.0f, 4.5f, 0.0f);

  const auto particleAt = [](Vector3 offset) {
    auto emitters = std::make_shared<std::vector<qel::ParticleEmitter>>();
    emitters->push_back({offset, Vector3(0.0f, 0.0f, 0.0f)});
    return qel::particle(qel::ParticleShape::smoke, 0.5f, 0.0f, 2.0f, emitters, -1.0f,
                         Color{200, 200, 220, 255}, Color{255, 255, 255, 255});
  };
  // A streak standing one unit tall, its foot half a unit under the offset.
  const auto streakAt = [this](Vector3 offset) {
    auto record = std::make_shared<qel::PolylineParticle>();
    record->loop = true;
    qel::PolylineParticle::Item item;
    item.duration = 0.3;  // whole and nearly full width from the third frame
    item.width = 0.3;
    item.mode = 1;
    item.curve = [offset](double s) { return offset + Vector3(0.0f, 0.0f, float(s) - 0.5f); };
    record->items.push_back(std::move(item));
    record->polyline = wux::system::createPolyline(*scene);
    return record->factory();
  };

  struct Case {
    std::string name;
    std::function<qel::RendererFactory(Vector3)> effect;
    std::string start;
  };
  const Case cases[] = {
      {"particle", particleAt, "stand"},
      {"streak", streakAt, "run"},
  };
  for (const Case& c : cases) {
    Animator* turned = make(c.effect(local), {}, nullptr, c.start);
    turned->enter(at);
    turned->orientation.lookat(Vector3(-1.0f, 0.0f, 0.0f));
    Shot inFrame;
    for (int f = 0; f < 3; ++f) inFrame = shoot(f == 2 ? c.name + "_turned" : "");
    turned->terminate();
    EXPECT_EQ(shoot().lit, 0) << c.name << " has left";

    Animator* plain = make(c.effect(Vector3(0.0f, 0.0f, 0.0f)), {}, nullptr, c.start);
    plain->enter(world);
    Shot expected;
    for (int f = 0; f < 3; ++f) expected = shoot(f == 2 ? c.name + "_plain" : "");
    plain->terminate();
    EXPECT_EQ(shoot().lit, 0) << c.name << " has left";

    // The smoke ball turns by its own random phase: the two screens agree
    // to a few pixels.
    ASSERT_GT(expected.lit, 30) << c.name << " is drawn";
    EXPECT_NEAR(inFrame.lit, expected.lit, expected.lit / 4) << c.name;
    EXPECT_NEAR(inFrame.x, expected.x, 6.0) << c.name;
    EXPECT_NEAR(inFrame.y, expected.y, 6.0) << c.name;
  }
}

}  // namespace
