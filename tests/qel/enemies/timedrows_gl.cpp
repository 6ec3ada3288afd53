// The enemies' timed rows against the generated data: every row of every
// kind of the enemy table (timeline events, the timeline's strike windows,
// the blade trails' windows, the knock-out frame) lies inside the animation
// it waits for, as the generated armature holds it; and every kind whose
// timeline strikes at close range, driven by its own AI at a player standing
// still a step ahead, starts those attacks and lands them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/timedrows.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/trailrows.h"
#include "qel/players/fighter.h"
#include "qel/players/striker.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/file/path.h"
#include "wux/video/armature.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using qel::Vector3;

std::shared_ptr<wux::video::Armature> armatureOf(std::string_view kind) {
  return wux::video::ArmatureFile::opCall(
      wux::file::Path("$LIB/enemy/" + std::string(kind) + "/armature.wuxa"));
}

class TimedRows : public qeltest::EnemyTest {};

// An event at frame f fires once the animation's clock reaches (f - 1)/30 s,
// and the clock wraps at the last pose: the event needs a pose beyond f. A
// window (a strike's, a trail's) must end by the last pose.
TEST_F(TimedRows, EveryTimedRowOfEveryKindLiesInsideItsAnimation) {
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    SCOPED_TRACE(kind);
    const auto armature = armatureOf(kind);
    ASSERT_TRUE(armature);
    auto inside = [&](const std::string& what, std::string_view animation, double last,
                      qel::TimedRowEnd end) {
      const qel::TimedRowFit fit = qel::fitInAnimation(*armature, animation, last, end);
      EXPECT_TRUE(fit.inside) << kind << " " << what << " at frame " << last << " of \""
                              << animation << "\", which has " << fit.frames << " frames";
    };
    using enum qel::TimedRowEnd;
    const qel::EnemyTables tables = timelineTables(kind, armature);
    for (const qel::EventSource& e : tables.events) inside("event", e.animation, e.frame, opens);
    for (const qel::StrikeWindow& w : tables.strikes) {
      inside("strike window start", w.animation, w.from, closes);
      inside("strike window end", w.animation, w.to, closes);
    }
    for (const qel::EnemyTrailRow& row : qel::enemyTrailsOf(kind)) {
      inside("trail window start", row.animation, row.from, closes);
      inside("trail window end", row.animation, row.to, closes);
    }
    inside("knock-out frame", "ko", item.koFrame, closes);
  }
}

// The close attacks of a kind: those its AI starts up close (on the attack
// button) whose timeline strikes. The giants, which draw their attacks by
// chance and shove a player standing at their side out of reach, have
// their strikes played in their own tests.
std::set<std::string> closeAttacks(std::string_view kind, const qel::EnemyTables& tables) {
  for (const qel::AttackStart& start : qel::attackStarts(kind))
    if (start.of > 0) return {};
  std::set<std::string> attacks;
  for (const qel::AttackStart& start : qel::attackStarts(kind))
    for (const qel::StrikeWindow& w : tables.strikes)
      if (start.button == qel::Input::attack && w.animation == start.attack)
        attacks.insert(w.animation);
  return attacks;
}

std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const auto& [kind, item] : qel::ENEMY_TABLE) names.push_back(kind);
  return names;
}

constexpr int SECONDS = 60;

class EveryCloseStrikeOf : public TimedRows, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    TimedRows::SetUp();
    qel::EnemyParts p = parts();
    // The game's strikers, each noting the animation its owner struck in.
    p.striker = [this](qel::StrikerSource* s, Animator::CollisionHandler onHit) -> Animator* {
      Animator* a = qel::createStriker(s, std::move(onHit));
      a->addEvent([this, s](Animator* striker) { struckIn[striker] = animationOf(s->owner); }, {});
      return a;
    };
    qel::useEnemyParts(p);
  }
  std::map<const Animator*, std::string> struckIn;
};

// Against a player standing still straight ahead, touching the enemy's body
// (the spirits' swing reaches 0.5 ahead of their centre with a sphere of
// 0.2: a player the enemy runs up to itself, which stops 1 unit from its
// target, stands out of its reach), for 60 s of game time: the enemy's AI
// starts one of its close attacks, and every close attack it starts lands
// at least once.
TEST_P(EveryCloseStrikeOf, TheKindsAIStartsItsCloseAttacksAndLandsThem) {
  const std::string& kind = GetParam();
  // Only giga_dammerl's rows read its armature.
  const std::set<std::string> attacks = closeAttacks(
      kind, timelineTables(kind, kind == "giga_dammerl" ? armatureOf(kind) : nullptr));
  if (attacks.empty()) GTEST_SKIP() << kind << " has no close attack that its timeline strikes in";
  const qel::EnemySourceItem& item = qel::enemyKind(kind);
  const float ahead = item.radius / 2.0f + qel::PLAYER_WIDTH / 2.0f;
  Animator* e = enterEnemy(enemy(kind, 1), Vector3(0.0f, 0.0f, 0.0f));
  Animator* player = dummyPlayer(Vector3(0.0f, ahead, 0.7f));
  player->regist.knockbackRate = 0.0f;  // it stays where it stands
  std::map<std::string, int> hits, starts;
  player->collision.handler = [&](Animator*, Animator::CollisionContext c) {
    if (c.result == qel::CollisionResult::none || c.other == nullptr) return;
    auto it = struckIn.find(c.other);
    if (it != struckIn.end()) ++hits[it->second];
  };
  std::string was;
  for (int f = 0; f < SECONDS * 60; ++f) {
    step();
    const std::string now = animationOf(e);
    if (now != was && attacks.count(now) != 0) ++starts[now];
    was = now;
  }
  int started = 0;
  for (const std::string& attack : attacks) {
    std::ostringstream line;
    line << kind << " started \"" << attack << "\" " << starts[attack] << " times and landed "
         << hits[attack] << " hits";
    std::printf("%s\n", line.str().c_str());
    started += starts[attack];
    if (starts[attack] > 0) {
      EXPECT_GT(hits[attack], 0) << line.str();
    }
  }
  EXPECT_GT(started, 0) << kind << " never started a close attack at a player " << ahead
                        << " ahead";
}

// The first spirits' swing drawn for review, three poses side by side
// (drawing_<kind>_attack0.png), seen from the spirit's left: at rest, drawn
// back, and at its peak in the strike window, where the body is thrust out
// ahead (to the left of the picture) toward a player standing there.
class TimedRowsDrawn : public TimedRows {
 protected:
  static constexpr int WIDTH = 320, HEIGHT = 240;
  static constexpr int BACK[3] = {40, 38, 51};

  // The leftmost and rightmost columns of the pixels that are not the
  // clear colour; the picture is kept for the sheet.
  struct Silhouette {
    int left = WIDTH;
    int right = -1;
  };
  Silhouette draw(Animator* e, const std::string& animation, int frame) {
    // Drawn a few times over, so that the buffer read back holds the pose.
    for (int k = 0; k < 4; ++k) {
      e->timer.update({e->animationIndex(animation), qel::f2t(frame)});
      scene->execute(0);
    }
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Silhouette s;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const uint8_t* p = &px[(size_t(y) * WIDTH + size_t(x)) * 4];
        if (std::abs(int(p[0]) - BACK[0]) + std::abs(int(p[1]) - BACK[1]) +
                std::abs(int(p[2]) - BACK[2]) <
            12)
          continue;
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
      }
    shots.push_back(std::move(px));
    return s;
  }
  void save(const std::string& name) {
    std::vector<uint8_t> sheet(size_t(WIDTH) * shots.size() * HEIGHT * 4, 0);
    for (size_t k = 0; k < shots.size(); ++k)
      for (int y = 0; y < HEIGHT; ++y)
        std::copy_n(&shots[k][size_t(y) * WIDTH * 4], size_t(WIDTH) * 4,
                    &sheet[(size_t(y) * WIDTH * shots.size() + k * WIDTH) * 4]);
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/drawing_" + name + ".png",
                          uint32_t(WIDTH * shots.size()), HEIGHT, sheet);
    shots.clear();
  }
  void look(Vector3 from, Vector3 at) {
    wux::video::Camera* camera = scene->camera();
    camera->position = from;
    Vector3 view = at - from;
    view.normalize();
    camera->orientation()->lookat(view);
    camera->update();
  }

  std::vector<std::vector<uint8_t>> shots;
};

TEST_F(TimedRowsDrawn, TheFirstSpiritsThrustAheadInTheirSwing) {
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(BACK[0] / 255.0f, BACK[1] / 255.0f, BACK[2] / 255.0f, 1.0f);
  for (const char* kind : {"onryou_kei", "hitodama_kon"}) {
    SCOPED_TRACE(kind);
    // From the spirit's left: ahead (+y) is to the left of the picture.
    look(Vector3(-3.0f, 0.3f, 0.7f), Vector3(0.0f, 0.3f, 0.7f));
    Animator* e = enterEnemy(enemy(kind, 1), Vector3(0.0f, 0.0f, 0.0f));
    for (int f = 0; f < 90; ++f) scene->execute(0);  // grown to its size after entering
    const Silhouette rest = draw(e, "attack0", 1);
    const Silhouette back = draw(e, "attack0", 40);
    const Silhouette peak = draw(e, "attack0", 52);
    save(std::string(kind) + "_attack0");
    EXPECT_GT(back.left, rest.left) << "drawn back before the swing";
    EXPECT_LT(peak.left, rest.left - 10) << "thrust out ahead at the strike";
    e->terminate();
    step();
  }
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

// The giant bosses' run drawn for review from behind as they run ahead
// (drawing_<kind>_run.png), at a quarter and at three quarters of the run's
// loop, between the footfalls of frames 1 and 21: the body leans onto one
// foot and then onto the other.
TEST_F(TimedRowsDrawn, TheGiantsStepOntoOneFootAndThenTheOther) {
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(BACK[0] / 255.0f, BACK[1] / 255.0f, BACK[2] / 255.0f, 1.0f);
  // How far the top of the silhouette stands to the right of its bottom, in
  // columns; the picture is kept for the sheet.
  auto lean = [&]() {
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<double> rowMean;
    for (int y = 0; y < HEIGHT; ++y) {
      double sum = 0.0, count = 0.0;
      for (int x = 0; x < WIDTH; ++x) {
        const uint8_t* p = &px[(size_t(y) * WIDTH + size_t(x)) * 4];
        if (std::abs(int(p[0]) - BACK[0]) + std::abs(int(p[1]) - BACK[1]) +
                std::abs(int(p[2]) - BACK[2]) >=
            12)
          sum += x, count += 1.0;
      }
      if (count > 0.0) rowMean.push_back(sum / count);  // bottom row first
    }
    shots.push_back(std::move(px));
    if (rowMean.size() < 8) return 0.0;
    const size_t q = rowMean.size() / 4;
    double bottom = 0.0, top = 0.0;
    for (size_t k = 0; k < q; ++k) bottom += rowMean[k], top += rowMean[rowMean.size() - 1 - k];
    return (top - bottom) / double(q);
  };
  for (const char* kind : {"gembrol", "giga_dammerl"}) {
    SCOPED_TRACE(kind);
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;  // it runs where the test points
    Animator* e = enterEnemy(enemy(kind, 1), Vector3(0.0f, 0.0f, 0.0f));
    for (int f = 0; f < 90; ++f) scene->execute(0);  // grown to its size after entering
    e->input->cursor = Vector3(0.0f, 200.0f, e->position.z);
    double leans[2] = {0.0, 0.0};
    bool seen[2] = {false, false};
    const double at[2] = {qel::f2t(11), qel::f2t(31)};
    double last = -1.0;
    for (int f = 0; f < 1200 && !(seen[0] && seen[1]); ++f) {
      look(e->position + Vector3(0.0f, -14.0f, 0.0f), e->position);
      scene->execute(0);
      const double t = e->timer.position.time;
      if (animationOf(e) == "run")
        for (int k = 0; k < 2; ++k)
          if (!seen[k] && last >= 0.0 && last < at[k] && t >= at[k]) {
            // Once more at this pose, so that the buffer read back holds it.
            scene->execute(0);
            leans[k] = lean();
            seen[k] = true;
          }
      last = animationOf(e) == "run" ? t : -1.0;
    }
    save(std::string(kind) + "_run");
    ASSERT_TRUE(seen[0] && seen[1]) << "the run's loop never came round";
    EXPECT_LT(leans[0] * leans[1], 0.0) << "leaning " << leans[0] << " and then " << leans[1];
    EXPECT_GT(std::abs(leans[0]), 2.0);
    EXPECT_GT(std::abs(leans[1]), 2.0);
    e->terminate();
    step();
  }
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryCloseStrikeOf, ::testing::ValuesIn(kindNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
