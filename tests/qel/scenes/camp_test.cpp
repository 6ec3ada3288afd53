// The camp's layout for a save: tutorial boards while no boss has fallen,
// one shortcut more per boss flag, the saved portal's board and exact arrival
// point (an unknown portal left out with a warning), the board after the
// ending, the tavern news once, and the side-quest offers with a scripted
// random source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/scenes/actionscene.h"
#include "tests/support/behaviour_harness.h"
#include "wux/text/tree.h"

namespace {

using qel::CampPlan;
using qel::SaveData;

// Builds a slot-0 save from an empty tree with only the given flags set; it is returned as a
// shared pointer so later tests can edit its portal, equipment and subquest before planning.
std::shared_ptr<SaveData> saveWith(std::initializer_list<std::string> flags) {
  auto s = SaveData::create(0, wux::text::Tree());
  s->flags.set(flags);
  return s;
}

TEST(CampPlan, BoardsAndShortcutsFollowTheBossFlags) {
  struct Case {
    std::initializer_list<std::string> flags;
    size_t boards;
    std::vector<std::string> shortcuts;
  };
  // Shortcuts depend on the number of boss flags, not which ones: "lurbe" alone gives b5, and in
  // the last case "lurbe" comes last yet b5 still leads. "kovrel" and "nalve" count as no boss, so
  // the six tutorial boards stay.
  const Case cases[] = {
      {{}, 6, {}},
      {{"kovrel", "nalve"}, 6, {}},
      {{"lurbe"}, 0, {"b5"}},
      {{"garvel", "pelmu", "gersk"}, 0, {"b5", "b7", "shinden"}},
      {{"garvel", "pembrik_z", "pelmu", "gersk", "lurbe"},
       0,
       {"b5", "b7", "shinden", "autumn", "nollo_stage"}},
  };
  for (const Case& c : cases) {
    // A fresh save per case keeps one case's flags out of the next.
    const CampPlan plan = qel::campPlan(*saveWith(c.flags));
    EXPECT_EQ(plan.boards.size(), c.boards);
    std::vector<std::string> where;
    for (const auto& s : plan.shortcuts) where.push_back(s.location);
    EXPECT_EQ(where, c.shortcuts);
  }
  const CampPlan none = qel::campPlan(*saveWith({}));
  EXPECT_EQ(none.boards.front()->position, wux::math::Vector2(-13, -10));
  // Board index 4 is the one whose text list holds two pages.
  EXPECT_EQ(none.boards[4]->texts.size(), 2u);  // the two-page board
}

TEST(CampPlan, AShortcutArrivesInFrontOfItsBoardsPoint) {
  const CampPlan plan = qel::campPlan(*saveWith({"lurbe"}));
  ASSERT_EQ(plan.shortcuts.size(), 1u);
  EXPECT_EQ(plan.shortcuts[0].text, "地下5階行き");
  EXPECT_EQ(plan.shortcuts[0].position, wux::math::Vector2(-15.829756f, -15.526793f));
  EXPECT_FLOAT_EQ(plan.shortcuts[0].arrival.x, -53.12f);
  // The arrival lies 2√2 + 1 ≈ 3.828 below 53.77, about 49.94; the 1e-4 tolerance absorbs float
  // rounding in the square root.
  EXPECT_NEAR(plan.shortcuts[0].arrival.y, 53.77f - (2.0f * std::sqrt(2.0f) + 1.0f), 1e-4);
}

TEST(CampPlan, ASavedPortalAddsItsBoardAndArrivesExactlyAtTheSavedPoint) {
  auto save = saveWith({});
  save->potal = {"b9", 12.345678f, -98.7654f};
  const CampPlan plan = qel::campPlan(*save);
  // The portal leaves the board count at six when no boss flag is set.
  EXPECT_EQ(plan.boards.size(), 6u);
  ASSERT_EQ(plan.shortcuts.size(), 1u);
  const auto& portal = plan.shortcuts[0];
  EXPECT_EQ(portal.text, "地下9階行き");
  EXPECT_EQ(portal.location, "b9");
  // A portal stands at the fixed retry position, while its arrival copies the saved coordinates
  // bit for bit, hence EXPECT_EQ rather than a float tolerance.
  EXPECT_EQ(portal.position, qel::CAMP_RETRY_POSITION);
  EXPECT_EQ(portal.arrival.x, 12.345678f);
  EXPECT_EQ(portal.arrival.y, -98.7654f);

  save->flags.set({"garvel", "pembrik_z", "pelmu"});
  EXPECT_EQ(qel::campPlan(*save).shortcuts.back().location, "b9");
  // Three boss shortcuts plus the portal make four, with the portal appended after them.
  EXPECT_EQ(qel::campPlan(*save).shortcuts.size(), 4u);
}

TEST(CampPlan, APortalToAnUnknownPlaceIsLeftOutWithAWarning) {
  auto save = saveWith({"garvel"});
  save->potal = {"nowhere", 1.0f, 2.0f};
  testing::internal::CaptureStderr();
  const CampPlan plan = qel::campPlan(*save);
  const std::string out = testing::internal::GetCapturedStderr();
  // Only the "garvel" shortcut remains; the warning must quote the unknown name.
  EXPECT_EQ(plan.shortcuts.size(), 1u);
  EXPECT_NE(out.find("\"nowhere\""), std::string::npos) << out;
}

TEST(CampPlan, TheEndingBoardAndTheTavernNews) {
  EXPECT_FALSE(qel::campPlan(*saveWith({})).secondGameBoard);
  EXPECT_TRUE(qel::campPlan(*saveWith({"ending"})).secondGameBoard);
  EXPECT_FALSE(qel::campPlan(*saveWith({})).news);
  EXPECT_TRUE(qel::campPlan(*saveWith({"pembrik_z"})).news);
  // The news shows once "pembrik_z" is set and stops once "sakaba" marks it as heard.
  EXPECT_FALSE(qel::campPlan(*saveWith({"pembrik_z", "sakaba"})).news);
}

TEST(CampPlan, SideQuestOffers) {
  behaviour::ScriptedRandom random;
  auto save = saveWith({});
  // The default weapon has rank 0: no iron ore without a better one.
  EXPECT_EQ(qel::campPlan(*save).subquest, nullptr);
  save->players[0]->equipment[0] = qel::Equipment("ironsword");
  ASSERT_GT(save->players[0]->equipment[0].rank(), 0);
  ASSERT_NE(qel::campPlan(*save).subquest, nullptr);
  EXPECT_EQ(qel::campPlan(*save).subquest->item, "iron_ore");

  save->flags.set({"kovrel"});
  EXPECT_EQ(qel::campPlan(*save).subquest, nullptr);
  save->flags.set({"kovrel", "folmek_repair"});
  // Draws are read modulo 8: 8·7+3 = 59 gives 3, meaning no offer, and 8·5 = 40 gives 0, meaning
  // rare metal.
  random.script({8 * 7 + 3, 8 * 5});  // 3: no offer; 0: rare metal
  EXPECT_EQ(qel::campPlan(*save).subquest, nullptr);
  ASSERT_NE(qel::campPlan(*save).subquest, nullptr);
  // Each of the two plans above consumed exactly one scripted draw.
  EXPECT_EQ(random.draws, 2u);
  random.script({0});
  EXPECT_EQ(qel::campPlan(*save).subquest->item, "rare_metal");
  save->flags.set({"kovrel", "folmek_repair", "pelmu"});
  random.script({0});
  // With "pelmu" added, even a draw of 0 yields no offer.
  EXPECT_EQ(qel::campPlan(*save).subquest, nullptr);

  save->subquest = "iron_ore";  // a quest is running: no offer, no draw
  const uint32_t before = random.draws;
  save->flags.set({"folmek_repair"});
  EXPECT_EQ(qel::campPlan(*save).subquest, nullptr);
  // An unchanged draw count shows the running quest is checked before any random number is drawn.
  EXPECT_EQ(random.draws, before);
}

}  // namespace
