// The player event table row by row: every weapon hook is
// a recording spawner, so the rows a fighter binds (animation, frame, what
// they start) read as the table, and firing them shows when each fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/players/playerevents.h"
#include "tests/qel/players/fighter_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;
using Factory = Animator::SpawnerFactory;

// One binding as the recording factory sees it: the animation the fighter is in when the factory
// is called, the 1-based frame rounded from that time, and the label. Defaulted equality lets
// whole rows be compared.
struct Row {
  std::string animation;
  int frame;
  std::string label;
  friend bool operator==(const Row&, const Row&) = default;
};
// Lets gtest print a row as animation@frame followed by the label in failure messages.
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.animation << "@" << r.frame << " " << r.label;
}

// One firing of a recorded spawner: the label, and the owner's animation and clock time at that
// moment. It also holds the starter's position and front relative to the owner, both turned into
// the owner's axes by local.
struct Fired {
  std::string label;
  std::string animation;
  double time;
  Vector3 offset;     // in the fighter's frame
  Vector3 direction;  // likewise
};

// Looks up the current animation index in the timer's name table in reverse. An index with no name
// gives the empty string, which matches no expected animation.
std::string nameOf(const Animator* a) {
  for (const auto& [name, index] : a->timer.indices)
    if (index == a->timer.position.index) return name;
  return "";
}

// Projects a world vector onto the orientation's right, front and up axes, so the result's x, y
// and z are sideways, forward and upward. For a fighter whose front is world +x and whose right
// and up are perpendicular to it, a world (1, 0, 0) comes back as (0, 1, 0).
Vector3 local(const Animator* a, Vector3 v) {
  const auto& o = a->orientation;
  return Vector3(v.dot(o.right), v.dot(o.front), v.dot(o.up));
}

// %g drops trailing zeros, so 5.0 prints as 5 and -1.0 as -1, matching labels such as backImpulse
// 5 and udrelLWind -1.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A placeholder record for the unique weapons' states: the tables only
// hand its pointer to the hooks, which record it.
template <class T>
std::shared_ptr<T> placeholder() {
  // Uses the aliasing constructor: the returned pointer shares ownership of the int and points at
  // its storage reinterpreted as T, so the int lives as long as any copy. The hooks in this
  // fixture only test it against null.
  auto storage = std::make_shared<int>(0);
  return std::shared_ptr<T>(storage, reinterpret_cast<T*>(storage.get()));
}

class PlayerEventsTest : public qeltest::FighterSceneTest {
 protected:
  void SetUp() override {
    FighterSceneTest::SetUp();
    hooks = qel::playerHooks();
    hooks.trails = {};
    hooks.motions = {};
    // The rows the events step adds, as the fighter's table holds them.
    const qel::PlayerHooks::Step addEvents = hooks.events;
    // Each build overwrites rows. After a build, rows holds exactly the entries this step
    // appended, in order; entries added earlier by other steps are cut off at the saved size.
    hooks.events = [this, addEvents](qel::PlayerBuild& b) {
      const size_t before = b.events.size();
      addEvents(b);
      rows.assign(b.events.begin() + std::ptrdiff_t(before), b.events.end());
    };
    // Every weapon hook becomes a recording factory. Hooks that take arguments fold them into the
    // label, so a row's label shows which variant the table chose.
    qel::WeaponHooks& w = hooks.weapons;
    w.sound = [this](std::string_view p) { return record("SE " + std::string(p)); };
    w.smoke = [this](std::string_view p) { return record("smoke " + std::string(p)); };
    w.runSmoke = record("runSmoke");
    w.avoidSmoke = record("avoidSmoke");
    w.stampSmoke = record("stampSmoke");
    w.shotArrow = record("shotArrow");
    w.chargeShotEffect = record("chargeShotEffect");
    w.chargeShot = record("chargeShot");
    w.shotVolmitarL = record("shotVolmitarL");
    w.shotVolmitarR = record("shotVolmitarR");
    w.volmitarLCharge = record("volmitarLCharge");
    w.volmitarRCharge = record("volmitarRCharge");
    w.starBullet = record("starBullet");
    w.backImpulse = [this](float v) { return record("backImpulse " + number(v)); };
    w.strikeImpulse = [this](float v) { return record("strikeImpulse " + number(v)); };
    // Only a dagger fighter has a dagger state; the others' throws do nothing.
    w.throwDagger = [this](qel::DaggerState* s) {
      return record(s ? "throwDagger" : "throwDagger none");
    };
    w.daggerTurningPoint = [this](qel::DaggerState* s) {
      return record(s ? "turningPoint" : "turningPoint none");
    };
    // For mithrildoll the unique key is empty, so the label reads dollL, two spaces, then the
    // mesh.
    w.dollL = [this](std::string mesh, qel::Fraction* charge, std::string unique) {
      EXPECT_NE(charge, nullptr);
      return record("dollL " + unique + " " + mesh);
    };
    w.dollR = [this](std::string mesh, Vector3** target, std::string unique) {
      EXPECT_NE(target, nullptr);
      return record("dollR " + unique + " " + mesh);
    };
    // A null finder gives plain targetCursor. partRows expects the seeking label only for tembra's
    // doll_r and for sotobaff's shotsotoba0.
    w.targetCursor = [this](Vector3** target, qel::NearestEnemy finder) {
      EXPECT_NE(target, nullptr);
      return record(finder ? "targetCursor seeking" : "targetCursor");
    };
    w.krandoShock = record("krandoShock");
    w.gerskFire = [this](qel::FractionOf damage) {
      EXPECT_TRUE(damage);
      return record("FIRE");
    };
    w.gerskFireParticle = record("gerskFireParticle");
    w.preDokan = record("preDokan");
    w.kyu = record("kyu");
    w.dokan = record("dokan");
    w.fourKPreDokan = record("4kPreDokan");
    w.fourKLaser = record("4kLaser");
    w.fourKLaserEffect = record("4kLaserEffect");
    w.fourKGersk = [this](int32_t i) { return record("4kGersk " + std::to_string(i)); };
    w.pirrakShot = record("pirrakShot");
    w.udrelLWind = [this](float side) { return record("udrelLWind " + number(side)); };
    w.udrelRWind = record("udrelRWind");
    w.udrelRWind3 = record("udrelRWind3");
    w.killerLTrajectory = [this](int32_t i) {
      return record("killerLTrajectory " + std::to_string(i));
    };
    w.killerDaggerREffect = record("killerDaggerREffect");
    w.killerThrow = [this](qel::KillerDaggerState*) { return record("killerThrow"); };
    w.killerRattack = [this](qel::KillerDaggerState*) { return record("rattack"); };
    w.killerRattackB = [this](qel::KillerDaggerState*) { return record("rattackB"); };
    w.scytheRAttack = record("scytheRAttack");
    w.fostrabellinSpark = [this](int32_t kind) {
      return record("fostrabellinSpark " + std::to_string(kind));
    };
    w.fbLaser = record("fbLaser");
    w.fostrabellinLaserEffect = record("fbLaserEffect");
    w.tablets = [this](qel::SotobaManager* m, Vector3** target) {
      EXPECT_NE(m, nullptr);
      EXPECT_NE(target, nullptr);
      return record("tablets");
    };
    // charger gets a damage function that always returns 1/1.
    hooks.charger = [](qel::PlayerBuild& b) {
      b.chargerDamage = [](Animator*) { return qel::Fraction{1, 1}; };
    };
    // The killer dagger gets the placeholder state, and both of its chain predicates always answer
    // false.
    hooks.killerDagger = [](qel::PlayerBuild& b) {
      b.killerDagger = placeholder<qel::KillerDaggerState>();
      b.chains.daggerFree = [](int32_t*, Animator*, Animator::Context*) { return false; };
      b.chains.daggerCross = b.chains.daggerFree;
    };
    // tablets likewise gets a placeholder manager, which the tablets hook checks is not null.
    hooks.tablets = [](qel::PlayerBuild& b) { b.tablets = placeholder<qel::SotobaManager>(); };
  }

  // A spawner factory that records its binding as a table row and each
  // firing with the pose it was given.
  Factory record(std::string label) {
    // Called when a row is bound. The frame is time × 30 + 1, rounded, so a clock at −1/30 s gives
    // frame 0 and one at 0.1 s gives frame 4.
    return [this, label](Animator* owner) -> Animator::Spawner {
      const double frame = owner->timer.position.time * 30.0 + 1.0;
      bound.push_back(Row{nameOf(owner), int(std::lround(frame)), label});
      // Each firing records the starter's pose relative to the owner, in the owner's axes, and
      // returns null so nothing enters the scene.
      return [this, label, owner](Animator::Starter* s) -> Animator* {
        fired.push_back(Fired{label, nameOf(owner), owner->timer.position.time,
                              local(owner, s->position - owner->position),
                              local(owner, s->orientation.front)});
        return nullptr;
      };
    };
  }

  // Clears both records, then builds dalvek with the weapon and a woodring and enters it into the
  // players' group. During createPlayer, rows is refilled by the wrapped events step, and bound
  // gets every row the build binds.
  Animator* build(std::string_view weapon) {
    bound.clear();
    fired.clear();
    const qel::Equipment items[] = {qel::Equipment(weapon), qel::Equipment("woodring")};
    fighter =
        qel::createPlayer(hooks, fighters, "dalvek", items, qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    return fighter;
  }
  // Starts the animation at time t (as a transition would) and runs n frames.
  void run(const std::string& animation, double t, int n) {
    // Sets the clock directly, skipping any transition, then steps n frames. Rows whose time the
    // clock passes fire on those frames.
    fighter->timer.update({fighter->animationIndex(animation), t});
    frames(n);
  }

  // The labels of what a row's spawner starts, joined by " + " where the
  // row packs several (binding it again records them).
  std::string labelsOf(const qel::EventSource& e) {
    // Binding the row again appends one Row per spawner it packs. Those rows are read into the
    // label and then cut off, so bound stays as the build left it.
    const size_t before = bound.size();
    e.spawnerFactory(fighter);
    std::string out;
    for (size_t k = before; k < bound.size(); ++k)
      out += (out.empty() ? "" : " + ") + bound[k].label;
    bound.resize(before);
    return out;
  }

  qel::PlayerHooks hooks;
  Animator* fighter = nullptr;
  std::vector<Row> bound;
  std::vector<Fired> fired;
  std::vector<qel::EventSource> rows;
};

// The labels the sound hook gives for the three sound files the table uses most.
const std::string SWING = "SE $LIB/se/swing.wav";
const std::string GREATSWING = "SE $LIB/se/greatswing.wav";
const std::string R1 = "SE $LIB/player/twinblade/r1.wav";

// One row of the fighters' event table as its Part lists it: animation,
// frame, offset and direction in the fighter's frame, and what it starts
// (the labels the recording hooks give, " + " between packed spawners).
struct PartRow {
  std::string animation;
  double frame;
  Vector3 offset;
  Vector3 direction;
  std::string spawner;
};

// The table for a weapon: rows 1 to 104 in the order they are added, the
// rows of a key only for that key, the killer-dagger rows only for it.
std::vector<PartRow> partRows(const std::string& key, const std::string& mesh) {
  const bool unique = key != "ironsword" && key != "mithrildoll";
  const std::string u = unique ? key : "";
  const bool killer = key == "killerdagger";
  const Vector3 O(0.0f, 0.0f, 0.0f), F(0.0f, 1.0f, 0.0f);
  std::vector<PartRow> t;
  auto add = [&t](std::string animation, double frame, Vector3 offset, Vector3 direction,
                  std::string spawner) {
    t.push_back({std::move(animation), frame, offset, direction, std::move(spawner)});
  };
  auto at = [&](std::string animation, double frame, std::string spawner) {
    add(std::move(animation), frame, O, F, std::move(spawner));
  };
  // The run dust falls at the feet, with the left and right steps mirrored in x.
  const Vector3 stepL(0.05f, 0.1f, -0.5f), stepR(-0.05f, 0.1f, -0.5f);
  add("run", 5, stepL, F, "runSmoke");
  add("run", 17, stepR, F, "runSmoke");
  add("run_greatsword", 5, stepL, F, "runSmoke");
  add("run_greatsword", 11, stepR, F, "runSmoke");
  add("run_scythe", 5, stepL, F, "runSmoke");
  add("run_scythe", 17, stepR, F, "runSmoke");
  for (const char* a : {"strike0", "strike1", "strike2"}) at(a, 0, SWING);
  at("counter0", 0, "SE $LIB/se/guardswing.wav");
  at("counter1", 0, SWING);
  at("counter1", 10, SWING);
  for (const char* a :
       {"twinblade_l0", "twinblade_l1", "twinblade_l2", "twinblade_l3", "twinblade_l4"})
    at(a, 0, SWING);
  at("twinblade_l5", 4, SWING);
  at("onehandsword_l0", 1, SWING);
  at("onehandsword_l1", 7, SWING);
  at("onehandsword_l2", 7, SWING);
  at("onehandsword_l3", 13, GREATSWING);
  if (key == "krando") add("onehandsword_l3", 16, Vector3(0.0f, 2.1f, -0.6f), F, "krandoShock");
  if (key == "gersk") {
    add("onehandsword_l1", 8, Vector3(4.0f, 2.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), "FIRE");
    add("onehandsword_l2", 8, Vector3(-5.0f, 1.5f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), "FIRE");
    add("onehandsword_l2", 10, Vector3(-3.0f, 3.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), "FIRE");
    add("onehandsword_l3", 16, Vector3(0.0f, -0.5f, 0.0f), F, "FIRE");
    add("onehandsword_l3", 18, Vector3(-1.5f, 0.0f, 0.0f), F, "FIRE");
    add("onehandsword_l3", 20, Vector3(1.5f, 0.5f, 0.0f), F, "FIRE");
    add("dokan", 9, Vector3(0.0f, 0.5f, 0.0f), F, "preDokan");
    add("dokan", 33, Vector3(0.1295f, 0.1741f, 0.4366f), F, "kyu");
    add("dokan", 33, Vector3(0.0f, 5.5f, 0.0f), F, "dokan");
    at("four_of_a_kind", 1, "SE $LIB/se/killer.wav");
    // θ = (i + 2)·π/2: facing −x, −y, then +x.
    const Vector3 facing[3] = {{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i)
      add("four_of_a_kind", 6 * i + 6, F, facing[i], "4kGersk " + std::to_string(i));
    // Sixteen beams sit at multiples of the golden angle on a circle of radius 0.5 around (0, 1),
    // each pointing along the tangent. For example, i = 0 gives the beam at (0.5, 1, 0) facing (0,
    // 1, 0) at frame 33. Its effect sits 3 units back at (0.5, −2, 0), and since 0 is even it also
    // gets a fire particle at (0.5, −0.5, 0). The frames run 33, 35, …, 63.
    for (int i = 0; i < 16; ++i) {
      const double a = i * 2.399949894539843;
      const Vector3 c(float(0.5 * std::cos(a)), float(1.0 + 0.5 * std::sin(a)), 0.0f);
      const Vector3 d(float(-std::sin(a)), float(std::cos(a)), 0.0f);  // a + π/2
      add("four_of_a_kind", 2 * i + 33, c, d, "4kLaser");
      add("four_of_a_kind", 2 * i + 33, c - d * 3.0f, d, "4kLaserEffect");
      if (i % 2 == 0) add("four_of_a_kind", 2 * i + 33, c - d * 1.5f, d, "gerskFireParticle");
      at("four_of_a_kind", 2 * i + 33, R1);
    }
    add("four_of_a_kind", 66, Vector3(0.0f, 2.0f, 0.0f), F, "4kPreDokan");
    add("four_of_a_kind", 99, Vector3(0.0f, 2.0f, 0.0f), F, "dokan");
  }
  add("onehandsword_r", 1, Vector3(0.0f, 0.5f, 0.0f), F, "pirrakShot");
  at("udrel_l0", 1, "udrelLWind 1");
  at("udrel_l1", 2, "udrelLWind -1");
  at("udrel_l1", 6, "udrelLWind -1");
  // i runs 2, 5, …, 59, giving twenty winds, the count that UdrelL2FiresItsTwentyWinds checks.
  for (int i = 2; i <= 59; i += 3) at("udrel_l2", i, "udrelLWind 1");
  add("udrel_r", 12, F, F, "udrelRWind");
  add("udrel_r", 54, F, F, "udrelRWind3");
  if (killer) {
    at("killerdagger_l0", 1, SWING);
    at("killerdagger_l1", 2, SWING);
    at("killerdagger_l1", 4, SWING);
    add("killerdagger_l2", 2, Vector3(-0.1f, 0.25f, 0.0f), F, "killerLTrajectory 0");
    add("killerdagger_l2", 12, Vector3(0.1f, 0.25f, 0.0f), F, "killerLTrajectory 1");
    add("killerdagger_l2", 14, Vector3(0.0f, 0.25f, 0.0f), F, "killerLTrajectory 2");
    at("killerdagger_r0", 0, "killerDaggerREffect");
    at("killerdagger_r1", 0, "rattackB");
    at("killerdagger_r1", 1, "rattack");
    at("killerdagger_r1", 1, R1);
    at("killerdagger_r1", 2, "rattackB");
    at("killerdagger_r1", 3, "rattack");
    at("killerdagger_r1", 3, R1);
  }
  at("greatsword_l", 6, GREATSWING);
  at("greatsword_l1", 6, GREATSWING);
  at("greatsword_r1", 10, GREATSWING);
  add("greatsword_l", 15, Vector3(0.0f, 1.5f, -0.5f), F, "stampSmoke");
  add("greatsword_r1", 15, Vector3(0.0f, 1.5f, -0.5f), F, "stampSmoke");
  at("scythe_l0", 6, GREATSWING);
  at("scythe_l1", 6, GREATSWING);
  at("scythe_r", 10, GREATSWING);
  add("scythe_r", 15, Vector3(-1.0f, -1.0f, 0.0f), Vector3(-0.707107f, 0.707107f, 0.0f),
      "scytheRAttack");
  at("dagger_l", 0, SWING);
  at("dagger_l1", 0, SWING);
  // Only a dagger fighter has a dagger state; the others' throws do nothing.
  const std::string throwing = killer ? "killerThrow" : "throwDagger none";
  const std::string turning = killer ? "turningPoint" : "turningPoint none";
  add("dagger_l", 2, Vector3(0.24f, 0.21f, 0.25f), F, throwing);
  add("dagger_l1", 2, Vector3(-0.24f, 0.21f, 0.25f), F, throwing);
  at("dagger_r", 1, turning);
  at("dagger_r", 1, "SE $LIB/se/dagger_r.wav");
  at("dagger_r1", 1, turning);
  at("dagger_r1", 1, "SE $LIB/se/dagger_r.wav");
  add("shot", 11, Vector3(0.1f, 0.4f, 0.2f), F, "shotArrow");
  const std::string dollL = "dollL " + u + " " + mesh;
  add("doll_l1", 3, Vector3(0.5f, 0.4f, 0.0f), F, dollL);
  add("doll_l1", 4, Vector3(-0.5f, 0.4f, 0.0f), F, dollL);
  add("doll_l1", 5, Vector3(1.0f, 0.2f, 0.0f), F, dollL);
  add("doll_l1", 6, Vector3(-1.0f, 0.2f, 0.0f), F, dollL);
  const Vector3 below(0.0f, -0.2f, 0.0f);
  // Frame −4 lies before the animation's first frame. Only tembra's cursor is made seeking.
  add("doll_r", -4, below, F, key == "tembra" ? "targetCursor seeking" : "targetCursor");
  // The doll's right shot packs its sound with the doll spawner, so one row carries both labels.
  const std::string dollR = "dollR " + u + " " + mesh + " + SE $LIB/se/doll.wav";
  add("doll_r", 2, below, F, dollR);
  add("doll_r1", 2, below, F, dollR);
  const Vector3 hand(0.0f, 0.9f, 0.0f);
  // mini packs a star bullet with the charge. Every volmitar shot packs a back impulse, and the
  // last one is 7.
  add("volmitar_l", 18, hand, F,
      key == "mini" ? "volmitarLCharge + starBullet" : "volmitarLCharge");
  add("volmitar_l", 34, hand, F, "shotVolmitarL + backImpulse 5");
  add("volmitar_l", 55, hand, F, "shotVolmitarL + backImpulse 5");
  add("volmitar_l", 73, hand, F, "shotVolmitarL + backImpulse 7");
  const Vector3 handR(0.0f, 0.82f, -0.02f);
  add("volmitar_r", 5, handR, F, SWING);
  add("volmitar_r", 17, handR, F, "volmitarRCharge");
  add("volmitar_r", 60, handR, F, "shotVolmitarR");
  const Vector3 feet(0.0f, 0.0f, -0.5f);
  add("twinblade_r1", 0, feet, F, "smoke $LIB/player/twinblade/r1.wav");
  at("chargeshot0", 5, "chargeShotEffect");
  add("chargeshot2", 0, Vector3(0.1f, 0.4f, 0.2f), F, "chargeShot");
  add("avoid", 0, feet, F, "avoidSmoke");
  if (key == "tirmo") {
    at("fostrabellin", 1, "fostrabellinSpark 0 + fostrabellinSpark 1");
    // For each point, the beam's direction is the unit vector from the point toward (0, 1, 0); j =
    // 0, the origin, gives (0, 1, 0). Each point also gets a smoke row at the feet on the same
    // frame, on frames 19, 22, …, 40.
    const float P[8][2] = {{0.0f, 0.0f},   {-2.03f, 2.17f},  {3.18f, 1.6f},   {-2.9f, -0.67f},
                           {1.98f, 3.56f}, {-0.87f, -2.23f}, {-1.49f, 3.88f}, {2.35f, -1.38f}};
    for (int j = 0; j < 8; ++j) {
      const Vector3 pj(P[j][0], P[j][1], 0.0f);
      Vector3 d = F - pj;
      d.normalize();
      add("fostrabellin", 3 * j + 19, feet, F, "smoke $LIB/player/twinblade/r1.wav");
      add("fostrabellin", 3 * j + 19, pj, d, "fbLaser + fbLaserEffect");
    }
    at("fostrabellin", 51, "smoke $LIB/se/greatswing.wav");
  }
  if (key == "sotobaff") {
    // kaopan has an impulse at frames 0, 10 and 20, each followed two frames later by a swing
    // sound; the last sound is the heavy one.
    for (int f : {0, 10, 20}) {
      at("kaopan", f, "strikeImpulse 5");
      at("kaopan", f + 2, f < 20 ? SWING : GREATSWING);
    }
    at("shotsotoba0", -4, "targetCursor seeking");
    // −100 lies far before the first frame, so this row fires when the animation is entered.
    add("shotsotoba1", -100, Vector3(0.0f, -0.5f, 0.0f), F, "tablets");
  }
  return t;
}

std::string text(const Vector3& v) {
  return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

// For each weapon, the rows the events step added are compared index by index with partRows. The
// animation and frame must match exactly, and so must the labels from rebinding. Offset and
// direction are checked per component within 1e-5, because the golden-angle and normalised values
// are not exact in float.
TEST_F(PlayerEventsTest, EachWeaponBindsTheTableRowsInOrderWithTheirPlaces) {
  const struct {
    const char* weapon;
    std::string mesh;
  } weapons[] = {
      {"ironsword", "$LIB/player/sword/iron/body.wuxm"},
      {"mithrildoll", "$LIB/player/doll/mithril/body.wuxm"},
      {"krando", "$LIB/player/onehandsword/krando/body.wuxm"},
      {"gersk", "$LIB/player/onehandsword/gersk/body.wuxm"},
      {"killerdagger", "$LIB/player/dagger/killerdagger/body.wuxm"},
      {"tirmo", "$LIB/player/twinblade/tirmo/body.wuxm"},
      {"sotobaff", "$LIB/player/doll/sotobaff/body.wuxm"},
      {"tembra", "$LIB/player/doll/tembra/body.wuxm"},
      {"mini", "$LIB/player/volmitar/mini/body.wuxm"},
  };
  for (const auto& w : weapons) {
    SCOPED_TRACE(w.weapon);
    build(w.weapon);
    const std::vector<PartRow> expected = partRows(w.weapon, w.mesh);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t k = 0; k < rows.size(); ++k) {
      const qel::EventSource& got = rows[k];
      const PartRow& e = expected[k];
      SCOPED_TRACE("row " + std::to_string(k) + ": " + e.animation + "@" +
                   std::to_string(int(e.frame)) + " " + e.spawner);
      EXPECT_EQ(got.animation, e.animation);
      EXPECT_EQ(got.frame, e.frame);
      EXPECT_EQ(labelsOf(got), e.spawner);
      for (auto [g, x] : {std::pair{got.offset, e.offset}, std::pair{got.direction, e.direction}}) {
        EXPECT_NEAR(g.x, x.x, 1e-5f) << text(g) << " " << text(x);
        EXPECT_NEAR(g.y, x.y, 1e-5f) << text(g) << " " << text(x);
        EXPECT_NEAR(g.z, x.z, 1e-5f) << text(g) << " " << text(x);
      }
    }
  }
}

// ironsword still binds the volmitar rows, since partRows adds them for every key. 80 frames cover
// frame 73. Each firing must come in the first frame at or after its row's time.
TEST_F(PlayerEventsTest, EachRowFiresOncePerRunAtItsFrame) {
  build("ironsword");
  run("volmitar_l", 0.0, 80);
  std::vector<std::pair<std::string, double>> got;
  for (const Fired& f : fired) {
    ASSERT_EQ(f.animation, "volmitar_l");
    got.push_back({f.label, f.time});
  }
  const std::vector<std::string> labels = {"volmitarLCharge", "shotVolmitarL", "backImpulse 5",
                                           "shotVolmitarL",   "backImpulse 5", "shotVolmitarL",
                                           "backImpulse 7"};
  ASSERT_EQ(got.size(), labels.size());
  // Each shot and its back impulse are packed in one row, so they share a frame.
  const int frames[] = {18, 34, 34, 55, 55, 73, 73};
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, labels[k]);
    // The first frame whose time reaches the row's time.
    // (The row's time is kept in single precision: a frame may fall just short.)
    EXPECT_GE(got[k].second, qel::f2t(frames[k]) - 1e-6);
    EXPECT_LE(got[k].second, qel::f2t(frames[k]) + 1.0 / 30.0 + 1e-6);
    EXPECT_EQ(fired[k].offset, Vector3(0.0f, 0.9f, 0.0f));
  }
  // A second run fires them all again, once each.
  fired.clear();
  // Starting the clock at 0 again lets the rows fire anew, so the same seven come again and no
  // more.
  run("volmitar_l", 0.0, 80);
  EXPECT_EQ(fired.size(), labels.size());

  // Offsets and directions are the fighter's own frame.
  fired.clear();
  // scythe_r fires its swing sound at frame 10 and the attack at 15. The attack's direction
  // (−0.707107, 0.707107, 0) comes back unchanged in the fighter's axes.
  run("scythe_r", 0.0, 20);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[1].label, "scytheRAttack");
  EXPECT_EQ(fired[1].offset, Vector3(-1.0f, -1.0f, 0.0f));
  EXPECT_NEAR(fired[1].direction.x, -0.707107f, 1e-5f);
  EXPECT_NEAR(fired[1].direction.y, 0.707107f, 1e-5f);
}

TEST_F(PlayerEventsTest, TheUniqueRowsFireOncePerRunAtTheirFrames) {
  // Each animation runs once from its first frame to its end: every row
  // the weapon bound to it fires once, in the order of the frames, in the
  // first frame whose time reaches the row's time.
  struct Case {
    const char* weapon;
    std::vector<std::string> animations;
  } cases[] = {
      {"krando", {"onehandsword_l3", "onehandsword_r"}},
      {"gersk",
       {"onehandsword_l1", "onehandsword_l2", "onehandsword_l3", "dokan", "four_of_a_kind"}},
      {"udrel", {"udrel_l0", "udrel_l1", "udrel_l2", "udrel_r"}},
      {"killerdagger",
       {"killerdagger_l0", "killerdagger_l1", "killerdagger_l2", "killerdagger_r0",
        "killerdagger_r1", "dagger_l"}},
      {"deathscythe", {"scythe_r"}},
      {"tirmo", {"fostrabellin"}},
      {"sotobaff", {"kaopan", "shotsotoba0", "shotsotoba1"}},
  };
  for (const Case& c : cases) {
    build(c.weapon);
    // A copy of the bindings made by build. The expected rows for an animation are stable-sorted
    // by frame, so rows sharing a frame keep their table order.
    const std::vector<Row> rows = bound;
    for (const std::string& animation : c.animations) {
      SCOPED_TRACE(std::string(c.weapon) + " " + animation);
      std::vector<Row> expected;
      for (const Row& r : rows)
        if (r.animation == animation) expected.push_back(r);
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Row& a, const Row& b) { return a.frame < b.frame; });
      ASSERT_FALSE(expected.empty());
      const int index = fighter->animationIndex(animation);
      // Counts the whole frames the animation lasts. The 1e-6 keeps a length of exactly n frames
      // from flooring to n − 1.
      const int length = int(std::floor(fighter->timer.length(index) * 30.0 + 1e-6));
      ASSERT_GE(length, expected.back().frame) << "the data holds the last row's frame";
      fired.clear();
      run(animation, 0.0, length);
      // One run: what fires after the animation wrapped belongs to the next.
      std::vector<Fired> got;
      for (const Fired& f : fired) {
        if (f.animation != animation) continue;
        // A time going back means the clock wrapped into a second run, so the rest is dropped.
        if (!got.empty() && f.time < got.back().time) break;
        got.push_back(f);
      }
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].label, expected[k].label) << "row " << k;
        // Rows before the first frame, such as shotsotoba1 at −100, are due when the run starts at
        // 0.
        const double due = std::max(qel::f2t(expected[k].frame), 0.0);
        EXPECT_GE(got[k].time, due - 1e-6) << expected[k];
        EXPECT_LE(got[k].time, due + 1.0 / 30.0 + 1e-6) << expected[k];
      }
    }
  }
}

TEST_F(PlayerEventsTest, AnEntryBeforeTheFirstFrameFiresWhatLiesAtOrBeforeIt) {
  build("ironsword");
  // strike0 from a stand starts four frames early: its swing (frame 0, at
  // -1/30 s) sounds three frames after the press.
  fighter->input->buttons[qel::Input::attack] = true;
  int pressed = -1;
  // Attack stays held until the first firing, for at most 8 frames.
  for (int k = 0; k < 8 && fired.empty(); ++k) {
    frame();
    if (pressed < 0 && nameOf(fighter) == "strike0") pressed = k;
  }
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].label, SWING);
  EXPECT_NEAR(fired[0].time, -1.0 / 30.0, 1e-6);

  // The doll's right attack puts its cursor up at its first frame (-4).
  fired.clear();
  build("mithrildoll");
  // The first frame only switches to doll_r. The cursor row fires on the second frame, while the
  // clock still reads the entry time of −4/30 s.
  fighter->input->buttons[qel::Input::special] = true;
  frame();
  ASSERT_EQ(nameOf(fighter), "doll_r");
  EXPECT_TRUE(fired.empty());
  frame();
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(fired[0].label, "targetCursor");
  EXPECT_NEAR(fired[0].time, -4.0 / 30.0, 1e-6);
}

TEST_F(PlayerEventsTest, TheDollRowsFireAtTheirFramesAndOffsets) {
  build("mithrildoll");
  const std::string mesh = "$LIB/player/doll/mithril/body.wuxm";
  // mithrildoll has no unique key, so these labels carry two spaces.
  const std::string dollL = "dollL  " + mesh, dollR = "dollR  " + mesh;
  const std::string dollSe = "SE $LIB/se/doll.wav";
  const Vector3 below(0.0f, -0.2f, 0.0f);
  struct Expected {
    std::string label;
    int frame;
    Vector3 offset;
  };
  struct Case {
    const char* animation;
    int start;  // entered at start / 30 s, as its transition does
    std::vector<Expected> rows;
  } cases[] = {
      {"doll_l1",
       0,
       {{dollL, 3, Vector3(0.5f, 0.4f, 0.0f)},
        {dollL, 4, Vector3(-0.5f, 0.4f, 0.0f)},
        {dollL, 5, Vector3(1.0f, 0.2f, 0.0f)},
        {dollL, 6, Vector3(-1.0f, 0.2f, 0.0f)}}},
      {"doll_r", -4, {{"targetCursor", -4, below}, {dollR, 2, below}, {dollSe, 2, below}}},
      {"doll_r1", 0, {{dollR, 2, below}, {dollSe, 2, below}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    for (int pass = 0; pass < 2; ++pass) {  // once per run
      fired.clear();
      // Running 11 − start frames takes each animation through frame 10 from where it enters: 11
      // frames for those entered at 0, and 15 for doll_r entered at −4.
      run(c.animation, c.start / 30.0, 11 - c.start);
      ASSERT_EQ(fired.size(), c.rows.size());
      for (size_t k = 0; k < c.rows.size(); ++k) {
        const Expected& e = c.rows[k];
        EXPECT_EQ(fired[k].label, e.label);
        EXPECT_EQ(fired[k].animation, c.animation);
        // The first frame whose time reaches the row's, or the entry.
        const double at = std::max(qel::f2t(e.frame), c.start / 30.0);
        EXPECT_GE(fired[k].time, at - 1e-6);
        EXPECT_LE(fired[k].time, at + 1.0 / 30.0 + 1e-6);
        EXPECT_NEAR(fired[k].offset.x, e.offset.x, 1e-5f);
        EXPECT_NEAR(fired[k].offset.y, e.offset.y, 1e-5f);
        EXPECT_NEAR(fired[k].offset.z, e.offset.z, 1e-5f);
      }
    }
  }
}

TEST_F(PlayerEventsTest, UdrelL2FiresItsTwentyWinds) {
  build("udrel");
  // 70 frames carry the clock past frame 59, where the last wind is.
  run("udrel_l2", 0.0, 70);
  int winds = 0;
  for (const Fired& f : fired) winds += f.label == "udrelLWind 1" && f.animation == "udrel_l2";
  EXPECT_EQ(winds, 20);
}

TEST_F(PlayerEventsTest, TheKaopanSwingsSoundLightTwiceThenHeavy) {
  build("sotobaff");
  run("kaopan", 0.0, 30);
  std::vector<std::pair<std::string, int>> sounds;
  // Converts the times back into 1-based frames as record computes them; the check then allows one
  // frame either way.
  for (const Fired& f : fired)
    if (f.label.rfind("SE ", 0) == 0)
      sounds.push_back({f.label, int(std::lround(f.time * 30.0 + 1.0))});
  const std::vector<std::pair<std::string, int>> expected = {
      {SWING, 2}, {SWING, 12}, {GREATSWING, 22}};
  ASSERT_EQ(sounds.size(), expected.size());
  for (size_t k = 0; k < sounds.size(); ++k) {
    EXPECT_EQ(sounds[k].first, expected[k].first);
    EXPECT_NEAR(sounds[k].second, expected[k].second, 1);
  }
}

}  // namespace
