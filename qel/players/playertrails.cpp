#include "qel/players/playertrails.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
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

float f2s(int32_t frame) { return float(f2t(double(frame))); }

bool sampleFrom(TrailSample& sample, double t, double dt, Vector3& from, Vector3& to,
                float& radius) {
  return sample(t, dt, &from, &to, &radius);
}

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
    if (special && w.applyHissatsu && w.applyHissatsu(skills, &s.damage) && w.hissatsu)
      s.handlerFactory = w.hissatsu;
  }
};

void attackOf(StrikeEventSource& s, float freeze, float knock, float angle) {
  s.attack.freeze = freeze;
  s.attack.knockback = knock;
  s.attack.angle = angle;
}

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

void focusTwinRStrike(TwinRStrike* s, Animator* fighter) {
  fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), s->spawner);
}

// The strike is bound with its event, while the fighter's timer stands at
// the event's animation, so that its first focus makes nothing.
Animator::Event bindTwinRStrike(std::shared_ptr<TwinRStrike>& s, Animator* fighter) {
  if (!s->spawner) s->spawner = strike(&s->source, s->striker)(fighter);
  return curry(&focusTwinRStrike, s);
}

// The greatsword charge's two handlers, made when its strike is bound to
// the fighter rather than at the first striker, then the strike's own.
Animator::CollisionHandler readyTamegiri(std::shared_ptr<TamegiriCache>& cache,
                                         HandlerFactory& own, Animator* fighter) {
  const HandlerFactory* makers[2] = {&cache->hissatsu, &cache->hit2};
  for (size_t slot = 0; slot < 2; ++slot)
    if (!cache->handlers[slot] && *makers[slot]) cache->handlers[slot] = (*makers[slot])(fighter);
  return own(fighter);
}

void gembrolFocus(Animator::Spawner& effect, Animator::Event& strike, Animator* fighter) {
  if (effect) fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), effect);
  strike(fighter);
}

// The killer dagger's swings, in order.
const KillerDaggerTrajectorySource KILLER_SOURCES[] = {
    {3, 1, 1, 3, "killerdagger_l0", false},
    {3, 1, 1, 3, "killerdagger_l0", true},
    {4, 1, 2, 4, "killerdagger_l1", true},
    {6, 1, 5, 7, "killerdagger_l1", false},
};

}  // namespace

Animator::UpdaterFactory TrajectorySource::create(const StrikerMaker& striker) const {
  if (!strike.handlerFactory)
    throw std::invalid_argument("TrajectorySource: the strike has no hit handler");
  auto copy = std::make_shared<StrikeEventSource>(strike);
  StrikeBinder binder = curry(&bindTrailStrike, std::move(copy), striker);
  return trajectory(start, end, base, tip, bone, armature, segments,
                    wux::video::Texture::Cached(wux::file::Path(texture)), std::move(binder));
}

void setTamegiriParameter(Fraction* level, std::shared_ptr<TamegiriCache> cache,
                          StrikerSource* source, Animator* striker) {
  Animator* owner = striker->parent != nullptr ? striker->parent : source->owner;
  Fraction f = *level;
  size_t slot = 1;
  if (int64_t(f.numerator) >= 4 * int64_t(f.denominator) && cache->applyHissatsu &&
      cache->applyHissatsu(cache->skills, &f))
    slot = 0;
  Animator::CollisionHandler& handler = cache->handlers[slot];
  const Animator::HandlerFactory& make = slot == 0 ? cache->hissatsu : cache->hit2;
  if (!handler && make) handler = make(owner);
  if (handler) striker->collision.handler = handler;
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
  src.end = f2s(10);
  Effects{hooks, skills}.set(src, Fraction{3, 2}, hooks.hit1, true);
  attackOf(src, 1.0f / 30.0f, knock, angle);
  src.hitRate = 8;
  if (counter) src.handlerFactory = chained(src.handlerFactory, countsFor(counter));
  return curry(&bindTwinRStrike, std::move(s));
}

void addPlayerTrails(PlayerBuild& b) {
  static const WeaponHooks NONE;
  const WeaponHooks& w = b.weapons != nullptr ? *b.weapons : NONE;
  const Effects effects{w, b.status.skills};
  // Without a striker or a hit effect no swing can hit: the trail waits.
  auto row = [&](std::string animation, const TrajectorySource& t) {
    b.trailRows.push_back({std::move(animation), t.bone, t.start, t.end, t.base, t.tip});
  };
  auto trail = [&](std::string animation, const TrajectorySource& t) {
    if (w.striker && t.strike.handlerFactory) {
      row(animation, t);
      b.trails.push_back(updaterSource({std::move(animation)}, t.create(w.striker)));
    }
  };
  auto motion = [&](std::vector<std::string> names, Animator::UpdaterFactory f) {
    if (f) b.motions.push_back(updaterSource(std::move(names), std::move(f)));
  };
  TrajectorySource base;
  base.armature = b.armature;

  if (b.type == int32_t(Equipment::Type::sword)) {
    struct Row {
      const char* animation;
      int32_t from, to;
      const char* bone;
      Vector3 base, tip;
      Fraction damage;
      bool special;
      float freeze, knock, angle;
      bool heavy;  // the hit2 effect, else hit1
    } rows[] = {
        {"strike0",
         3,
         6,
         "weapon.R",
         {-0.2f, 0, 0.17f},
         {-1.1f, 0, 0.17f},
         {1, 1},
         false,
         4.0f / 30.0f,
         2.0f,
         PI_F / 2.0f,
         false},
        {"strike1",
         2,
         5,
         "weapon.R",
         {-0.6f, 0, 0.17f},
         {-1.1f, 0, 0.17f},
         {1, 1},
         false,
         4.0f / 30.0f,
         2.0f,
         -PI_F / 2.0f,
         false},
        {"strike2",
         2,
         5,
         "weapon.R",
         {-0.6f, 0, 0.17f},
         {-1.1f, 0, 0.17f},
         {1, 1},
         false,
         8.0f / 30.0f,
         5.0f,
         0.0f,
         false},
        {"counter1",
         2,
         5,
         "weapon.R",
         {-0.6f, 0, 0.17f},
         {-1.1f, 0, 0.17f},
         {2, 1},
         true,
         16.0f / 30.0f,
         1.0f,
         0.0f,
         true},
        {"counter1",
         12,
         15,
         "arm1.L",
         {0.4f, 0, 0.17f},
         {0.6f, 0, 0.17f},
         {2, 1},
         true,
         16.0f / 30.0f,
         8.0f,
         0.0f,
         true},
    };
    for (const Row& r : rows) {
      TrajectorySource t = base;
      t.bone = r.bone;
      t.start = f2s(r.from);
      t.end = f2s(r.to);
      t.base = r.base;
      t.tip = r.tip;
      effects.set(t.strike, r.damage, r.heavy ? w.hit2 : w.hit1, r.special);
      attackOf(t.strike, r.freeze, r.knock, r.angle);
      trail(r.animation, t);
    }
  } else if (b.type == int32_t(Equipment::Type::greatsword) && b.key == "deathscythe") {
    const char* passes[] = {"scythe_l0", "scythe_l1"};
    const int32_t bladeFrames[2][2] = {{9, 15}, {13, 23}};
    const int32_t edgeFrames[2][2] = {{12, 14}, {16, 18}};
    for (int32_t pass = 0; pass < 2; ++pass) {
      const float angle = pass == 0 ? PI_F / 2.0f : -PI_F / 2.0f;
      TrajectorySource blade = base;
      blade.start = f2s(bladeFrames[pass][0]);
      blade.end = f2s(bladeFrames[pass][1]);
      blade.base = Vector3(-0.7f, 0.0f, 0.159f);
      blade.tip = Vector3(-1.529f, 0.0f, 0.159f);
      effects.set(blade.strike, Fraction{1, 1}, w.hit2, false);
      attackOf(blade.strike, 0.4f, 4.0f, angle);
      trail(passes[pass], blade);
      TrajectorySource edge = base;
      edge.texture = TK;
      edge.start = f2s(edgeFrames[pass][0]);
      edge.end = f2s(edgeFrames[pass][1]);
      edge.base = Vector3(-3.0f, 0.0f, 0.159f);
      edge.tip = Vector3(-3.2f, 0.0f, 0.159f);
      effects.set(edge.strike, Fraction{3, 2}, w.hissatsu, false);
      attackOf(edge.strike, 0.4f, 6.0f, angle);
      trail(passes[pass], edge);
    }
  } else if (b.type == int32_t(Equipment::Type::greatsword)) {
    struct Row {
      const char* animation;
      int32_t from, to;
      float angle;
    } rows[] = {{"greatsword_l", 12, 15, 0.0f},
                {"greatsword_l1", 10, 14, PI_F / 2.0f},
                {"greatsword_r1", 12, 15, 0.0f}};
    for (const Row& r : rows) {
      TrajectorySource t = base;
      t.start = f2s(r.from);
      t.end = f2s(r.to);
      t.base = Vector3(-0.538f, 0.0f, 0.172f);
      t.tip = Vector3(-1.742f, 0.0f, 0.172f);
      effects.set(t.strike, Fraction{1, 1}, w.hit2, false);
      attackOf(t.strike, 0.4f, 6.0f, r.angle);
      if (std::string_view(r.animation) == "greatsword_r1") {
        auto cache = std::make_shared<TamegiriCache>();
        cache->skills = b.status.skills;
        cache->applyHissatsu = w.applyHissatsu;
        cache->hissatsu = w.hissatsu;
        cache->hit2 = w.hit2;
        t.strike.handlerFactory = curry(&readyTamegiri, cache, t.strike.handlerFactory);
        t.strike.enter = curry(&setTamegiriParameter, b.attackFraction.get(), std::move(cache));
      }
      trail(r.animation, t);
    }
  } else if (b.type == int32_t(Equipment::Type::twinblade)) {
    TrajectorySource a = base;
    a.start = f2s(1);
    a.end = f2s(4);
    a.base = Vector3(-0.2f, 0.0f, 0.17f);
    a.tip = Vector3(-1.1f, 0.0f, 0.17f);
    effects.set(a.strike, Fraction{1, 1}, w.hit1, false);
    attackOf(a.strike, 1.0f / 30.0f, 1.0f, 0.0f);
    TrajectorySource bb = a;
    bb.bone = "weapon.L";
    bb.base = Vector3(0.2f, 0.0f, 0.17f);
    bb.tip = Vector3(1.1f, 0.0f, 0.17f);
    TrajectorySource c = a;
    c.start = f2s(5);
    c.end = f2s(9);
    effects.set(c.strike, Fraction{2, 1}, w.hit2, false);
    attackOf(c.strike, 0.4f, 5.0f, 0.0f);
    const bool tirmo = b.key == "tirmo" && b.combo != nullptr;
    if (tirmo) {
      // Longer blades, and every hit counts toward the fostrabellin special.
      const HandlerFactory counts = countsFor(b.combo);
      bb.base = Vector3(0.581f, -0.009f, 0.169f);
      bb.tip = Vector3(1.255f, 0.084f, 0.169f);
      bb.strike.radius = 0.4f;
      bb.strike.handlerFactory = chained(bb.strike.handlerFactory, counts);
      for (TrajectorySource* t : {&a, &c}) {
        t->base = Vector3(-0.585f, -0.009f, 0.168f);
        t->tip = Vector3(-1.942f, 0.058f, 0.168f);
        t->strike.radius = 0.8f;
        t->strike.handlerFactory = chained(t->strike.handlerFactory, counts);
      }
    }
    trail("twinblade_l1", a);
    trail("twinblade_l2", a);
    trail("twinblade_l0", bb);
    trail("twinblade_l3", bb);
    trail("twinblade_l4", bb);
    trail("twinblade_l5", c);
    if (tirmo) {
      std::vector<Animator::UpdaterFactory> ten;
      for (int32_t i = 0; i < 10; ++i) {
        TrajectorySource t = i % 2 == 0 ? bb : a;
        if (i < 8) {
          t.start = f2s(3 * i + 19);
          t.end = t.start + 2.0f / 30.0f;
          t.strike.attack.freeze = 0.2f;
          t.strike.attack.angle = PI_F;
        } else {
          t.start = f2s(51);
          t.end = f2s(61);
          t.strike.damage = Fraction{2, 1};
          t.strike.handlerFactory = chained(w.hit2, countsFor(b.combo));
          attackOf(t.strike, 0.4f, 5.0f, t.strike.attack.angle);
        }
        if (w.striker && t.strike.handlerFactory) {
          row("fostrabellin", t);
          ten.push_back(t.create(w.striker));
        }
      }
      if (!ten.empty())
        b.trails.push_back(
            updaterSource({"fostrabellin"}, pack(std::span<const Animator::UpdaterFactory>(ten))));
    }
    // The right attack's striker, at each start of twinblade_r1.
    Animator::EventFactory focus;
    if (b.key == "tirmo") {
      focus = twinrstriker(2.0f, -PI_F / 2.0f, 2.0f, b.status.skills, b.combo, w);
    } else if (b.key == "gembrol") {
      Animator::EventFactory strikeFocus =
          twinrstriker(2.5f, PI_F, 3.0f, b.status.skills, nullptr, w);
      Factory effect = w.gembrolEffect;
      focus = curry(
          [](Factory& effect, Animator::EventFactory& strikeFocus,
             Animator* fighter) -> Animator::Event {
            Animator::Spawner spawner = effect ? effect(fighter) : Animator::Spawner();
            return curry(&gembrolFocus, std::move(spawner), strikeFocus(fighter));
          },
          std::move(effect), std::move(strikeFocus));
    } else {
      focus = twinrstriker(1.1f, -PI_F / 2.0f, 2.0f, b.status.skills, nullptr, w);
    }
    if (w.striker && w.hit1) motion({"twinblade_r1"}, focusEvent(std::move(focus)));
  } else if (b.chargerSetter || b.charger) {
    const char* anims[] = {"onehandsword_l0", "onehandsword_l1", "onehandsword_l2",
                           "onehandsword_l3"};
    const int32_t ranges[4][2] = {{1, 4}, {8, 11}, {8, 11}, {13, 16}};
    const float dirs[] = {-PI_F / 2.0f, PI_F / 2.0f, -PI_F / 2.0f, PI_F / 2.0f};
    const Fraction damages[] = {{1, 1}, {2, 1}, {2, 1}, {2, 1}};
    TrajectorySource t = base;
    t.texture = b.key == "gersk" ? "$LIB/player/onehandsword/gersk/trajectory.png" : T0;
    t.base = Vector3(-0.577f, 0.0f, 0.17f);
    t.tip = Vector3(-1.577f, 0.0f, 0.17f);
    effects.set(t.strike, Fraction{1, 1}, w.hit1, false);
    attackOf(t.strike, 0.2f, 4.0f, 0.0f);
    t.strike.enter = b.chargerSetter;
    for (int32_t pass = 0; pass < 4; ++pass) {
      t.start = f2s(ranges[pass][0]);
      t.end = f2s(ranges[pass][1]);
      t.strike.damage = damages[pass];
      t.strike.attack.angle = dirs[pass];
      trail(anims[pass], t);
    }
    motion({anims[0], anims[1], anims[2], anims[3], "run", "stand", "avoid"}, b.chargerUpdater);
  } else if (b.killerDagger) {
    for (const KillerDaggerTrajectorySource& r : KILLER_SOURCES) {
      const float s = r.leftHand ? 1.0f : -1.0f;
      const bool light = r.numerator < 6;
      TrajectorySource t = base;
      t.texture = TK;
      t.bone = r.leftHand ? "weapon.L" : "weapon.R";
      t.start = f2s(r.startFrame);
      t.end = f2s(r.endFrame);
      t.base = Vector3(0.603f * s, 0.0f, 0.175f);
      t.tip = Vector3(0.932f * s, 0.0f, 0.175f);
      t.strike.damage = Fraction{r.numerator, r.denominator};
      attackOf(t.strike, light ? 4.0f / 30.0f : 8.0f / 30.0f, light ? 3.0f : 5.0f, 0.0f);
      t.strike.handlerFactory = chained(w.killerHeal, light ? w.daggerHit : w.hit2);
      if (!w.killerHeal) t.strike.handlerFactory = HandlerFactory();  // both or none
      trail(r.animation, t);
    }
  } else if (b.tablets || b.key == "sotobaff") {
    motion({"kaopan"}, brake(1.0f));
    motion({"shotsotoba1", "shotsotoba2"}, brake(1.0f));
    for (int32_t pass = 0; pass < 3; ++pass) {
      TrajectorySource t = base;
      t.start = f2s(10 * pass + 2);
      t.end = f2s(10 * pass + 7);
      const bool kick = pass == 2;
      t.bone = kick ? "leg1.R" : "arm1.L";
      t.base = kick ? Vector3(-0.06987f, -0.04998f, -0.3825f) : Vector3(0.6173f, 0.1f, 0.1705f);
      t.tip = kick ? Vector3(-0.07685f, -0.03913f, -0.7396f) : Vector3(0.6173f, -0.1f, 0.1705f);
      effects.set(t.strike, Fraction{1, 1}, kick ? w.hit2 : w.hit1, true);
      attackOf(t.strike, kick ? 8.0f / 30.0f : 4.0f / 30.0f, kick ? 8.0f : 2.0f, 0.0f);
      t.strike.handlerFactory =
          w.killerHeal ? chained(w.killerHeal, t.strike.handlerFactory) : HandlerFactory();
      trail("kaopan", t);
    }
  }
}

}  // namespace qel
