#include "qel/core/pool.h"

#include <cmath>
#include <utility>

namespace qel {

namespace {

// Beyond this many firings a binding is sized as if it had this many; the
// pool grows if a faster owner ever needs more.
constexpr size_t MOST_FIRINGS = 16;

struct Pool {
  Animator::Create create;
  std::vector<Animator*> animators;
};

Animator* spawnFromPool(Pool* pool, Animator::Starter* s) {
  for (Animator* a : pool->animators)
    if (a->isFree()) return a->enter(s);
  Animator* a = pool->create();
  pool->animators.push_back(a);
  return a->enter(s);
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

}  // namespace qel
