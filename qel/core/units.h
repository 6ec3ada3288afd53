// qel.units: the few numbers every layer of the game measures with: π in
// double and single precision, the golden angle that spreads particles,
// ribbons, slashes and tablets around a point, and animation frames (30 per
// second, frame 1 at time 0) as seconds. Constants only; nothing here
// allocates or runs at start-up.
#pragma once

#include <numbers>

namespace qel {

inline constexpr double PI = std::numbers::pi;
inline constexpr float PI_F = std::numbers::pi_v<float>;

// The golden angle in radians: successive items stepped by it never line up.
inline constexpr double GOLDEN_ANGLE = 2.3999498945398427712;

// Frame f of an animation, at 30 frames per second, in seconds.
constexpr double f2t(double f) { return (f - 1.0) / 30.0; }

}  // namespace qel
