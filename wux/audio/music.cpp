#include "wux/audio/music.h"

#include "ovn/ovn.h"

namespace wux::audio {

void Music::play() { OVN_playMusic(name.c_str()); }

void Music::prepare() { OVN_prepareMusic(name.c_str()); }

void Music::stop() { OVN_stopMusic(); }

void Music::setVolume(float volume) { OVN_setVolume(OVN_CHANNEL_MUSIC, volume); }

void Music::initialize() { OVN_initialize(); }

void Music::quit() { OVN_quit(); }

void Music::update() { OVN_updateMusic(); }

}  // namespace wux::audio
