/*
 * Keeps the process-wide device table in a function-local static, maps volume levels to gains, and
 * moves levels and devices between the configuration and the audio and input systems. Per-player
 * keys are built from the player number and a field name.
 */
#include "qel/scenes/settings.h"

#include <stdexcept>

#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "wux/system/config.h"
#include "wux/system/scene.h"

namespace qel {

std::string PlayerInput::toString() const {
  if (!isJoystick) return "マウス";
  // Widened to 64 bits before adding one, so the largest index cannot wrap; index 0 reads "パッド1".
  return "パッド" + std::to_string(uint64_t(index) + 1) + (isStickPresent(index) ? "" : "(未接続)");
}

std::array<PlayerInput, LOCAL_PLAYERS>& playerInputs() {
  static std::array<PlayerInput, LOCAL_PLAYERS> inputs = {
      PlayerInput{false, 0}, PlayerInput{true, 0}, PlayerInput{true, 1}, PlayerInput{true, 2}};
  return inputs;
}

namespace {

// Slot 0 keeps its value-initialised {false, 0}, the keyboard and mouse; slots 1 to MAX_STICKS
// hold joysticks 0 to MAX_STICKS - 1.
constexpr std::array<PlayerInput, 1 + MAX_STICKS> allDevices() {
  std::array<PlayerInput, 1 + MAX_STICKS> devices{};
  for (uint32_t i = 0; i < MAX_STICKS; ++i) devices[i + 1] = PlayerInput{true, i};
  return devices;
}

// For example player 2 and "index" give "player.input2.index".
std::string playerKey(uint32_t player, const char* field) {
  return "player.input" + std::to_string(player) + "." + field;
}

}  // namespace

const std::array<PlayerInput, 1 + MAX_STICKS> ALL_INPUT_DEVICES = allDevices();

float toVolume(uint32_t level) {
  // Level 2 gives (3/6)² = 0.25; level 5 gives 1.
  const double v = (double(level) + 1.0) / 6.0;
  return float(v * v);
}

std::string_view volumeKey(AudioChannel channel) {
  return channel == AudioChannel::bgm ? "volume.bgm" : "volume.se";
}

void setInitialVolume(AudioChannel channel, wux::system::Config& config) {
  const std::string_view key = volumeKey(channel);
  const int32_t level = config.get(key, DEFAULT_VOLUME_LEVEL, 0, int32_t(VOLUME_LEVELS) - 1);
  // Writing the bounded level back replaces an out-of-range stored level with the default.
  config.set(key, level);
  if (channel == AudioChannel::bgm)
    wux::audio::Music::setVolume(toVolume(uint32_t(level)));
  else
    wux::audio::Sound::setVolume(toVolume(uint32_t(level)));
}

void syncPlayerInputsToConfig(wux::system::Config& config, bool save) {
  auto& inputs = playerInputs();
  for (uint32_t p = 0; p < LOCAL_PLAYERS; ++p) {
    const std::string joystickKey = playerKey(p, "isJoystick");
    const std::string indexKey = playerKey(p, "index");
    if (save) {
      config.set(joystickKey, inputs[p].isJoystick);
      config.set(indexKey, inputs[p].index);
    } else {
      // The current devices serve as defaults, so a missing key leaves that entry as it was.
      inputs[p].isJoystick = config.get(joystickKey, inputs[p].isJoystick);
      inputs[p].index = config.get(indexKey, inputs[p].index);
    }
  }
}

void assign1PInput(wux::system::Scene& scene, Input* input) {
  const PlayerInput& first = playerInputs()[0];
  // A configured joystick that is not present falls back to the mouse.
  if (first.isJoystick && isStickPresent(first.index))
    assignJoystick(
        first.index, [] { return Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
  else
    assignMouse(scene, input);
}

}  // namespace qel
