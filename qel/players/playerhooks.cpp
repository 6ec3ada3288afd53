// The game's player hooks in one table: each module that builds a part of
// the fighter (trails, events, motions, the unique weapons' records, the
// voice, the companion, the weapon entities the tables start) is named
// here once it exists.
#include "qel/players/chargers.h"
#include "qel/players/fighter.h"
#include "qel/players/playerevents.h"
#include "qel/players/playermotions.h"
#include "qel/players/playertrails.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/audio/sound.h"

namespace qel {

namespace {

Animator::SpawnerFactory sound(std::string_view path) {
  return play(wux::audio::Sound(wux::file::Path(path)));
}

}  // namespace

const PlayerHooks& playerHooks() {
  static const PlayerHooks HOOKS = [] {
    PlayerHooks h;
    h.charger = &addKrandoCharger;
    h.trails = &addPlayerTrails;
    h.events = &addPlayerEvents;
    h.motions = &addPlayerMotions;
    h.voice = &playVoice;
    WeaponHooks& w = h.weapons;
    w.sound = &sound;
    w.backImpulse = &addBackImpulse;
    w.strikeImpulse = &addStrikeImpulse;
    return h;
  }();
  return HOOKS;
}

}  // namespace qel
