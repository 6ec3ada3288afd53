// qel.main, the settings branch of the title menu: window size, full
// screen, frame pacing, music and effect volumes, the device of each local
// player and the function of each joystick button. Every menu is a list box
// entered at (0, −0.75, 0) whose choice opens the next one; the values go
// into the game loop's configuration at once (the start-up writes the file
// at exit; the video values take effect at the next start). The title hands
// in `back`, the menu a cancel in the top settings menu returns to, and the
// menus pass it on. The scene owns every window made here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"

namespace wux::system {
class Config;
class Scene;
}  // namespace wux::system

namespace qel {

// Opens a menu in the scene for the input and returns its list box.
using MenuOpener = Delegate<Animator*(wux::system::Scene&, Input*)>;

// Where a list box of the title and settings menus is entered.
inline const Vector3 MENU_POSITION{0.0f, -0.75f, 0.0f};

// "どれを設定する？": video, audio and input settings; cancel opens `back`.
Animator* titleConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleVideoConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleAudioConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleInputConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleWindowsizeConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);

// The settings chosen from a fixed table of values.
enum class GenericSetting { fullscreen, refreshrate, volumeBgm, volumeSe };
Animator* titleGenericConfigMenu(GenericSetting setting, wux::system::Scene& scene, Input* input,
                                 MenuOpener back);

Animator* titleAssignInputDeviceMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleSelectInputDeviceMenu(uint32_t player, wux::system::Scene& scene, Input* input,
                                     MenuOpener back);
Animator* titlePadConfigMenu(wux::system::Scene& scene, Input* input, MenuOpener back);
Animator* titleAssignButtonMenu(uint32_t stick, wux::system::Scene& scene, Input* input,
                                uint32_t initial, MenuOpener back);
Animator* titleSelectButtonFunctionMenu(uint32_t stick, uint32_t button, wux::system::Scene& scene,
                                        Input* input, MenuOpener back);

// The texts of the menus.
std::vector<std::string> windowSizeItems();
// "現在の値は<x>x<y>だよ" from "window.size.x" and "window.size.y".
std::string windowSizeCaption(const wux::system::Config& config);
std::vector<std::string> genericItems(GenericSetting setting);
// "現在の値は「<text of the configured value>」だよ".
std::string genericCaption(GenericSetting setting, const wux::system::Config& config);
// "<1P> マウス" … for the four players.
std::vector<std::string> deviceOwnerItems();
// The 17 selectable devices.
std::vector<std::string> deviceItems();
// The present joysticks, in index order.
std::vector<std::string> padItems();
// "ボタン(<b>) <function name>" for every physical button of the stick.
std::vector<std::string> buttonItems(uint32_t stick, const wux::system::Config& config);
// What the button list shows while button `pushed` is held (−1: none).
std::string buttonListenerCaption(int32_t pushed);

// For player (0..3): the first other player holding device gets the
// player's former device, then the player gets device.
struct PlayerInput;
void chooseInputDevice(uint32_t player, const PlayerInput& device);

}  // namespace qel
