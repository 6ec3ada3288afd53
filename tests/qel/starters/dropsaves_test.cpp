// Picked-up rewards stored in real save slots under a temporary HOME: which
// slots get the item and which are written to disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qel/starters/drops.h"
#include "qel/state/player.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/text/tree.h"

namespace {

using qel::Equipment;
using qel::SaveData;

// One local fighter of a scene, as the scene's player list holds it.
struct Entry {
  // Raw pointers into objects owned by each test's shared pointers, which outlive the entries.
  SaveData* saveData;
  qel::Player* player;
};

// Each test gets a fresh temporary layout. written(index) reports whether save<index>.txt exists
// under that layout's home/.qel.
class DropSaves : public ::testing::Test {
 protected:
  // Emplaced per test and reset afterwards, so save files from one test never reach the next.
  void SetUp() override { layout.emplace(); }
  void TearDown() override { layout.reset(); }
  bool written(uint32_t index) const {
    return std::filesystem::exists(layout->home / ".qel" /
                                   ("save" + std::to_string(index) + ".txt"));
  }
  std::shared_ptr<qel::Player> player() {
    // A fresh player with no equipment; a test only needs a player pointer for its entries.
    return qel::Player::make("forvi", std::vector<Equipment>{}, {});
  }
  std::optional<qeltest::TempLayout> layout;
};

// The slot index equals elapsed, so written(elapsed) checks this very slot.
TEST_F(DropSaves, MoneyIsWrittenOnlyTenMinutesAfterTheLastSave) {
  for (int32_t elapsed : {599, 600}) {
    SCOPED_TRACE(elapsed);
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto slot = SaveData::create(uint32_t(elapsed), wux::text::Tree());
      auto fighter = player(), partner = player();
      std::vector<Entry> entries{{slot.get(), fighter.get()}, {slot.get(), partner.get()}};
      const int32_t now = qel::wallClockSecond();
      // Sets the slot's time reference elapsed seconds into the past.
      slot->timeReference = now - elapsed;
      slot->money = 100;
      qel::storeItem(std::span<Entry>(entries), uint32_t(25));
      // If the wall-clock second changed, elapsed may be off by one at the 600 boundary, so the
      // attempt is thrown away. Up to three tries are made.
      if (qel::wallClockSecond() != now) continue;  // the second turned over: try again
      EXPECT_EQ(slot->money, 125u) << "a player and partner share one slot";
      EXPECT_EQ(written(uint32_t(elapsed)), elapsed >= 600);
      break;
    }
  }
}

TEST_F(DropSaves, FlagItemGoesToTheFirstLocalPlayerOnly) {
  auto first = SaveData::create(1, wux::text::Tree());
  auto second = SaveData::create(2, wux::text::Tree());
  auto p = player();
  std::vector<Entry> entries{{first.get(), p.get()},
                             {first.get(), p.get()},
                             {second.get(), p.get()},
                             {second.get(), p.get()}};
  // A string_view argument selects the flag-item form of storeItem. Only the first entry's slot
  // (1) gets the flag and is written.
  qel::storeItem(std::span<Entry>(entries), std::string_view("kovrel"));
  EXPECT_TRUE(first->flags.contains("kovrel"));
  EXPECT_FALSE(second->flags.contains("kovrel"));
  EXPECT_TRUE(written(1));
  EXPECT_FALSE(written(2));

  qel::storeFlag(std::span<Entry>(entries), "gersk");
  EXPECT_TRUE(second->flags.contains("gersk")) << "a flag drop reaches every local player";
  EXPECT_TRUE(written(2));
}

TEST_F(DropSaves, UniqueEquipmentIsAlwaysWritten) {
  auto slot = SaveData::create(3, wux::text::Tree());
  auto p = player();
  std::vector<Entry> entries{{slot.get(), p.get()}};
  // A rank-5 item is already held, so the unique item must be written for being unique, not for
  // its rank.
  const Equipment strong = Equipment::random(5, 3);
  slot->freeItems.add(strong);
  const Equipment unique(qel::uniqueEquipments()[0]->key);
  qel::storeItem(std::span<Entry>(entries), unique);
  EXPECT_NE(std::find(slot->freeItems.begin(), slot->freeItems.end(), unique),
            slot->freeItems.end());
  EXPECT_TRUE(written(3));
}

TEST_F(DropSaves, ResolvedDropsFollowThePlan) {
  qel::DropPlan plan;
  plan.kind = qel::DropPlan::Kind::equipment;
  plan.rank = 2;
  plan.skillLevel = 0;
  qel::DroppedItem item = qel::resolveDrop(plan);
  EXPECT_EQ(item.kind, qel::DroppedItem::Kind::equipment);
  EXPECT_EQ(item.equipment.base->rank, 2);

  plan.kind = qel::DropPlan::Kind::unique;
  item = qel::resolveDrop(plan);
  ASSERT_NE(item.equipment.base, nullptr);
  EXPECT_NE(item.equipment.base->unique, nullptr);

  plan.kind = qel::DropPlan::Kind::money;
  plan.amount = 77;
  item = qel::resolveDrop(plan);
  EXPECT_EQ(item.kind, qel::DroppedItem::Kind::money);
  EXPECT_EQ(item.amount, 77u);

  // A small budget hides a low item: it drops as the plain item.
  plan.kind = qel::DropPlan::Kind::undefinedEquipment;
  // With a budget of 2 and showAbove 5 the item drops as plain equipment; the full
  // MAX_BONUS_POINTS budget yields an undefined item.
  plan.points = 2;
  plan.showAbove = 5;
  item = qel::resolveDrop(plan);
  EXPECT_EQ(item.kind, qel::DroppedItem::Kind::equipment);
  plan.points = qel::MAX_BONUS_POINTS;
  item = qel::resolveDrop(plan);
  EXPECT_EQ(item.kind, qel::DroppedItem::Kind::undefinedEquipment);
}

}  // namespace
