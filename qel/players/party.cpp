#include "qel/players/party.h"

#include "qel/core/bgm.h"
#include "qel/state/equipment.h"
#include "qel/state/sceneresult.h"
#include "qel/state/timers.h"

namespace qel {

void onKnockedOut(SceneFighters* fighters, uint32_t i, Animator*) {
  wux::system::Scene& scene = *fighters->players->scene;
  if (i != 0) {
    addRessurectionTimer(scene, static_cast<int32_t>(i));
    return;
  }
  ActionSceneResult* result = ActionSceneResult::of(scene);
  if (!result->location.empty()) return;
  result->location = "base";
  result->position = wux::math::Vector2(0.0f, 0.0f);
  playBGM(Bgm::lose);
  addQuitTimer(scene, LOSE_QUIT_SECONDS);
}

void autoPotion(SaveData* save, Animator::Spawner spawner, Animator* fighter,
                Animator::CollisionContext context) {
  // A knocked-out fighter is past saving: a potion would be spent for nothing.
  if ((context.result & CollisionResult::knockedOut) != 0 || fighter->life.value == 0) return;
  uint32_t& count = save->potions[static_cast<size_t>(Potions::koukyuuKizugusuri)];
  const uint32_t heal =
      static_cast<uint32_t>(POTIONS[static_cast<size_t>(Potions::koukyuuKizugusuri)].heal);
  bool used = false;
  // In 64 bits: twice a large life must not wrap below the maximum.
  auto wants = [&]() {
    const uint64_t life = fighter->life.value, max = fighter->life.max;
    return 2 * life <= max || life + heal <= max;
  };
  while (count != 0 && wants()) {
    fighter->life.add(static_cast<int32_t>(heal));
    --count;
    used = true;
  }
  if (used && spawner)
    fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), spawner);
}

}  // namespace qel
