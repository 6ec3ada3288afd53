// The timed events of every kind: sounds, strikes, shots and attacks at
// fixed frames of its animations.
#include "qel/enemies/enemybuilder.h"

namespace qel {

void addEventTimeline(EnemyBuild&) {}

}  // namespace qel
