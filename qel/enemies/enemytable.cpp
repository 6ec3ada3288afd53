/*
 * Builds the table of enemy kinds from a fixed array of rows and answers lookups and the level
 * rules of life, attack and armour from it. buildTable copies each compact row field by field into
 * an EnemySourceItem keyed by its id. table() keeps the result in a function-local static, so
 * ENEMY_TABLE and every lookup share one map, built on the first call. The level rules scale
 * enemyLife(rank) by the kind's class and giant status in 64 bits, then clamp to the top of the
 * result type.
 */
#include "qel/enemies/enemytable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "qel/updaters/enemyai.h"

namespace qel {

namespace {

// Each row's AI is a pointer to an instantiation of enemyAI. The kovrel and nalve rows have their
// own; every other row uses ONRYOU.
constexpr auto ONRYOU = &enemyAI<"onryou">;
constexpr auto KOVREL = &enemyAI<"kovrel">;
constexpr auto NALVE = &enemyAI<"nalve">;

// buildTable turns this into the two flags boss and strong; ordinary sets neither.
enum class Class { ordinary, strong, boss };

// One literal per kind. The fields go to the same-named EnemySourceItem fields, except attack0 and
// attack1, which fill attacks[0] and attacks[1]. kovrel's row has an empty part.
struct Row {
  const char* id;
  Class kind;
  const char* part;
  const char* move;
  float stride;
  float speed;
  float radius;
  float height;
  const char* attack0;
  const char* attack1;
  float koFrame;
  EnemySourceItem::AI ai;
};

// One-letter aliases keep each table row on a single line.
constexpr Class O = Class::ordinary, S = Class::strong, B = Class::boss;

// clang-format off
const Row ROWS[] = {
    {"kovrel", B, "", "run", 3, 1, 0.8f, 1.4f, "spin", "laser", 11, KOVREL},
    {"darvune", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"garvel", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"plosso", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"onryou_kei", O, "hitodama", "walk", 0, 0.75f, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"taiko", S, "hitodama", "walk", 0, 0.75f, 2.4f, 4.2f, "attack0", "attack1", 28, ONRYOU},
    {"wasurerareta", S, "hitodama", "walk", 0, 0.75f, 2.4f, 4.2f, "attack0", "attack1", 28, ONRYOU},
    {"hitodama_kon", O, "hitodama", "walk", 0, 1, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"hitodama_nen", O, "hitodama", "walk", 0, 0.75f, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"hitodama_baku", O, "hitodama", "walk", 0, 1, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"water_fairy", O, "fairy", "walk", 0, 0.75f, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"leaf_fairy", O, "fairy", "walk", 0, 0.75f, 0.8f, 1.4f, "attack0", "attack1", 28, ONRYOU},
    {"usagi", O, "body", "run", 4, 0.5f, 0.8f, 1.2f, "attack", "attack", 28, ONRYOU},
    {"fire_fairy", O, "body", "run", 3.5f, 0.75f, 0.8f, 1.4f, "attack", "attack", 32, ONRYOU},
    {"maid_fairy", O, "body", "run", 3.5f, 0.75f, 0.8f, 1.4f, "attack", "attack", 32, ONRYOU},
    {"maid_subleader", S, "body", "run", 3.5f, 1, 0.8f, 1.4f, "attack", "attack", 32, ONRYOU},
    {"maid_boomerang", O, "body", "run", 3.5f, 0.75f, 0.8f, 1.4f, "attack_l", "attack_r", 32, ONRYOU},
    {"chibi_gembrol", O, "body", "run", 0, 1, 0.8f, 1.2f, "attack0", "attack2", 21, ONRYOU},
    {"pembrik_z", B, "body", "walk", 0, 0.75f, 0.8f, 1.4f, "attack1_0", "attack0_0", 28, ONRYOU},
    {"folmek", B, "folmek", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"virlesh", B, "body", "run", 6, 0.75f, 0.8f, 1.4f, "attack0", "attack1", 1, ONRYOU},
    {"hendrel", B, "hendrel_e", "run", 45.0f / 7.0f, 1, 0.8f, 1.4f, "attack0_start", "attack1", 1, ONRYOU},
    {"pelmu", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"pindrel", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"zorvalna", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"gersk", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack0", "attack1", 11, ONRYOU},
    {"nuvra", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"wolb", B, "body", "run", 4, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"vaskurn", B, "body", "run", 4, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"gorvi", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"lurbe", B, "body", "run", 4, 1, 0.8f, 1.4f, "attack_l", "attack_r", 11, ONRYOU},
    {"belvasho", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack0", "attack1", 1, ONRYOU},
    {"nollo", B, "body", "run", 3, 1, 0.8f, 1.4f, "attack0", "attack1", 1, ONRYOU},
    {"giga_dammerl", B, "body", "run", 4.5f, 1, 2, 6, "attack0", "attack1", 1, ONRYOU},
    {"gembrol", B, "body", "run", 4.5f, 1, 2, 6, "attack0", "attack1", 1, ONRYOU},
    {"nalve", B, "naalve_body", "run", 0, 1, 0.8f, 1.4f, "attack0", "attack1", 21, NALVE},
};
// clang-format on

EnemyTable buildTable() {
  // std::map::emplace does not overwrite, so if an id appeared twice the first row would win and
  // the later one would be dropped silently.
  EnemyTable table;
  for (const Row& r : ROWS) {
    EnemySourceItem item;
    item.boss = r.kind == Class::boss;
    item.strong = r.kind == Class::strong;
    item.part = r.part;
    item.move = r.move;
    item.stride = r.stride;
    item.speed = r.speed;
    item.radius = r.radius;
    item.height = r.height;
    item.attacks[0] = r.attack0;
    item.attacks[1] = r.attack1;
    item.koFrame = r.koFrame;
    item.ai = r.ai;
    table.emplace(r.id, std::move(item));
  }
  return table;
}

const EnemyTable& table() {
  // A function-local static is built once, on the first call, and C++ makes that first
  // initialisation thread-safe.
  static const EnemyTable t = buildTable();
  return t;
}

// Clamps rather than wraps: 5,000,000,000 becomes 4,294,967,295, not its low 32 bits.
uint32_t saturate32(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}
// Clamps at 2,147,483,647, so the signed result is never negative.
int32_t saturateInt(uint64_t v) {
  return static_cast<int32_t>(std::min<uint64_t>(v, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Binding the reference through table() means enemyKind and isEnemyKind also get a built map if
// they are called before this reference is initialised.
const EnemyTable& ENEMY_TABLE = table();

const EnemySourceItem& enemyKind(std::string_view name) {
  // The transparent std::less<> comparator lets find take the string_view directly, with no
  // temporary std::string.
  auto it = table().find(name);
  if (it == table().end()) throw std::invalid_argument(std::string(name) + ": unknown enemy kind!");
  return it->second;
}

bool isEnemyKind(std::string_view name) { return table().find(name) != table().end(); }

// Matched by id alone, independent of the table. All three are also boss rows, so their factors
// multiply.
bool isGiant(std::string_view name) {
  return name == "giga_dammerl" || name == "gembrol" || name == "nalve";
}

uint32_t enemyMaxLife(uint32_t rank, const EnemySourceItem& item, std::string_view name) {
  // Worked example: giga_dammerl is a boss and a giant, so 8 × 4 = 32; taiko is strong, so 4;
  // usagi gets 1. Widening to 64 bits before the multiply keeps life 200,000,000 × 32 = 6.4e9 from
  // wrapping, and saturate32 returns 4,294,967,295.
  const uint64_t factor = (item.boss ? 8 : item.strong ? 4 : 1) * (isGiant(name) ? 4 : 1);
  return saturate32(uint64_t(enemyLife(rank)) * factor);
}

int32_t enemyAttack(uint32_t rank) {
  // Ranks 0 to 4 give 8, 16, 32, 64 and 128; from rank 5 on, the value follows life.
  if (rank <= 4) return 8 << rank;
  return saturateInt(enemyLife(rank) / 5);
}

int32_t enemyArmour(uint32_t rank, const EnemySourceItem& item, std::string_view name) {
  // This short-circuits ahead of the factors, so usagi and rank 0 have no armour whatever their
  // class.
  if (rank == 0 || name == "usagi") return 0;
  // Unlike life, strong kinds get no bonus here. A giant boss gets 2 × 4 = 8: life 1000 gives 500
  // × 8 = 4000.
  const uint64_t factor = (item.boss ? 2 : 1) * (isGiant(name) ? 4 : 1);
  return saturateInt(uint64_t(enemyLife(rank) >> 1) * factor);
}

}  // namespace qel
