// The benchmark scene shared by the wrapper and the plain-Bullet versions:
// a generated hilly terrain of 20,000 triangles inside the world box and 200
// walkers on a grid, each turning on its own circle.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace bench {

constexpr int GRID = 100;  // cells per side, two triangles each
constexpr float EXTENT = 45.0f;
constexpr int WALKERS = 200;
constexpr float DT = 1.0f / 60;

inline float terrainHeight(float x, float y) {
  return 0.8f * std::sin(x * 0.3f) * std::cos(y * 0.25f);
}

// Every three points one triangle.
inline std::vector<std::array<float, 3>> terrainPoints() {
  std::vector<std::array<float, 3>> points;
  points.reserve(GRID * GRID * 6);
  float cell = 2 * EXTENT / GRID;
  auto at = [&](int i, int j) {
    float x = -EXTENT + i * cell, y = -EXTENT + j * cell;
    return std::array<float, 3>{x, y, terrainHeight(x, y)};
  };
  for (int i = 0; i < GRID; ++i)
    for (int j = 0; j < GRID; ++j) {
      points.push_back(at(i, j));
      points.push_back(at(i + 1, j));
      points.push_back(at(i + 1, j + 1));
      points.push_back(at(i, j));
      points.push_back(at(i + 1, j + 1));
      points.push_back(at(i, j + 1));
    }
  return points;
}

// Walkers come in pairs, one of group 2 and one of group 4, side by side;
// the second keeps pressing into the first, as in a fight, so every pair is
// in contact most of the time.
inline std::array<float, 3> walkerStart(int k) {
  int pair = k / 2;
  float x = -36.0f + (pair % 10) * 8.0f + (k % 2) * 0.38f, y = -36.0f + (pair / 10) * 8.0f;
  return {x, y, terrainHeight(x, y) + 0.7f};
}

inline unsigned short walkerGroup(int k) { return k % 2 ? 4 : 2; }

// The walking velocity of walker k at frame f: each pair turns on its circle.
inline void walk(int k, int frame, float& vx, float& vy) {
  float a = 0.02f * frame + k / 2;
  vx = 3.0f * std::cos(a) - (k % 2) * 0.3f;
  vy = 3.0f * std::sin(a);
}

}  // namespace bench
