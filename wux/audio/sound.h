// Positioned sound effects, and the listener and effect volume, over the ovn
// audio layer. A Sound shares one Sound::Buffer per file through the resource
// cache (which owns the buffers); each Sound owns the play state of the last
// playback it started, so it can stop that one and no other. A sound whose
// file is missing or refused plays nothing and makes no audio call. Game
// thread only; nothing here allocates when playing.
#pragma once

#include "wux/file/path.h"
#include "wux/math/vector.h"

#include <cstdint>
#include <memory>

struct OVN_Sound;

namespace wux::audio {

class Sound {
 public:
  // The decoded sound of one file, as the audio layer holds it.
  class Buffer {
   public:
    // 16384 bytes when loaded, 0 when the file is missing or refused.
    static constexpr uint32_t LOADED_SIZE = 16384;

    explicit Buffer(const wux::file::Path& path);
    // Stops this buffer's playbacks and frees it in the audio layer.
    virtual ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    virtual bool isValid() const { return handle != nullptr; }

    uint32_t size = 0;
    OVN_Sound* handle = nullptr;
  };

  // Shares the cached buffer of the path text.
  explicit Sound(const wux::file::Path& path);
  static Sound opCall(const wux::file::Path& path) { return Sound(path); }
  virtual ~Sound() = default;
  Sound(const Sound&) = default;
  Sound& operator=(const Sound&) = default;

  virtual void play(const wux::math::Vector3& position);
  // Stops the last playback this object started, if it still runs.
  virtual void stop();

  static void setListenerPosition(const wux::math::Vector3& position);
  static void setListenerOrientation(const wux::math::Vector3& front, const wux::math::Vector3& up);
  // The distance under which positioned sounds are not attenuated.
  static void setMinDistance(float distance);
  // Effect volume, 0 to 1.
  static void setVolume(float volume);

  std::shared_ptr<Buffer> buffer;
  int32_t playState = 0;
};

}  // namespace wux::audio
