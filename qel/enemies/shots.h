// qel.enemies shots: the projectiles of the ordinary kinds (spirit shots,
// fairy bullets, the fire ball, the boomerang) and the starters that launch
// them. Each factory builds one entity for its owner, the enemy that
// shoots; the starters keep them in pools of the owner, so a factory runs
// once per pooled entity and everything it builds (emitters, meshes,
// sounds) is reused at every later start. Shots hit with the owner's attack
// value and end by their timer, their first hit or their owner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"

namespace qel {

// A spirit shot flying at v along its facing for 2.5 s.
Animator* createOnryouShot(float v, Animator* owner);
// The faster spirit shot of hitodama_nen and hitodama_baku (1.5 s; the
// colours of "hitodama_baku", else of hitodama_nen), with its whoosh.
Animator* createHighOnryouShot(std::string_view kind, Animator* owner);
// The big spirit shots of taiko (2.5 s) and wasurerareta (1.5 s).
Animator* createTaikoShot(Animator* owner);
Animator* createWasureShot(Animator* owner);

// A fairy's bullet forming 0.9 ahead of it while it plays "attack1", then
// flying straight on for 1 s; a trail entity follows it. The leaf bullet
// hits with 3/4 of the fairy's attack.
Animator* createWaterBullet(Animator* fairy);
Animator* createLeafBullet(Animator* fairy);
// fire_fairy's fire ball, burning 0.7 ahead of it while it plays
// "attack1" and hitting whoever stands in it once a second.
Animator* createFireFairyBullet(Animator* fairy);

// maid_boomerang's boomerang: out 8 units along its facing and back over
// 43/30 s, whooshing four times; dropped when the maid leaves the
// animation it threw in.
Animator* createMaidBoomerang(Animator* maid);

// Launches a pooled spirit shot at v and plays "$LIB/se/shotarrow.wav".
SpawnerFactory shotOnryou(float v);
// Launches a pooled drum spirit's shot; returns it.
SpawnerFactory shotTaikoOnryou();

// The hit transition of attack entities: a hit jumps the animation to
// frame / 30 s of `to`, so that its terminator ends the entity there. With
// `from` empty it applies in every animation.
Animator::UpdaterFactory hitTransition(int32_t frame, std::string to,
                                       std::vector<std::string> from = {});

}  // namespace qel
