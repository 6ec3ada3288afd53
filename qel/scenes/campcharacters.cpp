/*
 * Builds the camp's talking characters. createCampCharacter assembles a culled, shadowed figure
 * (retextured by campCharacterMeshes when a texture is given) and an animation graph of stand,
 * optional walk and knockback, and a talk animation entered when a player comes close.
 * createPlayerSIM sends a roster character to one of four fixed characters or to createCandidate,
 * whose talk ends with an offer to replace the second fighter. Talk pages are computed at talk
 * time, so they follow flags set during play.
 */
#include "qel/scenes/campcharacters.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/events.h"
#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/players/effects.h"
#include "qel/players/tirmo.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/nametag.h"
#include "qel/renderers/shadow.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/scenes/foodstall.h"
#include "qel/scenes/potionshop.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "qel/scenes/toolshop.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/guiupdaters.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/reaction.h"
#include "qel/updaters/sceneobjects.h"
#include "qel/updaters/templates.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"
#include "wux/video/texture.h"

namespace qel {

const std::vector<std::string> THESSEL_TEXTS = {
    "見事です…この恐ろしいダンジョンを制覇するとは…",
    "あなたの冒険はきっと\nこの先いくつもの夜に語り継がれるでしょう",
    "だからこそ…だからこそ…！",
    "最初から最後まで、すべてを、このわたしに！",
    "プリィィィーーーズ！　テェル　ミーーーーィィィィ！！！",
};

const std::vector<std::string> THESSEL_OPENING_TEXTS = {
    "プ…プリーズ　リスン　トゥ　ミー…",
    "わたしは語り部テッセル\n冒険の話を集めているのです",
    "このダンジョンに潜る人たちは\nみんな面白い話を持って帰ってきます",
    "あなたの話も聞かせてください",
    "ここに辿りつくまでの冒険譚を！！！",
    "プリィィィーーーズ　リスン！　トゥ！　ミィィィーーーーッッ！！！",
};

namespace {

constexpr float CHARACTER_CULL = 1.0f;
constexpr int32_t TALK_START_FRAME = -8;
constexpr int32_t CANDIDATE_LIFE = 9999;
constexpr float WALK_STRIDE = 2.25f;

// A part drawn with its own copy of the material (a retextured figure).
struct RetexturedPart {
  // The source is held beside the copied material so both live as long as the mesh's material
  // getter.
  std::shared_ptr<wux::video::MeshSource> source;
  wux::video::Material material;
};

wux::video::Material* retexturedMaterial(std::shared_ptr<RetexturedPart> part) {
  return &part->material;
}

}  // namespace

std::vector<std::shared_ptr<wux::video::Mesh>> campCharacterMeshes(wux::system::Scene& scene,
                                                                   const CampCharacterLook& look) {
  wux::video::GraphicContext& context = scene.gameLoop->graphicContext();
  // Without a texture the file's meshes are used unchanged.
  if (look.texture.empty()) return loadMeshes(look.mesh, context);
  auto texture = wux::video::Texture::Cached(wux::file::Path(look.texture));
  std::vector<std::shared_ptr<wux::video::Mesh>> meshes;
  for (auto& source : meshFileParts(look.mesh, context)) {
    auto part = std::make_shared<RetexturedPart>();
    part->source = source;
    // Each part gets its own copy, so swapping its texture leaves the source's material untouched.
    part->material = *source->material();
    part->material.texture = texture;
    // The curried shared_ptr keeps the part alive as long as the mesh holds its material getter.
    meshes.push_back(std::make_shared<wux::video::BasicMesh>(
        source->displayList(), wux::base::curry(&retexturedMaterial, part)));
  }
  return meshes;
}

Animator* createCampCharacter(SceneFighters* fighters, const CampCharacterLook& look,
                              const CampCharacterBehaviour& behaviour,
                              Animator::EventFactory talk) {
  // A scene reachable through the players and a talk factory are both required; either missing
  // throws std::invalid_argument.
  if (fighters == nullptr || !fighters->players || fighters->players->scene == nullptr)
    throw std::invalid_argument("camp character: no fighters");
  if (!talk) throw std::invalid_argument("camp character: no talk");
  wux::system::Scene& scene = *fighters->players->scene;
  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(look.armature));
  RendererFactory figure = cull(
      CHARACTER_CULL,
      pack(loadMesh(armature, campCharacterMeshes(scene, look)), shadow(CAMP_CHARACTER_SHADOW)));

  auto input = std::make_shared<Input>();
  // Each event captures the Input shared_ptr, so the Input passed raw to Animator::create lives
  // while the factory or any of its events exists.
  Animator::EventFactory heldTalk = [input, talk](Animator* a) -> Animator::Event {
    Animator::Event event = talk(a);
    return [input, event](Animator* b) { event(b); };
  };

  const std::string& speak = behaviour.talkAnimation;
  std::vector<TransitionSource> moves;
  if (behaviour.knockback)
    moves.push_back({{"knockback"}, {TALK_START_FRAME, "stand"}, animationEnds()});
  // Wanderers switch between stand and walk and may start talking from either; others talk only
  // from stand. Talk always returns to stand when the player moves away.
  if (behaviour.wanders) {
    moves.push_back({{"stand"}, {TALK_START_FRAME, "walk"}, qel::moves()});
    moves.push_back({{"walk"}, {TALK_START_FRAME, "stand"}, stops()});
    moves.push_back({{"stand", "walk"}, {TALK_START_FRAME, speak}, playerComes()});
  } else {
    moves.push_back({{"stand"}, {TALK_START_FRAME, speak}, playerComes()});
  }
  moves.push_back({{speak}, {TALK_START_FRAME, "stand"}, playerAways()});

  std::vector<UpdaterSource> perAnimation;
  if (behaviour.wanders) {
    perAnimation.push_back(updaterSource({"walk"}, runAnimation(WALK_STRIDE)));
    perAnimation.push_back(updaterSource({"stand", "walk"}, randomWalk()));
  } else {
    perAnimation.push_back(updaterSource({"stand"}, brake(1.0f)));
  }
  // While talking the character stops, turns to the talker and runs the talk event.
  perAnimation.push_back(
      updaterSource({speak}, pack(brake(1.0f), lookTalker(), focusEvent(std::move(heldTalk)))));
  if (behaviour.knockback)
    perAnimation.push_back(updaterSource(
        {"knockback"},
        pack(smokeGenerator(wux::audio::Sound("$LIB/se/knockback.wav"), smoke(std::nullopt)),
             knockbackMotion())));

  // The controller comes first; transitions are added before the per-animation updaters.
  std::vector<Animator::UpdaterFactory> parts = {
      characterController(CAMP_CHARACTER_WIDTH, CAMP_CHARACTER_HEIGHT)};
  if (behaviour.knockback)
    parts.push_back(toComponent<KnockbackTransition, 2>(std::string("knockback"), -1.0f / 30.0f));
  // Only wanderers (candidates) get their life fixed at 9999.
  if (behaviour.wanders) parts.push_back(lifeFix(CANDIDATE_LIFE));
  parts.push_back(transitions(std::move(moves)));
  parts.push_back(updaters(std::move(perAnimation)));
  return Animator::create(scene, input.get(), nullptr, "stand", std::move(figure),
                          std::span<const Animator::UpdaterFactory>(parts));
}

// A roster name absent from the character table is returned as given.
std::string displayName(std::string_view roster) {
  const Character* c = findCharacter(roster);
  return std::string(c != nullptr ? c->display : roster);
}

std::string secondFighterName(const SceneFighters& fighters) {
  // Fighter #1 must exist; a single-player scene throws std::logic_error.
  if (fighters.players->items.size() < 2) throw std::logic_error("no fighter #1 in the scene");
  return displayName(fighters.players->items[1].player->name);
}

void askToJoin(Animator* speaker, std::string question, ChoiceCallback onAnswer) {
  // Yes is listed first, so choice 0 means yes.
  talklistbox(speaker, std::move(question), {ANSWER_YES, ANSWER_NO}, std::move(onAnswer), nullptr,
              0);
}

void offerToJoin(SceneFighters* fighters, Animator* speaker, std::string question,
                 std::string roster, Animator* leaving, Animator::Event onNo) {
  askToJoin(speaker, std::move(question),
            [fighters, roster, leaving, onNo](Animator* s, int32_t choice) {
              // Any other choice runs onNo when one is given and changes nothing.
              if (choice != 0) {
                if (onNo) onNo(s);
                return;
              }
              // On yes the second fighter takes the roster name and is reloaded, and the speaking
              // character leaves the camp.
              fighters->players->items.at(1).player->name = roster;
              fighters->reload(1, nullptr);
              leaving->terminate();
            });
}

std::vector<std::string> SIMTalkSource::getTexts(Animator* candidate) {
  // The talker is the player whose animator shares the candidate's input; with no match it stays
  // 0, the first player.
  size_t talking = 0;
  for (size_t i = 0; i < players->items.size(); ++i) {
    const Animator* f = players->items[i].animator;
    if (f != nullptr && candidate->input != nullptr && f->input == candidate->input) {
      talking = i;
      break;
    }
  }
  // Flags always come from the first save, while the name is the talker's.
  const Flags& flags = players->items.front().saveData->flags;
  const auto lines = talkLines(character->talk, players->items.at(talking).player->name, flags);
  return std::vector<std::string>(lines.begin(), lines.end());
}

Animator* createCandidate(const Character& character, SceneFighters* fighters) {
  auto source = std::make_shared<SIMTalkSource>();
  source->character = &character;
  source->players = fighters->players.get();
  // The curried getter holds the talk source, so it lives as long as the pages.
  TalkPages pages = wux::base::curry(&SIMTalkSource::getTexts, source);
  const std::string roster(character.name);
  // The question is built when the event runs, so it names whoever is the second fighter at that
  // moment.
  Animator::Event invite = [fighters, roster](Animator* candidate) {
    offerToJoin(fighters, candidate,
                format(CANDIDATE_QUESTION, secondFighterName(*fighters), displayName(roster)),
                roster, candidate, nullptr);
  };
  CampCharacterBehaviour behaviour;
  behaviour.knockback = true;
  behaviour.wanders = true;
  Animator* candidate = createCampCharacter(
      fighters, {CANDIDATE_ARMATURE, "$LIB/player/" + roster + "/body.wuxm", ""}, behaviour,
      startLongTalk(std::move(pages), std::move(invite)));
  // The tirmo candidate keeps its companion spirit in the camp as in a
  // fight; the spirit enters and leaves with it.
  if (roster == "tirmo") createGollavin(candidate);
  return candidate;
}

Animator* createPlayerSIM(const Character& character, SceneFighters* fighters) {
  if (character.name == "thessel") return createThessel(fighters);
  if (character.name == "naskel") return createNaskel(fighters);
  if (character.name == "darvune") return createDarvune(fighters);
  if (character.name == "folmek") return createFolmek(fighters);
  // Any roster member already in the party gets no camp figure.
  if (fighters->players->contains(character.name)) return nullptr;
  return createCandidate(character, fighters);
}

std::vector<std::string> thesselTexts(const SaveData* save) {
  return save->flags.contains("ending") ? THESSEL_TEXTS : THESSEL_OPENING_TEXTS;
}

Animator* createThessel(SceneFighters* fighters) {
  if (fighters == nullptr || !fighters->players || fighters->players->items.empty())
    throw std::invalid_argument("createThessel: no first player");
  // The shared_ptr is captured so each talk chooses its pages from the save's current flags.
  std::shared_ptr<SaveData> save = fighters->players->items.front().saveData;
  TalkPages pages = [save](Animator*) { return thesselTexts(save.get()); };
  return createCampCharacter(fighters,
                             {"$LIB/base/thessel/armature.wuxa", "$LIB/base/thessel/body.wuxm", ""},
                             {}, startLongTalk(std::move(pages), nullptr));
}

}  // namespace qel
