/*
 * Selects background music by track number. playBGM and prepareBGM check the number against
 * BGM_PATH and against the current track, then pass the path to the wiring's player, or to a
 * file-local default when the wiring sets none. The player keeps one Music per table entry, built
 * on first use. A path outside the table gets a Music that lives for that one call.
 */
#include "qel/core/bgm.h"

#include "qel/core/wiring.h"
#include "wux/audio/music.h"
#include "wux/file/path.h"

namespace qel {

Bgm currentBGM = Bgm::none;

namespace {

BgmPlayer defaultPlayer;
BgmPlayer& player() {
  // Read on every call, so the player can be swapped in the wiring between calls.
  BgmPlayer* p = wiring().bgmPlayer;
  return p ? *p : defaultPlayer;
}

}  // namespace

namespace {

// The track's place in BGM_PATH, or BGM_PATH.size().
size_t indexOf(std::string_view path) {
  size_t i = 0;
  while (i < BGM_PATH.size() && BGM_PATH[i] != path) ++i;
  // Returns BGM_PATH.size() when the path is not found.
  return i;
}

}  // namespace

BgmPlayer::BgmPlayer() = default;
BgmPlayer::~BgmPlayer() = default;

wux::audio::Music& BgmPlayer::track(std::string_view path, size_t i) {
  if (!tracks_[i]) tracks_[i] = std::make_unique<wux::audio::Music>(wux::file::Path(path));
  return *tracks_[i];
}

void BgmPlayer::play(std::string_view path) {
  const size_t i = indexOf(path);
  if (i < tracks_.size())
    track(path, i).play();
  else
    wux::audio::Music(wux::file::Path(path)).play();
}

void BgmPlayer::prepare(std::string_view path) {
  const size_t i = indexOf(path);
  if (i < tracks_.size())
    track(path, i).prepare();
  else
    wux::audio::Music(wux::file::Path(path)).prepare();
}

void BgmPlayer::stop() { wux::audio::Music::stop(); }

void prepareBGM(Bgm track) {
  const auto index = static_cast<uint32_t>(track);
  // Skips numbers outside the table, the empty path of none, and the current track.
  if (index >= BGM_PATH.size() || BGM_PATH[index].empty() || track == currentBGM) return;
  player().prepare(BGM_PATH[index]);
}

Bgm playBGM(Bgm track) {
  auto index = static_cast<uint32_t>(track);
  if (index >= BGM_PATH.size()) return currentBGM;
  if (track == currentBGM) return track;
  // Playing none stops the music: title then none stops it and makes none current.
  if (BGM_PATH[index].empty())
    player().stop();
  else
    player().play(BGM_PATH[index]);
  currentBGM = track;
  return track;
}

}  // namespace qel
