#include "qel/core/pool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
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

size_t firingsEvery(double every, double life) {
  if (!(every > 0.0) || !(life > 0.0)) return 1;
  const double firings = std::floor(life / every) + 1.0;
  return firings >= double(MOST_FIRINGS) ? MOST_FIRINGS : size_t(firings);
}

// What a binding's pool must hold, taken when it is bound: its firings
// come every `every` seconds (the owner's timer then), each entering
// perFiring animators living `life` seconds (NaN: the first one's), or
// repeating `rate` times a second; perBlow counts one firing.
struct Need {
  size_t perFiring = 1;
  double every = 0.0;
  double rate = 0.0;
  bool perBlow = false;
  double life = std::numeric_limits<double>::quiet_NaN();
};

Need needAt(size_t perFiring, const Animator& owner, double life) {
  return Need{perFiring, owner.timer.position.time, binding.rate, binding.perBlow, life};
}

// What a binding keeps alive at once: perFiring for each firing alive, or
// for each repeat of one firing alive (the binding's rate), whichever is more.
// The pool holds at least one animator.
size_t needOf(const Pool& p, const Need& n) {
  const double life = std::isnan(n.life) ? lifeOf(*p.animators.front()) : n.life;
  size_t firings = n.perBlow ? 1 : firingsEvery(n.every, life);
  if (n.rate > 0.0 && life > 0.0)
    firings = std::max(firings, std::min(MOST_FIRINGS, size_t(std::ceil(n.rate * life))));
  return n.perFiring * firings;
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

// A binding whose pool is made later (FillLater), an animator at a time:
// first to its need (for a scene pool, what the owner's bindings hold
// together), or by `extra` animators (a further firing).
// Where the timers its animators may read stood when it was bound: its
// owner's, and those its own binding's fill had put back (the owners the
// animators it makes were made for). A build at once makes them while the
// timers stand there (an owner's events bind while its timer stands at the
// event), so a fill puts them back while it makes them.
struct Timers {
  std::vector<std::pair<Animator*, Animator::Timer::Position>> at;
  void add(Animator* a) {
    for (auto& [animator, position] : at)
      if (animator == a) {
        position = a->timer.position;
        return;
      }
    at.emplace_back(a, a->timer.position);
  }
};

// The timers the fill making animators now has put back, or null.
const Timers* puttingBack = nullptr;

Timers timersFor(Animator* owner) {
  Timers t;
  if (puttingBack != nullptr)
    for (const auto& [animator, position] : puttingBack->at) t.add(animator);
  if (owner != nullptr) t.add(owner);
  return t;
}

struct Fill {
  std::shared_ptr<Pool> pool;
  const Animator* root = nullptr;  // whose effects they are (makingFor)
  SharedPool* shared = nullptr;    // a scene pool's record
  Need need;
  Timers timers;
  size_t extra = 0;
  size_t target = 0;
  bool sized = false;
  double lastStep = 0.0;  // seconds its last animator took: the next costs about as much
};

// Puts a fill's timers where they stood at its binding while it makes
// animators, then back where the scene left them.
class PutBack {
 public:
  explicit PutBack(const Timers& t) : timers_(t), outer_(puttingBack) {
    live_.reserve(t.at.size());
    for (const auto& [animator, position] : t.at) {
      live_.push_back(animator->timer.position);
      animator->timer.position = position;
    }
    puttingBack = &t;
  }
  ~PutBack() {
    puttingBack = outer_;
    for (size_t i = 0; i < live_.size(); ++i) timers_.at[i].first->timer.position = live_[i];
  }
  PutBack(const PutBack&) = delete;
  PutBack& operator=(const PutBack&) = delete;

 private:
  const Timers& timers_;
  const Timers* outer_;
  std::vector<Animator::Timer::Position> live_;
};

// The scene's bindings waiting, oldest first, and whether its task runs.
struct PoolFills {
  wux::system::Scene* scene = nullptr;
  std::deque<Fill> waiting;
  bool running = false;
  void initialize(wux::system::Scene& s) { scene = &s; }
};

// The fills of the innermost FillLater, or null: bind at once.
PoolFills* fillingLater = nullptr;

int32_t fillSome(PoolFills* fills, int32_t);

void later(Fill fill) {
  PoolFills& f = *fillingLater;
  f.waiting.push_back(std::move(fill));
  if (f.running) return;
  f.running = true;
  f.scene->tasks.add(wux::base::curry(&fillSome, &f), 0);
}

// Makes at most one animator of the fill; true once it is done.
bool fillStep(Fill& f) {
  PutBack putBack(f.timers);
  Pool& p = *f.pool;
  if (f.extra > 0) {
    make(p, 1, f.root);
    return --f.extra == 0;
  }
  if (!f.sized) {
    const bool madeOne = p.animators.empty();
    if (madeOne) make(p, 1, f.root);
    const size_t need = needOf(p, f.need);
    f.target = f.shared != nullptr ? (f.shared->byOwner[f.root] += need) : need;
    f.sized = true;
    if (madeOne) return p.animators.size() >= f.target;
  }
  if (p.animators.size() >= f.target) return true;
  make(p, 1, f.root);
  return p.animators.size() >= f.target;
}

// The scene's task while bindings wait: fills them, oldest first, for
// FILL_SECONDS, stopping before an animator that would likely end past it
// (one of a pool costs about what the last one did). What the animators it
// makes bind waits behind them.
int32_t fillSome(PoolFills* fills, int32_t) {
  using Clock = std::chrono::steady_clock;
  PoolFills* outer = fillingLater;
  fillingLater = fills;
  const auto until = Clock::now() + std::chrono::duration<double>(FILL_SECONDS);
  bool first = true;
  while (!fills->waiting.empty()) {
    // A deque keeps its elements in place as bindings join at its back.
    Fill& f = fills->waiting.front();
    const auto start = Clock::now();
    if (!first && start + std::chrono::duration<double>(f.lastStep) >= until) break;
    first = false;
    const bool done = fillStep(f);
    f.lastStep = std::chrono::duration<double>(Clock::now() - start).count();
    if (done) fills->waiting.pop_front();
  }
  fillingLater = outer;
  if (!fills->waiting.empty()) return 0;
  fills->running = false;
  return -1;
}

void addFirings(std::vector<std::shared_ptr<Pool>>* pools, Animator* owner) {
  for (const auto& p : *pools) {
    if (fillingLater != nullptr)
      later(Fill{p, makingFor, nullptr, Need{}, timersFor(owner), p->perFiring, 0, true});
    else
      make(*p, p->perFiring);
  }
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
  return firingsEvery(owner.timer.position.time, life);
}

Animator::Spawner boundPool(Animator& owner, Animator::Create create, size_t perFiring,
                            double life) {
  auto p = std::make_shared<Pool>();
  p->create = std::move(create);
  p->perFiring = scaled(perFiring);
  if (binding.gathered) binding.gathered->push_back(p);
  const Animator* root = rootOf(owner);
  const Need need = needAt(p->perFiring, owner, life);
  if (fillingLater != nullptr) {
    later(Fill{p, root, nullptr, need, timersFor(&owner)});
  } else {
    make(*p, 1, root);
    make(*p, needOf(*p, need) - 1, root);
  }
  return wux::base::curry(&spawnFromPool, std::move(p));
}

Animator::Spawner scenePool(Animator& owner, const std::string& key,
                            Animator::Create create, size_t perFiring, double life) {
  ScenePools& pools = *wux::system::SceneUnique<ScenePools, scenekey::POOLS>::get(*owner.scene);
  SharedPool& shared = pools.byKey[key];
  std::shared_ptr<Pool>& p = shared.pool;
  const Animator* root = rootOf(owner);
  const Need need = needAt(scaled(perFiring), owner, life);
  if (!p) {
    p = std::make_shared<Pool>();
    p->create = std::move(create);
    if (fillingLater == nullptr) make(*p, 1, root);
  }
  // The owner's bindings add up (a chain's blows overlap); the owners do
  // not: see the header. The pool keeps its first maker, the same for
  // every key.
  if (fillingLater != nullptr) {
    later(Fill{p, root, &shared, need, timersFor(&owner)});
    return wux::base::curry(&spawnFromPool, p);
  }
  const size_t total = shared.byOwner[root] += needOf(*p, need);
  if (total > p->animators.size()) make(*p, total - p->animators.size(), root);
  return wux::base::curry(&spawnFromPool, p);
}

FillLater::FillLater(wux::system::Scene& scene) : previous_(fillingLater) {
  fillingLater = wux::system::SceneUnique<PoolFills, scenekey::POOL_FILLS>::get(scene);
}

FillLater::~FillLater() { fillingLater = static_cast<PoolFills*>(previous_); }

size_t poolsWaiting(const wux::system::Scene& scene) {
  const PoolFills* f = wux::system::SceneUnique<PoolFills, scenekey::POOL_FILLS>::find(scene);
  return f != nullptr ? f->waiting.size() : 0;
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
  bound.addFiring = wux::base::curry(&addFirings, std::move(pools), owner);
  return bound;
}

}  // namespace qel
