// A camp scene with a full party (four save slots, eight fighters built by
// the player builder, silent) made, run and dropped twenty times: the leak checker
// of the sanitizer build finds nothing left behind, and once the caches are
// warm the heap comes back to the same figure after every round.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/players/party.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/test_loop.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

// The weapons of the party: every member a different class.
const char* const WEAPONS[8] = {"ironsword",      "woodbow",     "ironvolmitar", "irontwinblade",
                                "irongreatsword", "steeldagger", "mithrildoll",  "krando"};

// The game's hooks without voices and sounds: the audio library mixes on a
// thread of its own whose allocations would blur the heap's figure.
const qel::PlayerHooks& silentHooks() {
  static const qel::PlayerHooks HOOKS = [] {
    qel::PlayerHooks h = qel::playerHooks();
    h.voice = {};
    h.weapons.sound = {};
    return h;
  }();
  return HOOKS;
}

void campRound(qeltest::SteppedLoop& loop) {
  auto scene = std::make_unique<wux::system::Scene>(loop);
  qel::SceneFighters* fighters = qel::SceneFighters::of(*scene, 8);
  qel::FighterParts parts;
  parts.createPlayer = [](qel::SceneFighters* f, std::string_view character,
                          std::span<const qel::Equipment> equipment, qel::CookBonus bonus,
                          qel::Animator::Event onKnockedOut) {
    return qel::createPlayer(silentHooks(), f, character, equipment, bonus,
                             std::move(onKnockedOut));
  };
  qel::useFighterParts(*fighters, parts);
  for (uint32_t slot = 0; slot < 4; ++slot) {
    auto save = qel::SaveData::create(slot, wux::text::Tree());
    save->players[0]->inputBinder = [](qel::FighterGetter) {};
    save->players[1]->inputBinder = {};
    save->players[0]->equipment[0] = qel::Equipment(WEAPONS[2 * slot]);
    save->players[1]->equipment[0] = qel::Equipment(WEAPONS[2 * slot + 1]);
    fighters->add(save, qel::Vector2(3.0f * float(slot), 0.0f), false);
  }
  fighters->enter();
  for (int k = 0; k < 30; ++k) {
    // The first player swings now and then.
    if (qel::Animator* a = fighters->players->items[0].animator)
      a->input->buttons[qel::Input::attack] = (k / 8) % 2 == 0;
    scene->tasks.execute();
    scene->secondTasks.execute();
  }
  ASSERT_EQ(fighters->players->items.size(), 8u);
  for (const auto& item : fighters->players->items) ASSERT_NE(item.animator, nullptr);
}

TEST(PartyScene, TwentyCampScenesWithAFullPartyLeaveTheHeapAsTheyFoundIt) {
  qeltest::SteppedLoop& loop = qeltest::testLoop(320, 240);
  loop.step = 1.0 / 30.0;
  wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
  // The first rounds fill the resource cache and the program's lasting tables.
  for (int round = 0; round < 8; ++round) campRound(loop);
  std::vector<size_t> figures;
  figures.reserve(20);  // the record of the figures must not move them
  const size_t warm = qeltest::heapBytesInUse();
  for (int round = 0; round < 20; ++round) {
    campRound(loop);
    figures.push_back(qeltest::heapBytesInUse());
  }
  for (size_t k = 0; k < figures.size(); ++k) EXPECT_EQ(figures[k], warm) << "round " << k;
}

}  // namespace
