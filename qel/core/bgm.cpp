#include "qel/core/bgm.h"

#include "qel/core/wiring.h"
#include "wux/audio/music.h"
#include "wux/file/path.h"

namespace qel {

Bgm currentBGM = Bgm::none;

namespace {

BgmPlayer defaultPlayer;
BgmPlayer& player() {
  BgmPlayer* p = wiring().bgmPlayer;
  return p ? *p : defaultPlayer;
}

}  // namespace

void BgmPlayer::play(std::string_view path) { wux::audio::Music(wux::file::Path(path)).play(); }

void BgmPlayer::stop() { wux::audio::Music::stop(); }

Bgm playBGM(Bgm track) {
  auto index = static_cast<uint32_t>(track);
  if (index >= BGM_PATH.size()) return currentBGM;
  if (track == currentBGM) return track;
  if (BGM_PATH[index].empty())
    player().stop();
  else
    player().play(BGM_PATH[index]);
  currentBGM = track;
  return track;
}

}  // namespace qel
