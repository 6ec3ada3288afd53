// qel.title: the title scene and its menus. The scene shows the camp ground
// with the logo under a drifting camera and a menu that ends it with a chosen
// save: a new game in the lowest free slot, a loaded slot, or the slots of a
// cooperative game (one per player, first player first). Each menu is a list
// box that opens the next one from its selection handler; one Input, owned
// by the scene, serves them all. A new save lives in memory only: the
// location loop writes it at the end of the run. A chosen slot is claimed
// for this game; one that another running game holds is refused with a
// message (a new game takes the next free slot and says which). Quitting here ends the
// title without a save. The cooperative choice is module state read by the
// location loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/core/scenekeys.h"
#include "qel/state/player.h"
#include "wux/system/scene.h"

namespace wux::system {
class GameLoop;
}

namespace qel {

struct Remote;

// The title's backdrop: the camp's terrain, seen by the title camera.
inline constexpr const char* TITLE_TERRAIN = "$LIB/base/base.wuxm";

// The saves chosen in the cooperative menus, first player first, and the
// number of players asked for; empty and 0 in single play.
struct CoopChoice {
  std::vector<std::shared_ptr<SaveData>> datas;
  int32_t count = 0;
};
CoopChoice& coopChoice();

// The title scene's result ("result"): the chosen save; the first choice wins.
struct TitleResult {
  std::shared_ptr<SaveData> save;

  static TitleResult* of(wux::system::Scene& scene) {
    return wux::system::SceneUnique<TitleResult, scenekey::RESULT>::get(scene);
  }
};

// Builds and runs the title scene; the chosen save, or null on a quit.
std::shared_ptr<SaveData> startTitleScene(wux::system::GameLoop& loop, Remote* remote);

// Creates the menus' input (owned by the scene), opens the top menu and binds
// the input to player 1's device; returns the top menu's list box.
Animator* addTitleMenu(wux::system::Scene& scene);
// The pointer cursor of owner's input, entered.
Animator* addScreenCursor(Animator* owner);

// The menus; each opens, enters and returns its list box (the character
// select returns null: it opens none).
Animator* titleTopMenu(wux::system::Scene& scene, Input* input);
Animator* titleCharacterSelectMenu(wux::system::Scene& scene, Input* input);
Animator* titleLoadMenu(wux::system::Scene& scene, Input* input);
Animator* titleRemoveMenu(wux::system::Scene& scene, Input* input);
Animator* titleRemoveConfirmMenu(wux::system::Scene& scene, Input* input, SaveDatas* saves,
                                 int32_t index);
Animator* titleCoopMenu(wux::system::Scene& scene, Input* input);
Animator* titleCoopDataSelectMenu(wux::system::Scene& scene, Input* input);

// A one-row list box with text at (0, 0, 0); any choice or a cancel runs next.
using MenuStep = wux::base::Delegate<Animator*(wux::system::Scene&, Input*)>;
Animator* print(wux::system::Scene& scene, Input* input, std::string text, MenuStep next);

// The texts of the menus.
inline constexpr const char* TITLE_NEW_GAME = "はじめから遊ぶ";
inline constexpr const char* TITLE_CONTINUE = "つづきから遊ぶ";
inline constexpr const char* TITLE_COOP = "みんなで遊ぶ";
inline constexpr const char* TITLE_REMOVE = "データを消す";
inline constexpr const char* TITLE_SETTINGS = "設定を変える";
inline constexpr const char* TITLE_QUIT = "ゲームをやめる";
inline constexpr const char* TITLE_SLOTS_FULL = "これ以上データを作れないよー";
// After a slot's label: another running game (sharing the save folder) plays it.
inline constexpr const char* TITLE_SLOT_IN_USE = " はほかのゲームが使っているよ";
// A new game that passes slots other games hold: "<passed> は使用中なので
// <taken> ではじめるよ", every slot passed named ("DATA01 と DATA02",
// "DATA01、DATA02 と DATA04").
inline constexpr const char* TITLE_NEW_GAME_MOVED = " は使用中なので ";
inline constexpr const char* TITLE_NEW_GAME_MOVED_END = " ではじめるよ";
// Between the slots of such a list, and before its last slot.
inline constexpr const char* TITLE_SLOTS_COMMA = "、";
inline constexpr const char* TITLE_SLOTS_AND = " と ";
// Shown at the title when the home folder cannot be used.
inline constexpr const char* NO_HOME_NOTICE =
    "ホームフォルダが使えないので、\nゲームも設定もセーブできないよ";

}  // namespace qel
