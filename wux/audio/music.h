// Streamed background music, and the audio layer's start, end and per-frame
// update, over ovn. A Music object only keeps its path; the layer streams one
// track at a time, and playing another replaces it. A missing track is the
// layer's concern: it plays nothing. Game thread only.
#pragma once

#include "wux/file/path.h"

namespace wux::audio {

class Music {
 public:
  explicit Music(const wux::file::Path& path) : path(path) {}
  virtual ~Music() = default;

  // Starts streaming the track in place of the one playing.
  virtual void play();

  static void stop();
  // Music volume, 0 to 1.
  static void setVolume(float volume);
  // Starts the audio layer; every other call comes after it.
  static void initialize();
  static void quit();
  // Keeps the stream fed; once per frame.
  static void update();

  wux::file::Path path;
};

}  // namespace wux::audio
