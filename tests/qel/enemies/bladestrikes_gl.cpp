// Enemies striking a player straight ahead, in the physics world with the
// game's own strikers and collision rule: for every blade trail of every
// kind of the enemy table, the enemy plays the trail's animation facing a
// player's body (radius 0.2) that touches its own body or stands 0.4
// further, and the trail's strike must land. A few kinds are also drawn
// mid-strike at a player fighter, and the pictures saved in the build
// folder for review.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qel/core/units.h"
#include "qel/enemies/trailrows.h"
#include "qel/players/fighter.h"
#include "qel/players/striker.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "tests/support/png_writer.h"

namespace {

using qel::Animator;
using qel::Vector3;

// Touching, and where an enemy of the usual width stops its run toward a
// player (1 unit centre to centre); its AI strikes from up to 2 units.
constexpr float GAPS[] = {0.0f, 0.4f};
constexpr int WIDTH = 320, HEIGHT = 240;

class BladeStrikes : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    qel::EnemyParts p = parts();
    // The game's strikers; those of trails (which sample their ribbon)
    // are remembered with their window.
    p.striker = [this](qel::StrikerSource* s, Animator::CollisionHandler onHit) -> Animator* {
      Animator* a = qel::createStriker(s, std::move(onHit));
      if (s->sampler) trailStrikers[a] = s;
      return a;
    };
    qel::useEnemyParts(p);
  }

  // The hits of a trail whose window starts at start seconds on the body.
  struct Hits {
    std::map<Animator*, qel::StrikerSource*>* strikers;
    double start;
    int count = 0;
  };
  static void countHit(Hits* h, Animator*, Animator::CollisionContext c) {
    auto s = h->strikers->find(c.other);
    if (s != h->strikers->end() && std::abs(s->second->start - h->start) < 1e-4 &&
        c.result != qel::CollisionResult::none)
      ++h->count;
  }

  std::map<Animator*, qel::StrikerSource*> trailStrikers;
};

TEST_F(BladeStrikes, EveryTrailHitsAPlayerStraightAhead) {
  const float playerRadius = qel::PLAYER_WIDTH / 2.0f;
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    for (const qel::EnemyTrailRow& row : qel::enemyTrailsOf(kind)) {
      for (float gap : GAPS) {
        const float ahead = item.radius / 2.0f + playerRadius + gap;
        std::ostringstream name;
        name << kind << " " << row.animation << " frames " << row.from << "-" << row.to << " "
             << row.bone << ", a player " << ahead << " ahead (gap " << gap << ")";
        SCOPED_TRACE(name.str());
        Animator* e = enterEnemy(enemy(std::string(kind), 1), Vector3(0.0f, 0.0f, 0.0f));
        Animator* player = dummyPlayer(Vector3(0.0f, ahead, 0.7f));
        // Knock-back off: the body stays where it is asked to stand.
        player->regist.knockbackRate = 0.0f;
        Hits hits{&trailStrikers, qel::f2t(row.from)};
        player->collision.handler = wux::base::curry(&countHit, &hits);
        step();
        // The attack as the chain or the AI would start it, the cursor on the player.
        e->input->cursor = player->position;
        e->timer.update({e->animationIndex(std::string(row.animation)), 0.0});
        // Until the window has passed in the enemy's own time (a hit of an
        // earlier window holds it still for a moment), at most 20 s.
        const double until = qel::f2t(row.to) + 0.2;
        for (int f = 0; f < 1200 && hits.count == 0 && e->timer.position.time < until; ++f) {
          step();
          if (animationOf(e) != row.animation) break;
        }
        EXPECT_GT(hits.count, 0) << "the strike missed; the player stood at (" << player->position.x
                                 << ", " << player->position.y << ", " << player->position.z
                                 << "), the enemy at (" << e->position.x << ", " << e->position.y
                                 << ", " << e->position.z << ") playing " << animationOf(e)
                                 << " at " << e->timer.position.time << " s";
        e->terminate();
        player->terminate();
        step();
        trailStrikers.clear();
      }
    }
  }
}

// Drawn mid-strike from the side, a player fighter straight ahead a step
// away: the trail's ribbon runs out in front of the enemy to the fighter.
TEST_F(BladeStrikes, EnemiesAreDrawnMidStrikeAtAFighterAhead) {
  // From the enemy's right, a little behind and above; a dark floor colour
  // behind, as a dungeon's, so that the glowing ribbon shows.
  wux::video::Camera* camera = scene->camera();
  camera->position = Vector3(4.2f, -1.4f, 2.8f);
  Vector3 view = Vector3(0.0f, 0.6f, 0.2f) - camera->position;
  view.normalize();
  camera->orientation()->lookat(view);
  camera->update();
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0.16f, 0.15f, 0.2f, 1.0f);
  for (const char* kind : {"gersk", "pelmu", "maid_boomerang", "darvune"}) {
    SCOPED_TRACE(kind);
    const qel::EnemyTrailRow& row = qel::enemyTrailsOf(kind).front();
    const qel::EnemySourceItem& item = qel::enemyKind(kind);
    const float ahead = item.radius / 2.0f + qel::PLAYER_WIDTH / 2.0f + 0.4f;
    const qel::Equipment items[] = {qel::Equipment("woodsword"), qel::Equipment("woodring")};
    Animator* fighter = qel::createPlayer(qel::playerHooks(), fighters, "brakkel", items,
                                          qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.position = Vector3(0.0f, ahead, 0.7f);
    s.group = qel::CollisionGroup::players;
    s.orientation.lookat(Vector3(0.0f, -1.0f, 0.0f));
    fighter->enter(&s);
    Animator* e = enterEnemy(enemy(kind, 1), Vector3(0.0f, 0.0f, 0.0f));
    scene->execute(0);
    e->input->cursor = fighter->position;
    e->timer.update({e->animationIndex(std::string(row.animation)), 0.0});
    // Drawn until the middle of the first window, then saved.
    const double middle = (qel::f2t(row.from) + qel::f2t(row.to)) / 2.0;
    for (int f = 0; f < 400 && e->timer.position.time < middle; ++f) scene->execute(0);
    ASSERT_EQ(animationOf(e), row.animation);
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/enemy_strike_" + kind + ".png",
                          WIDTH, HEIGHT, px);
    e->terminate();
    fighter->terminate();
    scene->execute(0);
  }
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

}  // namespace
