// The enemy builder on the generated data: every kind builds, enters and
// fights a dummy player for ten seconds of AI; the reaction picked by the
// armour; the knock-out with its out effect, drop, boss music, flags and
// messages; the AI only where this machine drives the enemies; the textures
// giga_dammerl's body takes in turn.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>

#include "qel/core/input.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemymeshes.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "wux/file/path.h"
#include "wux/video/material.h"
#include "wux/video/texture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class EnemyBuilderTest : public qeltest::EnemyTest {};

TEST_F(EnemyBuilderTest, EveryKindBuildsAndFightsADummyPlayerForTenSeconds) {
  // As on the online host: the AI acts off screen too.
  fighters->online = true;
  for (const auto& [name, item] : qel::ENEMY_TABLE) {
    SCOPED_TRACE(name);
    Animator* player = dummyPlayer(Vector3(0.0f, 0.0f, 0.7f));
    Animator* e = nullptr;
    ASSERT_NO_THROW(e = enemy(name));
    EXPECT_FLOAT_EQ(e->position.z, item.height * 0.5f);
    ASSERT_NO_THROW(enterEnemy(e, Vector3(4.0f, 0.0f, 0.0f)));
    EXPECT_EQ(animationOf(e), "stand");
    std::set<std::string> seen;
    for (int i = 0; i < 600; ++i) {
      ASSERT_NO_THROW(step());
      seen.insert(animationOf(e));
      player->life.fill();
    }
    EXPECT_GE(e->useCount, 1);  // its attack entities count in its use
    // The AI made it attack (from 4 units some kinds use their special
    // again and again without moving).
    seen.erase("stand");
    seen.erase(item.move);
    EXPECT_FALSE(seen.empty());
    e->terminate();
    player->terminate();
    fighters->players->removeRemotePlayer(player);
    step();
  }
}

TEST_F(EnemyBuilderTest, ValuesOfTheRankAndTheReactionOfTheArmour) {
  Animator* boss = enemy("kovrel", 3);
  EXPECT_EQ(boss->life.max, 2048u);
  EXPECT_EQ(boss->life.value, 2048u);
  EXPECT_EQ(boss->attack.damage, 64);
  ASSERT_NE(boss->input, nullptr);

  // Rank 0 and usagi: every hit knocks back; with armour a hit knocks back
  // once the life has fallen by the armour value times the knock-backs so
  // far plus one below the maximum.
  struct Case {
    const char* name;
    uint32_t rank;
    int knockbacks;  // of four hits of 100 each
  } cases[] = {{"kovrel", 0, 4},
               {"usagi", 7, 4},
               {"kovrel", 3, 1},    // armour 256
               {"taiko", 3, 3},     // armour 128
               {"gembrol", 3, 0}};  // armour 1024
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.rank));
    Animator* e = enterEnemy(enemy(c.name, c.rank), Vector3(30.0f, 0.0f, 0.0f));
    e->life = qel::Capacity{100000, 100000};
    step();
    int knockbacks = 0;
    for (int hit = 0; hit < 4; ++hit) {
      e->life.add(-100);
      e->collision.result = qel::CollisionResult::hit;
      step();
      if (animationOf(e) == "knockback") ++knockbacks;
      steps(40);
      ASSERT_NE(animationOf(e), "knockback");
    }
    EXPECT_EQ(knockbacks, c.knockbacks);
    e->terminate();
    step();
  }
}

// giga_dammerl's body shows its four textures in the order 0, 1, 2, 3, each
// for an eighth of a second of the loop's clock, round and round; with a
// texture override it shows the override only. The times are exact in
// binary, the edges of each eighth included.
TEST_F(EnemyBuilderTest, GigaDammerlsBodyTakesItsFourTexturesInTurnEveryEighthOfASecond) {
  struct LoopClock {
    ~LoopClock() { loop->now = std::numeric_limits<double>::quiet_NaN(); }
  } restoreClock;
  const std::string folder = "$LIB/enemy/giga_dammerl/";
  const std::string part = qel::enemyKind("giga_dammerl").part;
  std::shared_ptr<wux::video::Texture> textures[4];
  for (int i = 0; i < 4; ++i)
    textures[i] = wux::video::Texture::Cached(
        wux::file::Path(folder + "giga_dammerl" + std::to_string(i) + ".png"));

  qel::EnemySource source;
  source.name = "giga_dammerl";
  const qel::MeshList meshes =
      qel::enemyMeshes(source, folder, part.empty() ? source.name : part, loop->graphicContext());
  ASSERT_FALSE(meshes.empty());
  const struct {
    double time;
    int texture;
  } shown[] = {{0.0, 0},    {0.0625, 0}, {0.1171875, 0}, {0.125, 1}, {0.1875, 1}, {0.25, 2},
               {0.3125, 2}, {0.375, 3},  {0.4921875, 3}, {0.5, 0},   {0.625, 1},  {0.75, 2},
               {0.875, 3},  {12.75, 2},  {600.375, 3}};
  for (const auto& s : shown) {
    loop->now = s.time;
    for (const auto& mesh : meshes)
      EXPECT_EQ(mesh->material()->texture, textures[s.texture]) << "at " << s.time << " s";
  }

  source.texture = folder + "jaws.png";
  const auto override = wux::video::Texture::Cached(wux::file::Path(source.texture));
  const qel::MeshList overridden =
      qel::enemyMeshes(source, folder, part.empty() ? source.name : part, loop->graphicContext());
  ASSERT_FALSE(overridden.empty());
  for (const auto& s : shown) {
    loop->now = s.time;
    for (const auto& mesh : overridden)
      EXPECT_EQ(mesh->material()->texture, override) << "at " << s.time << " s";
  }
}

}  // namespace
