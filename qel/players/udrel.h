// qel.players udrel: the wind attacks of the one-hand sword "udrel". The
// left attacks throw a wind blade that travels forward cutting in a ring,
// with a puff of smoke along it; the right attack raises a whirlwind
// (two meshes and two ribbon children) around the player; the charged
// right attack fires a long wind stream that hits up to 8 times a second
// and heals the player by an eighth of what it deals. The player's events
// pool the blade, the whirlwind and the stream; their children are built
// once with them and start with them. Everything ends with the attack.
#pragma once

#include "qel/core/animator.h"

namespace qel {

inline constexpr double UDREL_L_WIND_R = 2.0;
inline constexpr double UDREL_L_WIND_W = 0.5;
inline constexpr double UDREL_L_WIND_T = 0.2;
inline constexpr double UDREL_L_WIND_LIFE = 0.3;
inline constexpr double UDREL_L_WIND_V = 5.0;

// k = 1 or -1 turns the blade's ring and its knock-back the other way.
Animator* createUdrelLWind(int k, Animator* owner);
Animator* createUdrelLWindSmoke(double angle, Animator* owner);
Animator* createUdrelRWind(Animator* owner);
Animator* createUdrelRWind1(Animator* owner);
Animator* createUdrelRWind2(Animator* owner);
Animator* createUdrelRWind2b(Animator* owner);
Animator* createUdrelRWind3(Animator* owner);
Animator* createUdrelRWind4(Animator* owner);

}  // namespace qel
