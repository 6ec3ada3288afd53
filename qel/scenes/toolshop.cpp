/*
 * Runs folmek's shop: the pages she speaks when approached, chosen from save flags, and a chain of
 * talk list boxes for buying, selling, restoring decayed items and inviting her. createFolmek
 * builds the keeper around a SubquestTalk whose next step opens shopTalk. Each shop list reopens
 * itself at the same row after a deal, and a cancel goes back to shopTalk. Stock and pages read
 * the first player's save, while money and items belong to the talking player's save, found by the
 * keeper's input. A keeper with any skill counts as the robot double and speaks its own lines.
 */
#include "qel/scenes/toolshop.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/events.h"
#include "qel/scenes/campcharacters.h"
#include "qel/scenes/descriptions.h"
#include "qel/scenes/foodstall.h"
#include "qel/scenes/script.h"
#include "qel/scenes/subquesttalk.h"
#include "qel/scenes/talkwindow.h"
#include "qel/state/equipment.h"
#include "wux/audio/sound.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

using Pages = std::vector<std::string>;

const Pages ROBO_REPAIR_TEXTS = {"オヤ？随分痛ンダ武具ヲオ持チデスネ",
                                 "直セバ使エマスヨ\nコストハカカリマスガ"};
const Pages ORIGINAL_TEXTS = {"あれ？随分痛んだモノ拾ってきたね",
                              "お金かかるけど直してみる？\n<いいモノ>かもしれないよ！"};
const Pages ROBO_AWAY_TEXTS = {"留守ハコノフォルメクロボニオマカセヲ。"};
const Pages ALLY_TEXTS = {"あ！盟友！", "冒険かぁ…いいなぁ…（ちらっちらっ）"};
const Pages ROBO_GOLD_TEXTS = {"フム…、黄金デスカ",
                               "ナント！？コレヲ武器ノ素材ニ…\nカシコマリマシタ"};
const Pages GOLD_TEXTS = {"わっ！黄金見つけたんだ！", "えっ！？武器の素材にしちゃっていいの！？",
                          "まあ、ダンジョンの奥にはもっとすごいのありそうだもんね！\nわかったよ！"};
const Pages SILVER_TEXTS = {"あ、すごーい！銀を持ってきてくれたんだ！",
                            "ふふふ…これで品揃えが増やせるよ！さっそく見ていって！"};
const Pages YATAI_TEXTS = {"ダンジョンの奥には鋼より強い金属があるらしいよ。",
                           "もし見つけてくれたら品揃えも増やせるから！"};
const Pages INITIAL_TEXTS = {
    "備えあれば憂いなし\n新しい武具がほしくない？", "ダンジョンの敵は奥に行くほど強くなるよ",
    "いい武具があれば少しは楽になるはず", "古い武具は買い取りもしてるからね",
    "わたしは武具屋をやってるんだ\n見てってよ！"};
// The closing pages that shopTalk shows for "やめる" or a cancel.
const Pages ROBO_BYE = {"武具ノ装備ハクレグレモオ忘レナク\nマタノゴ利用ヲ"};
const Pages BYE = {"お約束だけど武具は装備しないと意味ないからね",
                   "スペースキーでメニューを表示すると\n装備の項目があるからよろしく！"};

constexpr float SHOP_LIST_X = -1.0f;

// Relies on items being non-empty, which createFolmek checks once when the keeper is made.
const SaveData* firstSave(const ScenePlayers* players) {
  return players->items.front().saveData.get();
}

void playCoin(Animator* keeper) {
  wux::audio::Sound("$LIB/se/coin.wav").play(keeper->scene->camera()->position);
}

// Applied after talklistbox has built the list, overriding its x so the list stands to the left.
Animator* moveLeft(Animator* listBox) {
  listBox->position.x = SHOP_LIST_X;
  return listBox;
}

const Player* talkingPlayer(const SceneFighters* f, const Animator* keeper) {
  // indexOf gives a negative index when no player has the keeper's input; the callers then show no
  // item descriptions.
  const int32_t i = f->players->indexOf(keeper->input);
  return i >= 0 ? f->players->items[size_t(i)].player.get() : nullptr;
}

}  // namespace

std::vector<std::string> folmekShopItems(const SaveData* first) {
  // The gold flag is checked first, so it raises the top rank to 5 even without the silver flag;
  // with neither flag, ranks up to 3 are sold.
  int32_t top = 3;
  if (first->flags.contains("folmek_gold"))
    top = 5;
  else if (first->flags.contains("folmek_silver"))
    top = 4;
  std::vector<std::string> keys;
  for (const Equipment::Base& b : EQUIPMENTS)
    if (b.rank <= top) keys.emplace_back(b.key);
  return keys;
}

std::vector<std::string> folmekTexts(bool robot, const ScenePlayers* players) {
  // Pages go by precedence, and the first match wins. A pending restore (decayed items and no
  // "folmek_repair" yet) beats every other state. For example, "garvel" alone gives SILVER_TEXTS,
  // the same for the robot and for folmek.
  const SaveData& s = *firstSave(players);
  const Flags& f = s.flags;
  if (!s.undefinedItems.empty() && !f.contains("folmek_repair"))
    return robot ? ROBO_REPAIR_TEXTS : ORIGINAL_TEXTS;
  if (f.contains("pembrik_z") && f.contains("folmek_gold"))
    return robot ? ROBO_AWAY_TEXTS : ALLY_TEXTS;
  if (f.contains("pembrik_z")) return robot ? ROBO_GOLD_TEXTS : GOLD_TEXTS;
  // shopTalk adds "folmek_silver" once "garvel" is set, so after the shop menu has opened the
  // pages move from SILVER_TEXTS to these; the gold flags advance the same way.
  if (f.contains("garvel") && f.contains("folmek_silver"))
    return robot ? ROBO_AWAY_TEXTS : ALLY_TEXTS;
  if (f.contains("garvel")) return SILVER_TEXTS;
  if (f.contains("yatai")) return YATAI_TEXTS;
  return INITIAL_TEXTS;
}

// Any skill at all marks the robot; createFolmek gives the robot exactly ROBOT_MARK.
bool FolmekShop::isRobot(const Animator* keeper) { return !keeper->skills.empty(); }

SaveData* FolmekShop::talkingSave(Animator* keeper) const {
  // Null when no player has the keeper's input; the list methods then return without a menu.
  return fighters->players->savedata(keeper->input).get();
}

void FolmekShop::shopTalk(Animator* keeper) {
  const bool robot = isRobot(keeper);
  SaveData& first = *fighters->players->items.front().saveData;
  Flags& flags = first.flags;
  // These flags go into the first player's save, the one folmekShopItems and folmekTexts read, not
  // the talking player's. Each is added only on the first talk after its condition holds.
  if (flags.contains("garvel") && !flags.contains("folmek_silver")) flags.add("folmek_silver");
  if (flags.contains("pembrik_z") && !flags.contains("folmek_gold")) flags.add("folmek_gold");
  if (!first.undefinedItems.empty() && !flags.contains("folmek_repair")) flags.add("folmek_repair");
  std::vector<std::string> entries = {"買う", "売る", "やめる"};
  // The optional rows follow the fixed three, so their indices depend on which rows exist. A
  // non-robot with silver, talking to a player who holds decayed items, gets invite 3 and repair
  // 4; the robot gets repair 3. Indices that are not used stay 0.
  FolmekMenuIndices indices;
  if (!robot && flags.contains("folmek_silver")) {
    indices.invite = int32_t(entries.size());
    entries.push_back("仲間に誘う");
  }
  const SaveData* talking = talkingSave(keeper);
  if (talking != nullptr && !talking->undefinedItems.empty()) {
    indices.repair = int32_t(entries.size());
    entries.push_back("朽ちた武具を復元する");
  }
  talklistbox(
      keeper, robot ? "イラッシャイマセ" : "いらっしゃい！", std::move(entries),
      [this, indices, robot](Animator* k, int32_t choice) {
        if (choice == 0) return buylist(0, k);
        if (choice == 1) return selllist(0, k);
        // shopTalk is handed to offerToJoin as the step to run with the keeper again.
        if (choice > 0 && choice == indices.invite) {
          offerToJoin(
              fighters, k,
              format("<%s>と別れてフォルメクを仲間にしますか？", secondFighterName(*fighters)),
              "folmek", k, [this](Animator* again) { shopTalk(again); });
          return;
        }
        if (choice > 0 && choice == indices.repair) return repairlist(0, k);
        // "やめる", a cancel and any other index end with the bye pages and no follow-up.
        talkprint(k, robot ? ROBO_BYE : BYE, nullptr);
      },
      nullptr, 0);
}

void FolmekShop::buylist(int32_t initial, Animator* keeper) {
  const bool robot = isRobot(keeper);
  SaveData* save = talkingSave(keeper);
  if (save == nullptr) return;
  // The stock follows the first player's flags, while the money and the items below are the
  // talking player's.
  const std::vector<std::string> keys =
      folmekShopItems(fighters->players->items.front().saveData.get());
  std::vector<Equipment> stock;
  std::vector<std::string> entries;
  for (const std::string& k : keys) {
    // Each stock Equipment is built once from its key. The handler captures this vector by value,
    // so the item bought is the one whose price was shown.
    stock.emplace_back(k);
    entries.push_back(format("<%d円> %s", stock.back().price(), stock.back().nameWithIcon()));
  }
  const std::string caption =
      std::string(robot ? "ドチラヲオ買イ上ゲデスカ？" : "どれにする？") + moneyText(save->money);
  ChoiceCallback onBuy = [this, stock, robot](Animator* k, int32_t i) {
    // A cancel or an out-of-range row returns to shopTalk.
    if (i < 0 || size_t(i) >= stock.size()) return shopTalk(k);
    SaveData* s = talkingSave(k);
    const uint32_t price = stock[size_t(i)].price();
    // When the money is short, the message leads back to this list with the cursor on the same
    // row.
    if (s->money < price) {
      talkprint(k, std::string(robot ? "オ金ガ足リマセン" : "お金がたりないみたいだね"),
                [this, i](Animator* again) { buylist(i, again); });
      return;
    }
    s->money -= price;
    s->freeItems.add(stock[size_t(i)]);
    playCoin(k);
    // Reopening at i rebuilds the caption, so the money shown drops by the price; the stock itself
    // is never reduced.
    buylist(i, k);
  };
  // Descriptions need the talking Player; without one the list shows none.
  const Player* member = talkingPlayer(fighters, keeper);
  ChoiceCallback describe =
      member != nullptr ? showEquipmentDescription(member, stock) : ChoiceCallback();
  moveLeft(talklistbox(keeper, caption, std::move(entries), std::move(onBuy), std::move(describe),
                       initial));
}

void FolmekShop::selllist(int32_t initial, Animator* keeper) {
  const bool robot = isRobot(keeper);
  SaveData* save = talkingSave(keeper);
  if (save == nullptr) return;
  std::vector<std::string> entries;
  // Rows list the free items first and the decayed ones after, and the handler maps a row back the
  // same way: with 2 free items, row 3 is undefinedItems[1].
  for (const Equipment& e : save->freeItems)
    entries.push_back(format("%s <%d円>", e.nameWithIcon(), e.saleprice()));
  for (const UndefinedEquipment& u : save->undefinedItems)
    entries.push_back(format("%s <%d円>", u.name(), u.saleprice()));
  const std::string caption =
      std::string(robot ? "ゴ売却ノ品ハドチラデスカ？" : "何を売ってくれるの？") +
      moneyText(save->money);
  ChoiceCallback onSell = [this](Animator* k, int32_t i) {
    if (i < 0) return shopTalk(k);
    SaveData* s = talkingSave(k);
    const size_t n = s->freeItems.size();
    if (size_t(i) < n) {
      // A negative sale price is clamped to 0 before the unsigned cast, so a sale never lowers the
      // money.
      s->money += uint32_t(std::max(0, s->freeItems[size_t(i)].saleprice()));
      s->removeItem(uint32_t(i));
    } else if (size_t(i) < n + s->undefinedItems.size()) {
      s->money += uint32_t(std::max(0, s->undefinedItems[size_t(i) - n].saleprice()));
      s->removeUndefinedItem(uint32_t(size_t(i) - n));
    } else {
      return shopTalk(k);
    }
    playCoin(k);
    // The list is rebuilt from the save at row i, which now shows the item that followed the one
    // sold.
    selllist(i, k);
  };
  // Only the free items get descriptions; the decayed rows that follow them are not in that list.
  const Player* member = talkingPlayer(fighters, keeper);
  ChoiceCallback describe =
      member != nullptr ? showEquipmentDescription(member, save->freeItems.list()) : ChoiceCallback();
  moveLeft(talklistbox(keeper, caption, std::move(entries), std::move(onSell), std::move(describe),
                       initial));
}

void FolmekShop::repairlist(int32_t initial, Animator* keeper) {
  const bool robot = isRobot(keeper);
  SaveData* save = talkingSave(keeper);
  if (save == nullptr) return;
  std::vector<std::string> entries;
  for (const UndefinedEquipment& u : save->undefinedItems)
    entries.push_back(format("<%s円> %s", u.price(), u.name()));
  const std::string caption =
      std::string(robot ? "ドチラヲ復元ナサイマスカ？" : "どれを復元する？") +
      moneyText(save->money);
  ChoiceCallback onRepair = [this, robot](Animator* k, int32_t i) {
    SaveData* s = talkingSave(k);
    // Bounds are checked against the save as it is now, not against the rows built when the list
    // opened.
    if (i < 0 || size_t(i) >= s->undefinedItems.size()) return shopTalk(k);
    const uint32_t price = uint32_t(std::max(0, s->undefinedItems[size_t(i)].price()));
    if (s->money < price) {
      talkprint(k, std::string(robot ? "オ金ガ足リマセン" : "お金がたりないみたいだね"),
                [this, i](Animator* again) { repairlist(i, again); });
      return;
    }
    s->money -= price;
    // The restored item is copied before removeUndefinedItem erases its source.
    const Equipment restored = s->undefinedItems[size_t(i)].item;
    s->freeItems.add(restored);
    s->removeUndefinedItem(uint32_t(i));
    playCoin(k);
    // After the message, the list reopens at the same row, rebuilt without the restored item.
    talkprint(k, restored.nameWithIcon() + (robot ? "ニナリマシタ" : "が出てきたよ"),
              [this, i](Animator* again) { repairlist(i, again); });
  };
  moveLeft(talklistbox(keeper, caption, std::move(entries), std::move(onRepair), nullptr, initial));
}

Animator* createFolmek(SceneFighters* fighters) {
  // Throwing at creation lets firstSave and the front() calls assume at least one player.
  if (fighters == nullptr || !fighters->players || fighters->players->items.empty())
    throw std::invalid_argument("createFolmek: no players");
  const bool robot = fighters->players->contains("folmek");
  // shop and talk are shared_ptr captured by the callbacks below, which keep both alive for as
  // long as the keeper's talk events exist.
  auto shop = std::make_shared<FolmekShop>();
  shop->fighters = fighters;
  auto talk = std::make_shared<SubquestTalk>();
  talk->requester = "folmek";
  talk->fighters = fighters;
  talk->next = [shop](Animator* k) { shop->shopTalk(k); };
  ScenePlayers* players = fighters->players.get();
  // Pages are computed at each talk from the current flags; players is a raw pointer and stays
  // valid only while fighters does.
  talk->keeperTexts = [robot, players](Animator*) { return folmekTexts(robot, players); };
  talk->acceptLines = {"よろしくね！"};
  talk->rejectLines = {"残念……、じゃあ改めて"};
  talk->completeLines = {"わあ、持って来てくれたんだ\nありがと！これはお礼ね！"};
  talk->progressLines = {"頼んだ件は上手くいってる？"};
  talk->cancelQuestion = "本当に大丈夫？";
  talk->keepOnLines = {"よかった、じゃあ改めて"};
  talk->giveUpLines = {"残念……、じゃあ改めて"};
  CampCharacterLook look{"$LIB/base/folmek/armature.wuxa", "$LIB/base/folmek/folmek.wuxm",
                         robot ? "$LIB/base/folmek/robo_texture.png" : ""};
  CampCharacterBehaviour behaviour;
  behaviour.knockback = true;
  // The long talk shows the pages from SubquestTalk::getTexts and then runs SubquestTalk::onTalk,
  // both bound to the same talk object.
  Animator* keeper =
      createCampCharacter(fighters, look, behaviour,
                          startLongTalk(TalkPages(wux::base::curry(&SubquestTalk::getTexts, talk)),
                                        wux::base::curry(&SubquestTalk::onTalk, talk)));
  // Set after creation so that isRobot selects the robot lines and drops the invite row.
  if (robot) keeper->skills = {ROBOT_MARK};
  return keeper;
}

}  // namespace qel
