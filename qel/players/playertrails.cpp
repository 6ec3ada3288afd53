/*
 * Turns the players' trail table into trail renderers and the strikes that ride on them, weapon
 * class by weapon class. addPlayerTrails picks the class's rows and builds a TrajectorySource for
 * each row through sourceOf. A per-class finish step may then change the texture, handler or enter
 * hook, and only trails with both a striker and a hit handler are kept. TrajectorySource::create
 * copies the strike and hands it to the trajectory renderer, which binds it to the owner through
 * bindTrailStrike. The greatsword charge shares a TamegiriCache: readyTamegiri fills its handlers
 * at binding, and setTamegiriParameter picks one of them at each entry.
 */
#include "qel/players/playertrails.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/players/trailrows.h"
#include "qel/renderers/trail.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/movement.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

using wux::base::curry;
using Factory = Animator::SpawnerFactory;
using HandlerFactory = Animator::HandlerFactory;

constexpr const char* T0 = "$LIB/player/trajectory.png";
constexpr const char* TK = "$LIB/player/dagger/killerdagger/trajectory.png";

// Converts frames to seconds through f2t; twinrstriker's end of f2s(10) is the time of frame 10.
float f2s(int32_t frame) { return float(f2t(double(frame))); }

// Adapts a TrailSample to the sampler signature: at time t the sample writes the blade's two
// points and its radius.
bool sampleFrom(TrailSample& sample, double t, double dt, Vector3& from, Vector3& to,
                float& radius) {
  return sample(t, dt, &from, &to, &radius);
}

// Completes the trail's copy of the strike with the trail's radius, window and sampler, then binds
// it to owner through striker. segment is reset to a default Segment on every binding.
Animator::Spawner bindTrailStrike(std::shared_ptr<StrikeEventSource>& strike, StrikerMaker& striker,
                                  Animator* owner, const TrailStrike& trail) {
  strike->radius = trail.radius;
  strike->start = trail.start;
  strike->end = trail.end;
  strike->segment = StrikerSource::Segment();
  strike->sampler = curry(&sampleFrom, trail.sample);
  return qel::strike(strike.get(), striker)(owner);
}

// The hit handler of a strike: the named effect, or the special-move one
// when the skills triple the damage.
struct Effects {
  const WeaponHooks& w;
  const std::vector<std::string>& skills;

  // Sets damage and handler; "special" marks a fraction the special-move
  // skills triple.
  void set(StrikeEventSource& s, Fraction damage, const HandlerFactory& effect,
           bool special) const {
    s.damage = damage;
    s.handlerFactory = effect;
    // The hissatsu handler replaces the named one only when special is set, both hooks exist and
    // applyHissatsu returns true. applyHissatsu may rewrite the damage through its pointer even
    // when w.hissatsu is empty.
    if (special && w.applyHissatsu && w.applyHissatsu(skills, &s.damage) && w.hissatsu)
      s.handlerFactory = w.hissatsu;
  }
};

void attackOf(StrikeEventSource& s, float freeze, float knock, float angle) {
  s.attack.freeze = freeze;
  s.attack.knockback = knock;
  s.attack.angle = angle;
}

// Joins two handler factories, letting an empty one drop out: both empty gives empty, a alone
// gives a, and cons keeps a before b.
HandlerFactory chained(const HandlerFactory& a, const HandlerFactory& b) {
  if (!a) return b;
  if (!b) return a;
  return cons(a, b);
}

// The collision handler factory of a combo counter: every hit counts.
HandlerFactory countsFor(const std::shared_ptr<ComboCounter>& counter) {
  return pass(Animator::CollisionHandler(curry(&ComboCounter::onHit, counter)));
}

struct TwinRStrike {
  StrikeEventSource source;
  StrikerMaker striker;
  Animator::Spawner spawner;  // bound with the focus event, then reused
};

// Spawns the pre-bound strike at the fighter with a zero vector and the unit Y vector.
void focusTwinRStrike(TwinRStrike* s, Animator* fighter) {
  fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), s->spawner);
}

// The strike is bound with its event, while the fighter's timer stands at
// the event's animation, so that its first focus makes nothing.
Animator::Event bindTwinRStrike(std::shared_ptr<TwinRStrike>& s, Animator* fighter) {
  // Only the first call binds the spawner; every later call, for any fighter, reuses it.
  if (!s->spawner) s->spawner = strike(&s->source, s->striker)(fighter);
  return curry(&focusTwinRStrike, s);
}

// The greatsword charge's two handlers, made when its strike is bound to
// the fighter rather than at the first striker, then the strike's own.
Animator::CollisionHandler readyTamegiri(std::shared_ptr<TamegiriCache>& cache, HandlerFactory& own,
                                         Animator* fighter) {
  // Slot 0 holds the hissatsu handler and slot 1 the hit2 handler, the same slots
  // setTamegiriParameter reads. A filled slot or an empty factory is skipped.
  const HandlerFactory* makers[2] = {&cache->hissatsu, &cache->hit2};
  for (size_t slot = 0; slot < 2; ++slot)
    if (!cache->handlers[slot] && *makers[slot]) cache->handlers[slot] = (*makers[slot])(fighter);
  return own(fighter);
}

void gembrolFocus(Animator::Spawner& effect, Animator::Event& strike, Animator* fighter) {
  if (effect) fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), effect);
  strike(fighter);
}

}  // namespace

Animator::UpdaterFactory TrajectorySource::create(const StrikerMaker& striker) const {
  if (!strike.handlerFactory)
    throw std::invalid_argument("TrajectorySource: the strike has no hit handler");
  // The strike is copied here, so bindTrailStrike fills that copy and never this source's own
  // strike.
  auto copy = std::make_shared<StrikeEventSource>(strike);
  StrikeBinder binder = curry(&bindTrailStrike, std::move(copy), striker);
  return trajectory(start, end, base, tip, bone, armature, segments,
                    wux::video::Texture::Cached(wux::file::Path(texture)), std::move(binder));
}

void setTamegiriParameter(Fraction* level, std::shared_ptr<TamegiriCache> cache,
                          StrikerSource* source, Animator* striker) {
  // A striker with a parent strikes for that parent; otherwise the source's owner is the fighter.
  Animator* owner = striker->parent != nullptr ? striker->parent : source->owner;
  Fraction f = *level;
  size_t slot = 1;
  // Only a level of at least 4 tries the special move. 4/1 passes 4 >= 4 and calls applyHissatsu,
  // while 2/1 fails 2 >= 4 and uses hit2. The product is widened to 64 bits, so 4 times a large
  // denominator cannot overflow. Whatever applyHissatsu leaves in f scales the damage.
  if (int64_t(f.numerator) >= 4 * int64_t(f.denominator) && cache->applyHissatsu &&
      cache->applyHissatsu(cache->skills, &f))
    slot = 0;
  Animator::CollisionHandler& handler = cache->handlers[slot];
  const Animator::HandlerFactory& make = slot == 0 ? cache->hissatsu : cache->hit2;
  // A handler still missing at binding is made here on first use. If none can be made, the striker
  // keeps the handler it had.
  if (!handler && make) handler = make(owner);
  if (handler) striker->collision.handler = handler;
  // Damage is the level times the source's damage times the owner's attack damage; for example,
  // level 2/1 with a source damage of 1/1 doubles the owner's damage.
  striker->attack.damage = f.multiply(source->damage.multiply(owner->attack.damage));
  striker->attack.freeze = source->attack.freeze;
  striker->attack.knockback = source->attack.knockback;
  striker->attack.angle = source->attack.angle;
}

Animator::EventFactory twinrstriker(float radius, float angle, float knock,
                                    std::vector<std::string> skills,
                                    std::shared_ptr<ComboCounter> counter,
                                    const WeaponHooks& hooks) {
  auto s = std::make_shared<TwinRStrike>();
  s->striker = hooks.striker;
  StrikeEventSource& src = s->source;
  src.radius = radius;
  src.start = 0.0f;
  // The strike's window runs from 0 to the time of frame 10.
  src.end = f2s(10);
  Effects{hooks, skills}.set(src, Fraction{3, 2}, hooks.hit1, true);
  attackOf(src, 1.0f / 30.0f, knock, angle);
  src.hitRate = 8;
  // The counter's handler runs after the hit effect; when there is no effect, the counter alone
  // becomes the handler.
  if (counter) src.handlerFactory = chained(src.handlerFactory, countsFor(counter));
  return curry(&bindTwinRStrike, std::move(s));
}

void addPlayerTrails(PlayerBuild& b) {
  static const WeaponHooks NONE;
  // A build without weapon hooks reads a default-constructed WeaponHooks instead of dereferencing
  // a null pointer.
  const WeaponHooks& w = b.weapons != nullptr ? *b.weapons : NONE;
  const Effects effects{w, b.status.skills};
  // Without a striker or a hit effect no swing can hit: the trail waits.
  auto row = [&](std::string animation, const TrajectorySource& t) {
    // Each trail that is built also records its window and blade points in b.trailRows, under the
    // animation's name.
    b.trailRows.push_back({std::move(animation), t.bone, t.start, t.end, t.base, t.tip});
  };
  auto trail = [&](std::string animation, const TrajectorySource& t) {
    if (w.striker && t.strike.handlerFactory) {
      row(animation, t);
      b.trails.push_back(updaterSource({std::move(animation)}, t.create(w.striker)));
    }
  };
  auto motion = [&](std::vector<std::string> names, Animator::UpdaterFactory f) {
    // An empty factory adds no motion row.
    if (f) b.motions.push_back(updaterSource(std::move(names), std::move(f)));
  };
  TrajectorySource base;
  base.armature = b.armature;
  // The array is indexed by size_t(r.effect), so TrailEffect's values select hit1, hit2, hissatsu
  // and daggerHit in this order.
  const HandlerFactory* hits[] = {&w.hit1, &w.hit2, &w.hissatsu, &w.daggerHit};
  // The trail of a row of the table, striking with the row's values.
  auto sourceOf = [&](const PlayerTrailRow& r) {
    TrajectorySource t = base;
    t.bone = r.bone;
    t.start = f2s(r.from);
    t.end = f2s(r.to);
    t.base = Vector3(r.base[0], r.base[1], r.base[2]);
    t.tip = Vector3(r.tip[0], r.tip[1], r.tip[2]);
    // A radius of zero or less keeps the strike's default radius.
    if (r.radius > 0.0f) t.strike.radius = r.radius;
    effects.set(t.strike, Fraction{r.numerator, r.denominator}, *hits[size_t(r.effect)], r.special);
    attackOf(t.strike, r.freeze, r.knock, r.angle);
    return t;
  };
  auto trails = [&](TrailWeapon weapon, auto&& finish) {
    for (const PlayerTrailRow& r : playerTrailsOf(weapon)) {
      TrajectorySource t = sourceOf(r);
      // finish runs before trail, so a class's changes to texture, handler or enter take part both
      // in the check and in the build.
      finish(r, t);
      trail(std::string(r.animation), t);
    }
  };
  auto asIs = [](const PlayerTrailRow&, TrajectorySource&) {};

  // The class tests run in order and at most one branch runs; the deathscythe key is tested before
  // the generic greatsword branch, which would otherwise take it.
  if (b.type == int32_t(Equipment::Type::sword)) {
    trails(TrailWeapon::sword, asIs);
  } else if (b.type == int32_t(Equipment::Type::greatsword) && b.key == "deathscythe") {
    // The far edge of the sweep draws the killer dagger's trail.
    trails(TrailWeapon::deathscythe, [](const PlayerTrailRow& r, TrajectorySource& t) {
      if (r.effect == TrailEffect::hissatsu) t.texture = TK;
    });
  } else if (b.type == int32_t(Equipment::Type::greatsword)) {
    trails(TrailWeapon::greatsword, [&](const PlayerTrailRow& r, TrajectorySource& t) {
      // Only the charged swing greatsword_r1 gets a TamegiriCache; every other greatsword row
      // keeps its table values.
      if (r.animation != "greatsword_r1") return;
      auto cache = std::make_shared<TamegiriCache>();
      cache->skills = b.status.skills;
      cache->applyHissatsu = w.applyHissatsu;
      cache->hissatsu = w.hissatsu;
      cache->hit2 = w.hit2;
      // The row's own factory is wrapped: binding fills the cache first and then returns the row's
      // own handler.
      t.strike.handlerFactory = curry(&readyTamegiri, cache, t.strike.handlerFactory);
      // At each entry, enter reads the shared attack fraction to choose the damage and the
      // handler.
      t.strike.enter = curry(&setTamegiriParameter, b.attackFraction.get(), std::move(cache));
    });
  } else if (b.type == int32_t(Equipment::Type::twinblade)) {
    // The tirmo rows need a combo counter; without one, the plain twinblade rows are used.
    const bool tirmo = b.key == "tirmo" && b.combo != nullptr;
    if (tirmo) {
      // Longer blades, and every hit counts toward the fostrabellin special.
      const HandlerFactory counts = countsFor(b.combo);
      auto counted = [&](const PlayerTrailRow&, TrajectorySource& t) {
        t.strike.handlerFactory = chained(t.strike.handlerFactory, counts);
      };
      trails(TrailWeapon::tirmo, counted);
      std::vector<Animator::UpdaterFactory> ten;
      // Each fostrabellin row adds its own trailRows entry, but the renderers of all these rows
      // are packed into one updater under the single animation fostrabellin.
      for (const PlayerTrailRow& r : playerTrailsOf(TrailWeapon::fostrabellin)) {
        TrajectorySource t = sourceOf(r);
        counted(r, t);
        if (w.striker && t.strike.handlerFactory) {
          row(std::string(r.animation), t);
          ten.push_back(t.create(w.striker));
        }
      }
      // If no fostrabellin trail was built, the empty pack is not added.
      if (!ten.empty())
        b.trails.push_back(
            updaterSource({"fostrabellin"}, pack(std::span<const Animator::UpdaterFactory>(ten))));
    } else {
      trails(TrailWeapon::twinblade, asIs);
    }
    // The right attack's striker, at each start of twinblade_r1.
    Animator::EventFactory focus;
    if (b.key == "tirmo") {
      // tirmo passes b.combo here even when it is null; twinrstriker then adds no counter.
      focus = twinrstriker(2.0f, -PI_F / 2.0f, 2.0f, b.status.skills, b.combo, w);
    } else if (b.key == "gembrol") {
      Animator::EventFactory strikeFocus =
          twinrstriker(2.5f, PI_F, 3.0f, b.status.skills, nullptr, w);
      Factory effect = w.gembrolEffect;
      focus = curry(
          [](Factory& effect, Animator::EventFactory& strikeFocus,
             Animator* fighter) -> Animator::Event {
            // The effect spawner is made per fighter when the focus event is made. An empty effect
            // hook leaves it empty, and gembrolFocus then skips it.
            Animator::Spawner spawner = effect ? effect(fighter) : Animator::Spawner();
            return curry(&gembrolFocus, std::move(spawner), strikeFocus(fighter));
          },
          std::move(effect), std::move(strikeFocus));
    } else {
      focus = twinrstriker(1.1f, -PI_F / 2.0f, 2.0f, b.status.skills, nullptr, w);
    }
    // The focus motion needs both the striker and hit1; without either, twinblade_r1 strikes only
    // through its trails.
    if (w.striker && w.hit1) motion({"twinblade_r1"}, focusEvent(std::move(focus)));
  } else if (b.chargerSetter || b.charger) {
    // Any class with a charger setter or a charger updater lands here; the gersk key changes only
    // the texture.
    const char* texture = b.key == "gersk" ? "$LIB/player/onehandsword/gersk/trajectory.png" : T0;
    trails(TrailWeapon::onehandsword, [&](const PlayerTrailRow&, TrajectorySource& t) {
      t.texture = texture;
      // Each charged swing's strike runs the charger setter as it enters.
      t.strike.enter = b.chargerSetter;
    });
    // The charger updater covers the charge swings and the run, stand and avoid animations; an
    // empty updater adds no row.
    motion({"onehandsword_l0", "onehandsword_l1", "onehandsword_l2", "onehandsword_l3", "run",
            "stand", "avoid"},
           b.chargerUpdater);
  } else if (b.killerDagger) {
    // Each cut heals, with both hooks or neither.
    trails(TrailWeapon::killerdagger, [&](const PlayerTrailRow&, TrajectorySource& t) {
      t.texture = TK;
      t.strike.handlerFactory =
          w.killerHeal ? chained(w.killerHeal, t.strike.handlerFactory) : HandlerFactory();
    });
  } else if (b.tablets || b.key == "sotobaff") {
    // Both brakes are added whether or not the sotobaff rows yield any trails.
    motion({"kaopan"}, brake(1.0f));
    motion({"shotsotoba1", "shotsotoba2"}, brake(1.0f));
    trails(TrailWeapon::sotobaff, [&](const PlayerTrailRow&, TrajectorySource& t) {
      t.strike.handlerFactory =
          w.killerHeal ? chained(w.killerHeal, t.strike.handlerFactory) : HandlerFactory();
    });
  }
}

}  // namespace qel
