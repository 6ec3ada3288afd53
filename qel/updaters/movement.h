// qel.updaters, movement: the updaters that move and turn an animator:
// running toward its Input's cursor, lunges, aiming, evasion, knock-back
// and knock-out reactions, braking, flights to a point, and the physics
// character body of fighters. Players, partners and enemies are steered
// only through their Input, so the same updaters serve all three.
// Factories are either shared (one ready updater wrapped by pass, keeping
// nothing per animator) or per animator (a record made at each binding).
// All allocation happens when a factory is called or bound; the updaters
// allocate nothing per frame.
#pragma once

#include <cstdint>
#include <span>

#include "qel/core/animator.h"

namespace qel {

// The player animators of a scene, asked anew at each use.
using PlayerList = Delegate<std::span<Animator* const>()>;
// Builds the animator a flight spawns on arrival, for its owner.
using ShotMaker = Animator* (*)(Animator* owner);

// 0 up to 1, rising linearly to 1 at 1.5, 1 beyond: the share of full
// speed kept at a distance d from the cursor.
double distance2velocity(double d);

Animator::UpdaterFactory run(float speed);
Animator::UpdaterFactory runAnimation(float k);
Animator::UpdaterFactory strikeMotion(float speed);
Animator::UpdaterFactory shotMotion(float time);
Animator::UpdaterFactory avoidMotion();
Animator::UpdaterFactory knockbackMotion();
Animator::UpdaterFactory koMotion(double time);
Animator::UpdaterFactory brake(float rate);
// Flies to *target (read each frame) at speed, then ends and spawns.
Animator::UpdaterFactory moveTo(Vector3* target, Animator::Spawner spawner, float speed);
Animator::UpdaterFactory cursorShotMotion(Animator* owner, ShotMaker maker);
// A physics body of width a and height b that is in the scene's world
// exactly while its animator is in the scene.
Animator::UpdaterFactory characterController(float a, float b);
// One record shared by every animator the factory is bound to.
Animator::UpdaterFactory enemyStrikeMotion(PlayerList players);

// The horizontal unit direction from the animator to p ((1, 0, 0) when p is
// straight above or below).
Vector3 horizontalDirection(const Animator* a, const Vector3& p);
// The player nearest to a over all three axes (first of equals), or null.
Animator* nearestPlayer(std::span<Animator* const> players, const Animator* a);

}  // namespace qel
