// Streamed background music, and the audio layer's start, end and per-frame
// update, over ovn. A Music object only keeps its path (and the file name it
// gives, made once, relative to the path's root folder, which play and
// prepare enter again first); the layer streams one track at a time, and playing
// another replaces it. A track prepared ahead starts without opening its file
// in the frame that plays it; play itself allocates nothing in this layer. A
// missing track is the layer's concern: it plays nothing. Game thread only.
#pragma once

#include <string>

#include "wux/file/path.h"

namespace wux::audio {

class Music {
 public:
  explicit Music(const wux::file::Path& path) : path(path), name(path.toStringz()) {}
  virtual ~Music() = default;

  // Starts streaming the track in place of the one playing.
  virtual void play();
  // Opens the track ahead, so that a later play starts it at once.
  virtual void prepare();

  static void stop();
  // Music volume, 0 to 1.
  static void setVolume(float volume);
  // Starts the audio layer; every other call comes after it.
  static void initialize();
  static void quit();
  // Keeps the stream fed; once per frame.
  static void update();

  wux::file::Path path;
  std::string name;  // the file name the layer opens
};

}  // namespace wux::audio
