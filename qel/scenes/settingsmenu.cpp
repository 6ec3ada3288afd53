/*
 * Builds the title screen's settings menus from list boxes. Each menu opens a new list box whose
 * select callback is a curried handler bound to the way back (a MenuOpener), plus the setting,
 * player or stick it concerns. A handler acts on the chosen index, then opens the next menu or
 * reopens its own so its caption shows the new value. A negative or out-of-range index mostly
 * climbs one level. Choices go to the game loop's configuration or the process device table, and
 * volumes are applied at once. The button-assignment menu adds a scene task that re-captions the
 * list with the held button while the list is in use.
 */
#include "qel/scenes/settingsmenu.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/scenes/listbox.h"
#include "qel/scenes/script.h"
#include "qel/scenes/settings.h"
#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "wux/system/config.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;
using wux::system::Config;
using wux::system::Scene;

namespace {

Config& configOf(Scene& scene) { return scene.gameLoop->config(); }

// A list box with its first item focused and an optional caption, entered
// where the settings menus stand.
Animator* openMenu(Scene& scene, Input* input, std::vector<std::string> items,
                   ListCallback onSelect, std::string caption, int32_t initial = 0) {
  // No focus callback is given; these menus show no description frames.
  Animator* box =
      createListBox(scene, input, std::move(items), std::move(onSelect), nullptr, initial);
  // An empty caption adds none, which the button list relies on, since its listener makes its
  // captions itself.
  if (!caption.empty()) addCaption(box, std::move(caption));
  box->enter(MENU_POSITION);
  return box;
}

// A one-item window at the centre; whatever is chosen, next opens.
void notice(Scene& scene, Input* input, std::string text, MenuOpener next) {
  // next is bound into the callback, so any index, cancel included, runs next with the box's scene
  // and input.
  Animator* box = createListBox(
      scene, input, {std::move(text)},
      curry([](MenuOpener& then, Animator* box, int32_t) { then(*box->scene, box->input); },
            std::move(next)),
      nullptr, 0);
  box->enter(Vector3(0.0f, 0.0f, 0.0f));
}

// ---- the menu tree ----

using Menu = Animator* (*)(Scene&, Input*, MenuOpener);

// Opens a menu of the tree with the same way back.
void open(Menu menu, MenuOpener& back, Animator* box) { menu(*box->scene, box->input, back); }

// Binds menu and back into a MenuOpener, used where a plain opener is wanted, such as after a
// notice.
MenuOpener opener(Menu menu, MenuOpener back) {
  return curry([](Menu m, MenuOpener& b, Scene& scene, Input* input) { return m(scene, input, b); },
               menu, std::move(back));
}

// Indices 0 to 2 open the video, audio and input menus with the same back; any other index leaves
// the tree through back.
void configSelect(MenuOpener& back, Animator* box, int32_t index) {
  static constexpr Menu NEXT[] = {&titleVideoConfigMenu, &titleAudioConfigMenu,
                                  &titleInputConfigMenu};
  if (index < 0 || index > 2) {
    back(*box->scene, box->input);
    return;
  }
  open(NEXT[index], back, box);
}

void videoSelect(MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  // Any other index, cancel included, reopens the top menu with the same back.
  switch (index) {
    case 0: titleWindowsizeConfigMenu(scene, box->input, back); break;
    case 1: titleGenericConfigMenu(GenericSetting::fullscreen, scene, box->input, back); break;
    case 2: titleGenericConfigMenu(GenericSetting::refreshrate, scene, box->input, back); break;
    default: titleConfigMenu(scene, box->input, back); break;
  }
}

void audioSelect(MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  switch (index) {
    case 0: titleGenericConfigMenu(GenericSetting::volumeBgm, scene, box->input, back); break;
    case 1: titleGenericConfigMenu(GenericSetting::volumeSe, scene, box->input, back); break;
    default: titleConfigMenu(scene, box->input, back); break;
  }
}

void inputSelect(MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  switch (index) {
    case 0: titleAssignInputDeviceMenu(scene, box->input, back); break;
    case 1:
      // With no joystick attached, a notice appears whose one item returns to the top settings
      // menu.
      if (numSticks() > 0)
        titlePadConfigMenu(scene, box->input, back);
      else
        notice(scene, box->input, "ゲームパッドがつながれてないよ", opener(&titleConfigMenu, back));
      break;
    default: titleConfigMenu(scene, box->input, back); break;
  }
}

// ---- window size ----

struct WindowSize {
  int32_t x, y;
};
// Menu order: a list index selects its size here directly.
constexpr std::array<WindowSize, 8> WINDOW_SIZES = {{{640, 480},
                                                     {800, 600},
                                                     {1024, 768},
                                                     {1280, 800},
                                                     {1280, 1024},
                                                     {1680, 1050},
                                                     {1920, 1080},
                                                     {1920, 1200}}};

void windowsizeSelect(MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  // Cancel or an out-of-range index returns to the video menu without writing.
  if (index < 0 || size_t(index) >= WINDOW_SIZES.size()) {
    titleVideoConfigMenu(scene, box->input, back);
    return;
  }
  Config& config = configOf(scene);
  // Both axes are written, then this menu is reopened so its caption shows the new size.
  config.set("window.size.x", WINDOW_SIZES[size_t(index)].x);
  config.set("window.size.y", WINDOW_SIZES[size_t(index)].y);
  titleWindowsizeConfigMenu(scene, box->input, back);
}

// ---- the generic value menus ----

// The names of the volume levels, level 0 first.
constexpr std::array<std::string_view, VOLUME_LEVELS> VOLUME_NAMES = {
    "とても静か", "静か", "やや静か", "やや賑やか", "賑やか", "とても賑やか"};

std::string volumeName(uint32_t level) {
  // A level past the last shows level 2's name, the default level; level 9 shows "やや静か".
  return std::string(VOLUME_NAMES[level < VOLUME_LEVELS ? level : 2]);
}

std::string refreshName(uint32_t hz) {
  // 0 stands for automatic detection, any other value for a fixed rate.
  return hz == 0 ? std::string("自動判別") : std::to_string(hz) + "Hz決め打ち";
}

// values are in menu order and parent is the menu reopened on cancel; the volume rows list level 5
// first, so index 0 is the loudest.
struct GenericTable {
  const char* key;
  std::vector<uint32_t> values;  // bools as 0 and 1
  bool isBool;
  Menu parent;
};

const GenericTable& tableOf(GenericSetting s) {
  static const GenericTable TABLES[] = {
      {"fullscreen", {0, 1}, true, &titleVideoConfigMenu},
      {"refreshrate", {60, 75, 30, 0}, false, &titleVideoConfigMenu},
      {"volume.bgm", {5, 4, 3, 2, 1, 0}, false, &titleAudioConfigMenu},
      {"volume.se", {5, 4, 3, 2, 1, 0}, false, &titleAudioConfigMenu},
  };
  // Rows are picked by the setting's underlying value, so their order follows GenericSetting's
  // enumerators.
  return TABLES[size_t(s)];
}

std::string valueText(GenericSetting s, uint32_t v) {
  switch (s) {
    case GenericSetting::fullscreen: return v != 0 ? "ON" : "OFF";
    case GenericSetting::refreshrate: return refreshName(v);
    default: return volumeName(v);
  }
}

uint32_t currentValue(GenericSetting s, const Config& config) {
  const GenericTable& t = tableOf(s);
  // A missing key reads as the row's first value, for example 60 for refreshrate; bools are read
  // as bool and turned into 0 or 1.
  if (t.isBool) return config.get(t.key, t.values.front() != 0) ? 1u : 0u;
  return config.get(t.key, t.values.front());
}

void genericSelect(GenericSetting s, MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  const GenericTable& t = tableOf(s);
  if (index < 0 || size_t(index) >= t.values.size()) {
    t.parent(scene, box->input, back);
    return;
  }
  // For volume.bgm, index 3 is level 2, heard at once at gain 0.25.
  const uint32_t v = t.values[size_t(index)];
  // A volume is heard at once; the video values wait for the next start.
  if (s == GenericSetting::volumeBgm) wux::audio::Music::setVolume(toVolume(v));
  if (s == GenericSetting::volumeSe) wux::audio::Sound::setVolume(toVolume(v));
  Config& config = configOf(scene);
  // Bools are stored as bool and other values as numbers, matching how currentValue reads them
  // back.
  if (t.isBool)
    config.set(t.key, v != 0);
  else
    config.set(t.key, v);
  titleGenericConfigMenu(s, scene, box->input, back);
}

// ---- devices ----

void assignDeviceSelect(MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  // Rows 0 to 3 are players 1P to 4P; anything else returns to the input menu.
  if (index < 0 || uint32_t(index) >= LOCAL_PLAYERS) {
    titleInputConfigMenu(scene, box->input, back);
    return;
  }
  titleSelectInputDeviceMenu(uint32_t(index), scene, box->input, back);
}

void selectDeviceSelect(uint32_t player, MenuOpener& back, Animator* box, int32_t index) {
  // A valid index installs the device; cancel changes nothing. Either way the owner list reopens
  // with refreshed device names.
  if (index >= 0 && size_t(index) < ALL_INPUT_DEVICES.size())
    chooseInputDevice(player, ALL_INPUT_DEVICES[size_t(index)]);
  titleAssignInputDeviceMenu(*box->scene, box->input, back);
}

void padSelect(std::vector<uint32_t>& sticks, MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  // sticks is the list bound when the menu opened, so a row maps to the same stick the row named.
  if (index < 0 || size_t(index) >= sticks.size()) {
    titleInputConfigMenu(scene, box->input, back);
    return;
  }
  titleAssignButtonMenu(sticks[size_t(index)], scene, box->input, 0, back);
}

// Shows which physical button of the stick is held while its button list is open.
struct ButtonListener {
  Animator* listBox = nullptr;
  uint32_t stick = 0;
  Animator* caption = nullptr;
  int32_t pushed = 0;

  int32_t execute(int32_t) {
    // Once the list box's use count is 0, it returns -1 and touches nothing.
    if (listBox->useCount == 0) return -1;
    const int32_t b = pushedButtonIndex(stick);
    // Re-captions only on a change; the old caption is terminated first, so one caption shows at a
    // time.
    if (b != pushed) {
      pushed = b;
      if (caption != nullptr) caption->terminate();
      caption = createCaption(listBox, buttonListenerCaption(b));
      caption->restart();
    }
    return 0;
  }
};

void assignButtonSelect(uint32_t stick, MenuOpener& back, Animator* box, int32_t index) {
  Scene& scene = *box->scene;
  // A non-negative index is taken as the button number, since row b lists button b.
  if (index < 0) {
    titlePadConfigMenu(scene, box->input, back);
    return;
  }
  titleSelectButtonFunctionMenu(stick, uint32_t(index), scene, box->input, back);
}

void buttonFunctionSelect(uint32_t stick, uint32_t button, MenuOpener& back, Animator* box,
                          int32_t index) {
  Scene& scene = *box->scene;
  // Only a valid function index is stored; either way the button list reopens focused on the same
  // button.
  if (index >= 0 && uint32_t(index) < VirtualJoystick::BUTTON_COUNT)
    setStickConfig(stick, button, VirtualJoystick::Buttons(index), configOf(scene));
  titleAssignButtonMenu(stick, scene, box->input, button, back);
}

}  // namespace

Animator* titleConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, {"映像設定", "音楽設定", "入力設定"},
                  curry(&configSelect, std::move(back)), "どれを設定する？");
}

Animator* titleVideoConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input,
                  {"ウィンドウサイズ", "フルスクリーン", "リフレッシュレート検出方法"},
                  curry(&videoSelect, std::move(back)), "映像設定は再起動後に有効になるよ");
}

Animator* titleAudioConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, {"曲の音量", "効果音の音量"}, curry(&audioSelect, std::move(back)),
                  "どれを設定する？");
}

Animator* titleInputConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, {"別の入力デバイスを使う", "ボタンの割り当てを変える"},
                  curry(&inputSelect, std::move(back)), "どれを設定する？");
}

Animator* titleWindowsizeConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, windowSizeItems(), curry(&windowsizeSelect, std::move(back)),
                  windowSizeCaption(configOf(scene)));
}

Animator* titleGenericConfigMenu(GenericSetting setting, Scene& scene, Input* input,
                                 MenuOpener back) {
  return openMenu(scene, input, genericItems(setting),
                  curry(&genericSelect, setting, std::move(back)),
                  genericCaption(setting, configOf(scene)));
}

Animator* titleAssignInputDeviceMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, deviceOwnerItems(), curry(&assignDeviceSelect, std::move(back)),
                  "誰の入力デバイスを変える？");
}

Animator* titleSelectInputDeviceMenu(uint32_t player, Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, deviceItems(), curry(&selectDeviceSelect, player, std::move(back)),
                  "どの入力デバイスを使う？");
}

Animator* titlePadConfigMenu(Scene& scene, Input* input, MenuOpener back) {
  return openMenu(scene, input, padItems(), curry(&padSelect, stickIndices(), std::move(back)),
                  "どのパッドのボタン割り当てを変える？");
}

Animator* titleAssignButtonMenu(uint32_t stick, Scene& scene, Input* input, uint32_t initial,
                                MenuOpener back) {
  // initial is clamped to INT32_MAX before the cast, so a large button number cannot wrap
  // negative.
  Animator* box = openMenu(scene, input, buttonItems(stick, configOf(scene)),
                           curry(&assignButtonSelect, stick, std::move(back)), "",
                           int32_t(std::min<uint64_t>(initial, INT32_MAX)));
  // The listener gets the new box and the stick, then runs each frame as a scene second task.
  auto listener = wux::base::createStruct<ButtonListener>([&](ButtonListener* l) {
    l->listBox = box;
    l->stick = stick;
  });
  scene.secondTasks.add(curry(&ButtonListener::execute, listener), 0);
  return box;
}

Animator* titleSelectButtonFunctionMenu(uint32_t stick, uint32_t button, Scene& scene, Input* input,
                                        MenuOpener back) {
  std::vector<std::string> items;
  for (uint32_t f = 0; f < VirtualJoystick::BUTTON_COUNT; ++f)
    items.emplace_back(buttonName(VirtualJoystick::Buttons(f)));
  return openMenu(scene, input, std::move(items),
                  curry(&buttonFunctionSelect, stick, button, std::move(back)),
                  "どの機能を割り当てる？");
}

std::vector<std::string> windowSizeItems() {
  std::vector<std::string> items;
  for (const WindowSize& s : WINDOW_SIZES)
    items.push_back(std::to_string(s.x) + "x" + std::to_string(s.y));
  return items;
}

std::string windowSizeCaption(const Config& config) {
  // The defaults 640x480 match the first window size.
  return "現在の値は" + std::to_string(config.get("window.size.x", 640)) + "x" +
         std::to_string(config.get("window.size.y", 480)) + "だよ";
}

std::vector<std::string> genericItems(GenericSetting setting) {
  std::vector<std::string> items;
  for (uint32_t v : tableOf(setting).values) items.push_back(valueText(setting, v));
  return items;
}

std::string genericCaption(GenericSetting setting, const Config& config) {
  return "現在の値は「" + valueText(setting, currentValue(setting, config)) + "」だよ";
}

std::vector<std::string> deviceOwnerItems() {
  std::vector<std::string> items;
  for (uint32_t p = 0; p < LOCAL_PLAYERS; ++p)
    items.push_back("<" + std::to_string(p + 1) + "P> " + playerInputs()[p].toString());
  return items;
}

std::vector<std::string> deviceItems() {
  std::vector<std::string> items;
  for (const PlayerInput& d : ALL_INPUT_DEVICES) items.push_back(d.toString());
  return items;
}

std::vector<std::string> padItems() {
  std::vector<std::string> items;
  for (uint32_t s : stickIndices()) items.push_back(PlayerInput{true, s}.toString());
  return items;
}

std::vector<std::string> buttonItems(uint32_t stick, const Config& config) {
  std::vector<std::string> items;
  const auto functions = getStickConfig(stick, config);
  // Row b reads "ボタン(b) <function>" from the stick's stored assignment.
  for (size_t b = 0; b < functions.size(); ++b)
    items.push_back("ボタン(" + std::to_string(b) + ") <" + std::string(buttonName(functions[b])) +
                    ">");
  return items;
}

std::string buttonListenerCaption(int32_t pushed) {
  // -1 (no button held) shows the prompt instead.
  return pushed >= 0 ? "ボタン(" + std::to_string(pushed) + ")が押されてるよ"
                     : std::string("どのボタンの機能を変える？");
}

// Hands over the device by swapping: a player who already had it takes the chooser's old device.
// From {mouse, pad0, pad1, pad2}, player 0 choosing pad1 gives player 2 the mouse. Only the first
// match is swapped, and an out-of-range player changes nothing.
void chooseInputDevice(uint32_t player, const PlayerInput& device) {
  auto& inputs = playerInputs();
  if (player >= LOCAL_PLAYERS) return;
  for (uint32_t q = 0; q < LOCAL_PLAYERS; ++q) {
    if (q != player && inputs[q] == device) {
      inputs[q] = inputs[player];
      break;
    }
  }
  inputs[player] = device;
}

}  // namespace qel
