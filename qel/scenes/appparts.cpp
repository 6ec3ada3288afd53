/*
 * Fills the client's parts record with this folder's builders for stairs, boards, the second-game
 * board, the Nollo door, camp characters and dungeon enemies; other fields stay untouched.
 */
#include "qel/scenes/appparts.h"

#include "qel/scenes/campcharacters.h"
#include "qel/scenes/placement.h"
#include "qel/scenes/signboards.h"
#include "qel/scenes/stairs.h"

namespace qel {

namespace {

// Copies a spec into a StairAnimator; square selects the square shape, otherwise a circle.
Animator* createStair(const StairSpec& spec) {
  StairAnimator stair;
  stair.players = spec.players;
  stair.radius = spec.radius;
  stair.target = spec.target;
  stair.x = spec.arrival.x;
  stair.y = spec.arrival.y;
  stair.mesh = spec.mesh;
  stair.shape = spec.square ? StairShape::square : StairShape::circle;
  stair.fromOutside = spec.fromOutside;
  return stair.create();
}

}  // namespace

void installApplicationParts(ClientParts& parts) {
  parts.createStair = &createStair;
  parts.createBoard = [](ScenePlayers* players, std::vector<std::string> texts) {
    return createBoard(players, std::move(texts), nullptr);
  };
  parts.create2ndGameBoard = &create2ndGameBoard;
  parts.createNolloDoor = &createNolloDoor;
  parts.createCampCharacter = [](const Character& character, SceneFighters& fighters) {
    return createPlayerSIM(character, &fighters);
  };
  parts.placeEnemies = [](SceneFighters& fighters, const Location& floor, Remote* remote) {
    // The remote is passed through enemyMailOf before enemies are placed.
    placeDungeonEnemies(&fighters, floor, enemyMailOf(remote));
  };
}

}  // namespace qel
