#include "qel/core/pool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "qel/core/scenekeys.h"

namespace qel {

namespace {

// Beyond this many firings a binding is sized as if it had this many; the
// pool grows if a faster owner ever needs more.
constexpr size_t MOST_FIRINGS = 4;

struct Pool {
  Animator::Create create;
  std::vector<Animator*> animators;
  size_t perFiring = 1;  // what one firing enters, times the binding's scale
};

// What a binding in progress sizes its pools by (ManyAtOnce) and where it
// gathers them (bindForRows); the animators its pools make bind their own
// pools at scale 1, ungathered.
struct Binding {
  size_t scale = 1;
  double rate = 0.0;      // repeats of a firing per second
  bool perBlow = false;   // one firing: the pools show what a blow lands
  std::vector<std::shared_ptr<Pool>>* gathered = nullptr;
};
Binding binding;

struct ScopedBinding {
  Binding previous = binding;
  explicit ScopedBinding(Binding b) { binding = b; }
  ~ScopedBinding() { binding = previous; }
  ScopedBinding(const ScopedBinding&) = delete;
  ScopedBinding& operator=(const ScopedBinding&) = delete;
};

Animator* spawnFromPool(Pool* pool, Animator::Starter* s) {
  for (Animator* a : pool->animators)
    if (a->isFree()) return a->enter(s);
  Animator* a = pool->create();
  pool->animators.push_back(a);
  return a->enter(s);
}

// The owner whose binding is making animators now: the pools those
// animators bind count toward it (its shots' and children's effects are its
// own).
const Animator* makingFor = nullptr;

// Whose effects an owner's are: the owner whose binding made it, else its
// topmost parent, else itself.
const Animator* rootOf(const Animator& owner) {
  if (makingFor != nullptr) return makingFor;
  const Animator* root = &owner;
  while (root->parent != nullptr && root->parent != root) root = root->parent;
  return root;
}

void make(Pool& p, size_t n, const Animator* root = nullptr) {
  ScopedBinding own({});
  const Animator* outer = makingFor;
  if (root != nullptr) makingFor = root;
  struct Restore {
    const Animator* outer;
    ~Restore() { makingFor = outer; }
  } restore{outer};
  p.animators.reserve(p.animators.size() + n);
  for (size_t i = 0; i < n; ++i) p.animators.push_back(p.create());
}

// What a binding keeps alive at once: perFiring for each firing alive, or
// for each repeat of one firing alive (the binding's rate), whichever is more.
size_t needOf(const Pool& p, size_t perFiring, const Animator& owner, double life) {
  if (std::isnan(life)) life = lifeOf(*p.animators.front());
  size_t firings = binding.perBlow ? 1 : firingsAlive(owner, life);
  if (binding.rate > 0.0 && life > 0.0)
    firings = std::max(firings, std::min(MOST_FIRINGS, size_t(std::ceil(binding.rate * life))));
  return perFiring * firings;
}

// What one firing of a spawner bound now enters: perFiring times the
// binding's scale.
size_t scaled(size_t perFiring) { return std::max<size_t>(1, binding.scale * perFiring); }

// A pool the owners of one scene share, and what each owner's bindings
// keep alive at once together.
struct SharedPool {
  std::shared_ptr<Pool> pool;
  std::unordered_map<const Animator*, size_t> byOwner;
};
struct ScenePools {
  std::unordered_map<std::string, SharedPool> byKey;
};

void addFirings(std::vector<std::shared_ptr<Pool>>* pools) {
  for (const auto& p : *pools) make(*p, p->perFiring);
}

}  // namespace

Animator::Spawner pool(Animator::Create create) { return pool({}, std::move(create)); }

Animator::Spawner pool(std::vector<Animator*> made, Animator::Create create) {
  auto p = wux::base::createStruct<Pool>([&](Pool* r) {
    r->create = std::move(create);
    r->animators = std::move(made);
  });
  return wux::base::curry(&spawnFromPool, p);
}

double lifeOf(const Animator& pooled) {
  return pooled.timer.length(pooled.timer.indexOf(pooled.startAnimation));
}

size_t firingsAlive(const Animator& owner, double life) {
  const double every = owner.timer.position.time;
  if (!(every > 0.0) || !(life > 0.0)) return 1;
  const double firings = std::floor(life / every) + 1.0;
  return firings >= double(MOST_FIRINGS) ? MOST_FIRINGS : size_t(firings);
}

Animator::Spawner boundPool(const Animator& owner, Animator::Create create, size_t perFiring,
                            double life) {
  auto p = std::make_shared<Pool>();
  p->create = std::move(create);
  p->perFiring = scaled(perFiring);
  if (binding.gathered) binding.gathered->push_back(p);
  const Animator* root = rootOf(owner);
  make(*p, 1, root);
  make(*p, needOf(*p, p->perFiring, owner, life) - 1, root);
  return wux::base::curry(&spawnFromPool, std::move(p));
}

Animator::Spawner scenePool(const Animator& owner, const std::string& key,
                            Animator::Create create, size_t perFiring, double life) {
  ScenePools& pools = *wux::system::SceneUnique<ScenePools, scenekey::POOLS>::get(*owner.scene);
  SharedPool& shared = pools.byKey[key];
  std::shared_ptr<Pool>& p = shared.pool;
  if (!p) {
    p = std::make_shared<Pool>();
    p->create = std::move(create);
    make(*p, 1, rootOf(owner));
  }
  // The owner's bindings add up (a chain's blows overlap); the owners do
  // not: see the header. The pool keeps its first maker, the same for
  // every key.
  const Animator* root = rootOf(owner);
  const size_t need = shared.byOwner[root] += needOf(*p, scaled(perFiring), owner, life);
  if (need > p->animators.size()) make(*p, need - p->animators.size(), root);
  return wux::base::curry(&spawnFromPool, p);
}

ManyAtOnce::ManyAtOnce(size_t times, double ratePerSecond)
    : previousScale_(binding.scale), previousRate_(binding.rate), previousPerBlow_(binding.perBlow) {
  binding.scale = previousScale_ * std::max<size_t>(1, times);
  if (ratePerSecond > 0.0) binding.rate = ratePerSecond;
}

ManyAtOnce::~ManyAtOnce() {
  binding.scale = previousScale_;
  binding.rate = previousRate_;
  binding.perBlow = previousPerBlow_;
}

void ManyAtOnce::perBlow() { binding.perBlow = true; }

SharedBinding bindForRows(const Animator::SpawnerFactory& factory, Animator* owner) {
  auto pools = std::make_shared<std::vector<std::shared_ptr<Pool>>>();
  SharedBinding bound;
  {
    ScopedBinding gathering({binding.scale, binding.rate, binding.perBlow, pools.get()});
    bound.spawner = factory(owner);
  }
  bound.addFiring = wux::base::curry(&addFirings, std::move(pools));
  return bound;
}

}  // namespace qel
