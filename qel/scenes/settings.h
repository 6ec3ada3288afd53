// qel.main, settings held by the client: which input device each of the
// four local players uses (keyboard and mouse, or one of 16 joysticks), the
// music and effect volumes, and the start-up helpers that apply them from
// the configuration and write the devices back at exit. The device table is
// one per process, read and written by the start-up, the settings menus and
// the action scene; main thread only. Configured values are untrusted: a
// joystick number past the last one names no present joystick, and a
// volume level outside the levels gives way to the default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qel/core/input.h"

namespace wux::system {
class Config;
class Scene;
}  // namespace wux::system

namespace qel {

struct PlayerInput {
  bool isJoystick = false;
  uint32_t index = 0;  // joystick 0..15; 0 for keyboard and mouse

  bool operator==(const PlayerInput&) const = default;
  // "マウス", or "パッド<n>" (n = index + 1) followed by "(未接続)" when
  // that joystick is not present.
  std::string toString() const;
};

constexpr uint32_t LOCAL_PLAYERS = 4;

// The devices of players 1 to 4; at first keyboard and mouse, then
// joysticks 0, 1 and 2.
std::array<PlayerInput, LOCAL_PLAYERS>& playerInputs();

// The selectable devices in menu order: keyboard and mouse, then joysticks 0 to 15.
extern const std::array<PlayerInput, 1 + MAX_STICKS> ALL_INPUT_DEVICES;

// Volume levels run from 0 to 5; level 2 is the default.
constexpr int32_t DEFAULT_VOLUME_LEVEL = 2;
constexpr uint32_t VOLUME_LEVELS = 6;

// ((level + 1) / 6)², computed in double: 1/36 … 1 over the six levels.
float toVolume(uint32_t level);

enum class AudioChannel { bgm, se };
// "volume.bgm" or "volume.se".
std::string_view volumeKey(AudioChannel channel);
// Sets the music (or effect) volume from the configured level (default 2;
// a level outside 0 ... 5 gives way to it) and writes the level back.
void setInitialVolume(AudioChannel channel, wux::system::Config& config);

// For players 0..3, "player.input<n>.isJoystick" then "player.input<n>.index":
// read with the current devices as defaults, or (save) written.
void syncPlayerInputsToConfig(wux::system::Config& config, bool save);

// Binds input to player 1's device: its joystick when that is present,
// else the keyboard and mouse.
void assign1PInput(wux::system::Scene& scene, Input* input);

}  // namespace qel
