/*
 * Builds the title scene and its chain of menus. Each menu is a list box whose selection handler
 * builds the next menu with the same scene and Input, so control passes from box to box instead of
 * returning. A choice ends in choose, which stores the save in the scene's TitleResult and fades
 * out; startTitleScene returns that save once runScene ends. A slot is claimed before it is
 * loaded, removed or used in a cooperative game, and a refused claim prints a message that leads
 * back to a menu. The cooperative picks gather in the shared CoopChoice, which the top and
 * player-count menus reset.
 */
#include "qel/scenes/title.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "qel/core/bgm.h"
#include "qel/online/remote.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/notices.h"
#include "qel/scenes/script.h"
#include "wux/audio/sound.h"
#include "wux/system/gameloop.h"

namespace qel {

using wux::math::Vector3;
using wux::system::Scene;

namespace {

constexpr const char* GAME_START_SOUND = "$LIB/se/gamestart.wav";
constexpr const char* TITLE_LOGO = "$LIB/title/titlelogo.wuxm";
const Vector3 MENU_POSITION{0.0f, -0.75f, 0.0f};

// The title's one menu input, kept by its scene.
constexpr std::string_view MENU_INPUT = "menuinput";

// An empty caption adds none, as the top menu passes; every menu entered here stands at
// MENU_POSITION.
Animator* enterMenu(Animator* box, std::string caption) {
  if (!caption.empty()) addCaption(box, std::move(caption));
  return box->enter(MENU_POSITION);
}

void playGameStart(Scene& scene) {
  wux::audio::Sound(wux::file::Path(GAME_START_SOUND)).play(scene.camera()->position);
}

// Ends the title with save unless a choice was made before.
void choose(Scene& scene, std::shared_ptr<SaveData> save) {
  // The sound and the fade happen on every call, even when an earlier choice already holds the
  // result; only the stored save is kept from the first call.
  playGameStart(scene);
  TitleResult* result = TitleResult::of(scene);
  if (!result->save) result->save = std::move(save);
  scene.fadeOut();
}

// "DATA02", as the slot list labels slot 1.
std::string slotLabel(uint32_t index) {
  char label[16];
  std::snprintf(label, sizeof label, "DATA%02u", index + 1);
  return label;
}

// Every slot named: "DATA01", "DATA01 と DATA02", "DATA01、DATA02 と DATA04".
std::string slotLabels(const std::vector<uint32_t>& slots) {
  std::string text;
  for (size_t k = 0; k < slots.size(); ++k) {
    // The separator goes before each slot after the first: TITLE_SLOTS_AND before the last and
    // TITLE_SLOTS_COMMA before the others, so two slots get only the "と".
    if (k > 0) text += k + 1 == slots.size() ? TITLE_SLOTS_AND : TITLE_SLOTS_COMMA;
    text += slotLabel(slots[k]);
  }
  return text;
}

std::string inUseText(uint32_t index) { return slotLabel(index) + TITLE_SLOT_IN_USE; }

std::vector<std::string> saveNames(const std::vector<std::shared_ptr<SaveData>>& saves) {
  std::vector<std::string> names;
  names.reserve(saves.size());
  for (const auto& s : saves) names.push_back(s->name());
  return names;
}

// Builds the load or the remove list over the saves in SaveDatas order, so the handler's index is
// a position in saves->list; a cancel or any index outside the list returns to the top menu.
Animator* dataSelectMenu(Scene& scene, Input* input, bool load) {
  SaveDatas* saves = SaveDatas::of(scene);
  ListCallback onSelect = [saves, load](Animator* box, int32_t index) {
    Scene& s = *box->scene;
    if (index < 0 || index >= int32_t(saves->list.size())) {
      titleTopMenu(s, box->input);
      return;
    }
    if (load) {
      // Another running game plays it: its progress would be written over
      // by whichever game ends last, so it is not offered read-only either.
      if (auto save = saves->claim(size_t(index)))
        choose(s, std::move(save));
      else
        print(s, box->input, inUseText(saves->list[size_t(index)]->index), &titleLoadMenu);
    } else {
      // Nothing is claimed yet on removal; the confirm menu claims the slot only when the player
      // agrees.
      playGameStart(s);
      titleRemoveConfirmMenu(s, box->input, saves, index);
    }
  };
  Animator* box =
      createListBox(scene, input, saveNames(saves->list), std::move(onSelect), nullptr, 0);
  return enterMenu(box, load ? "ロードするデータを選んでね！" : "消すデータを選んでね！");
}

}  // namespace

CoopChoice& coopChoice() {
  static CoopChoice choice;
  return choice;
}

// Builds the backdrop, the menu with its cursor, the optional camera and the remote, then stays in
// runScene until the scene ends after choose's fade or a quit.
std::shared_ptr<SaveData> startTitleScene(wux::system::GameLoop& loop, Remote* remote) {
  const ClientParts& parts = clientParts();
  playBGM(Bgm::title);
  Scene scene(loop);
  if (parts.createTerrain) {
    // A default Starter places the terrain, as it does the cursor; the logo is entered at a fixed
    // point instead.
    Animator::Starter at;
    parts.createTerrain(scene, TITLE_TERRAIN, "")->enter(&at);
  }
  if (parts.createLogo) parts.createLogo(scene, TITLE_LOGO)->enter(Vector3(0.0f, 0.5f, 0.5f));
  addScreenCursor(addTitleMenu(scene));
  // After the menu, which read the slots: a slot kept unread is told here.
  showNotices(scene);
  if (parts.setTitleCamera) parts.setTitleCamera(scene);
  if (remote != nullptr) remote->enter(scene);
  loop.runScene([&scene](int32_t state) { return scene.execute(state); });
  // find may yield null; that case and a result with no save both make the title return null,
  // which the header treats as a quit.
  TitleResult* result = wux::system::SceneUnique<TitleResult, scenekey::RESULT>::find(scene);
  return result != nullptr ? result->save : nullptr;
}

Animator* addTitleMenu(Scene& scene) {
  // The scene owns the Input under MENU_INPUT, so the raw pointer handed to each menu stays valid
  // for the whole scene while boxes replace one another.
  auto input = std::make_shared<Input>();
  scene.setUnique<Input>(MENU_INPUT, input);
  Animator* box = titleTopMenu(scene, input.get());
  // Every menu shares this one Input, so the pointer state set here after the top menu is built
  // holds for all of them.
  input->state = Input::State::guiPointer;
  const ClientParts& parts = clientParts();
  if (parts.assignMenuInput)
    parts.assignMenuInput(scene, input.get());
  else
    assignMouse(scene, input.get());
  return box;
}

Animator* addScreenCursor(Animator* owner) {
  Animator::Starter at;
  return createCursor(*owner->scene, owner->input)->enter(&at);
}

Animator* titleTopMenu(Scene& scene, Input* input) {
  CoopChoice& coop = coopChoice();
  coop.count = 0;
  coop.datas.clear();
  // n counts what a cooperative game could use: the saves present, bounded by numSticks() plus
  // one. The coop row appears only when both allow two; with 3 saves and numSticks() returning 1,
  // n is 2 and the row is added.
  const uint32_t n =
      std::min<uint32_t>(uint32_t(SaveDatas::of(scene)->list.size()), numSticks() + 1);
  std::vector<std::string> items{TITLE_NEW_GAME, TITLE_CONTINUE};
  if (n > 1) items.push_back(TITLE_COOP);
  items.insert(items.end(), {TITLE_REMOVE, TITLE_SETTINGS, TITLE_QUIT});
  // n is captured when the menu is built, so the index mapping below matches the rows this box
  // shows.
  ListCallback onSelect = [n](Animator* box, int32_t index) {
    Scene& s = *box->scene;
    Input* in = box->input;
    if (n >= 2) {
      if (index == 2) {
        titleCoopMenu(s, in);
        return;
      }
      // With the coop row present, the rows below it shift down by one: index 3 (remove) becomes 2
      // and 5 (quit) becomes 4, so one switch serves both layouts. A cancel's negative index falls
      // to the default and reopens this menu.
      if (index > 2) --index;
    }
    switch (index) {
      case 0: titleCharacterSelectMenu(s, in); break;
      case 1: titleLoadMenu(s, in); break;
      case 2: titleRemoveMenu(s, in); break;
      case 3:
        // Without the settings menus in this build the top menu stays.
        if (clientParts().settingsMenu)
          clientParts().settingsMenu(s, in);
        else
          titleTopMenu(s, in);
        break;
      // Quitting stores no result, so startTitleScene returns null.
      case 4: s.gameLoop->quit(); break;
      default: titleTopMenu(s, in); break;
    }
  };
  return enterMenu(createListBox(scene, input, std::move(items), std::move(onSelect), nullptr, 0),
                   "");
}

Animator* print(Scene& scene, Input* input, std::string text, MenuStep next) {
  // The handler ignores the index, so confirming the row and cancelling both run next.
  ListCallback onSelect = [next](Animator* box, int32_t) { next(*box->scene, box->input); };
  Animator* box = createListBox(scene, input, {std::move(text)}, std::move(onSelect), nullptr, 0);
  return box->enter(Vector3(0.0f, 0.0f, 0.0f));
}

Animator* titleCharacterSelectMenu(Scene& scene, Input* input) {
  if (TitleResult::of(scene)->save) return nullptr;  // chosen already
  std::vector<uint32_t> passed;
  // createNew fills passed with the slots it skipped because other games hold them; a null save
  // with nothing passed means every slot is taken.
  std::shared_ptr<SaveData> save = SaveDatas::of(scene)->createNew(&passed);
  if (!save) {
    print(scene, input,
          passed.empty() ? std::string(TITLE_SLOTS_FULL) : slotLabels(passed) + TITLE_SLOT_IN_USE,
          &titleTopMenu);
    return nullptr;
  }
  if (passed.empty()) {
    choose(scene, std::move(save));
    return nullptr;
  }
  // The slots a player would look for hold other games': say where this one goes.
  print(scene, input,
        slotLabels(passed) + TITLE_NEW_GAME_MOVED + slotLabel(save->index) +
            TITLE_NEW_GAME_MOVED_END,
        [save](Scene& s, Input*) -> Animator* {
          // Runs on confirm; the captured shared_ptr has kept the new save alive while the message
          // waited.
          choose(s, save);
          return nullptr;
        });
  return nullptr;
}

Animator* titleLoadMenu(Scene& scene, Input* input) { return dataSelectMenu(scene, input, true); }
Animator* titleRemoveMenu(Scene& scene, Input* input) {
  return dataSelectMenu(scene, input, false);
}

Animator* titleRemoveConfirmMenu(Scene& scene, Input* input, SaveDatas* saves, int32_t index) {
  // at throws for an index outside the list; dataSelectMenu passes only an index it has checked.
  std::shared_ptr<SaveData> target = saves->list.at(size_t(index));
  ListCallback onSelect = [saves, target](Animator* box, int32_t choice) {
    if (choice == 0) {
      // The claim is made only on "本当に消す"; when another game holds the slot, nothing is removed
      // and the top menu follows the message.
      if (!target->claim()) {
        print(*box->scene, box->input, inUseText(target->index), &titleTopMenu);
        return;
      }
      saves->remove(target);
      // The claim made above is released through hold once the save has left the list.
      target->hold.reset();
      titleRemoveMenu(*box->scene, box->input);
    } else {
      titleTopMenu(*box->scene, box->input);
    }
  };
  Animator* box = createListBox(scene, input, {"本当に消す", "やっぱり消さない"},
                                std::move(onSelect), nullptr, 0);
  return enterMenu(box, "本当に消えちゃうけどいい？");
}

Animator* titleCoopMenu(Scene& scene, Input* input) {
  CoopChoice& coop = coopChoice();
  coop.count = 0;
  coop.datas.clear();
  // m caps the player count at four and at what the saves and numSticks() plus one allow. Rows run
  // from 2 up to m, so m = 3 gives "2人で遊ぶ" and "3人で遊ぶ", and row 1 sets count 3.
  const uint32_t m =
      std::min<uint32_t>({4u, uint32_t(SaveDatas::of(scene)->list.size()), numSticks() + 1});
  std::vector<std::string> items;
  for (uint32_t k = 2; k <= m; ++k) items.push_back(std::to_string(k) + "人で遊ぶ");
  ListCallback onSelect = [](Animator* box, int32_t index) {
    if (index < 0) {
      titleTopMenu(*box->scene, box->input);
      return;
    }
    coopChoice().count = index + 2;
    titleCoopDataSelectMenu(*box->scene, box->input);
  };
  return enterMenu(createListBox(scene, input, std::move(items), std::move(onSelect), nullptr, 0),
                   "何人で遊ぶ？");
}

Animator* titleCoopDataSelectMenu(Scene& scene, Input* input) {
  CoopChoice& coop = coopChoice();
  // Saves picked by earlier players are left out, so each player's list is one shorter and no save
  // is picked twice.
  std::vector<std::shared_ptr<SaveData>> candidates;
  for (const auto& s : SaveDatas::of(scene)->list)
    if (std::find(coop.datas.begin(), coop.datas.end(), s) == coop.datas.end())
      candidates.push_back(s);
  ListCallback onSelect = [candidates](Animator* box, int32_t index) {
    CoopChoice& c = coopChoice();
    Scene& s = *box->scene;
    if (index < 0 || index >= int32_t(candidates.size())) {
      // A cancel undoes one step: with no picks it returns to the player count, otherwise it drops
      // the last pick and asks that player again.
      if (c.datas.empty()) {
        titleCoopMenu(s, box->input);
      } else {
        c.datas.pop_back();
        titleCoopDataSelectMenu(s, box->input);
      }
      return;
    }
    c.datas.push_back(candidates[size_t(index)]);
    if (int32_t(c.datas.size()) >= c.count) {
      // Every player's slot is claimed, or none: one another game holds
      // sends the players back to the top menu.
      SaveDatas* saves = SaveDatas::of(s);
      for (auto& chosen : c.datas) {
        const auto at = std::find(saves->list.begin(), saves->list.end(), chosen);
        // A picked save that is no longer in the list is refused the same way as one held by
        // another game.
        std::shared_ptr<SaveData> claimed =
            at != saves->list.end() ? saves->claim(size_t(at - saves->list.begin())) : nullptr;
        if (!claimed) {
          const uint32_t slot = chosen->index;
          // Resetting every hold in the list also releases the claims already made for earlier
          // players in this loop; coop.datas keeps the picks until titleTopMenu clears them.
          for (auto& other : saves->list) other->hold.reset();
          print(s, box->input, inUseText(slot), &titleTopMenu);
          return;
        }
        // The pick is replaced by the pointer that claim returned.
        chosen = std::move(claimed);
      }
      // Only player 1's save goes into TitleResult; the others stay in CoopChoice, which is
      // function-local static state and outlives the scene.
      choose(s, c.datas.front());
    } else {
      titleCoopDataSelectMenu(s, box->input);
    }
  };
  // The caption numbers the player now choosing: with one save picked it asks "2P".
  const std::string caption = std::to_string(coop.datas.size() + 1) + "Pはどのデータを使う？";
  return enterMenu(
      createListBox(scene, input, saveNames(candidates), std::move(onSelect), nullptr, 0), caption);
}

}  // namespace qel
