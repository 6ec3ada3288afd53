/*
 * Builds signboard animators that page through texts while a player stands at them, and the
 * new-game-plus board. create2ndGameBoard binds a shared SecondGameBoard record holding the first
 * player's save: its onTalk opens a yes/no list after the last page, and a yes rewrites that save
 * and fades the scene out toward the base location.
 */
#include "qel/scenes/signboards.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/renderers/meshes.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "qel/state/locations.h"
#include "qel/state/sceneresult.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

const std::vector<std::string> SECOND_GAME_TEXTS = {
    "ここは「強くてニューゲーム」の受付です",
    "「強くてニューゲーム」では装備や操作キャラは\nそのままでゲームを最初からプレイできます",
    "ただし、いくつか注意事項があります",
    "まず最初は当然酒場に入れないので\n操作キャラ選びは済ませておいて下さい",
    "これによりゲーム進行上ありえないタイミングのキャラを選べるので\n"
    "いろいろ矛盾が出ますがお気になさらないで下さい",
    "次に敵全てのレベルが最下層の敵と同じレベルまで\n引き上げられるのでご了承下さい",
    "最後にセーブデータは(上書きされます)ので\nやり残しがないことをご確認下さい",
};

Animator* createBoard(ScenePlayers* players, std::vector<std::string> texts,
                      Animator::Event onEnd) {
  // Both pointers are dereferenced below, so a missing scene is rejected before anything is
  // loaded.
  if (players == nullptr || players->scene == nullptr)
    throw std::invalid_argument("createBoard: the players have no scene");
  wux::system::Scene& scene = *players->scene;
  auto mesh = loadFirstMesh(BOARD_MESH, scene.gameLoop->graphicContext());
  // The board's own input; the talk lends it the visitor's while it lasts.
  auto input = std::make_shared<Input>();
  Animator::EventFactory talk = startLongTalk(std::move(texts), std::move(onEnd));
  // The animator receives only input.get(); capturing the shared pointer here and in each event
  // this returns keeps the board's Input alive while a talk event exists.
  Animator::EventFactory keep = [input, talk](Animator* a) -> Animator::Event {
    Animator::Event event = talk(a);
    return [input, event](Animator* b) { event(b); };
  };
  // Players coming turn "stand" into "talk" and players leaving turn it back, so the talk starts
  // over on every approach.
  std::vector<TransitionSource> visits = {
      {{"stand"}, {-8, "talk"}, playerComes()},
      {{"talk"}, {-8, "stand"}, playerAways()},
  };
  return Animator::create(scene, input.get(), "stand",
                          loadMesh(std::move(mesh), {animation("stand", BOARD_ANIMATION_LENGTH),
                                                     animation("talk", BOARD_ANIMATION_LENGTH)}),
                          boardController(), transitions(std::move(visits)),
                          updaters({updaterSource({"talk"}, focusEvent(std::move(keep)))}));
}

void SecondGameBoard::onTalk(Animator* board) {
  talklistbox(board, SECOND_GAME_CAPTION, {SECOND_GAME_YES, SECOND_GAME_NO},
              wux::base::curry(&SecondGameBoard::onYesno, this), nullptr, 0);
}

void SecondGameBoard::onYesno(Animator* board, int32_t choice) {
  // Index 0 is SECOND_GAME_YES, the first item onTalk passes; any other index leaves the save
  // untouched.
  if (choice != 0) return;
  save->flags.set({std::string(SECOND_NEW_GAME_FLAG)});
  // Leaves the restarted save with no return point.
  save->potal.name.clear();
  ActionSceneResult* result = ActionSceneResult::of(*board->scene);
  result->location = std::string(BASE_LOCATION);
  result->position = wux::math::Vector2(0.0f, 0.0f);
  board->scene->fadeOut();
}

Animator* create2ndGameBoard(ScenePlayers* players) {
  // The board acts on the first player's save, so a scene without players cannot build it.
  if (players == nullptr || players->items.empty())
    throw std::invalid_argument("create2ndGameBoard: no first player");
  auto s = std::make_shared<SecondGameBoard>();
  s->save = players->items.front().saveData;
  return createBoard(players, SECOND_GAME_TEXTS, wux::base::curry(&SecondGameBoard::onTalk, s));
}

}  // namespace qel
