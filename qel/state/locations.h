// qel.locations: every place the party can be (the camp, the tavern's two
// floors and the dungeon floors), with what the action scene builds there:
// terrain, music, enemies and their points, bosses with their dialogue, and
// the stairs that join the places in both directions. The table is filled
// once on first use and read-only afterwards; an unknown key from a save or
// a peer resolves to the camp. Data only: nothing here builds animators.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "qel/core/bgm.h"
#include "wux/math/vector.h"

namespace qel {

// One terrain piece, below the data folder without extension; built only
// while its flag is empty or owned.
struct TerrainMeshSource {
  std::string_view mesh;
  std::string_view armature;
  std::string_view flag;
};

struct Location {
  struct Enemy {
    std::string_view kind;
    int32_t rank;
  };

  // A boss: its flag is handed over when knocked out, its texture replaces
  // the kind's own while the flag is not owned.
  struct NamedEnemy {
    struct Event {
      // Roster name of a party member who must be present; empty for any.
      std::string_view member;
      std::vector<std::string_view> entryTexts;
      std::vector<std::string_view> appearTexts;
      std::vector<std::string_view> koTexts;
      // Also applies once the boss's flag is owned.
      bool repeat;
    };
    std::string_view kind;
    std::string_view flag;
    std::string_view texture;
    std::vector<Event> events;
  };

  struct Stair {
    float x, y;
    std::string_view destination;
    float arrivalX, arrivalY;
    float radius;
    int32_t reserved = 0;
    // Needed for the stair to exist; empty for none.
    std::string_view flag;
  };

  int32_t level;
  std::string_view name;
  std::string_view display;
  uint32_t maxActive;
  Bgm bgm;
  bool dungeon;
  std::vector<Stair> stairs;
  std::vector<Enemy> enemies;
  std::vector<Enemy> fixedEnemies;
  std::vector<wux::math::Vector2> bossPositions;
  std::vector<wux::math::Vector2> enemyPoints;
  std::vector<const NamedEnemy*> bosses;
  std::vector<TerrainMeshSource> terrain;
};

// A named end of a stair.
struct StairPosition {
  std::string_view location;
  float x, y;
};

// 2√2 as a single-precision value.
inline constexpr float STAIR_RADIUS = 2.8284271f;

// Where the party tries the camp's stair again.
inline constexpr wux::math::Vector2 CAMP_RETRY_POSITION = {-18.329168f, 8.331448f};

// The camp, where every game starts and unknown places resolve to.
inline constexpr std::string_view BASE_LOCATION = "base";

// Location key → record, with the stairs filled.
const std::map<std::string_view, Location>& locations();
// The record of a key, or null.
const Location* findLocation(std::string_view key);

// A place to enter: the record and the position in it.
struct Whereabouts {
  const Location* location;
  wux::math::Vector2 position;
};
// The location of key at position; an unknown key (from a save or a peer)
// gives the camp at (0, 0), with a diagnostic.
Whereabouts resolveLocation(std::string_view key, wux::math::Vector2 position);

// Location records in their fixed order, stairs not yet added.
const std::vector<Location>& locationSources();

inline constexpr StairPosition DUNGEON_ENTER = {"base", 0, 20};
inline constexpr StairPosition DUNGEON_EXIT = {"f1", 0, -65};
inline constexpr StairPosition BAR_ENTER = {"base", 25.5f, 8};
inline constexpr StairPosition BAR_EXIT = {"sakaba1", 11.55f, 10.93f};
inline constexpr StairPosition BAR1_DOWN_STAIR = {"sakaba1", -12.549f, -10.582f};
inline constexpr StairPosition BAR2_UP_STAIR = {"sakaba2", -11.553f, 11};
inline constexpr StairPosition B1_DOWN_STAIR = {"f1", -35.31f, 45.2f};
inline constexpr StairPosition B2_UP_STAIR = {"f2", 44.09f, 74.69f};
inline constexpr StairPosition B2_DOWN_STAIR = {"f2", -35.31f, -72.75f};
inline constexpr StairPosition B3_UP_STAIR = {"f3", -57.79f, -28.7f};
inline constexpr StairPosition B3_DOWN_STAIR = {"f3", 71.72f, -46.69f};
inline constexpr StairPosition B4_UP_STAIR = {"f4", 57.41f, -66.97f};
inline constexpr StairPosition B4_DOWN_STAIR = {"f4", -56.07f, 101.05f};
inline constexpr StairPosition B5_UP_STAIR = {"b5", -53.12f, 53.77f};
inline constexpr StairPosition B5_DOWN_STAIR = {"b5", -31.96f, 33.6f};
inline constexpr StairPosition B6_UP_STAIR = {"b6", -123.3f, -93.85f};
inline constexpr StairPosition B6_DOWN_STAIR = {"b6", 88.515f, 112.141f};
inline constexpr StairPosition B7_UP_STAIR = {"b7", -20.406f, -205.619f};
inline constexpr StairPosition B7_DOWN_STAIR = {"b7", -66.847f, 121.192f};
inline constexpr StairPosition B8_UP_STAIR = {"b8", 3.773f, -142.703f};
inline constexpr StairPosition B8_DOWN_STAIR = {"b8", 2.153f, -1.679f};
inline constexpr StairPosition B9_UP_STAIR = {"b9", 56.025f, 90.255f};
inline constexpr StairPosition B9_DOWN_STAIR = {"b9", -72.203f, -56.036f};
inline constexpr StairPosition SHINDEN1_UP_STAIR = {"shinden", 95, -11};
inline constexpr StairPosition SHINDEN1_DOWN_STAIR = {"shinden", 12.982f, -104.831f};
inline constexpr StairPosition SHINDEN2_UP_STAIR = {"shinden2", -11.34f, -31.724f};
inline constexpr StairPosition SHINDEN2_DOWN_STAIR = {"shinden2", -5.018f, 24.169f};
inline constexpr StairPosition SHINDEN3_UP_STAIR = {"shinden3", 86, 50};
inline constexpr StairPosition SHINDEN3_DOWN_STAIR = {"shinden3", 64, -52};
inline constexpr StairPosition AUTUMN_UP_STAIR = {"autumn", -7.697f, 19.45f};
inline constexpr StairPosition AUTUMN_DOWN_STAIR = {"autumn", -25.815f, 47.794f};
inline constexpr StairPosition WINTER_UP_STAIR = {"winter", 14.796f, -76.179f};
inline constexpr StairPosition WINTER_DOWN_STAIR = {"winter", 11.576f, 72.297f};
inline constexpr StairPosition SPRING_UP_STAIR = {"spring", 36.613f, 96.626f};
inline constexpr StairPosition SPRING_DOWN_STAIR = {"spring", 53.532f, 96.032f};
inline constexpr StairPosition SUMMER_UP_STAIR = {"summer", -8.334f, 140.546f};
inline constexpr StairPosition SUMMER_DOWN_STAIR = {"summer", 8.48f, -143.683f};
inline constexpr StairPosition NOLLO_UP_STAIR = {"nollo_stage", -11, -71.34f};
inline constexpr StairPosition NOLLO_GEMBROL_STAIR = {"nollo_stage", 5, -72};
inline constexpr StairPosition GEMBROL_UP_STAIR = {"gembrol_stage", 40, -36};
inline constexpr StairPosition NOLLO_DOWN_STAIR = {"nollo_stage", 0, 24};
inline constexpr StairPosition DAMMERL_UP_STAIR = {"dammerl_stage", 0, -30};

}  // namespace qel
