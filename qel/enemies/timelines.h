// qel.enemies timelines: the vocabulary of the kinds' timed events (sounds,
// smoke, strikes, shared spawners) and the tables of the bosses. Every
// helper returns a spawner factory bound once per enemy; the enemy's
// pools and strike records live with what it binds. An empty part
// (smoke maker, striker) makes the row spawn nothing but its sound.
#pragma once

#include <cstdint>

#include "qel/enemies/enemybuilder.h"

namespace qel {

// A strike of a timeline: radius, window in frames, damage, freeze, knock,
// heavy or light hit, the segment from p1 to p2 when set, re-hits per second.
struct EnemyStrike {
  float radius = 0.0f;
  double from = 1.0;
  double to = 1.0;
  Fraction damage{1, 1};
  float freeze = 0.4f;
  float knock = 5.0f;
  bool heavy = true;
  bool segment = false;
  Vector3 p1, p2;
  uint32_t rehit = 0;
};

SpawnerFactory enemyStrike(const EnemyStrike& s);
// The positioned sound effect of a file.
SpawnerFactory soundEffect(const char* path);
// One smoke puff with the sound of a file.
SpawnerFactory smokeWith(const char* path);
// A running-smoke puff with the footstep sound.
SpawnerFactory runningSmoke();
// One spawner for every row that binds it to the same enemy (one pool).
SpawnerFactory shared(SpawnerFactory factory);

// A row of a timeline; a strike row also notes its window.
struct Timeline {
  std::vector<EventSource>& events;
  std::vector<StrikeWindow>& strikes;
  void add(const char* animation, double frame, SpawnerFactory s,
           Vector3 offset = Vector3(0.0f, 0.0f, 0.0f),
           Vector3 direction = Vector3(0.0f, 1.0f, 0.0f)) {
    events.push_back({animation, frame, offset, direction, std::move(s)});
  }
  void add(const char* animation, double frame, const EnemyStrike& s) {
    add(animation, frame, enemyStrike(s));
    strikes.push_back({animation, s.from, s.to});
  }
};

// The bosses' timelines, switched on the kind id.
void addBossTimeline(EnemyBuild& b);

}  // namespace qel
