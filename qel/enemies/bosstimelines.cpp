// The timed events of the bosses: their sounds, smoke, strikes and the
// attack entities they start at fixed frames of their animations.
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/timelines.h"
#include "qel/starters/spawners.h"

namespace qel {

namespace {

// Frames of folmek's "attack_r" at which it throws a spanner.
constexpr int32_t FOLMEK_THROW_FRAMES[4] = {5, 21, 39, 55};

void footsteps(Timeline& t, double first, double second, Vector3 left, Vector3 right) {
  t.add("run", first, runningSmoke(), left);
  t.add("run", second, runningSmoke(), right);
}

void folmek(Timeline& t) {
  footsteps(t, 5, 17, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  t.add("attack_l", 0, startFromPool({AnimatorMaker(&createFolmekHammer)}));
  t.add("attack_l", FOLMEK_HAMMER_FRAMES[0][0], soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack_l", FOLMEK_HAMMER_FRAMES[1][0], soundEffect("$LIB/se/greatswing.wav"));
  for (int32_t frame : FOLMEK_THROW_FRAMES)
    t.add("attack_r", frame,
          pack(startFromPool({AnimatorMaker(&createSpanner)}), soundEffect("$LIB/se/swing.wav")),
          {0, 0.2f, 0});
}

}  // namespace

void addBossTimeline(EnemyBuild& b) {
  Timeline t{b.tables.events};
  const std::string& name = b.source->name;
  if (name == "folmek") folmek(t);
}

}  // namespace qel
