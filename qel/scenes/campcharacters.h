// qel.animators (camp characters): the people of the camp. Every keeper,
// the story-teller and the party candidates are one kind of entity: a
// skinned figure with a shadow and a character controller that stands
// still (or wanders), turns to a player who walks up, and talks through a
// talk event; keepers and candidates also reel from blows. This module
// builds that entity from its looks and its talk, and holds the story-
// teller. The bound talk states live as long as their entity; builders
// return animators of the fighters' scene, not entered.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/scenes/script.h"
#include "qel/state/characters.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "wux/video/mesh.h"

namespace qel {

// A camp character's figure: the armature and mesh under the data folder,
// and a texture that replaces every part's own (robot doubles); empty: none.
struct CampCharacterLook {
  std::string armature;
  std::string mesh;
  std::string texture;
};

// How the character behaves besides talking.
struct CampCharacterBehaviour {
  std::string talkAnimation = "talk";
  bool knockback = false;  // reels from blows with smoke and a sound
  bool wanders = false;    // walks about and keeps its life full (candidates)
};

// The figure's meshes: every part of the mesh file, retextured when the
// look names a texture (a copy of each part's material).
std::vector<std::shared_ptr<wux::video::Mesh>> campCharacterMeshes(wux::system::Scene& scene,
                                                                   const CampCharacterLook& look);

// The entity: its own Input (the talk lends it the visitor's), start "stand",
// the talk event run as the talk animation begins.
Animator* createCampCharacter(SceneFighters* fighters, const CampCharacterLook& look,
                              const CampCharacterBehaviour& behaviour, Animator::EventFactory talk);

// The invite question's answers.
inline constexpr const char* ANSWER_YES = "はい";
inline constexpr const char* ANSWER_NO = "いいえ";
inline constexpr const char* CANDIDATE_QUESTION = "<%s>と別れて<%s>を仲間にしますか？";
inline constexpr const char* CANDIDATE_ARMATURE = "$LIB/base/kovrel/armature.wuxa";
// The body every camp character walks with (held half its height above the
// ground) and the radius of its shadow.
inline constexpr float CAMP_CHARACTER_WIDTH = 0.4f;
inline constexpr float CAMP_CHARACTER_HEIGHT = 1.4f;
inline constexpr float CAMP_CHARACTER_SHADOW = 0.4f;

// The display name of a roster character; an unknown name shows itself.
std::string displayName(std::string_view roster);
// The display name of fighter #1's character (index 1 of the players).
std::string secondFighterName(const SceneFighters& fighters);

// The invite question on speaker, with the entries "はい" (0) and "いいえ";
// its click runs onAnswer with the chosen entry (negative when cancelled).
void askToJoin(Animator* speaker, std::string question, ChoiceCallback onAnswer);

// Asks on speaker whether roster joins in place of fighter #1: "はい" gives
// fighter #1's record that character, rebuilds it and ends leaving;
// anything else runs onNo (may be null).
void offerToJoin(SceneFighters* fighters, Animator* speaker, std::string question,
                 std::string roster, Animator* leaving, Animator::Event onNo);

// A party candidate's talk: the lines of its talk tree for the talking
// player (the first whose fighter has the candidate's input, else player 0).
struct SIMTalkSource {
  const Character* character = nullptr;
  ScenePlayers* players = nullptr;
  std::vector<std::string> getTexts(Animator* candidate);
};

// Any roster character standing in the camp: the story-teller and the three
// keepers by their own builders (also while in the party), every other one a
// wandering party candidate, or null while it is a current character.
Animator* createPlayerSIM(const Character& character, SceneFighters* fighters);
Animator* createCandidate(const Character& character, SceneFighters* fighters);

// The story-teller's pages: five closing pages once the save holds
// "ending", else six opening pages.
extern const std::vector<std::string> THESSEL_TEXTS;
extern const std::vector<std::string> THESSEL_OPENING_TEXTS;
std::vector<std::string> thesselTexts(const SaveData* save);
// The story-teller, reading the first player's save at each talk.
Animator* createThessel(SceneFighters* fighters);

}  // namespace qel
