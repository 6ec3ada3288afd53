// Movies on a fake clock: the boards of the opening at their times (one per
// frame where several share a time), key interpolation with equal-time jumps,
// a sound key at 0 heard on the board's second frame, skipping only after a
// release, short boards shown without fading, the whole ending run through
// the game loop on a fake clock (no real waiting),
// and a board drawn in the 512 × 512 frame, saved for review as "movie.png".
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/scenes/movies.h"
#include "qel/scenes/settings.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/video/texture.h"

namespace {

using qel::Animator;
using qel::MovieBoardSource;
using wux::math::Vector3;

constexpr int WIDTH = 640, HEIGHT = 480;

// Time passes only when the loop waits.
class FakeClock : public wux::system::GameLoop::Clock {
 public:
  uint32_t ms = 0;
  double seconds = 0.0;
  uint32_t ticks() override { return ms; }
  void delay(uint32_t m) override { ms += m; }
  double time() override { return seconds; }
  void setTime(double s) override { seconds = s; }
  void sleep(double s) override { seconds += s; }
};

class MovieTest : public testing::Test {
 protected:
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    qel::Wiring w;
    w.joystickDevice = &stick;
    qel::wire(w);
    qel::playerInputs()[0] = qel::PlayerInput{true, 0};  // player 1 on the stick
    loop = &qeltest::testLoop(WIDTH, HEIGHT);
    loop->step = 0.25;
    scene = std::make_unique<wux::system::Scene>(*loop);
    scene->fade = 0.0f;
    recording::reset();
  }
  void TearDown() override {
    scene.reset();
    wux::file::Cache::instance().clear();
    qel::playerInputs()[0] = qel::PlayerInput{false, 0};
    qel::wire({});
  }
  void frame() { scenetest::runFrame(*scene); }
  size_t boards() { return qel::animatorRegistry(*scene).animators.size(); }

  qeltest::BotStick stick;  // button 0 confirms in the menus
  qeltest::SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
};

TEST_F(MovieTest, TheOpeningShowsOneBoardPerFrameAtItsTime) {
  auto table = qel::openingMovieBoards();
  ASSERT_EQ(table.size(), 19u);
  qel::startMovie(*scene, table);
  EXPECT_TRUE(scene->fixedFrame);
  // With frames of 0.25 s, the board of time s appears in frame 4 s unless
  // an earlier board of its time took that frame: then in the next ones.
  std::vector<int> appeared;
  for (int f = 1; f <= 190 && appeared.size() < 18; ++f) {
    const size_t before = boards();
    frame();
    if (boards() > before) appeared.push_back(f);
    EXPECT_LE(boards() - before, 1u) << "frame " << f;
  }
  const std::vector<int> expected = {1,   2,   16,  32,  48,  64,  80,  96,  112,
                                     128, 136, 137, 138, 139, 140, 141, 152, 160};
  EXPECT_EQ(appeared, expected);
  EXPECT_FALSE(scene->fadingOut);
  for (int f = 0; f < 16; ++f) frame();  // 44 s: the end board fades the scene out
  EXPECT_TRUE(scene->fadingOut);
  EXPECT_EQ(boards(), 18u) << "the end board makes no entity";
}

TEST_F(MovieTest, KeysInterpolateLinearlyAndJumpAtEqualTimes) {
  using P = MovieBoardSource::PositionItem;
  const std::vector<P> smoke = {{0.0f, 0, 0}, {1.0f, 60, 100}, {1.0f, 0, 0}, {2.0f, 60, 100},
                                {2.0f, 0, 0}, {3.0f, 60, 100}, {3.0f, 0, 0}, {4.0f, 60, 100}};
  const struct {
    float t;
    float x, y;
  } table[] = {{-1.0f, 0, 0},  {0.0f, 0, 0},          {0.5f, 30, 50},  {0.9f, 54, 90}, {1.0f, 0, 0},
               {1.5f, 30, 50}, {3.99f, 59.4f, 99.0f}, {4.0f, 60, 100}, {9.0f, 60, 100}};
  for (auto row : table) {
    EXPECT_NEAR(qel::interpolateKeys(std::span<const P>(smoke), row.t, &P::x), row.x, 1e-3)
        << row.t;
    EXPECT_NEAR(qel::interpolateKeys(std::span<const P>(smoke), row.t, &P::y), row.y, 1e-3)
        << row.t;
  }
  // A lone key holds everywhere; the first key holds before a later first time.
  using S = MovieBoardSource::ScaleItem;
  const std::vector<S> late = {{0.3f, 2.0f}, {1.0f, 4.0f}};
  EXPECT_EQ(qel::interpolateKeys(std::span<const S>(late), 0.0f, &S::scale), 2.0f);
  EXPECT_NEAR(qel::interpolateKeys(std::span<const S>(late), 0.65f, &S::scale), 3.0f, 1e-5);
}

TEST_F(MovieTest, ABoardPlacesScalesTurnsAndSoundsByItsKeys) {
  loop->step = 0.125;
  MovieBoardSource b = qel::endingMovieBoards()[10];  // turns by 4π while shrinking from 4 to 1
  Animator* a = b.create(*scene);
  a->position = Vector3(0.0f, 0.0f, 0.0f);
  a->restart();
  frame();  // t = 0: the first frame
  const float w = float(wux::video::Texture::Cached(wux::file::Path(b.picture))->width());
  EXPECT_FLOAT_EQ(a->scale.x, w * 4.0f);
  size_t played = 0;
  for (const auto& c : recording::calls) played += c.name == "playSound";
  EXPECT_EQ(played, 0u) << "a key at 0 is not heard at t = 0";
  frame();  // t = 0.125
  played = 0;
  for (const auto& c : recording::calls) played += c.name == "playSound";
  EXPECT_EQ(played, 1u) << "but on the second frame";
  EXPECT_NEAR(a->scale.x, w * (4.0f - 3.0f * 0.125f / 4.0f), 1e-2);
  for (int i = 0; i < 15; ++i) frame();  // t = 2: half way, 2π turned
  EXPECT_NEAR(a->orientation.front.y, 1.0f, 1e-3);
  EXPECT_NEAR(a->scale.x, w * 2.5f, 1e-2);
  frame();
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(a->useCount, 0) << "ended after its 4 s";
  played = 0;
  for (const auto& c : recording::calls) played += c.name == "playSound";
  EXPECT_EQ(played, 1u) << "each key once";

  // Without scale keys a board stays at half its pixel size: its own size.
  MovieBoardSource plain = qel::openingMovieBoards()[1];
  Animator* p = plain.create(*scene);
  p->position = Vector3(0.0f, 0.0f, 0.0f);
  p->restart();
  frame();
  frame();
  const auto texture = wux::video::Texture::Cached(wux::file::Path(plain.picture));
  EXPECT_FLOAT_EQ(p->scale.x, float(texture->width()) * 0.5f);
  EXPECT_FLOAT_EQ(p->scale.y, float(texture->height()) * 0.5f);
}

TEST_F(MovieTest, ConfirmSkipsOnlyAfterARelease) {
  loop->step = 1.0 / 30.0;
  stick.held[0] = true;  // still held from the title
  qel::startMovie(*scene, qel::gembrolEndMovieBoards());
  for (int f = 0; f < 10; ++f) frame();
  EXPECT_FALSE(scene->fadingOut);
  stick.held[0] = false;
  frame();
  frame();
  EXPECT_FALSE(scene->fadingOut);
  const size_t shown = boards();
  stick.held[0] = true;
  frame();
  frame();
  EXPECT_TRUE(scene->fadingOut) << "skipped to the end board";
  for (int f = 0; f < 30; ++f) frame();
  EXPECT_EQ(boards(), shown) << "no further boards after a skip";
}

// The board's centre pixel after its first drawn frames.
class MovieDrawTest : public MovieTest {
 protected:
  wux::video::Color centreAfter(const MovieBoardSource& board, int frames) {
    scene->fixedFrame = true;
    Animator* a = board.create(*scene);
    a->position = Vector3(0.0f, 0.0f, 0.0f);
    a->restart();
    for (int i = 0; i < frames; ++i) scene->execute();
    glFinish();
    uint8_t p[4] = {};
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    a->terminate();
    frame();
    return wux::video::Color{p[0], p[1], p[2], p[3]};
  }
};

TEST_F(MovieDrawTest, ShortBoardsShowWithoutFadingAndLongOnesFadeIn) {
  loop->step = 1.0 / 30.0;
  loop->screen().setClearColor(0.0f, 0.0f, 0.0f);
  auto sum = [](wux::video::Color c) { return int(c.r) + int(c.g) + int(c.b); };
  auto ending = qel::endingMovieBoards();
  // Board 2 lasts 1 s: as bright on its second frame as later.
  const int shortEarly = sum(centreAfter(ending[2], 2));
  const int shortLater = sum(centreAfter(ending[2], 20));
  EXPECT_GT(shortLater, 30);
  EXPECT_NEAR(shortEarly, shortLater, 3);
  // Board 1 lasts 4 s: it rises from black over its first half second.
  const int longEarly = sum(centreAfter(ending[1], 2));
  const int longLater = sum(centreAfter(ending[1], 40));
  EXPECT_GT(longLater, 30);
  EXPECT_LT(longEarly, longLater / 4);
}

TEST_F(MovieDrawTest, ABoardOfTheOpeningSavedForReview) {
  loop->step = 1.0 / 30.0;
  loop->screen().setClearColor(0.1f, 0.1f, 0.1f);
  scene->fixedFrame = true;
  auto opening = qel::openingMovieBoards();
  for (size_t i : {size_t(0), size_t(1)}) {
    Animator* a = opening[i].create(*scene);
    a->position = Vector3(0.0f, 0.0f, 0.0f);
    a->restart();
  }
  for (int i = 0; i < 30; ++i) scene->execute();
  std::vector<uint8_t> shot(size_t(WIDTH) * HEIGHT * 4);
  glFinish();
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/movie.png", WIDTH, HEIGHT, shot);
  // The 512 × 512 frame is centred: the window's left and right 64 columns stay clear.
  auto at = [&](int x, int y) { return &shot[(size_t(y) * WIDTH + size_t(x)) * 4]; };
  EXPECT_LT(at(10, HEIGHT / 2)[0] + at(10, HEIGHT / 2)[1], 80);
  EXPECT_GT(
      at(WIDTH / 2, HEIGHT / 2)[0] + at(WIDTH / 2, HEIGHT / 2)[1] + at(WIDTH / 2, HEIGHT / 2)[2],
      150);
}

TEST_F(MovieTest, TheWholeEndingRunsOnAFakeClock) {
  scene.reset();
  FakeClock clock;
  loop->setClock(&clock);
  loop->step = 1.0 / 30.0;
  int entered = 0;
  qel::MovieSession session = [&](wux::system::Scene& s) {
    ++entered;
    EXPECT_TRUE(s.fixedFrame) << "handed over once the boards are set up";
  };
  const auto start = std::chrono::steady_clock::now();
  qel::startEndingMovie(*loop, session);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  loop->setClock(nullptr);
  RecordProperty("wall_seconds", std::to_string(wall));
  EXPECT_EQ(entered, 1);
  // 92 s of boards and the fade, paced at 15 ms a frame on the fake clock.
  EXPECT_GE(clock.ms, 15u * 92u * 30u);
  size_t sounds = 0;
  std::string music;
  for (const auto& c : recording::calls) {
    sounds += c.name == "playSound";
    if (c.name == "playMusic") music += c.text.substr(c.text.rfind('/') + 1) + " ";
  }
  EXPECT_EQ(sounds, 6u) << "every sound key of the ending once";
  // Started with the movie, stopped by board 2 at 8 s, started again by board 12 at 16 s.
  EXPECT_EQ(music, "ending.ogg ending.ogg ");
  scene = std::make_unique<wux::system::Scene>(*loop);
}

}  // namespace
