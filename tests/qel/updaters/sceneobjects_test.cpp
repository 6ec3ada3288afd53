// Scene objects, items and effects on a real physics world: stairs, the
// signboard body, the pick zone over dropped items, fades, voices (through
// the recording audio layer, with the generated data folder as "$LIB/")
// and the smoke trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/updaters/guiupdaters.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/sceneobjects.h"
#include "tests/support/behaviour_harness.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/video/mesh.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::CollisionGroup;
using qel::CollisionResult;

// Sixty frames a second, so a frame count times DT gives seconds, for example 120 frames are two
// seconds.
constexpr double DT = 1.0 / 60.0;

// Fixture holding the physics scene that every test in this file builds its animators in.
class SceneObjectsTest : public testing::Test {
 protected:
  // Makes an animator with one one-second "stand" animation, the given updaters, and optionally an
  // input and a parent.
  Animator* plain(std::vector<UpdaterFactory> updaters, Input* in = nullptr,
                  Animator* parent = nullptr) {
    return bench.make(animations({{"stand", 1.0}}), std::move(updaters), in, parent);
  }
  BehaviourScene bench{DT};
};

// ---- stairs ----

TEST_F(SceneObjectsTest, StairsTriggerInsideTheirShapeEveryFrameButNotWhileFadingOut) {
  // Each row puts the watched animator at this offset from a stair at (10, 10, 0) with radius 2. A
  // circle counts the full three-axis distance with its edge included, so (1.5, 1.5, 0) at about
  // 2.12 misses. A square only checks x and y, and both must be strictly under 2.
  const struct {
    qel::StairShape shape;
    Vector3 offset;  // of the watched animator from the stair
    bool triggers;
  } table[] = {
      {qel::StairShape::circle, {0.0f, 2.0f, 0.0f}, true},   // on the edge
      {qel::StairShape::circle, {0.0f, 0.0f, -2.0f}, true},  // all three axes count
      {qel::StairShape::circle, {0.0f, 2.01f, 0.0f}, false},
      {qel::StairShape::circle, {1.5f, 1.5f, 0.0f}, false},
      {qel::StairShape::square, {1.9f, -1.9f, 0.0f}, true},
      {qel::StairShape::square, {0.0f, 0.0f, 30.0f}, true},  // height ignored
      {qel::StairShape::square, {2.0f, 0.0f, 0.0f}, false},  // strictly inside only
      {qel::StairShape::square, {0.0f, -2.0f, 0.0f}, false},
  };
  // Every row builds a fresh player and stair and removes both at its end, so no call count leaks
  // into the next row.
  for (const auto& row : table) {
    Animator* player = plain({});
    player->enter(Vector3(10.0f, 10.0f, 0.0f) + row.offset);
    // The record is shared with the updater, so the test can still change what it watches after
    // creation.
    auto stair = std::make_shared<qel::StairUpdater>();
    Animator* watched = player;
    int calls = 0;
    // The stair holds the address of the local pointer, so reassigning `watched` below changes its
    // target without touching the stair.
    stair->watched = &watched;
    stair->radius = 2.0f;
    stair->shape = row.shape;
    stair->event = [&calls] { ++calls; };
    // The "jump" and "run" animations and the "jump" start are passed in, but the checks below
    // show that the stair ends up with a single one-second "stand".
    Animator* s =
        bench.make(animations({{"jump", 3.0}, {"run", 2.0}}),
                   {wux::base::curry(&qel::StairUpdater::create, stair)}, nullptr, nullptr, "jump");
    EXPECT_EQ(s->timer.indexOf("stand"), 0);
    EXPECT_EQ(s->timer.lengths, std::vector<double>{1.0});
    s->enter(Vector3(10.0f, 10.0f, 0.0f));
    // Five frames inside give five calls: the event fires on every frame in the shape, not only on
    // entering it.
    bench.frames(5);
    EXPECT_EQ(calls, row.triggers ? 5 : 0) << row.offset.x << " " << row.offset.y;
    watched = nullptr;  // nobody to watch: the frame is skipped
    bench.frames(2);
    EXPECT_EQ(calls, row.triggers ? 5 : 0);
    watched = player;
    // While the scene fades out no event fires, even over 30 frames.
    bench.scene().fadingOut = true;
    bench.frames(30);
    EXPECT_EQ(calls, row.triggers ? 5 : 0);
    bench.scene().fadingOut = false;
    // The extra frame lets both removals take effect before the next row.
    s->terminate();
    player->terminate();
    bench.frame();
  }
  // A stair with no watched pointer is rejected as it is created.
  auto unbound = std::make_shared<qel::StairUpdater>();
  unbound->event = [] {};
  EXPECT_THROW(plain({wux::base::curry(&qel::StairUpdater::create, unbound)}),
               std::invalid_argument);
}

// With armed false, standing inside from the start does nothing until the watched animator has
// once been off the stair.
TEST_F(SceneObjectsTest, AnUnarmedStairTakesOnlyAfterTheWatchedHasStoodOutside) {
  Animator* player = plain({});
  player->enter(Vector3(10.0f, 10.5f, 0.0f));  // inside from the first frame
  auto stair = std::make_shared<qel::StairUpdater>();
  Animator* watched = player;
  int calls = 0;
  stair->watched = &watched;
  stair->radius = 2.0f;
  stair->armed = false;
  stair->event = [&calls] { ++calls; };
  Animator* s = plain({wux::base::curry(&qel::StairUpdater::create, stair)});
  s->enter(Vector3(10.0f, 10.0f, 0.0f));
  bench.frames(10);
  EXPECT_EQ(calls, 0) << "taken before it stepped off";
  watched = nullptr;  // a frame without anybody does not arm it
  bench.frames(2);
  watched = player;
  bench.frames(2);
  EXPECT_EQ(calls, 0);
  // Three units above does not count as leaving, so coming back down from there arms nothing.
  player->position = Vector3(10.0f, 10.5f, 3.0f);  // above it: not off it
  bench.frames(2);
  player->position = Vector3(10.0f, 10.5f, 0.0f);
  bench.frames(2);
  EXPECT_EQ(calls, 0) << "settling onto the stair from above counts as stepping on";
  // Three units away in y is outside the radius of 2, which arms the stair.
  player->position = Vector3(10.0f, 13.0f, 0.0f);  // off the stair
  bench.frames(2);
  player->position = Vector3(10.0f, 10.0f, 0.0f);  // and back on
  bench.frames(3);
  // Once armed, it fires on each of the three frames back inside.
  EXPECT_EQ(calls, 3);
}

// ---- signboards, talk triggers, pick zones ----

TEST_F(SceneObjectsTest, ATalkTriggerOnASignboardReportsTalkOnBoth) {
  // Needs a ground body, as the board and talker stand in the physics world.
  bench.addGround();
  Animator* board = plain({qel::boardController()});
  board->enter(Vector3(0.0f, 3.0f, 0.0f));
  EXPECT_EQ(board->group, CollisionGroup::signboards);
  Animator* talker = plain({qel::talk()}, bench.input());
  // The talker stands 1.5 units in front of the board and 0.7 up.
  talker->enter(Vector3(0.0f, 1.5f, 0.7f));
  for (int f = 0; f < 5; ++f) {
    // Both results are cleared before each frame, so each assertion proves contact in that frame
    // alone.
    board->collision.result = talker->collision.result = CollisionResult::none;
    bench.frame();
    EXPECT_TRUE(board->collision.result & CollisionResult::talk) << f;
    EXPECT_TRUE(talker->collision.result & CollisionResult::talk) << f;
    EXPECT_EQ(talker->collision.other, board);
  }
  // Once the board has left, nothing is reported.
  board->terminate();
  bench.frame();
  talker->collision.result = CollisionResult::none;
  bench.frames(3);
  EXPECT_EQ(talker->collision.result, CollisionResult::none);
}

TEST_F(SceneObjectsTest, ASignboardBlocksAWalkingPlayer) {
  bench.addGround();
  // Walks +y at 3 units/s for two seconds; the board stands in its way
  // in the first lane, not in the second.
  float reached[2] = {};
  for (int lane = 0; lane < 2; ++lane) {
    // The lanes are 20 units apart, so the board in lane 0 cannot touch the player in lane 1.
    const float x = float(lane) * 20.0f;
    if (lane == 0) plain({qel::boardController()})->enter(Vector3(x, 3.0f, 0.0f));
    // Forces y speed to 3 each frame and keeps z, so the controller's vertical motion still
    // applies.
    UpdaterFactory walk = qel::pass(Updater([](int32_t, Animator* a, Context*) -> int32_t {
      a->velocity = Vector3(0.0f, 3.0f, a->velocity.z);
      return 0;
    }));
    Animator* player = plain({qel::characterController(0.4f, 1.4f), walk}, bench.input());
    // A Starter is used to put the player in the players group.
    Animator::Starter s;
    s.position = Vector3(x, 0.0f, 0.7f);
    s.group = CollisionGroup::players;
    player->enter(&s);
    // Two seconds at 3 units/s would reach y = 6 unblocked; lane 1 passes 5, while lane 0 stops
    // short of the board at y = 3.
    bench.frames(120);
    reached[lane] = player->position.y;
  }
  EXPECT_LT(reached[0], 2.6f);
  EXPECT_GT(reached[0], 1.5f);
  EXPECT_GT(reached[1], 5.0f);
}

TEST_F(SceneObjectsTest, APickZoneOverADroppedItemMarksBothInEveryFrameOfContact) {
  Input* in = bench.input();
  // The pick zone is placed from this cursor, 0.4 units from the item.
  in->cursor = Vector3(0.4f, 0.0f, 0.7f);
  Animator* fighter = plain({}, in);
  fighter->enter(Vector3(0.0f, -3.0f, 0.7f));
  // The zone is a child of the fighter and reads the same input; without an input, itemPick throws
  // (see the end of this test).
  Animator* zone = plain({qel::itemPick()}, in, fighter);
  EXPECT_EQ(zone->collision.type, qel::CollisionType::pick);
  zone->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The item runs dropJumpMotion while in "jump" and dropLandMotion while in "stand".
  Animator* item =
      bench.make(animations({{"jump", 1.0}, {"stand", 1.0}}),
                 {qel::updaters({qel::updaterSource({"jump"}, qel::dropJumpMotion()),
                                 qel::updaterSource({"stand"}, qel::dropLandMotion())})});
  item->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(item->position.z, 0.0f);
  for (int f = 0; f < 6; ++f) {
    zone->collision.result = item->collision.result = CollisionResult::none;
    bench.frame();
    // The drop motion lifts the item from z 0 to 0.7 in the first frame and keeps it there.
    EXPECT_EQ(item->position.z, 0.7f) << f;
    EXPECT_EQ(zone->collision.result, CollisionResult::picked) << f;
    EXPECT_EQ(item->collision.result, CollisionResult::picked) << f;
    EXPECT_EQ(item->collision.other, zone);
    // Picking leaves the zone's black list empty, so the item can be touched again in the next
    // frame.
    EXPECT_EQ(zone->collision.blackList.count, 0u);
  }
  // The zone follows the cursor: moved away, nothing is touched.
  in->cursor = Vector3(3.0f, 0.0f, 0.7f);
  bench.frame();
  zone->collision.result = item->collision.result = CollisionResult::none;
  bench.frames(3);
  EXPECT_EQ(zone->collision.result, CollisionResult::none);
  EXPECT_EQ(item->collision.result, CollisionResult::none);

  EXPECT_THROW(plain({qel::itemPick()}), std::invalid_argument);
}

// The drop's height and spin come straight from the timer's progress p through its one-second
// animation.
TEST_F(SceneObjectsTest, ADropBouncesOnceSpinningAndFliesToItsPicker) {
  Animator* item = bench.make(animations({{"jump", 1.0}}), {qel::dropJumpMotion()});
  item->enter(Vector3(1.0f, 2.0f, 0.0f));
  const struct {
    double time;  // the timer's time before the frame
    float z;
    float frontX;  // -sin(2π p)
  } table[] = {{0.0, 0.7f, 0.0f}, {0.25, 2.2f, -1.0f}, {0.5, 2.7f, 0.0f}, {0.75, 2.2f, 1.0f}};
  for (auto row : table) {
    item->timer.position.time = row.time;
    bench.frame();
    EXPECT_NEAR(item->position.z, row.z, 1e-5) << row.time;
    EXPECT_NEAR(item->orientation.front.x, row.frontX, 1e-5) << row.time;
  }

  // Nobody touched it: it only spins.
  Animator* picked = bench.make(animations({{"out", 1.0}}), {qel::pickMotion()});
  picked->enter(Vector3(0.0f, 0.0f, 0.7f));
  bench.frames(10);
  EXPECT_EQ(picked->position, Vector3(0.0f, 0.0f, 0.7f));
  EXPECT_NE(picked->orientation.front.y, 1.0f);

  // Touched by a fighter's zone, it flies to the fighter at 10 units/s and
  // ends its animation on arrival.
  Animator* fighter = plain({});
  fighter->enter(Vector3(0.0f, 0.9f, 0.7f));
  Animator* zone = plain({}, nullptr, fighter);
  zone->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Stands in for a contact by naming the zone as the item's other body.
  picked->collision.other = zone;
  bench.frames(5);
  // Five frames at 10 units/s cover 50/60 ≈ 0.83, still short of 0.9, so the animation goes on.
  EXPECT_NEAR(picked->position.y, 5.0 * 10.0 * DT, 1e-5);  // 10 units/s
  EXPECT_FALSE(picked->timer.ended);
  // The sixth step would pass 0.9, so the item lands exactly on the fighter and its timer ends.
  bench.frame();
  EXPECT_EQ(picked->position, fighter->position);
  EXPECT_TRUE(picked->timer.ended);
}

// ---- fades ----

class RecordingMesh : public wux::video::Mesh {
 public:
  // The draws do nothing; only the material matters, since the fades write their level into its
  // color.
  void draw() override {}
  void draw(const Vector3&) override {}
  void draw(const Vector3&, const wux::math::Orientation*) override {}
  void draw(const Vector3&, const wux::math::Orientation*, const Vector3&) override {}
  wux::video::Material* material() override { return &material_; }

 private:
  wux::video::Material material_;
};

// The level is 255 × min(t, L − t) / 0.5, clamped to 0…255 and cut to an integer.
TEST_F(SceneObjectsTest, FadesFollowTheFirstAndLastHalfSecondOfEachAnimation) {
  auto mesh = std::make_shared<RecordingMesh>();
  auto dark = std::make_shared<RecordingMesh>();
  Animator* a =
      bench.make(animations({{"long", 2.0}, {"short", 0.8}}),
                 {qel::fadeOut(mesh, false), qel::fadeOut(dark, true)}, nullptr, nullptr, "long");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  const struct {
    const char* animation;
    double time;
    uint8_t level;
  } table[] = {
      {"long", 0.0, 0},    {"long", 0.25, 127}, {"long", 0.5, 255}, {"long", 1.0, 255},
      {"long", 1.5, 255},  {"long", 1.75, 127}, {"long", 1.99, 5},  {"short", 0.3, 153},
      {"short", 0.5, 153}, {"short", 0.7, 51},  {"long", -0.1, 0},  {"short", 0.95, 0},
  };
  for (auto row : table) {
    // The animation and time are set directly, and each frame's level follows the time as set.
    a->timer.position = {a->timer.indexOf(row.animation), row.time};
    bench.frame();
    // fadeOut(mesh, false) writes the level into alpha and leaves red at 255.
    const auto c = mesh->material()->color;
    EXPECT_EQ(c.a, row.level) << row.animation << " " << row.time;
    EXPECT_EQ(c.r, 255);
    // fadeOut(dark, true) writes the level into red and blue and keeps alpha at 255.
    const auto d = dark->material()->color;
    EXPECT_EQ(d.r, row.level) << row.animation << " " << row.time;
    EXPECT_EQ(d.b, row.level);
    EXPECT_EQ(d.a, 255);
  }
  // A null mesh is rejected as the factory is built.
  EXPECT_THROW(qel::fadeOut(nullptr, true), std::invalid_argument);
}

// ---- sounds ----

class SceneSoundsTest : public SceneObjectsTest {
 protected:
  // Points "$LIB/" at the generated data, and empties the cache and the recording, so that loads
  // from earlier tests do not count here.
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    wux::file::Cache::instance().clear();
    recording::reset();
  }
  // Clears the cache after each test so the next one loads its sounds again.
  void TearDown() override { wux::file::Cache::instance().clear(); }

  // The files played since the last call, by their name below "$LIB/".
  std::vector<std::string> played() {
    std::vector<std::string> files;
    for (; seen < recording::calls.size(); ++seen) {
      const auto& c = recording::calls[seen];
      if (c.name != "playSound") continue;
      for (const auto& load : recording::calls)
        if (load.name == "loadSound" && load.sound == c.sound)
          files.push_back(load.text.substr(load.text.find("voice/") != std::string::npos
                                               ? load.text.rfind("voice/")
                                               : load.text.rfind("se/")));
    }
    return files;
  }
  // Counts every "loadSound" call since the last reset, not only new ones.
  size_t loads() const {
    return size_t(std::count_if(recording::calls.begin(), recording::calls.end(),
                                [](const auto& c) { return c.name == "loadSound"; }));
  }
  // Index of the first recorded call that played() has not read yet.
  size_t seen = 0;
};

TEST_F(SceneSoundsTest, AVoicePerAnimationPlaysAsEachAnimationStarts) {
  // The generated data holds dalvek's "avoid" and "ko", not "stand".
  Animator* a = bench.make(animations({{"stand", 1.0}, {"avoid", 0.5}, {"ko", 2.0}}),
                           {qel::playVoice("dalvek")});
  // Voices load when the factory runs: one for each animation that has a file, so "avoid" and "ko"
  // make 2.
  EXPECT_EQ(loads(), 2u);
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(3);
  EXPECT_TRUE(played().empty());  // "stand" has no voice
  a->timer.position = {a->timer.indexOf("avoid"), 0.0};
  // Setting `changed` marks the start of a new animation, which is what makes the voice play.
  a->timer.changed = true;
  // 40 frames (0.67 s) wrap the 0.5 s "avoid" once.
  bench.frames(40);  // plays once, not again when it wraps
  EXPECT_EQ(played(), std::vector<std::string>{"voice/dalvek/avoid.wav"});
  a->timer.position = {a->timer.indexOf("ko"), 0.0};
  a->timer.changed = true;
  bench.frames(2);
  EXPECT_EQ(played(), (std::vector<std::string>{"voice/dalvek/ko.wav"}));

  // No text from outside the roster makes a path.
  for (const char* name : {"../../se", "dalvek/../pembrik", "", "nobody"}) {
    // Both the recording and `seen` restart, so loads() and played() cover this name alone.
    recording::reset();
    seen = 0;
    Animator* b = bench.make(animations({{"stand", 1.0}, {"avoid", 0.5}}), {qel::playVoice(name)});
    b->enter(Vector3(0.0f, 0.0f, 0.0f));
    bench.frames(2);
    // Path-climbing, empty and unknown names load nothing at all, not even at creation.
    EXPECT_EQ(loads(), 0u) << name;
    EXPECT_TRUE(played().empty()) << name;
  }
}

TEST_F(SceneSoundsTest, SmokeComesFifteenTimesASecondHalfAUnitBelowFacingTheFront) {
  bench.setStep(0.04);  // 1/15 s is then two frames and a part: every third frame
  std::vector<Animator::Starter> puffs;
  // Records each puff's Starter and returns no animator, so only the spawn requests are checked.
  Animator::SpawnerFactory smoke = [&puffs](Animator*) -> Animator::Spawner {
    return [&puffs](Animator::Starter* s) -> Animator* {
      puffs.push_back(*s);
      return nullptr;
    };
  };
  Animator* a = bench.make(animations({{"run", 1.0}}),
                           {qel::smokeGenerator(wux::audio::Sound("$LIB/se/step.wav"), smoke)});
  a->enter(Vector3(1.0f, 2.0f, 3.0f));
  a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  bench.frames(30);
  // 30 frames give 10 puffs, one every third frame.
  EXPECT_EQ(puffs.size(), 10u);
  // The step sound plays once when the animation starts, not with each puff.
  EXPECT_EQ(played(), std::vector<std::string>{"se/step.wav"});  // the start only
  // The animator is at z = 3, so 2.5 is half a unit below it; the puff faces the front set by
  // lookat.
  EXPECT_NEAR(puffs[0].position.z, 2.5f, 1e-5);
  EXPECT_NEAR(puffs[0].orientation.front.x, 1.0f, 1e-5);
  // Marking a new animation plays the step sound again in the next frame.
  a->timer.changed = true;  // a new animation: the step sounds again
  bench.frame();
  EXPECT_EQ(played(), std::vector<std::string>{"se/step.wav"});
}

}  // namespace
