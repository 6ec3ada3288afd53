/*
 * Runs the stall keeper darvune, whose state lives in the first player's save flags: kovrel,
 * yatai, garvel, pelmu and hg_unagi. getTexts and onTalk choose the talk from those flags.
 * shopTalk builds a menu through menuFlag and menuEntries, which record where the optional entries
 * sit. onSelect then charges the served player and applies a cook bonus via addCookBonus, or
 * offers the invite, which onOffer carries out. createDarvune shares one DarvuneTalk between the
 * curried callables, and those callables keep it alive.
 */
#include "qel/scenes/foodstall.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "qel/core/events.h"
#include "qel/scenes/campcharacters.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "wux/audio/sound.h"
#include "wux/system/scene.h"

namespace qel {

// Dish 0 costs 10 and sets the life fraction 3/2; dish 1 costs 30000 and sets 2/1.
const Dish DISHES[2] = {{10, 3, 2}, {30000, 2, 1}};

namespace {

using Pages = std::vector<std::string>;

const Pages ROBO_TEXTS = {"留守ハコノダルヴィーロボニオマカセヲ。"};
const Pages HG_UNAGI_TEXTS = {"新メニューはウナギが貴重すぎて\n値段がすごいことになってるよ！",
                              "もうアナタぐらいしか注文できないよ！\nセレブだね！"};
const Pages ROBO_PELMU_TEXTS = {"ソ、ソレハマサカ幻ノオオウナギ！！",
                                "コレナラスゴイ新メニューガデキマス！\nデハ早速……！"};
const Pages PELMU_TEXTS = {
    "ちょ、ちょっと！すごいウナギ持ってない！？",
    "これならすごいの作れるよ！？\nあまりの美味しさにどうにかなっちゃうよ！？"};
const Pages NAKAMA_TEXTS = {"まいど～あなたのおかげで屋台は大繁盛！",
                            "んー、でもたまには私も潜りたいな～"};
const Pages YATAI_TEXTS = {
    "ダンジョンに行くなら体力に気を付けてね", "奥に行くほど敵は手ごわくなるからね",
    "でも、おいしいものを食べれば体力が上がるんだよ", "ダンジョンから出るまで効果は続くんだ",
    "だからわたしの屋台で食べておこうよ！"};
const Pages THANKS_TEXTS = {"あれ？ その手に持ってるのって‥‥",
                            "わたしの備長炭！見つけてくれたんだ！",
                            "これで屋台を始められるよ。いつでも食べに来てね！"};
const Pages INITIAL_TEXTS = {"困ったなあ‥‥", "ダンジョンで備長炭を落としちゃったんだ",
                             "ウナギを焼くのに欠かせないのに…",
                             "あれがないと屋台を始められないよ…"};
const Pages ROBO_BYE = {"マタゴ利用クダサイ。"};
const Pages FRIEND_BYE = {"またね！"};
const Pages BYE = {"ちなみにダンジョンから出ると\n体力はまた元に戻っちゃうよ",
                   "言うの遅かったかな……"};

const char* DISH0 = "ウナギを食べる <10円>";
const char* DISH0_PLAIN = "普通のウナギを食べる <10円>";
const char* DISH1 = "究極のうな重を食べる <30000円>";
const char* INVITE = "仲間に誘う";
const char* NOTHING = "やっぱりいらない";

// The flags are read from the first player, so the caller must hold at least one player;
// createDarvune checks this.
Flags& firstFlags(SceneFighters* f) { return f->players->items.front().saveData->flags; }

}  // namespace

std::string moneyText(uint32_t money) { return format("\n所持金: %s円", money); }

std::string addCookBonus(SceneFighters* fighters, uint32_t playerIndex, int32_t dish) {
  ScenePlayers::Item& item = fighters->players->items.at(playerIndex);
  // Any dish number other than 0 selects dish 1.
  const Dish& d = DISHES[dish == 0 ? 0 : 1];
  item.player->cookBonus.lifeRate.set(d.numerator, d.denominator);
  if (Animator* fighter = item.animator) {
    // The maximum is clamped to INT32_MAX before the signed multiply, and a negative result
    // becomes 0. Both the maximum and the current life are set, so the fighter is refilled.
    const int32_t max = int32_t(std::min<uint32_t>(fighter->life.max, INT32_MAX));
    const uint32_t raised = uint32_t(std::max(0, item.player->cookBonus.lifeRate.multiply(max)));
    fighter->life.max = raised;
    fighter->life.value = raised;
  }
  // The message is returned even for a player without a fighter, when only the bonus is recorded.
  return STALL_LIFE_UP;
}

std::vector<std::string> DarvuneTalk::getTexts(Animator*) {
  const Flags& flags = firstFlags(fighters);
  // The latest stage is checked first. While darvune is in the party (garvel), the robot skips the
  // friend talk and falls through to its stall line.
  if (flags.contains("hg_unagi")) return robot ? ROBO_TEXTS : HG_UNAGI_TEXTS;
  if (flags.contains("pelmu")) return robot ? ROBO_PELMU_TEXTS : PELMU_TEXTS;
  if (flags.contains("garvel") && !robot) return NAKAMA_TEXTS;
  if (flags.contains("yatai")) return robot ? ROBO_TEXTS : YATAI_TEXTS;
  if (flags.contains("kovrel")) return THANKS_TEXTS;
  return INITIAL_TEXTS;
}

void DarvuneTalk::onTalk(Animator* keeper) {
  Flags& flags = firstFlags(fighters);
  // Once the charcoal is found (kovrel), the first talk opens the stall and only later talks reach
  // the menu. Before that, talking does nothing beyond the texts.
  if (flags.contains("yatai")) {
    shopTalk(keeper);
  } else if (flags.contains("kovrel")) {
    flags.add("yatai");
    talkprint(keeper, std::string(STALL_OPENED), nullptr);
  }
}

uint32_t DarvuneTalk::menuFlag() const {
  const Flags& flags = firstFlags(fighters);
  uint32_t bits = 0;
  if (flags.contains("garvel") && !robot) bits |= inviteOffered;
  if (flags.contains("hg_unagi")) bits |= specialOffered;
  return bits;
}

std::vector<std::string> DarvuneTalk::menuEntries(uint32_t bits) {
  // Dish 0 is always entry 0, and the later indices depend on the bits. Both bits give [plain,
  // special, invite, nothing], with specialIndex 1 and inviteIndex 2. No bits give [dish,
  // nothing].
  std::vector<std::string> entries = {(bits & specialOffered) ? DISH0_PLAIN : DISH0};
  if (bits & specialOffered) {
    specialIndex = int32_t(entries.size());
    entries.push_back(DISH1);
  }
  if (bits & inviteOffered) {
    inviteIndex = int32_t(entries.size());
    entries.push_back(INVITE);
  }
  entries.push_back(NOTHING);
  return entries;
}

void DarvuneTalk::shopTalk(Animator* keeper) {
  Flags& flags = firstFlags(fighters);
  // Bringing the pelmu unlocks the special dish from this visit on.
  if (flags.contains("pelmu") && !flags.contains("hg_unagi")) flags.add("hg_unagi");
  // The served player is the one whose input drives the keeper, and a keeper input that belongs to
  // no player opens no menu.
  const int32_t served = fighters->players->indexOf(keeper->input);
  if (served < 0) return;
  playerIndex = uint32_t(served);
  std::vector<std::string> entries = menuEntries(menuFlag());
  const uint32_t money = fighters->players->items[playerIndex].saveData->money;
  const std::string caption =
      std::string(robot ? "ゴ注文ヲドウゾ" : "なに食べる？") + moneyText(money);
  talklistbox(keeper, caption, std::move(entries), wux::base::curry(&DarvuneTalk::onSelect, this),
              nullptr, 0);
}

std::vector<std::string> DarvuneTalk::goodbye() const {
  if (robot) return ROBO_BYE;
  // BYE also warns that the life gain ends on leaving the dungeon.
  return firstFlags(fighters).contains("garvel") ? FRIEND_BYE : BYE;
}

void DarvuneTalk::onSelect(Animator* keeper, int32_t index) {
  // An unset specialIndex keeps its start value 0, which the dish-0 test already covers.
  if (index >= 0 && (index == 0 || index == specialIndex)) {
    const int32_t dish = index == 0 ? 0 : 1;
    ScenePlayers::Item& served = fighters->players->items.at(playerIndex);
    // A player can hold only one cook bonus, so a second dish is refused before any money is
    // taken.
    if (!served.player->cookBonus.isEmpty()) {
      talkprint(keeper, std::string(STALL_FULL), nullptr);
      return;
    }
    SaveData& save = *served.saveData;
    if (save.money < DISHES[dish].price) {
      talkprint(keeper, std::string(robot ? "オ金ガ足リナイヨウデス" : "お金が足りないよ"),
                nullptr);
      return;
    }
    // The money is taken before the bonus is applied, and the goodbye pages follow the life-up
    // line.
    save.money -= DISHES[dish].price;
    wux::audio::Sound("$LIB/se/potion.wav").play(keeper->scene->camera()->position);
    std::vector<std::string> pages = {addCookBonus(fighters, playerIndex, dish)};
    for (auto& p : goodbye()) pages.push_back(p);
    talkprint(keeper, std::move(pages), nullptr);
    return;
  }
  if (index >= 0 && index == inviteIndex) {
    askToJoin(keeper,
              format("<%s>と別れてダルヴネを仲間にしますか？", secondFighterName(*fighters)),
              wux::base::curry(&DarvuneTalk::onOffer, this));
    return;
  }
  // Choosing "nothing", or any other index including a negative one, just says goodbye.
  talkprint(keeper, goodbye(), nullptr);
}

void DarvuneTalk::onOffer(Animator* keeper, int32_t index) {
  // Only entry 0 accepts. The second party slot then becomes darvune and is rebuilt, and this
  // keeper ends.
  if (index != 0) return;
  fighters->players->items.at(1).player->name = "darvune";
  fighters->reload(1, nullptr);
  keeper->terminate();
}

Animator* createDarvune(SceneFighters* fighters) {
  if (fighters == nullptr || !fighters->players || fighters->players->items.empty())
    throw std::invalid_argument("createDarvune: no players");
  auto talk = std::make_shared<DarvuneTalk>();
  talk->fighters = fighters;
  // The robot double keeps the stall when darvune is already in the party, and it uses the robot
  // texture.
  talk->robot = fighters->players->contains("darvune");
  CampCharacterLook look{"$LIB/base/darvune/armature.wuxa", "$LIB/base/darvune/body.wuxm",
                         talk->robot ? "$LIB/base/darvune/robo_texture.png" : ""};
  CampCharacterBehaviour behaviour;
  behaviour.knockback = true;
  // Both curried callables hold the shared DarvuneTalk, so it lives as long as the keeper's talk.
  return createCampCharacter(
      fighters, look, behaviour,
      startLongTalk(TalkPages(wux::base::curry(&DarvuneTalk::getTexts, talk)),
                    wux::base::curry(&DarvuneTalk::onTalk, talk)));
}

}  // namespace qel
