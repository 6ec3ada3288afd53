/*
 * The in-scene menu's behaviour. execute, run from the second task list, watches the local
 * players' menu buttons, opens the main list for the first player who presses it and hands the
 * camera to updateCamera. Each list's select callback opens the next list or reopens the main one.
 * Closing sets closed, and execute then gives the input back to the game. Equipping, swapping and
 * potions write the in-memory save and reload the fighters they change.
 */
#include "qel/scenes/campmenu.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/scenes/descriptions.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/script.h"
#include "qel/state/characters.h"
#include "qel/state/sceneresult.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// Every list enters at MENU_POSITION; the money label gets MONEY_POSITION and is then synced to
// the main list.
const Vector3 MENU_POSITION{-1.0f, 0.0f, 0.0f};
const Vector3 MONEY_POSITION{-1.0f, -1.0f, 0.0f};

// Menu windows run in the second task list: they work while the scene is paused.
Animator* openList(MenuButtonListener* m, std::vector<std::string> items, ListCallback onSelect,
                   ListCallback onFocus, const char* caption) {
  // The list reads the owner's input, so only the player who opened the menu steers it.
  Animator* box = createListBox(*m->scene, m->owner().animator->input, std::move(items),
                                std::move(onSelect), std::move(onFocus), 0);
  box->secondList = true;
  if (caption != nullptr) addCaption(box, caption);
  return box;
}

void playAtCamera(wux::audio::Sound& sound, wux::system::Scene& scene) {
  sound.play(scene.camera()->position);
}

}  // namespace

std::shared_ptr<MenuButtonListener> MenuButtonListener::enter(wux::system::Scene& scene,
                                                              SceneFighters* fighters,
                                                              std::shared_ptr<CameraUpdater> camera,
                                                              const Location& location) {
  // Nothing is added to the task list when this throws.
  if (fighters == nullptr || !camera)
    throw std::invalid_argument("camp menu: no fighters or no camera");
  auto m = std::make_shared<MenuButtonListener>();
  m->scene = &scene;
  m->fighters = fighters;
  m->camera = std::move(camera);
  m->dungeon = location.dungeon;
  // The task holds m, which keeps the listener alive even if the caller drops the returned
  // pointer.
  scene.secondTasks.add(wux::base::curry(&MenuButtonListener::execute, m), 0);
  return m;
}

std::shared_ptr<MenuButtonListener> MenuButtonListener::enter(
    wux::system::Scene& scene, SceneFighters* fighters, std::shared_ptr<CameraUpdater> camera) {
  const ActionSceneResult* here =
      wux::system::SceneUnique<ActionSceneResult, scenekey::LOCATION>::find(scene);
  // A scene with no location result counts as the camp at the origin, whose dungeon flag then
  // decides the entries.
  const Whereabouts where = resolveLocation(here != nullptr ? here->location : BASE_LOCATION,
                                            wux::math::Vector2(0.0f, 0.0f));
  return enter(scene, fighters, std::move(camera), *where.location);
}

ScenePlayers::Item& MenuButtonListener::owner() const {
  return fighters->players->items.at(ownerIndex);
}

int32_t MenuButtonListener::execute(int32_t state) {
  auto& items = fighters->players->items;
  // Players are scanned in index order, so when two press menu in the same frame the lower index
  // becomes the owner.
  if (state == waiting) {
    for (uint32_t i = 0; i < items.size(); ++i) {
      Animator* a = items[i].animator;
      if (a == nullptr || a->input == nullptr || !a->input->buttons[Input::menu]) continue;
      a->input->state = Input::State::guiPointer;
      // Both indexes start at the opener; equiperSelectMenu later moves targetIndex so the camera
      // shows the member being equipped.
      ownerIndex = targetIndex = i;
      closed = false;
      // Each opening builds its windows from those the last ones left.
      ReuseWindows reuse(*scene);
      openMenu();
      camera->enter(wux::base::curry(&MenuButtonListener::updateCamera, this));
      return open;
    }
    return waiting;
  }
  if (!closed) return open;
  Input* input = owner().animator->input;
  // The close waits while attack or special is still held, so the press that chose "close" does
  // not also act in the game once input returns.
  if (input->gui.buttons[Input::attack] || input->gui.buttons[Input::special]) return open;
  input->state = Input::State::game;
  camera->leave();
  return waiting;
}

int32_t MenuButtonListener::updateCamera(wux::video::Camera* c, int32_t) {
  const Animator* target = fighters->players->items.at(targetIndex).animator;
  // The camera stands behind the target along its own front axis: target at (0,0,0) with front
  // (0,0,1) puts it at (0,0,-4).
  c->position = target->position - c->orientation()->front * MENU_CAMERA_DISTANCE;
  return 0;
}

std::vector<std::string> MenuButtonListener::menuEntries() const {
  if (dungeon) return {MENU_EQUIP, MENU_SWAP, MENU_POTION, MENU_LEAVE_DUNGEON, MENU_CLOSE};
  return {MENU_EQUIP, MENU_SWAP, MENU_CLOSE};
}

void MenuButtonListener::openMenu() {
  // In a town the list has three entries, so index 2 is "close". The dungeon checks send cases 2
  // and 3 to backToAction there. A cancel (negative) also reaches the default and closes the menu.
  ListCallback onSelect = [this](Animator*, int32_t i) {
    switch (i) {
      case 0: equiperSelectMenu(); return;
      case 1: swapPlayerCharacter(); return;
      case 2:
        if (dungeon) {
          potionSelectMenu();
          return;
        }
        break;
      case 3:
        if (dungeon) {
          backToCamp();
          return;
        }
        break;
      default: break;
    }
    backToAction();
  };
  Animator* box = openList(this, menuEntries(), std::move(onSelect), nullptr, nullptr);
  // The money shown is the owner's, whoever is being equipped.
  Animator* money = createLabel(*scene, {format(MENU_MONEY, owner().saveData->money)});
  money->secondList = true;
  money->position = MONEY_POSITION;
  money->sync(box);
  box->enter(MENU_POSITION);
}

void MenuButtonListener::equiperSelectMenu() {
  std::vector<std::string> names;
  for (const auto& item : fighters->players->items) {
    const Character* c = findCharacter(item.player->name);
    names.push_back(c != nullptr ? std::string(c->display) : item.player->name);
  }
  ListCallback onSelect = [this](Animator*, int32_t i) {
    // A cancel or an index past the party reopens the main menu.
    if (i < 0 || size_t(i) >= fighters->players->items.size()) {
      openMenu();
      return;
    }
    targetIndex = uint32_t(i);
    equipmentSelectMenu(i);
  };
  openList(this, std::move(names), std::move(onSelect), nullptr, MENU_WHO_EQUIPS)
      ->enter(MENU_POSITION);
}

void MenuButtonListener::equipmentSelectMenu(int32_t fighter) {
  ScenePlayers::Item& member = fighters->players->items.at(size_t(fighter));
  std::shared_ptr<const SaveData> save = member.saveData;
  // The carried items keep the list's order as they change: nothing to sort.
  const CarriedItems& free = save->freeItems;
  // After each equip the same fighter's list is built again, showing the exchanged item; a cancel
  // goes back to the main menu.
  ListCallback onSelect = [this, fighter](Animator*, int32_t k) {
    if (k < 0) {
      openMenu();
      return;
    }
    equip(fighter, k);
    equipmentSelectMenu(fighter);
  };
  // Rows and descriptions are read from the save as they are shown, so a
  // party carrying any number of items opens the list at once.
  Animator* box = createListBox(
      *scene, owner().animator->input, uint32_t(std::min<size_t>(free.size(), UINT32_MAX)),
      [save](uint32_t k) { return save->freeItems.at(k).nameWithIcon(); }, std::move(onSelect),
      showCarriedItemDescription(member.player.get(), save), 0);
  box->secondList = true;
  addCaption(box, MENU_WHICH_ITEM);
  box->enter(MENU_POSITION);
}

void MenuButtonListener::potionSelectMenu() {
  const SaveData& save = *owner().saveData;
  std::vector<std::string> entries;
  // save.potions is indexed in step with POTIONS, one row per kind, with the owner's count.
  for (size_t j = 0; j < POTIONS.size(); ++j)
    entries.push_back(format(MENU_POTION_ENTRY, POTIONS[j].name, save.potions[j]));
  ListCallback onSelect = [this](Animator*, int32_t j) {
    if (j < 0) {
      openMenu();
      return;
    }
    usePotion(j);
    potionSelectMenu();
  };
  openList(this, std::move(entries), std::move(onSelect), showPotionDescription({}),
           MENU_WHICH_POTION)
      ->enter(MENU_POSITION);
}

void MenuButtonListener::equip(int32_t fighter, int32_t item) {
  playAtCamera(equipSound, *scene);
  ScenePlayers::Item& member = fighters->players->items.at(size_t(fighter));
  CarriedItems& free = member.saveData->freeItems;
  // The carried item's slot index picks the equipment slot. exchange swaps the item with what is
  // equipped there, and reload rebuilds the fighter with its new gear.
  const uint32_t slot = free.at(size_t(item)).slotindex();
  free.exchange(size_t(item), member.player->equipment.at(slot));
  fighters->reload(uint32_t(fighter), nullptr);
}

void MenuButtonListener::swapPlayerCharacter() {
  playAtCamera(equipSound, *scene);
  auto& items = fighters->players->items;
  if (items.size() >= 2) {
    // Only the names of players 0 and 1 change places; each is reloaded under the other's
    // character. With fewer than two members this only plays the sound and reopens the menu.
    std::swap(items[0].player->name, items[1].player->name);
    fighters->reload(0, nullptr);
    fighters->reload(1, nullptr);
  }
  openMenu();
}

void MenuButtonListener::usePotion(int32_t potion) {
  ScenePlayers::Item& o = owner();
  SaveData& save = *o.saveData;
  const bool known = potion >= 0 && size_t(potion) < POTIONS.size();
  // The NG sound plays and nothing changes for an unknown index, an empty stock or an owner at
  // zero life. Potions always go to the owner, not to the target member.
  if (!known || save.potions[size_t(potion)] == 0 || o.animator->life.value == 0) {
    playAtCamera(ngSound, *scene);
    return;
  }
  playAtCamera(potionSound, *scene);
  o.animator->life.add(POTIONS[size_t(potion)].heal);
  save.potions[size_t(potion)] -= 1;
}

void MenuButtonListener::backToAction() { closed = true; }

void MenuButtonListener::backToCamp() {
  backToAction();
  ActionSceneResult* result = ActionSceneResult::of(*scene);
  // A destination already set by something else is kept: the menu still closes, but no fade
  // starts.
  if (!result->location.empty()) return;
  result->location = std::string(BASE_LOCATION);
  result->position = wux::math::Vector2(0.0f, 0.0f);
  scene->fadeOut();
}

}  // namespace qel
