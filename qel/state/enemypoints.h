// qel.enemypoints: the enemy placement points of the dungeon floors, one
// static ENEMY_POINTS per floor (world positions matching the floor's
// terrain). Data only; the locations table copies them into its records.
#pragma once

#include <array>

#include "wux/math/vector.h"

namespace qel::enemypoints {

namespace f1 {
extern const std::array<wux::math::Vector2, 24> ENEMY_POINTS;
}
namespace f2 {
extern const std::array<wux::math::Vector2, 35> ENEMY_POINTS;
}
namespace f3 {
extern const std::array<wux::math::Vector2, 32> ENEMY_POINTS;
}
namespace f4 {
extern const std::array<wux::math::Vector2, 35> ENEMY_POINTS;
}
namespace b5 {
extern const std::array<wux::math::Vector2, 33> ENEMY_POINTS;
}
namespace b6 {
extern const std::array<wux::math::Vector2, 46> ENEMY_POINTS;
}
namespace b7 {
extern const std::array<wux::math::Vector2, 58> ENEMY_POINTS;
}
namespace b8 {
extern const std::array<wux::math::Vector2, 39> ENEMY_POINTS;
}
namespace b9 {
extern const std::array<wux::math::Vector2, 39> ENEMY_POINTS;
}
namespace shinden {
extern const std::array<wux::math::Vector2, 94> ENEMY_POINTS;
}
namespace shinden2 {
extern const std::array<wux::math::Vector2, 44> ENEMY_POINTS;
}
namespace shinden3 {
extern const std::array<wux::math::Vector2, 63> ENEMY_POINTS;
}
namespace autumn {
extern const std::array<wux::math::Vector2, 33> ENEMY_POINTS;
}
namespace winter {
extern const std::array<wux::math::Vector2, 39> ENEMY_POINTS;
}
namespace spring {
extern const std::array<wux::math::Vector2, 58> ENEMY_POINTS;
}
namespace summer {
extern const std::array<wux::math::Vector2, 27> ENEMY_POINTS;
}
namespace dammerl_stage {
extern const std::array<wux::math::Vector2, 49> ENEMY_POINTS;
}
namespace gembrol_stage {
extern const std::array<wux::math::Vector2, 44> ENEMY_POINTS;
}

}  // namespace qel::enemypoints
