// qel.animators (camp menu): the in-scene menu of every action scene. One
// MenuButtonListener per scene watches the local players' menu buttons;
// the first player to press it opens a tree of list boxes for themselves:
// equip a party member, swap the own character with the partner, drink a
// potion, leave the dungeon, or close. While it is open that player's input
// belongs to the GUI and the camera closes in on the member concerned. The
// listener runs in the scene's second task list and its windows too, so the
// menu keeps working while the scene is paused. Equipping and potions change
// the save data in memory only. The scene's task keeps the listener. The
// menu's windows are built again from those it closed (ReuseWindows), so
// opening it, and swapping or equipping through it, adds no animator to the
// scene after the first time.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/scenes/cameras.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "wux/audio/sound.h"

namespace wux::system {
class Scene;
}

namespace qel {

inline constexpr const char* MENU_EQUIP = "アイテムを装備する";
inline constexpr const char* MENU_SWAP = "自キャラを変える";
inline constexpr const char* MENU_POTION = "きずぐすりを使う";
inline constexpr const char* MENU_LEAVE_DUNGEON = "ダンジョンから出る";
inline constexpr const char* MENU_CLOSE = "このメニューを閉じる";
inline constexpr const char* MENU_MONEY = "所持金: %s";
inline constexpr const char* MENU_WHO_EQUIPS = "誰に装備させる？";
inline constexpr const char* MENU_WHICH_ITEM = "どれを装備させる？";
inline constexpr const char* MENU_WHICH_POTION = "どの薬にする？";
inline constexpr const char* MENU_POTION_ENTRY = "%s 後%sコ";
// How far the menu camera stands from the member it shows.
inline constexpr float MENU_CAMERA_DISTANCE = 4.0f;

struct MenuButtonListener {
  enum State : int32_t { waiting = 0, open = 1 };

  std::shared_ptr<CameraUpdater> camera;
  SceneFighters* fighters = nullptr;
  wux::audio::Sound equipSound{"$LIB/se/equip.wav"};
  wux::audio::Sound potionSound{"$LIB/se/potion.wav"};
  wux::audio::Sound ngSound{"$LIB/se/ng.wav"};
  uint32_t ownerIndex = 0;
  uint32_t targetIndex = 0;
  bool closed = true;
  bool dungeon = false;
  wux::system::Scene* scene = nullptr;

  // Makes the scene's listener and adds its execute to the second task list
  // at priority 0. location decides the entries (five in a dungeon, three in
  // a town).
  static std::shared_ptr<MenuButtonListener> enter(wux::system::Scene& scene,
                                                   SceneFighters* fighters,
                                                   std::shared_ptr<CameraUpdater> camera,
                                                   const Location& location);

  // The same for the location the scene's "location" value names (the camp
  // when it names none).
  static std::shared_ptr<MenuButtonListener> enter(wux::system::Scene& scene,
                                                   SceneFighters* fighters,
                                                   std::shared_ptr<CameraUpdater> camera);

  int32_t execute(int32_t state);
  // The menu camera: MENU_CAMERA_DISTANCE back from the target member.
  int32_t updateCamera(wux::video::Camera* camera, int32_t state);

  void openMenu();
  void equiperSelectMenu();
  void equipmentSelectMenu(int32_t fighter);
  void potionSelectMenu();
  void swapPlayerCharacter();
  void backToAction();
  void backToCamp();
  void equip(int32_t fighter, int32_t item);
  void usePotion(int32_t potion);

  // The main menu's entries here.
  std::vector<std::string> menuEntries() const;
  // The player who opened the menu.
  ScenePlayers::Item& owner() const;
};

}  // namespace qel
