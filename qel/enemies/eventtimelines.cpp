// The timed events of every kind: sounds, smoke, pushes, strikes, shots and
// attacks at fixed frames of its animations. A spawner marked as shared by
// several rows is one object: those rows share one pool.
#include <memory>

#include "qel/core/pool.h"
#include "qel/core/units.h"
#include "qel/enemies/timelines.h"

#include "qel/enemies/shots.h"
#include "qel/starters/effects.h"
#include "qel/starters/spawners.h"
#include "qel/starters/strikes.h"
#include "wux/audio/sound.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"

namespace qel {

namespace {

using wux::base::curry;

// The strike of a timeline: its record lives with the factory.
Animator::Spawner bindStrike(std::shared_ptr<StrikeEventSource>& source, Animator* owner) {
  // strike receives a raw pointer. It stays valid because the curried factory built in enemyStrike
  // holds the shared_ptr for as long as that factory lives.
  return strike(source.get(), strikerMaker())(owner);
}

// One spawner for every row that binds it to the same enemy; each further
// row readies its pools for the firings of one more row.
struct SharedSpawner {
  // factory is the wrapped factory. owner is the enemy it was last bound to. bound is the binding
  // made for that enemy.
  SpawnerFactory factory;
  Animator* owner = nullptr;
  SharedBinding bound;
};
Animator::Spawner bindShared(std::shared_ptr<SharedSpawner>& s, Animator* owner) {
  // A new owner, or no binding yet, builds a fresh binding. Repeating the same owner means another
  // row of that enemy's timeline. Example: drums adds one shared shot three times at frame 69,
  // giving one bind followed by two addFiring calls.
  if (s->owner != owner || !s->bound.spawner) {
    s->owner = owner;
    s->bound = bindForRows(s->factory, owner);
  } else {
    s->bound.addFiring();
  }
  return s->bound.spawner;
}

}  // namespace

// The sound is loaded when the factory is built, not at each firing.
SpawnerFactory soundEffect(const char* path) {
  return play(wux::audio::Sound(wux::file::Path(path)));
}

SpawnerFactory smokeWith(const char* path) {
  return smoke(smokeMaker(), wux::audio::Sound(wux::file::Path(path)));
}

SpawnerFactory runningSmoke() { return runSmoke(smokeMaker()); }

// Each call makes its own SharedSpawner. Only rows handed this same returned factory share a pool;
// calling shared again on the same factory gives a second, separate pool.
SpawnerFactory shared(SpawnerFactory factory) {
  auto s = std::make_shared<SharedSpawner>();
  s->factory = std::move(factory);
  return curry(&bindShared, s);
}

SpawnerFactory enemyStrike(const EnemyStrike& s) {
  auto source = std::make_shared<StrikeEventSource>();
  source->radius = s.radius;
  // The frame bounds go through f2t, so start and end are in the time unit the strike compares
  // against, not in frames.
  source->start = float(f2t(s.from));
  source->end = float(f2t(s.to));
  source->damage = s.damage;
  source->attack.freeze = s.freeze;
  source->attack.knockback = s.knock;
  source->attack.angle = 0.0f;
  source->hitRate = s.rehit;
  source->handlerFactory = s.heavy ? heavyHit() : lightHit();
  // Without segment, no segment callback is set. With it, the lambda ignores both time arguments
  // and always returns p1 and p2, so the line stays fixed for the whole window.
  if (s.segment)
    source->segment = [p1 = s.p1, p2 = s.p2](double, double, Vector3& from, Vector3& to) {
      from = p1;
      to = p2;
      return true;
    };
  return curry(&bindStrike, source);
}

namespace {

// 8/30 ≈ 0.267 and 16/30 ≈ 0.533, used by the strikes of the lighter and the heavier kinds.
constexpr float HIT_STOP = 8.0f / 30.0f;
constexpr float HEAVY_STOP = 16.0f / 30.0f;
// Half a unit down on z. Walk and run smoke is placed here.
constexpr Vector3 FOOT(0.0f, 0.0f, -0.5f);

// The flag picks the water bullet; anything else gets the leaf bullet.
SpawnerFactory fairyBullet(bool water) {
  return startFromPool({AnimatorMaker(water ? &createWaterBullet : &createLeafBullet)});
}

void spirits(EnemyBuild& b, Timeline& t) {
  const std::string& name = b.source->name;
  t.add("walk", 1, smokeWith("$LIB/enemy/onryou_kei/walk.wav"), FOOT);
  t.add("attack0", 51, soundEffect("$LIB/se/swing.wav"));
  // The speed scales from the kind's item: onryou_kei at 0.75 gives 0.75 × 50 / 7 ≈ 5.36, and
  // hitodama_kon at 1 gives ≈ 7.14. The other two spirits fire a high shot, with their name
  // curried into the maker.
  if (name == "onryou_kei" || name == "hitodama_kon")
    t.add("attack1", 69, shotOnryou(b.item->speed * 50.0f / 7.0f));
  else
    t.add("attack1", 69,
          startFromPool({AnimatorMaker(curry(
              [](std::string& kind, Animator* owner) { return createHighOnryouShot(kind, owner); },
              name))}));
  // The strike window, frames 51 to 53, opens on the same frame as the swing sound.
  t.add("attack0", 51,
        {0.2f, 51, 53, {10, 8}, HIT_STOP, 5.0f, false, true, {0, 0, 0}, {0, 0.5f, 0}, 0});
}

// taiko and wasurerareta differ only in their shot: taiko fires shotTaikoOnryou, wasurerareta
// fires the wasure shot.
void drums(EnemyBuild& b, Timeline& t) {
  const bool taiko = b.source->name == "taiko";
  t.add("walk", 1, smokeWith("$LIB/enemy/taiko/walk.wav"), FOOT);
  t.add("attack0", 49, soundEffect("$LIB/se/swing.wav"));
  t.add("attack1", 69, soundEffect("$LIB/se/shotarrow.wav"));
  SpawnerFactory shot =
      shared(taiko ? shotTaikoOnryou() : startFromPool({AnimatorMaker(&createWasureShot)}));
  // D is 1/√2, so (D, D, 0) and (−D, D, 0) have length 1 and lie halfway between the x and y axes.
  constexpr float D = 0.7071068f;
  t.add("attack1", 69, shot, {0, 0, -1});
  t.add("attack1", 69, shot, {0.5f, 0, -1}, {D, D, 0});
  t.add("attack1", 69, shot, {-0.5f, 0, -1}, {-D, D, 0});
  // Compared with the spirits, this strike is wider (1.5 against 0.2) and uses HEAVY_STOP. It
  // opens on the swing frame, 49.
  t.add("attack0", 49,

        {1.5f, 49, 51, {10, 8}, HEAVY_STOP, 5.0f, true, true, {0, 1.5f, -2}, {0, 2, 1}, 0});
}

// attack0 swings and lunges at frame 78 and strikes from 80 to 104. attack1 spawns the bullet with
// the charge sound at 14, and plays the shot sound at 69.
void fairies(EnemyBuild& b, Timeline& t) {
  const bool water = b.source->name == "water_fairy";
  t.add("walk", 1, smokeWith("$LIB/enemy/water_fairy/walk.wav"), FOOT);
  t.add("attack0", 78, pack(soundEffect("$LIB/se/swing.wav"), addFrontImpulse(10.0f)));
  t.add("attack1", 14, fairyBullet(water), {0, 0.9f, 0});
  t.add("attack1", 14, soundEffect("$LIB/enemy/water_fairy/charge.wav"));
  t.add("attack1", 69, soundEffect("$LIB/enemy/water_fairy/shot.wav"));
  t.add("attack0", 80,
        {0.2f, 80, 104, {1, 1}, HIT_STOP, 5.0f, false, true, {0, 0, 0}, {0, 1, 0}, 0});
}

// Two puffs per cycle, at frames 4 and 13, offset ±0.08 on x: one for each foot.
void runSteps(Timeline& t, const char* animation) {
  t.add(animation, 4, runningSmoke(), {0.08f, 0.21f, -0.5f});
  t.add(animation, 13, runningSmoke(), {-0.08f, 0.21f, -0.5f});
}

}  // namespace

// Kinds are matched by name. Any name not listed falls through to addBossTimeline, including ids
// the table lacks; the remaining table rows are all bosses.
void addEventTimeline(EnemyBuild& b) {
  // The timeline writes straight into the build's event and strike tables.
  Timeline t{b.tables.events, b.tables.strikes};
  const std::string& name = b.source->name;
  if (name == "onryou_kei" || name == "hitodama_kon" || name == "hitodama_nen" ||
      name == "hitodama_baku") {
    spirits(b, t);
  } else if (name == "taiko" || name == "wasurerareta") {
    drums(b, t);
  } else if (name == "water_fairy" || name == "leaf_fairy") {
    fairies(b, t);
  } else if (name == "usagi") {
    t.add("attack1", 1, soundEffect("$LIB/player/twinblade/r1.wav"));
    t.add("run", 1, runningSmoke(), FOOT);
  } else if (name == "fire_fairy") {
    runSteps(t, "run");
  } else if (name == "maid_fairy" || name == "maid_subleader") {
    runSteps(t, "run");
    runSteps(t, "attack1");
  } else if (name == "maid_boomerang") {
    runSteps(t, "run");
    // attack_l lunges twice: an impulse at 1 with a swing at 11, then an impulse and a swing
    // together at 31. attack_r throws the boomerang at 27 and plays the catch sound at 71, both
    // 0.7 up.
    t.add("attack_l", 1, addStrikeImpulse(4.0f));
    t.add("attack_l", 11, soundEffect("$LIB/se/swing.wav"));
    t.add("attack_l", 31, addStrikeImpulse(4.0f));
    t.add("attack_l", 31, soundEffect("$LIB/se/swing.wav"));
    t.add("attack_r", 20, soundEffect("$LIB/se/swing.wav"), {0, 0.7f, 0});
    t.add("attack_r", 27, startFromPool({AnimatorMaker(&createMaidBoomerang)}), {0, 0.7f, 0});
    t.add("attack_r", 71, soundEffect("$LIB/se/catch.wav"), {0, 0.7f, 0});
  } else if (name == "chibi_gembrol") {
    t.add("run", 3, runningSmoke(), FOOT);
    t.add("run", 10, runningSmoke(), FOOT);
    t.add("attack0", 14, soundEffect("$LIB/se/swing.wav"));
    // chibi_gembrol's radius is 0.8, so this gives 0.8 × 0.5 × 1.25 = 0.5.
    const float radius = b.item->radius * 0.5f * 1.25f;
    // A single long strike across frames 21 to 81 of attack2, rather than one per sound.
    t.add("attack2", 21, {radius, 21, 81, {1, 1}, 0.4f, 5.0f, true, false, {}, {}, 1});
    // The loop takes f = 25, 35, 45, 55, 65 and 75, so six blade sounds play inside the strike
    // window.
    for (int32_t f = 25; f <= 75; f += 10)
      t.add("attack2", f, soundEffect("$LIB/player/twinblade/r1.wav"));
  } else {
    addBossTimeline(b);
  }
}

}  // namespace qel
