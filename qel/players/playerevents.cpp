/*
 * Fills a player build's event table. Each row binds a spawner to an animation name and frame,
 * with an offset and a direction from the fighter. Every spawner comes from the hooks in
 * b.weapons, and a row whose spawner is empty is skipped, so a missing hook drops its rows.
 * Spawners such as the swing sounds are made once and reused across many rows. Rows tied to one
 * weapon key, or to a killer-dagger state, are added only when the build matches.
 */
#include "qel/players/playerevents.h"

#include <cmath>
#include <string>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/units.h"

namespace qel {

namespace {

using Factory = Animator::SpawnerFactory;

// These are the default offset and direction of at(): no offset, facing +y. FORWARD also serves as
// an offset one unit ahead.
const Vector3 ZERO(0.0f, 0.0f, 0.0f);
const Vector3 FORWARD(0.0f, 1.0f, 0.0f);

// Two spawners are packed into one row only when both exist. If either is empty, the result is
// empty and row() drops it, so dollRSe needs both the right-doll hook and the sound hook.
Factory both(const Factory& a, const Factory& b) {
  if (!a || !b) return Factory();
  return pack(a, b);
}

}  // namespace

void addPlayerEvents(PlayerBuild& b) {
  // With no hook table, a default-constructed one stands in, and the hook tests below find its
  // hooks empty.
  static const WeaponHooks NONE;
  const WeaponHooks& w = b.weapons != nullptr ? *b.weapons : NONE;
  std::vector<EventSource>& t = b.events;
  // A row whose spawner nobody has made is left out.
  auto row = [&t](std::string animation, double frame, Vector3 offset, Vector3 direction,
                  Factory f) {
    if (f) t.push_back(EventSource{std::move(animation), frame, offset, direction, std::move(f)});
  };
  auto at = [&row](std::string animation, double frame, Factory f) {
    row(std::move(animation), frame, ZERO, FORWARD, std::move(f));
  };
  // These make sound and smoke spawners from a path. Without such a hook they return an empty
  // factory, and their rows vanish.
  auto se = [&w](std::string_view path) { return w.sound ? w.sound(path) : Factory(); };
  auto smoke = [&w](std::string_view path) { return w.smoke ? w.smoke(path) : Factory(); };
  const bool killer = b.killerDagger != nullptr;

  // The shared spawners, built before the rows.
  Factory dollL = w.dollL ? w.dollL(b.weaponPath, b.attackFraction.get(), b.unique) : Factory();
  Factory dollR = w.dollR ? w.dollR(b.weaponPath, b.target.get(), b.unique) : Factory();
  Factory dollRSe = both(dollR, se("$LIB/se/doll.wav"));
  const Factory swing = se("$LIB/se/swing.wav");
  const Factory greatSwing = se("$LIB/se/greatswing.wav");

  // Two run puffs per cycle, mirrored in x; the greatsword run puts its second puff at frame 11
  // instead of 17.
  row("run", 5, Vector3(0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  row("run", 17, Vector3(-0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  row("run_greatsword", 5, Vector3(0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  row("run_greatsword", 11, Vector3(-0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  row("run_scythe", 5, Vector3(0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  row("run_scythe", 17, Vector3(-0.05f, 0.1f, -0.5f), FORWARD, w.runSmoke);
  for (const char* n : {"strike0", "strike1", "strike2"}) at(n, 0, swing);
  at("counter0", 0, se("$LIB/se/guardswing.wav"));
  at("counter1", 0, swing);
  // counter1 swings twice, at frames 0 and 10, from one shared sound factory.
  at("counter1", 10, swing);
  for (const char* n :
       {"twinblade_l0", "twinblade_l1", "twinblade_l2", "twinblade_l3", "twinblade_l4"})
    at(n, 0, swing);
  at("twinblade_l5", 4, swing);
  at("onehandsword_l0", 1, swing);
  at("onehandsword_l1", 7, swing);
  at("onehandsword_l2", 7, swing);
  at("onehandsword_l3", 13, greatSwing);

  if (b.key == "krando") {
    // The shock wave comes three frames after the great-swing sound at frame 13.
    row("onehandsword_l3", 16, Vector3(0.0f, 2.1f, -0.6f), FORWARD, w.krandoShock);
  } else if (b.key == "gersk") {
    // Fire needs both the hook and a charger damage fraction; without either, every gersk fire row
    // below is dropped.
    const Factory fire = w.gerskFire && b.chargerDamage ? w.gerskFire(b.chargerDamage) : Factory();
    // The l1 and l2 fires start to one side and point back across the fighter: a start at +x aims
    // toward −x, and the reverse.
    row("onehandsword_l1", 8, Vector3(4.0f, 2.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), fire);
    row("onehandsword_l2", 8, Vector3(-5.0f, 1.5f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), fire);
    row("onehandsword_l2", 10, Vector3(-3.0f, 3.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), fire);
    row("onehandsword_l3", 16, Vector3(0.0f, -0.5f, 0.0f), FORWARD, fire);
    row("onehandsword_l3", 18, Vector3(-1.5f, 0.0f, 0.0f), FORWARD, fire);
    row("onehandsword_l3", 20, Vector3(1.5f, 0.5f, 0.0f), FORWARD, fire);
    row("dokan", 9, Vector3(0.0f, 0.5f, 0.0f), FORWARD, w.preDokan);
    row("dokan", 33, Vector3(0.1295f, 0.1741f, 0.4366f), FORWARD, w.kyu);
    // Kyu and dokan fire on the same frame, 33, at different offsets.
    row("dokan", 33, Vector3(0.0f, 5.5f, 0.0f), FORWARD, w.dokan);
    at("four_of_a_kind", 1, se("$LIB/se/killer.wav"));
    for (int32_t i = 0; i < 3; ++i) {
      // theta = (i+2)·π/2 gives π, 3π/2 and 2π, so copies 0, 1 and 2 aim along −x, −y and +x at
      // frames 6, 12 and 18, each from one unit ahead.
      const double theta = double(i + 2) * PI / 2.0;
      row("four_of_a_kind", 6 * i + 6, FORWARD,
          Vector3(float(std::cos(theta)), float(std::sin(theta)), 0.0f),
          w.fourKGersk ? w.fourKGersk(i) : Factory());
    }
    const Factory twinR1 = se("$LIB/player/twinblade/r1.wav");
    for (int32_t i = 0; i < 16; ++i) {
      // Sixteen laser points lie on a golden-angle spiral around the circle of radius 0.5 centred
      // on (0, 1). Each aims along its tangent (a + π/2), two frames apart, from frame 33 to 63.
      // For i = 0, c = (0.5, 1, 0) and d ≈ (0, 1, 0): the laser starts at c and its effect three
      // units back, at (0.5, −2, 0).
      const double a = double(i) * GOLDEN_ANGLE;
      const Vector3 c(float(0.5 * std::cos(a)), float(1.0 + 0.5 * std::sin(a)), 0.0f);
      const Vector3 d(float(std::cos(a + PI / 2.0)), float(std::sin(a + PI / 2.0)), 0.0f);
      const double frame = 2 * i + 33;
      row("four_of_a_kind", frame, c, d, w.fourKLaser);
      row("four_of_a_kind", frame, c - d * 3.0f, d, w.fourKLaserEffect);
      // Fire particles appear only on even i, halfway back along d, so on eight of the sixteen
      // frames.
      if (i % 2 == 0) row("four_of_a_kind", frame, c - d * 1.5f, d, w.gerskFireParticle);
      at("four_of_a_kind", frame, twinR1);
    }
    // The closing pre-dokan and dokan fire at frames 66 and 99, after the last laser at frame 63.
    row("four_of_a_kind", 66, Vector3(0.0f, 2.0f, 0.0f), FORWARD, w.fourKPreDokan);
    row("four_of_a_kind", 99, Vector3(0.0f, 2.0f, 0.0f), FORWARD, w.dokan);
  }

  // This row is added for every key whenever the pirrak hook exists.
  row("onehandsword_r", 1, Vector3(0.0f, 0.5f, 0.0f), FORWARD, w.pirrakShot);
  // Each udrelLWind call makes its own factory, which the hook table backs with a pool of its own.
  // A side of 1 or −1 picks which way the blade turns.
  if (w.udrelLWind) {
    at("udrel_l0", 1, w.udrelLWind(1.0f));
    at("udrel_l1", 2, w.udrelLWind(-1.0f));
    at("udrel_l1", 6, w.udrelLWind(-1.0f));
    // Frames 2, 5, …, 59 give twenty wind rows on udrel_l2.
    for (int32_t i = 2; i <= 59; i += 3) at("udrel_l2", i, w.udrelLWind(1.0f));
  }
  row("udrel_r", 12, FORWARD, FORWARD, w.udrelRWind);
  row("udrel_r", 54, FORWARD, FORWARD, w.udrelRWind3);

  if (killer) {
    KillerDaggerState* k = b.killerDagger.get();
    const Factory twinR1 = se("$LIB/player/twinblade/r1.wav");
    at("killerdagger_l0", 1, swing);
    at("killerdagger_l1", 2, swing);
    at("killerdagger_l1", 4, swing);
    if (w.killerLTrajectory) {
      row("killerdagger_l2", 2, Vector3(-0.1f, 0.25f, 0.0f), FORWARD, w.killerLTrajectory(0));
      row("killerdagger_l2", 12, Vector3(0.1f, 0.25f, 0.0f), FORWARD, w.killerLTrajectory(1));
      row("killerdagger_l2", 14, Vector3(0.0f, 0.25f, 0.0f), FORWARD, w.killerLTrajectory(2));
    }
    at("killerdagger_r0", 0, w.killerDaggerREffect);
    const Factory rattackB = w.killerRattackB ? w.killerRattackB(k) : Factory();
    const Factory rattack = w.killerRattack ? w.killerRattack(k) : Factory();
    // r1 alternates the B attack at frames 0 and 2 with the plain attack and the twinblade sound
    // at frames 1 and 3.
    at("killerdagger_r1", 0, rattackB);
    at("killerdagger_r1", 1, rattack);
    at("killerdagger_r1", 1, twinR1);
    at("killerdagger_r1", 2, rattackB);
    at("killerdagger_r1", 3, rattack);
    at("killerdagger_r1", 3, twinR1);
  }

  at("greatsword_l", 6, greatSwing);
  at("greatsword_l1", 6, greatSwing);
  at("greatsword_r1", 10, greatSwing);
  row("greatsword_l", 15, Vector3(0.0f, 1.5f, -0.5f), FORWARD, w.stampSmoke);
  row("greatsword_r1", 15, Vector3(0.0f, 1.5f, -0.5f), FORWARD, w.stampSmoke);
  at("scythe_l0", 6, greatSwing);
  at("scythe_l1", 6, greatSwing);
  at("scythe_r", 10, greatSwing);
  // The scythe attack starts at (−1, −1) and heads along the unit diagonal toward −x, +y.
  row("scythe_r", 15, Vector3(-1.0f, -1.0f, 0.0f), Vector3(-0.707107f, 0.707107f, 0.0f),
      w.scytheRAttack);

  at("dagger_l", 0, swing);
  at("dagger_l1", 0, swing);
  Factory throwing;
  // A killer dagger throws only through killerThrow: without that hook, no throw row is added even
  // if throwDagger exists.
  if (killer) {
    if (w.killerThrow) throwing = w.killerThrow(b.killerDagger.get());
  } else if (w.throwDagger) {
    throwing = w.throwDagger(b.dagger.get());
  }
  row("dagger_l", 2, Vector3(0.24f, 0.21f, 0.25f), FORWARD, throwing);
  row("dagger_l1", 2, Vector3(-0.24f, 0.21f, 0.25f), FORWARD, throwing);
  // The turning point binds the plain dagger state whether or not a killer-dagger state is
  // present.
  const Factory turningPoint =
      w.daggerTurningPoint ? w.daggerTurningPoint(b.dagger.get()) : Factory();
  const Factory daggerR = se("$LIB/se/dagger_r.wav");
  at("dagger_r", 1, turningPoint);
  at("dagger_r", 1, daggerR);
  at("dagger_r1", 1, turningPoint);
  at("dagger_r1", 1, daggerR);

  row("shot", 11, Vector3(0.1f, 0.4f, 0.2f), FORWARD, w.shotArrow);
  // Four left dolls, one per frame from 3 to 6, alternate sides, with the outer pair at ±1.
  row("doll_l1", 3, Vector3(0.5f, 0.4f, 0.0f), FORWARD, dollL);
  row("doll_l1", 4, Vector3(-0.5f, 0.4f, 0.0f), FORWARD, dollL);
  row("doll_l1", 5, Vector3(1.0f, 0.2f, 0.0f), FORWARD, dollL);
  row("doll_l1", 6, Vector3(-1.0f, 0.2f, 0.0f), FORWARD, dollL);
  // Only the "tembra" doll's cursor seeks the nearest enemy.
  NearestEnemy search;
  // The finder holds a shared pointer to the scene's enemies, so they stay alive as long as the
  // finder does. With no fighters or no enemies it stays empty.
  if (b.fighters != nullptr && b.fighters->enemies) {
    std::shared_ptr<SceneEnemies> enemies = b.fighters->enemies;
    search = [enemies](Vector3 p) { return enemies->findNearest(p); };
  }
  if (w.targetCursor)
    row("doll_r", -4, Vector3(0.0f, -0.2f, 0.0f), FORWARD,
        w.targetCursor(b.target.get(), b.key == "tembra" ? search : NearestEnemy()));
  // Both right-doll rows share dollRSe, which spawns the doll together with its sound.
  row("doll_r", 2, Vector3(0.0f, -0.2f, 0.0f), FORWARD, dollRSe);
  row("doll_r1", 2, Vector3(0.0f, -0.2f, 0.0f), FORWARD, dollRSe);

  const Vector3 volmitar(0.0f, 0.9f, 0.0f);
  // For "mini", the charge row also starts a star bullet. Since both() needs both spawners, a mini
  // without a star-bullet hook loses the charge row as well.
  row("volmitar_l", 18, volmitar, FORWARD,
      b.key == "mini" ? both(w.volmitarLCharge, w.starBullet) : w.volmitarLCharge);
  if (w.backImpulse) {
    // Each shot comes with a backward impulse of 5, 5 and, for the last, 7. Without shotVolmitarL,
    // none of these rows is added.
    row("volmitar_l", 34, volmitar, FORWARD, both(w.shotVolmitarL, w.backImpulse(5.0f)));
    row("volmitar_l", 55, volmitar, FORWARD, both(w.shotVolmitarL, w.backImpulse(5.0f)));
    row("volmitar_l", 73, volmitar, FORWARD, both(w.shotVolmitarL, w.backImpulse(7.0f)));
  }
  const Vector3 volmitarR(0.0f, 0.82f, -0.02f);
  // On volmitar_r, the swing sound plays at frame 5, the charge starts at 17 and the shot fires at
  // 60.
  row("volmitar_r", 5, volmitarR, FORWARD, swing);
  row("volmitar_r", 17, volmitarR, FORWARD, w.volmitarRCharge);
  row("volmitar_r", 60, volmitarR, FORWARD, w.shotVolmitarR);
  // A smoke puff that carries the twinblade r1 sound.
  row("twinblade_r1", 0, Vector3(0.0f, 0.0f, -0.5f), FORWARD,
      smoke("$LIB/player/twinblade/r1.wav"));
  at("chargeshot0", 5, w.chargeShotEffect);
  row("chargeshot2", 0, Vector3(0.1f, 0.4f, 0.2f), FORWARD, w.chargeShot);
  row("avoid", 0, Vector3(0.0f, 0.0f, -0.5f), FORWARD, w.avoidSmoke);

  if (b.key == "tirmo") {
    if (w.fostrabellinSpark)
      at("fostrabellin", 1, both(w.fostrabellinSpark(0), w.fostrabellinSpark(1)));
    const Factory r1 = smoke("$LIB/player/twinblade/r1.wav");
    const Factory laser = both(w.fbLaser, w.fostrabellinLaserEffect);
    for (size_t j = 0; j < FOSTRABELLIN_POSITIONS.size(); ++j) {
      // One laser every three frames from frame 19, each fired from a fixed point and aimed at the
      // point one unit ahead. For j = 1, p = (−2.03, 2.17) gives d = (2.03, −1.17), normalised, at
      // frame 22. No point equals (0, 1, 0), so d never has zero length.
      const double frame = 3.0 * double(j) + 19.0;
      const Vector3 p = FOSTRABELLIN_POSITIONS[j];
      Vector3 d = FORWARD - p;
      d.normalize();
      // Each laser frame also puffs smoke with the twinblade sound, half a unit toward −z.
      row("fostrabellin", frame, Vector3(0.0f, 0.0f, -0.5f), FORWARD, r1);
      row("fostrabellin", frame, p, d, laser);
    }
    at("fostrabellin", 51, smoke("$LIB/se/greatswing.wav"));
  }

  if (b.key == "sotobaff") {
    // Three kaopan impulses at frames 0, 10 and 20, each followed two frames later by a swing; the
    // last is followed by the great swing.
    for (int32_t f : {0, 10, 20}) {
      at("kaopan", f, w.strikeImpulse ? w.strikeImpulse(5.0f) : Factory());
      at("kaopan", f + 2, f < 20 ? swing : greatSwing);
    }
    // This cursor is always given the enemy finder, empty only when the scene has no enemies.
    if (w.targetCursor) at("shotsotoba0", -4, w.targetCursor(b.target.get(), search));
    // Tablets need both the hook and a tablet manager in the build, and they aim through the
    // build's target cell.
    if (w.tablets && b.tablets)
      row("shotsotoba1", -100, Vector3(0.0f, -0.5f, 0.0f), FORWARD,
          w.tablets(b.tablets.get(), b.target.get()));
  }
}

}  // namespace qel
