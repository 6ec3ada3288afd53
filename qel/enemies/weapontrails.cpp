// The weapon trails of the kinds that swing a weapon (the rows of
// trailrows.h), each striking along its ribbon, and the focus strikes that
// attack motions start each time their animation starts.

#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/shots.h"
#include "qel/enemies/trailrows.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/trail.h"
#include "qel/starters/spawners.h"
#include "qel/starters/strikes.h"
#include "qel/updaters/gui.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

using wux::base::curry;

// The hit-stop of the heavy trail blows: 16 frames at 30 per second, about 0.53 s. Focus strikes
// freeze for half of that, 8 frames.
constexpr float HEAVY_FREEZE = 16.0f / 30.0f;
constexpr float FOCUS_FREEZE = 8.0f / 30.0f;

// Turns a table row's TrailBlow into {damage, freeze, knock, heavy effect}. For example,
// heavyStrong gives 5/4 damage, a 16/30 s freeze, knock 8 and the heavy effect. The two light
// kinds freeze for 0.4 s with knock 6 and differ only in the effect flag.
TrailStrikeValues strikeValuesOf(TrailBlow blow) {
  switch (blow) {
    case TrailBlow::heavyDouble: return {{2, 1}, HEAVY_FREEZE, 8.0f, true};
    case TrailBlow::heavy: return {{1, 1}, HEAVY_FREEZE, 8.0f, true};
    case TrailBlow::heavyStrong: return {{5, 4}, HEAVY_FREEZE, 8.0f, true};
    case TrailBlow::light: return {{1, 1}, 0.4f, 6.0f, false};
    case TrailBlow::lightHeavy: return {{1, 1}, 0.4f, 6.0f, true};
  }
  // An enumerator outside the cases falls through to value-initialised strike values.
  return {};
}

// The strike source of one trail, filled by the trail when it is bound.
Animator::Spawner bindTrailStrike(std::shared_ptr<StrikeEventSource>& source, Animator* owner,
                                  const TrailStrike& trail) {
  // Fills the source that enemyTrail made with damage and hit values: the window and radius come
  // from the trail. The fixed segment is cleared so that the sampled ribbon gives the strike's
  // ends.
  source->start = trail.start;
  source->end = trail.end;
  source->radius = trail.radius;
  source->segment = {};
  // Adapts the trail's pointer-taking sample to the source's reference signature and passes its
  // result through unchanged.
  source->sampler = [sample = trail.sample](double t, double dt, Vector3& from, Vector3& to,
                                            float& radius) {
    return sample(t, dt, &from, &to, &radius);
  };
  // The strike is bound to the owner only after the source holds every value it reads.
  return strike(source.get(), strikerMaker())(owner);
}

// The focus strikes: one strike source per enemy and animation, spawned at
// the enemy's own pose each time the animation starts.
struct FocusStrike {
  // The strike's radius, copied into the source.
  float radius;
  // The strike's end time, counted from its start, which bindFocusStrike sets to 0.
  float end;
  // Passed on as the attack's angle. usagi uses PI/2 and the others 0.
  float angle;
  bool heavy;
  // When true, p1 and p2 give the strike a fixed segment through fixedSegment.
  bool segment;
  Vector3 p1, p2;
  AnimatorMaker effect;  // spawned from its pool before the strike, when set
};

// A segment callback that ignores both times, always yields p1 to p2 and never fails.
bool fixedSegment(Vector3& p1, Vector3& p2, double, double, Vector3& from, Vector3& to) {
  from = p1;
  to = p2;
  return true;
}

// Starts the spawner at the owner's current position, orientation and group. The third Animator
// argument is ignored.
void spawnAtOwner(Animator::Spawner& spawner, Animator* owner, Animator*) {
  Animator::Starter s;
  s.position = owner->position;
  s.orientation = owner->orientation;
  s.group = owner->group;
  spawner(&s);
}

// Only spawns a pooled entity at the owner's pose, with no strike of its own. fire_fairy uses it
// for its fire ball, which does its own hitting.
Animator::Event bindFocusSpawn(AnimatorMaker& maker, Animator* owner) {
  return curry(&spawnAtOwner, startFromPool({maker})(owner), owner);
}

// Each bound enemy gets its own source. Only the radius, end, angle, effect kind and segment come
// from f; damage 1/1, 8 re-hits, an 8/30 s freeze and knock 10 are fixed.
Animator::Event bindFocusStrike(FocusStrike& f, Animator* owner) {
  auto source = std::make_shared<StrikeEventSource>();
  source->radius = f.radius;
  source->start = 0.0f;
  source->end = f.end;
  source->damage = Fraction{1, 1};
  source->hitRate = 8;
  source->attack.freeze = FOCUS_FREEZE;
  source->attack.knockback = 10.0f;
  source->attack.angle = f.angle;
  source->handlerFactory = f.heavy ? heavyHit() : lightHit();
  if (f.segment) source->segment = curry(&fixedSegment, f.p1, f.p2);
  Animator::Spawner spawner = strike(source.get(), strikerMaker())(owner);
  // pack joins the effect's pool spawner to the strike's spawner, so that one event starts both.
  if (f.effect) spawner = pack(startFromPool({f.effect})(owner), spawner);
  // The spawner's pool keeps its own copy of the source's values.
  return curry(&spawnAtOwner, std::move(spawner), owner);
}

// f is held by value inside the curried event, so the factory keeps its own FocusStrike;
// focusEvent binds it once per enemy.
Animator::UpdaterFactory focusStrike(FocusStrike f) {
  return focusEvent(curry(&bindFocusStrike, f));
}

}  // namespace

// The source holds the hit values and is shared by the factory and each trail bound from it.
// bindTrailStrike adds the window, radius and sampler when the trail binds.
Animator::UpdaterFactory enemyTrail(float start, float end, Vector3 p1, Vector3 p2,
                                    const char* bone,
                                    std::shared_ptr<wux::video::Armature> armature,
                                    uint32_t samples, const TrailStrikeValues& values) {
  auto source = std::make_shared<StrikeEventSource>();
  source->damage = values.damage;
  source->attack.freeze = values.freeze;
  source->attack.knockback = values.knock;
  source->attack.angle = 0.0f;
  source->handlerFactory = values.heavy ? heavyHit() : lightHit();
  return trajectory(start, end, p1, p2, bone, std::move(armature), samples,
                    wux::video::Texture::Cached(wux::file::Path("$LIB/player/trajectory.png")),
                    curry(&bindTrailStrike, source));
}

Animator::UpdaterFactory focusStrikeOf(std::string_view kind) {
  // near and reach lie along the figure's forward +y axis, 0.5 and 1.1 units ahead of its centre.
  const Vector3 near(0.0f, 0.5f, 0.0f), reach(0.0f, 1.1f, 0.0f);
  if (kind == "hendrel") return focusStrike({1.0f, 100.0f, 0.0f, false, false, {}, {}, {}});
  if (kind == "usagi")
    return focusStrike({1.1f, float(f2t(10)), PI_F / 2.0f, false, false, {}, {}, {}});
  if (kind == "maid_fairy" || kind == "maid_subleader")
    return focusStrike(
        {0.5f, float(f2t(100)), 0.0f, false, true, near, Vector3(0.0f, 1.0f, 0.0f), {}});
  if (kind == "pindrel")
    return focusStrike({1.1f, float(f2t(10)), 0.0f, false, true, near, reach, {}});
  if (kind == "wolb")
    return focusStrike({1.1f, float(f2t(10)), 0.0f, false, true, near, reach,
                        AnimatorMaker(&createWolbastuStrikeEffect)});
  if (kind == "vaskurn")
    return focusStrike({1.1f, float(f2t(10)), 0.0f, false, true, near, reach,
                        AnimatorMaker(&createVaskurnStrikeEffect)});
  if (kind == "fire_fairy")
    return focusEvent(curry(&bindFocusSpawn, AnimatorMaker(&createFireFairyBullet)));
  if (kind == "giga_dammerl")
    return focusStrike({2.2f, float(f2t(100)), 0.0f, true, true, Vector3(0.0f, 0.5f, -1.0f),
                        Vector3(0.0f, 3.087f, -1.0f), AnimatorMaker()});
  // Kinds without a focus strike get an empty factory.
  return {};
}

// Adds one trail updater per table row of the kind, applied in the row's animation. Window frames
// become seconds through f2t, so frames 41 to 46 map to their times at 30 per second.
void addWeaponTrails(EnemyBuild& b) {
  auto& rows = b.tables.trails;
  const std::string& name = b.source->name;
  for (const EnemyTrailRow& t : enemyTrailsOf(name)) {
    const Vector3 p1(t.p1[0], t.p1[1], t.p1[2]), p2(t.p2[0], t.p2[1], t.p2[2]);
    const std::string bone(t.bone);
    rows.push_back({{std::string(t.animation)},
                    enemyTrail(float(f2t(float(t.from))), float(f2t(float(t.to))), p1, p2,
                               bone.c_str(), b.armature, t.samples, strikeValuesOf(t.blow))});
  }
  // pindrel and zorvalna also get a mesh shown in "attack_l". It uses its own armature file, and
  // both files are loaded from the enemy's folder.
  if (name == "pindrel" || name == "zorvalna") {
    const bool pindrel = name == "pindrel";
    auto armature = wux::video::ArmatureFile::opCall(
        wux::file::Path(b.folder + (pindrel ? "armature_trajectory.wuxa" : "armature_crow.wuxa")));
    rows.push_back({{"attack_l"},
                    loadMesh(armature, {b.folder + (pindrel ? "trajectory.wuxm" : "crow.wuxm")})});
  }
}

}  // namespace qel
