#include "wux/audio/music.h"

#include "ovn/ovn.h"

namespace wux::audio {

namespace {

// The kept name is relative to the path's root, while any file access since
// (a save written under the home folder) may have entered another folder:
// enter the root again. A root that cannot be entered leaves the name to
// miss its file, which the layer says.
void enterRootOf(const wux::file::Path& path) {
  try {
    path.enterRoot();
  } catch (const wux::file::FileError&) {
  }
}

}  // namespace

void Music::play() {
  enterRootOf(path);
  OVN_playMusic(name.c_str());
}

void Music::prepare() {
  enterRootOf(path);
  OVN_prepareMusic(name.c_str());
}

void Music::stop() { OVN_stopMusic(); }

void Music::setVolume(float volume) { OVN_setVolume(OVN_CHANNEL_MUSIC, volume); }

void Music::initialize() { OVN_initialize(); }

void Music::quit() { OVN_quit(); }

void Music::update() { OVN_updateMusic(); }

}  // namespace wux::audio
