// The weapon trails of the kinds that swing a weapon, each striking along
// its ribbon, and the focus strikes that attack motions start each time
// their animation starts.

#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/shots.h"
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

constexpr float HEAVY_FREEZE = 16.0f / 30.0f;
constexpr float FOCUS_FREEZE = 8.0f / 30.0f;

using StrikeValues = TrailStrikeValues;

// The strike source of one trail, filled by the trail when it is bound.
Animator::Spawner bindTrailStrike(std::shared_ptr<StrikeEventSource>& source, Animator* owner,
                                  const TrailStrike& trail) {
  source->start = trail.start;
  source->end = trail.end;
  source->radius = trail.radius;
  source->segment = {};
  source->sampler = [sample = trail.sample](double t, double dt, Vector3& from, Vector3& to,
                                            float& radius) {
    return sample(t, dt, &from, &to, &radius);
  };
  return strike(source.get(), strikerMaker())(owner);
}

// The focus strikes: one strike source per enemy and animation, spawned at
// the enemy's own pose each time the animation starts.
struct FocusStrike {
  float radius;
  float end;
  float angle;
  bool heavy;
  bool segment;
  Vector3 p1, p2;
  AnimatorMaker effect;  // spawned from its pool before the strike, when set
};

bool fixedSegment(Vector3& p1, Vector3& p2, double, double, Vector3& from, Vector3& to) {
  from = p1;
  to = p2;
  return true;
}

void spawnAtOwner(Animator::Spawner& spawner, Animator* owner, Animator*) {
  Animator::Starter s;
  s.position = owner->position;
  s.orientation = owner->orientation;
  s.group = owner->group;
  spawner(&s);
}

Animator::Event bindFocusSpawn(AnimatorMaker& maker, Animator* owner) {
  return curry(&spawnAtOwner, startFromPool({maker})(owner), owner);
}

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
  if (f.effect) spawner = pack(startFromPool({f.effect})(owner), spawner);
  // The spawner's pool keeps its own copy of the source's values.
  return curry(&spawnAtOwner, std::move(spawner), owner);
}

Animator::UpdaterFactory focusStrike(FocusStrike f) {
  return focusEvent(curry(&bindFocusStrike, f));
}

}  // namespace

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
  return {};
}

void addWeaponTrails(EnemyBuild& b) {
  auto& rows = b.tables.trails;
  const std::string& name = b.source->name;
  const StrikeValues heavy{{1, 1}, HEAVY_FREEZE, 8.0f, true};
  const StrikeValues light{{1, 1}, 0.4f, 6.0f, false};
  auto row = [&](const char* animation, float from, float to, const char* bone, Vector3 p1,
                 Vector3 p2, const StrikeValues& v, uint32_t samples = 32) {
    rows.push_back(
        {{animation},
         enemyTrail(float(f2t(from)), float(f2t(to)), p1, p2, bone, b.armature, samples, v)});
  };
  if (name == "virlesh") {
    const StrikeValues doubled{{2, 1}, HEAVY_FREEZE, 8.0f, true};
    row("attack0", 41, 46, "plummedar.r", {-0.516f, -0.652f, -0.096f}, {-0.516f, 0.0f, -0.096f},
        doubled);
    row("attack0", 41, 46, "plummedar..l", {0.516f, -0.652f, -0.096f}, {0.516f, 0.0f, -0.096f},
        doubled);
  } else if (name == "maid_boomerang") {
    row("attack_l", 15, 21, "weapon.R", {-0.52f, 0, 0.17f}, {-1.38f, 0, 0.17f}, light);
    row("attack_l", 37, 42, "weapon.R", {-0.52f, 0, 0.17f}, {-1.38f, 0, 0.17f}, light);
  } else if (name == "chibi_gembrol") {
    row("attack0", 17, 25, "zenwan.r", {-0.513f, 0.0044f, 0.122f}, {-1.913f, 0.0044f, 0.122f},
        light);
  } else if (name == "pelmu") {
    row("attack_l", 3, 12, "arm1.L", {0.3f, 0, 0.17f}, {1.6f, 0, 0.17f}, heavy);
  } else if (name == "darvune") {
    row("attack_l", 2, 6, "arm1.L", {0.53f, 0.01f, 0.17f}, {1.03f, 0.01f, 0.17f}, heavy);
    row("attack_l1", 2, 6, "arm1.R", {-0.53f, 0.01f, 0.17f}, {-1.03f, 0.01f, 0.17f}, heavy);
  } else if (name == "garvel") {
    const Vector3 p1(-0.57f, 0.03f, 0.17f), p2(-1.13f, -0.09f, 0.17f);
    row("attack_l", 2, 6, "weapon.R", p1, p2, heavy);
    row("attack_l1", 1, 5, "weapon.R", p1, p2, heavy);
    row("attack_r", 11, 15, "weapon.R", p1, p2, heavy);
  } else if (name == "pembrik_z") {
    row("attack0_0", 72, 76, "zenwan.r", {0.272f, 0.1f, -0.5f}, {0.272f, -0.1f, -0.5f}, heavy, 8);
    row("attack0_1", 72, 76, "zenwan.l", {-0.272f, 0.1f, -0.5f}, {-0.272f, -0.1f, -0.5f}, heavy, 8);
  } else if (name == "gersk") {
    const StrikeValues strong{{5, 4}, HEAVY_FREEZE, 8.0f, true};
    const Vector3 p1(-0.47f, -0.09f, 0.03f), p2(-0.47f, -1.8f, 0.03f);
    row("attack0", 41, 46, "te.r", p1, p2, strong);
    row("attack0", 61, 67, "te.r", p1, p2, strong);
  } else if (name == "belvasho") {
    const Vector3 p1(-0.5f, -0.1f, 0.0f), p2(-0.5f, -0.6f, 0.0f);
    row("attack0", 27, 30, "scythe", p1, p2, light);
    row("attack0", 53, 57, "scythe", p1, p2, light);
  } else if (name == "nollo") {
    const Vector3 p1(0.61f, 0, 0), p2(1.4f, 0, 0);
    row("attack0", 45, 49, "kestrune", p1, p2, light);
    row("attack0", 66, 70, "kestrune", p1, p2, light);
    row("attack0", 92, 97, "kestrune", p1, p2, light);
  } else if (name == "gembrol") {
    row("attack0", 24, 29, "zenwan.r", {-1.38f, 0.15f, 0.73f}, {-2.57f, 0.15f, 0.73f},
        {{1, 1}, 0.4f, 6.0f, true});
  } else if (name == "pindrel" || name == "zorvalna") {
    const bool pindrel = name == "pindrel";
    auto armature = wux::video::ArmatureFile::opCall(
        wux::file::Path(b.folder + (pindrel ? "armature_trajectory.wuxa" : "armature_crow.wuxa")));
    rows.push_back({{"attack_l"},
                    loadMesh(armature, {b.folder + (pindrel ? "trajectory.wuxm" : "crow.wuxm")})});
  }
}

}  // namespace qel
