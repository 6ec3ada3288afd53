// Side quests are found by item key only.
#include "qel/state/subquest.h"

#include <gtest/gtest.h>

#include "qel/state/characters.h"
#include "qel/state/locations.h"

namespace {

using qel::SubQuest;

TEST(SubQuestTest, LookUpByItemKey) {
  ASSERT_NE(SubQuest::find("iron_ore"), nullptr);
  EXPECT_EQ(SubQuest::find("iron_ore")->carrier, "darvune");
  EXPECT_EQ(SubQuest::find("rare_metal")->location, "b7");
  EXPECT_EQ(SubQuest::find("rare_metal")->request.size(), 3u);
  for (const char* key : {"", "iron", "IRON_ORE", "rare_metal "})
    EXPECT_EQ(SubQuest::find(key), nullptr) << key;
  // Every quest names a roster character and a floor with a carrier spot.
  for (const auto& q : SubQuest::items()) {
    EXPECT_NE(qel::findCharacter(q.requester), nullptr);
    const qel::Location* l = qel::findLocation(q.location);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->bossPositions.empty());
  }
}

}  // namespace
