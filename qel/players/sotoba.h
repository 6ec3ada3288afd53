// qel.players grave tablets: the six tablets a "sotobaff" fighter carries
// on its back and launches with its right attack. A launched tablet
// detaches, rises, dashes three times around the aimed target firing a
// beam after each dash, returns and falls back into place; a beam is
// stronger when the shot was charged (the fighter's tablet level). The
// tablet manager, one per such fighter for its whole life, owns the six
// tablets, the aim cell the player's events fill and the level; the docked
// renderer hides the tablet of each slot while it is out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/players/chargers.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/starters/spawners.h"

namespace wux::video {
class Armature;
}

namespace qel {

// One tablet k (0..5) aiming at **target, its beams charged by *level.
Animator* createSotobaFF(uint32_t k, Vector3** target, SotobaLevel* level, Animator* owner);
Animator* createSotobaAttachEffect(Animator* owner);
Animator* createSotobaParticle(Animator* tablet);
Animator* createSotobaBeam(SotobaLevel* level, Animator* owner);
Animator* createSotobaBeamParticle(Animator* beam);

struct SotobaManager : std::enable_shared_from_this<SotobaManager> {
  static constexpr uint32_t TABLETS = 6;
  // Docked tablets sit side by side along the starter's right axis.
  static constexpr float SPACING = 0.25f;

  std::array<Animator*, TABLETS> tablets{};
  Animator* owner = nullptr;
  // Aimed at when the cell is empty: the owner's cursor at the shot.
  Vector3 fallback{0.0f, 0.0f, 0.0f};
  std::shared_ptr<Vector3*> target = std::make_shared<Vector3*>(nullptr);
  std::shared_ptr<SotobaLevel> level = std::make_shared<SotobaLevel>();

  // Builds the six tablets for the owner; returns the spawner shot.
  Spawner create(Animator* owner);
  // Enters the first free tablet, moved to its slot; none when all six are
  // out. An empty aim cell is pointed at the owner's cursor first.
  Animator* shot(Animator::Starter* starter);
  bool isFree(uint32_t i) const;
  SpawnerFactory factory();
};

struct PlayerBuild;
// The player builder's step for "sotobaff": the manager, the level
// conditions of the chains and the docked tablets drawn with the body.
void addSotobaManager(PlayerBuild& build);

// The tablets docked on the fighter's back, each hidden while it is out.
RendererFactory createSotobaFFRenderer(std::shared_ptr<wux::video::Armature> armature,
                                       std::shared_ptr<SotobaManager> manager);

}  // namespace qel
