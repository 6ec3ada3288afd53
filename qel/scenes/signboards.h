// qel.animators (signboards): boards that show pages of text in talk
// windows when a fighter walks up to them, like the camp characters, and
// the new-game-plus board that stands in the camp after the ending. A
// board has an Input of its own, which the talk replaces by the visitor's,
// and a solid body in the signboard group; it talks again on every
// approach. The new-game-plus choice changes the first player's save in
// memory only: the save file is written when the run ends. Builders return
// animators of the players' scene, not entered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"

namespace qel {

inline constexpr const char* BOARD_MESH = "$LIB/base/board/board.wuxm";
// The length of a board's "stand" and "talk".
inline constexpr double BOARD_ANIMATION_LENGTH = 100.0;
inline constexpr const char* SECOND_GAME_CAPTION = "「強くてニューゲーム」しますか？";
inline constexpr const char* SECOND_GAME_YES = "はい";
inline constexpr const char* SECOND_GAME_NO = "いいえ";
// The single flag a new-game-plus restart leaves; the location loop turns
// it into the second game.
inline constexpr const char* SECOND_NEW_GAME_FLAG = "2ndnewgame";

// The seven pages of the new-game-plus board.
extern const std::vector<std::string> SECOND_GAME_TEXTS;

// A board in the players' scene showing texts page by page; onEnd (may be
// null) runs with the board after the last page.
Animator* createBoard(ScenePlayers* players, std::vector<std::string> texts, Animator::Event onEnd);

// The new-game-plus board: its pages, then the choice "はい" / "いいえ".
struct SecondGameBoard {
  std::shared_ptr<SaveData> save;  // the first player's, taken when the board is made

  // The end of the pages: the choice on the board.
  void onTalk(Animator* board);
  // 0 restarts the save with the single flag "2ndnewgame", no return point,
  // and ends the scene toward "base" at (0, 0); anything else does nothing.
  void onYesno(Animator* board, int32_t choice);
};
Animator* create2ndGameBoard(ScenePlayers* players);

}  // namespace qel
