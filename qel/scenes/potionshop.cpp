/*
 * Runs the potion seller, a camp character. createNaskel builds it with one NaskelTalk that is
 * shared by every callback. getTexts and onTalk open the talk, and the list callbacks chain from
 * menu to menu: the talk menu, the buy list, the sell list and the invitation. After each purchase
 * or sale the list reopens. The first player's flags decide the texts, the menu and how many packs
 * are offered. The acting player's save holds the money and potions, and listIndex keeps the
 * cursor on the last row bought or sold. When the party has a member named naskel, the character
 * takes another look and other lines and offers no invitation.
 */
#include "qel/scenes/potionshop.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/capacity.h"
#include "qel/core/events.h"
#include "qel/scenes/campcharacters.h"
#include "qel/scenes/descriptions.h"
#include "qel/scenes/foodstall.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "qel/state/equipment.h"
#include "wux/system/scene.h"

namespace qel {

// Each entry is a potion index and a count. Only the first entry is offered until naskel_hg is
// set.
const NaskelMenuItem NaskelTalk::ITEMS[4] = {{0, 1}, {1, 1}, {1, 10}, {1, 50}};

namespace {

using Pages = std::vector<std::string>;

const Pages ANNOUNCE_TEXTS = {
    "偽ペンブリクを倒したんですって？\n調子いいみたいね",
    "ダンジョンの奥はもっと危ないわ",
    "そこで新しい薬を開発したわ！",
    "その名も高級きずぐすり",
    "自動発動するところが最大のウリよ！\nもちろん効果も強力になってるわ\n",
    "ちょっと値は張るけど……どう？"};
const Pages TEXTS = {"ダンジョンでは仲間より自分の心配をするべきよ", "自分が倒れたらおしまいだもの",
                     "体力が減ったら迷わず薬を使うこと", "薬はたくさん持っておくと安心ね",
                     "きずぐすりが欲しいときは私にいってね"};
const Pages BYE = {
    "ダンジョンにいるときに\nスペースキーでメニューを出すと\nきずぐすりの項目があるから",
    "危なくなったらちゃんと使うのよ？"};
const Pages PULVENDI_BYE = {"じゃあお大事に"};
const Pages HG_BYE = {"大ダメージで一発KOなんてされたら\n自動発動する間もないから気をつけるのよ？"};

constexpr float SHOP_LIST_X = -1.0f;

// ((n + 1)(2n + 1) − 2) / (2n + 1).
Fraction packRatio(int32_t n) {
  // Example: n = 1 gives 4/3 and n = 10 gives 229/21.
  Fraction f;
  f.set((n + 1) * (2 * n + 1) - 2, 2 * n + 1);
  return f;
}

// The first player's flags, writable even through a const talk because they are reached by
// pointers.
Flags& firstFlags(const NaskelTalk* t) { return t->players->items.front().saveData->flags; }

}  // namespace

int32_t NaskelTalk::potionPrice(int32_t price, int32_t count) {
  // The price is scaled by packRatio(count) / packRatio(1). Count 1 keeps the price; count 10
  // scales it by 229/28 (about 8.2) and count 50 by 15447/404 (about 38.2). Fraction::multiply
  // gives the final value.
  const Fraction a = packRatio(count), b = packRatio(1);
  Fraction r;
  r.set(a.numerator * b.denominator, a.denominator * b.numerator);
  r.reduction();
  return r.multiply(price);
}

std::vector<std::string> NaskelTalk::getTexts(Animator*) {
  const Flags& f = firstFlags(this);
  // The announcement plays until onTalk sets naskel_hg.
  if (f.contains("pembrik_z") && !f.contains("naskel_hg")) return ANNOUNCE_TEXTS;
  if (f.contains("pembrik_z"))
    return {substitute ? "やあ、どこが悪いんだい？腕かい？" : "高級きずぐすりオススメよ"};
  return TEXTS;
}

void NaskelTalk::onTalk(Animator* keeper) {
  Flags& f = firstFlags(this);
  // Opening the talk menu marks the announcement as told.
  if (f.contains("pembrik_z") && !f.contains("naskel_hg")) f.add("naskel_hg");
  std::vector<std::string> entries = {"買う", "売る", "やめる"};
  if (f.contains("pembrik_z") && !substitute) {
    entries = {"買う", "売る", "仲間に誘う", "やめる"};
    // The invitation is offered only while the seller is not the substitute.
    inviteIndex = 2;
  }
  talklistbox(keeper, "どうする？", std::move(entries),
              wux::base::curry(&NaskelTalk::onTalkSelect, this), nullptr, 0);
}

void NaskelTalk::onTalkSelect(Animator* keeper, int32_t index) {
  if (index == 0) return buylist(keeper);
  if (index == 1) return selllist(keeper);
  if (index > 0 && index == inviteIndex) {
    askToJoin(keeper,
              format("<%s>と別れて<ナスケル>を仲間にしますか？", secondFighterName(*fighters)),
              wux::base::curry(&NaskelTalk::onOffer, this));
    return;
  }
  if (!firstFlags(this).contains("naskel_hg")) return talkprint(keeper, BYE, nullptr);
  talkprint(keeper, substitute ? PULVENDI_BYE : HG_BYE, nullptr);
}

void NaskelTalk::onOffer(Animator* keeper, int32_t index) {
  if (index != 0) return;
  // at(1) throws std::out_of_range when the party has fewer than two members.
  fighters->players->items.at(1).player->name = "naskel";
  fighters->reload(1, nullptr);
  keeper->terminate();
}

void NaskelTalk::buylist(Animator* keeper) {
  SaveData* save = players->savedata(keeper->input).get();
  if (save == nullptr) return;
  // One row before the announcement, all four after it.
  const size_t shown = save->flags.contains("naskel_hg") ? 4 : 1;
  std::vector<std::string> entries;
  std::vector<uint32_t> kinds;
  for (size_t i = 0; i < shown; ++i) {
    const NaskelMenuItem& item = ITEMS[i];
    const Potion& p = POTIONS[item.potion];
    std::string name(p.name);
    if (item.count != 1) name += format("%d個パック", item.count);
    entries.push_back(format("<%d円> %s 現在<%dコ>所持", potionPrice(p.price, int32_t(item.count)),
                             name, save->potions[item.potion]));
  }
  for (const NaskelMenuItem& item : ITEMS) kinds.push_back(item.potion);
  Animator* box = talklistbox(keeper, "どれにする？" + moneyText(save->money), std::move(entries),
                              wux::base::curry(&NaskelTalk::onBuy, this),
                              showPotionDescription(kinds), listIndex);
  box->position.x = SHOP_LIST_X;
}

void NaskelTalk::selllist(Animator* keeper) {
  SaveData* save = players->savedata(keeper->input).get();
  if (save == nullptr) return;
  std::vector<std::string> entries;
  for (size_t j = 0; j < POTIONS.size(); ++j)
    entries.push_back(format("<%d円> %s 現在<%dコ>所持", POTIONS[j].price >> 1, POTIONS[j].name,
                             save->potions[j]));
  const std::string caption =
      std::string(substitute ? "何を売ってくれるんだい？" : "何を売ってくれるの？") +
      moneyText(save->money);
  Animator* box =
      talklistbox(keeper, caption, std::move(entries), wux::base::curry(&NaskelTalk::onSell, this),
                  showPotionDescription(std::vector<uint32_t>{}), listIndex);
  box->position.x = SHOP_LIST_X;
}

void NaskelTalk::onBuy(Animator* keeper, int32_t index) {
  // Any index outside ITEMS returns to the talk menu.
  if (index < 0 || size_t(index) >= std::size(ITEMS)) return onTalk(keeper);
  listIndex = index;
  SaveData* save = players->savedata(keeper->input).get();
  if (save == nullptr) return;
  const NaskelMenuItem& item = ITEMS[index];
  // A negative price is clamped to 0 before it becomes unsigned.
  const uint32_t price =
      uint32_t(std::max(0, potionPrice(POTIONS[item.potion].price, int32_t(item.count))));
  // Without enough money a message shows, and then the buy list reopens.
  if (save->money < price) {
    talkprint(keeper, std::string(substitute ? "お金が足りないようだね" : "お金がたりないみたいね"),
              [this](Animator* k) { buylist(k); });
    return;
  }
  save->money -= price;
  save->potions[item.potion] += item.count;
  coin.play(keeper->scene->camera()->position);
  buylist(keeper);
}

void NaskelTalk::onSell(Animator* keeper, int32_t index) {
  if (index < 0 || size_t(index) >= POTIONS.size()) return onTalk(keeper);
  listIndex = index;
  SaveData* save = players->savedata(keeper->input).get();
  if (save == nullptr) return;
  if (save->potions[size_t(index)] > 0) {
    // Potions sell for half their price, rounded down: a price of 25 gives 12. A potion with none
    // owned sells nothing, but the list still reopens.
    save->money += uint32_t(POTIONS[size_t(index)].price >> 1);
    save->potions[size_t(index)] -= 1;
    coin.play(keeper->scene->camera()->position);
  }
  selllist(keeper);
}

Animator* createNaskel(SceneFighters* fighters) {
  if (fighters == nullptr || !fighters->players || fighters->players->items.empty())
    throw std::invalid_argument("createNaskel: no players");
  auto talk = std::make_shared<NaskelTalk>();
  talk->fighters = fighters;
  talk->players = fighters->players.get();
  // The seller is the substitute when a party member is named naskel; this choice sets the look,
  // the lines and whether the invitation appears.
  talk->substitute = talk->players->contains("naskel");
  CampCharacterLook look =
      talk->substitute
          ? CampCharacterLook{"$LIB/base/naskel/pulvendi_a.wuxa", "$LIB/base/naskel/pulvendi.wuxm",
                              ""}
          : CampCharacterLook{"$LIB/base/naskel/armature.wuxa", "$LIB/base/naskel/body.wuxm", ""};
  CampCharacterBehaviour behaviour;
  behaviour.talkAnimation = "buy";
  return createCampCharacter(fighters, look, behaviour,
                             startLongTalk(TalkPages(wux::base::curry(&NaskelTalk::getTexts, talk)),
                                           wux::base::curry(&NaskelTalk::onTalk, talk)));
}

}  // namespace qel
