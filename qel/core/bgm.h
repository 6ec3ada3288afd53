// qel.bgm: background music selection by track. playBGM remembers the track
// last selected, so asking again for the track that plays never restarts
// it; every scene, movie and the online session go through it. The music
// itself streams through wux.audio.Music; a BgmPlayer stands between them
// so tests can watch what would play. A track prepared ahead (prepareBGM)
// starts without opening its file in the frame. Main thread only; a track
// number outside the table (a bad value from a peer) is ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace wux::audio {
class Music;
}

namespace qel {

enum class Bgm : int32_t {
  none,
  title,
  op,
  base,
  dungeon,
  boss,
  lastboss,
  bossdemo,
  win,
  lose,
  ending
};

inline constexpr std::array<std::string_view, 11> BGM_PATH = {
    "",
    "$LIB/bgm/title.ogg",
    "$LIB/bgm/op.ogg",
    "$LIB/bgm/base.ogg",
    "$LIB/bgm/dungeon.ogg",
    "$LIB/bgm/boss.ogg",
    "$LIB/bgm/lastboss.ogg",
    "$LIB/bgm/bossdemo.ogg",
    "$LIB/bgm/win.ogg",
    "$LIB/bgm/lose.ogg",
    "$LIB/bgm/ending.ogg",
};

// The track last selected; none at start.
extern Bgm currentBGM;

// Starts the track's music (stops the music for none) unless it is the
// current track, then makes it current. Returns the track; a track outside
// the table changes nothing and returns the current one.
Bgm playBGM(Bgm track);

// Opens the track ahead of its playBGM (a boss's battle music while the
// floor's placements are built), unless it is the current track, so that
// the frame that plays it opens no file and allocates nothing. A track
// outside the table, or none, is ignored.
void prepareBGM(Bgm track);

// Where playBGM sends its requests; the default streams through wux.audio,
// keeping one Music per track of the table once it was prepared or played,
// so that a later play builds no path or name.
class BgmPlayer {
 public:
  BgmPlayer();
  virtual ~BgmPlayer();
  virtual void play(std::string_view path);
  virtual void prepare(std::string_view path);
  virtual void stop();

 private:
  wux::audio::Music& track(std::string_view path, size_t i);
  // By the track's place in BGM_PATH.
  std::array<std::unique_ptr<wux::audio::Music>, BGM_PATH.size()> tracks_;
};

// The program's player is the wiring's bgmPlayer (qel/core/wiring.h).

}  // namespace qel
