// qel.bgm: background music selection by track. playBGM remembers the track
// last selected, so asking again for the track that plays never restarts
// it; every scene, movie and the online session go through it. The music
// itself streams through wux.audio.Music; a BgmPlayer stands between them
// so tests can watch what would play. Main thread only; a track number
// outside the table (a bad value from a peer) is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// Where playBGM sends its requests; the default streams through wux.audio.
class BgmPlayer {
 public:
  virtual ~BgmPlayer() = default;
  virtual void play(std::string_view path);
  virtual void stop();
};

// The program's player is the wiring's bgmPlayer (qel/core/wiring.h).

}  // namespace qel
