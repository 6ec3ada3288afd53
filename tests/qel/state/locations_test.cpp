// The location table: records, stairs both ways, arrival points clear of
// the stair they arrive at, enemy points, and unknown keys.
#include "qel/state/locations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "qel/state/enemypoints.h"

namespace {

using qel::Location;

// Looking up a missing key throws with the key in the message, so a failed test names the key
// instead of dereferencing null.
const Location& at(std::string_view key) {
  const Location* l = qel::findLocation(key);
  if (!l) throw std::runtime_error("no location " + std::string(key));
  return *l;
}

// There are 22 records, both as the keyed map and as the ordered source list, which runs from base
// to gembrol_stage. In each record the key equals its name, and dungeon is true exactly when level
// is above 0.
TEST(LocationsTest, TwentyTwoRecords) {
  EXPECT_EQ(qel::locations().size(), 22u);
  ASSERT_EQ(qel::locationSources().size(), 22u);
  EXPECT_EQ(qel::locationSources().front().name, "base");
  EXPECT_EQ(qel::locationSources().back().name, "gembrol_stage");
  for (const auto& [key, l] : qel::locations()) {
    EXPECT_EQ(key, l.name);
    // f1 allows 4 active enemies, dammerl_stage allows 2, and every other location allows 8.
    EXPECT_EQ(l.maxActive, key == "f1" ? 4u : key == "dammerl_stage" ? 2u : 8u) << key;
    EXPECT_FALSE(l.bossPositions.empty()) << key;
    EXPECT_FALSE(l.terrain.empty()) << key;
    EXPECT_EQ(l.dungeon, l.level > 0) << key;
  }
  EXPECT_EQ(at("base").display, "キャンプ");
  EXPECT_EQ(at("dammerl_stage").display, "最下層");
  EXPECT_EQ(at("base").bgm, qel::Bgm::base);
  EXPECT_EQ(at("f3").bgm, qel::Bgm::dungeon);
  EXPECT_EQ(at("nollo_stage").bgm, qel::Bgm::none);
  EXPECT_EQ(at("shinden").fixedEnemies.size(), 3u);
  EXPECT_EQ(at("spring").bosses.size(), 2u);
  EXPECT_EQ(at("spring").bosses[1]->kind, "hendrel");
  EXPECT_EQ(at("b8").bosses[0]->texture, "$LIB/player/virlesh/virlesh.png");
  // Signboard terrain and tavern stair share the flag.
  EXPECT_EQ(at("base").terrain[1].mesh, "base/kanban_sakaba");
  EXPECT_EQ(at("base").terrain[1].flag, "pembrik_z");
  EXPECT_EQ(at("base").terrain[3].armature, "base/armature_gcf");
}

// Checks the number of enemy points on several floors and spot-checks the first points of f1.
// Within each location, points must be distinct and lie within 250 of the origin on both axes.
TEST(LocationsTest, EnemyPointsMatchTheFloors) {
  const std::pair<const char*, size_t> counts[] = {
      {"base", 0},
      {"f1", 24},
      {"f2", 35},
      {"b7", 58},
      {"shinden", 94},
      {"nollo_stage", 0},
      {"dammerl_stage", 49},
      {"gembrol_stage", 44},
  };
  for (auto [key, n] : counts) EXPECT_EQ(at(key).enemyPoints.size(), n) << key;
  const auto& f1 = qel::enemypoints::f1::ENEMY_POINTS;
  EXPECT_FLOAT_EQ(f1[0].x, -36.8321f);
  EXPECT_FLOAT_EQ(f1[0].y, 27.1679f);
  EXPECT_FLOAT_EQ(f1[1].y, 35.1679f);
  EXPECT_FLOAT_EQ(f1[2].x, -28.8321f);
  // Points of a floor are distinct and inside the world.
  for (const auto& [key, l] : qel::locations()) {
    // The set of coordinate pairs catches a point listed twice on the same floor.
    std::set<std::pair<float, float>> seen;
    for (const auto& p : l.enemyPoints) {
      EXPECT_TRUE(seen.insert({p.x, p.y}).second) << key;
      EXPECT_LT(std::fabs(p.x), 250.0f);
      EXPECT_LT(std::fabs(p.y), 250.0f);
    }
  }
  // Ordinary enemy kinds but no points: no ordinary enemies there.
  EXPECT_FALSE(at("nollo_stage").enemies.empty());
}

// Every stair must lead to a known location with a stair back that has the same flag and radius.
// The arrival point must lie at least the radius plus 1 away from that back stair, with 1e-4 of
// slack for float rounding.
TEST(LocationsTest, StairsJoinBothWaysAndArriveClear) {
  size_t total = 0;
  for (const auto& [key, l] : qel::locations()) {
    for (const auto& s : l.stairs) {
      ++total;
      EXPECT_EQ(s.reserved, 0);
      const Location& to = at(s.destination);
      // The stair that leads back (the one-way stair has a door instead).
      const Location::Stair* back = nullptr;
      // If several stairs lead back, the last one found is kept.
      for (const auto& t : to.stairs)
        if (t.destination == key) back = &t;
      // Stairs out of dammerl_stage have no stair back and use a fixed arrival point.
      if (key == "dammerl_stage") {
        EXPECT_EQ(back, nullptr);
        EXPECT_FLOAT_EQ(s.arrivalX, 0.0f);
        EXPECT_FLOAT_EQ(s.arrivalY, 20.1716f);
        continue;
      }
      ASSERT_NE(back, nullptr) << key << " → " << s.destination;
      EXPECT_EQ(back->flag, s.flag);
      EXPECT_EQ(back->radius, s.radius);
      float d = std::hypot(s.arrivalX - back->x, s.arrivalY - back->y);
      EXPECT_GE(d, s.radius + 1.0f - 1e-4f) << key << " → " << s.destination;
    }
  }
  // There are 41 stairs across all locations.
  EXPECT_EQ(total, 41u);
  ASSERT_EQ(at("nollo_stage").stairs.size(), 2u);
  EXPECT_EQ(at("nollo_stage").stairs[0].destination, "summer");
  EXPECT_EQ(at("nollo_stage").stairs[1].destination, "gembrol_stage");
  EXPECT_EQ(at("nollo_stage").stairs[1].flag, "ending");
  const auto& bar = at("base").stairs[1];
  EXPECT_EQ(bar.destination, "sakaba1");
  EXPECT_EQ(bar.flag, "pembrik_z");
  EXPECT_FLOAT_EQ(bar.radius, 2.0f);
  // 2.8284271 is 2√2.
  EXPECT_FLOAT_EQ(at("base").stairs[0].radius, 2.8284271f);
  EXPECT_FLOAT_EQ(at("base").stairs[0].arrivalY, -61.1716f);
}

// findLocation gives null for an unknown key. resolveLocation then falls back to base at the
// origin and writes the key to stderr, while a known key keeps the given position.
TEST(LocationsTest, UnknownKeysResolveToTheCamp) {
  EXPECT_EQ(qel::findLocation("f99"), nullptr);
  testing::internal::CaptureStderr();
  qel::Whereabouts w = qel::resolveLocation("f99", {5, 6});
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.location->name, "base");
  EXPECT_EQ(w.position.x, 0.0f);
  EXPECT_EQ(w.position.y, 0.0f);
  EXPECT_NE(out.find("f99"), std::string::npos);
  qel::Whereabouts known = qel::resolveLocation("b5", {5, 6});
  EXPECT_EQ(known.location->name, "b5");
  EXPECT_EQ(known.position.y, 6.0f);
  EXPECT_FLOAT_EQ(qel::CAMP_RETRY_POSITION.x, -18.329168f);
}

// Every entry, appearance and knockout line of every boss event must contain a 「. The gembrol boss
// has 3 events, and only the second one repeats.
TEST(LocationsTest, BossDialogueLinesNameTheirSpeaker) {
  for (const auto& [key, l] : qel::locations())
    for (const auto* b : l.bosses)
      for (const auto& e : b->events)
        for (const auto* list : {&e.entryTexts, &e.appearTexts, &e.koTexts})
          for (auto line : *list) EXPECT_NE(line.find("「"), std::string_view::npos) << line;
  const auto* gembrol = at("gembrol_stage").bosses[0];
  ASSERT_EQ(gembrol->events.size(), 3u);
  EXPECT_EQ(gembrol->events[1].member, "gembrol");
  EXPECT_TRUE(gembrol->events[1].repeat);
  EXPECT_EQ(gembrol->events[1].koTexts.size(), 5u);
  EXPECT_FALSE(gembrol->events[0].repeat);
}

}  // namespace
