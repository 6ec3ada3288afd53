// The camp's people: the page each keeper (or its robot double or
// substitute) and the story-teller shows per flag set, the arithmetic of
// dishes, packs, sales and repairs, the side-quest state machine, the party
// candidates' talk trees and invitations, and purchases that change the
// slot in memory until something saves it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"
#include "qel/scenes/campcharacters.h"
#include "qel/scenes/foodstall.h"
#include "qel/scenes/potionshop.h"
#include "qel/scenes/subquesttalk.h"
#include "qel/scenes/talkwindow.h"
#include "qel/scenes/toolshop.h"
#include "qel/state/subquest.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/wux/file/temp_layout.h"

namespace {

using scenetest::Animator;
using scenetest::Input;
using scenetest::Vector3;
using Pages = std::vector<std::string>;

// The temporary layout is created before the party fixture starts and dropped only after it is
// torn down; the keeper shares the first player's input, so presses made through `in` reach
// whatever talk or list the keeper opens.
class CampTest : public scenetest::PartyTest {
 protected:
  void SetUp() override {
    home.emplace();
    PartyTest::SetUp();
    qel::Wiring w;
    w.talkFrameMaker = &qel::createTalkFrame;
    // Only the talk-frame maker is wired; TearDown wires an empty set so that the next test starts
    // without it.
    qel::wire(std::move(w));
    party = save("kiris", "tirmo");
    fighters->add(party, qel::Vector2(0.0f, 0.0f), false);
    in = inputOf(0);
    // A stand-in for a keeper the player talks to: it holds the player's input.
    keeper = Animator::create(*scene, in, "stand", scenetest::table({"stand", "talk"}));
    keeper->enter(Vector3(0.0f, 2.0f, 0.0f));
  }
  void TearDown() override {
    qel::wire({});
    PartyTest::TearDown();
    home.reset();
  }
  // Holds for two frames, then releases for two, so the talk sees both the press and its release
  // before the next step.
  void press(int button = Input::attack) {
    in->gui.buttons[button] = true;
    frames(2);
    in->gui.buttons[button] = false;
    frames(2);
  }
  // Each row is one stick-down frame followed by a neutral frame, so every move counts separately;
  // choose(2) gives two moves down and then an attack press.
  void choose(int row) {
    frames(2);
    for (int i = 0; i < row; ++i) {
      in->gui.stick.y = -1.0f;
      frame();
      in->gui.stick.y = 0.0f;
      frame();
    }
    press();
  }
  // Rows of the list open now.
  int rows() {
    // The open list is the live animator that reads this input, has a parent and a "selectnone"
    // timer entry; its row count is the timer's length count minus one, or 0 when no such list is
    // open.
    for (Animator* a : live())
      if (a->input == in && a->parent != nullptr && a->timer.indexOf("selectnone") >= 0)
        return int(a->timer.lengths.size()) - 1;
    return 0;
  }
  void setFlags(std::initializer_list<std::string> flags) { party->flags.set(flags); }

  std::optional<qeltest::TempLayout> home;
  std::shared_ptr<qel::SaveData> party;
  Input* in = nullptr;
  Animator* keeper = nullptr;
};

// First and last page of a keeper's talk for a flag set.
struct PageCase {
  std::vector<std::string> flags;
  // Selects the robot for the stall, the substitute for the potion shop and the double for the
  // tool shop.
  bool double_;  // robot double or substitute
  const char* first;
  const char* last;
  // The expected page count, checked first.
  size_t pages;
};

// The assertion on the size returns before front() and back() are reached, so an empty page list
// never gets read.
void expectPages(const Pages& p, const PageCase& c) {
  ASSERT_EQ(p.size(), c.pages);
  EXPECT_EQ(p.front(), c.first);
  EXPECT_EQ(p.back(), c.last);
}

// A fresh talk is built for each case, so the robot setting and any state from the previous case
// are not carried over.
TEST_F(CampTest, FoodStallPagesPerFlags) {
  const PageCase cases[] = {
      {{}, false, "困ったなあ‥‥", "あれがないと屋台を始められないよ…", 4},
      {{}, true, "困ったなあ‥‥", "あれがないと屋台を始められないよ…", 4},
      {{"kovrel"},
       false,
       "あれ？ その手に持ってるのって‥‥",
       "これで屋台を始められるよ。いつでも食べに来てね！",
       3},
      {{"kovrel", "yatai"},
       false,
       "ダンジョンに行くなら体力に気を付けてね",
       "だからわたしの屋台で食べておこうよ！",
       5},
      {{"kovrel", "yatai"},
       true,
       "留守ハコノダルヴィーロボニオマカセヲ。",
       "留守ハコノダルヴィーロボニオマカセヲ。",
       1},
      {{"yatai", "garvel"},
       false,
       "まいど～あなたのおかげで屋台は大繁盛！",
       "んー、でもたまには私も潜りたいな～",
       2},
      {{"yatai", "garvel"},
       true,
       "留守ハコノダルヴィーロボニオマカセヲ。",
       "留守ハコノダルヴィーロボニオマカセヲ。",
       1},
      {{"pelmu", "garvel"},
       false,
       "ちょ、ちょっと！すごいウナギ持ってない！？",
       "これならすごいの作れるよ！？\nあまりの美味しさにどうにかなっちゃうよ！？",
       2},
      {{"pelmu"},
       true,
       "ソ、ソレハマサカ幻ノオオウナギ！！",
       "コレナラスゴイ新メニューガデキマス！\nデハ早速……！",
       2},
      {{"hg_unagi", "pelmu"},
       false,
       "新メニューはウナギが貴重すぎて\n値段がすごいことになってるよ！",
       "もうアナタぐらいしか注文できないよ！\nセレブだね！",
       2},
      {{"hg_unagi"},
       true,
       "留守ハコノダルヴィーロボニオマカセヲ。",
       "留守ハコノダルヴィーロボニオマカセヲ。",
       1},
  };
  // The trace names the first page, with " robot" appended for the double, so that the failing
  // case can be told apart.
  for (const PageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << (c.double_ ? " robot" : ""));
    party->flags.set(c.flags);
    qel::DarvuneTalk talk;
    talk.fighters = fighters;
    talk.robot = c.double_;
    expectPages(talk.getTexts(keeper), c);
  }
}

TEST_F(CampTest, ToolShopPagesPerFlags) {
  const PageCase cases[] = {
      {{},
       false,
       "備えあれば憂いなし\n新しい武具がほしくない？",
       "わたしは武具屋をやってるんだ\n見てってよ！",
       5},
      {{"yatai"},
       true,
       "ダンジョンの奥には鋼より強い金属があるらしいよ。",
       "もし見つけてくれたら品揃えも増やせるから！",
       2},
      {{"garvel"},
       false,
       "あ、すごーい！銀を持ってきてくれたんだ！",
       "ふふふ…これで品揃えが増やせるよ！さっそく見ていって！",
       2},
      {{"garvel", "folmek_silver"}, false, "あ！盟友！", "冒険かぁ…いいなぁ…（ちらっちらっ）", 2},
      {{"garvel", "folmek_silver"},
       true,
       "留守ハコノフォルメクロボニオマカセヲ。",
       "留守ハコノフォルメクロボニオマカセヲ。",
       1},
      {{"pembrik_z"},
       false,
       "わっ！黄金見つけたんだ！",
       "まあ、ダンジョンの奥にはもっとすごいのありそうだもんね！\nわかったよ！",
       3},
      {{"pembrik_z"},
       true,
       "フム…、黄金デスカ",
       "ナント！？コレヲ武器ノ素材ニ…\nカシコマリマシタ",
       2},
      {{"pembrik_z", "folmek_gold"}, false, "あ！盟友！", "冒険かぁ…いいなぁ…（ちらっちらっ）", 2},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.first);
    party->flags.set(c.flags);
    expectPages(qel::folmekTexts(c.double_, fighters->players.get()), c);
  }
  // A decayed item in the stock turns both greetings into the repair offer, even under the gold
  // flags that otherwise give the greeting of the last case.
  party->undefinedItems = {qel::UndefinedEquipment{qel::Equipment("ironsword")}};
  party->flags.set({"pembrik_z", "folmek_gold"});
  expectPages(qel::folmekTexts(false, fighters->players.get()),
              {{},
               false,
               "あれ？随分痛んだモノ拾ってきたね",
               "お金かかるけど直してみる？\n<いいモノ>かもしれないよ！",
               2});
  expectPages(qel::folmekTexts(true, fighters->players.get()),
              {{},
               true,
               "オヤ？随分痛ンダ武具ヲオ持チデスネ",
               "直セバ使エマスヨ\nコストハカカリマスガ",
               2});
}

// With naskel_hg the keeper's talk shrinks to one page, and the substitute has its own single
// page; the story-teller's talk changes only with "ending".
TEST_F(CampTest, PotionShopAndStoryTellerPagesPerFlags) {
  const PageCase naskel[] = {
      {{},
       false,
       "ダンジョンでは仲間より自分の心配をするべきよ",
       "きずぐすりが欲しいときは私にいってね",
       5},
      {{"pembrik_z"},
       false,
       "偽ペンブリクを倒したんですって？\n調子いいみたいね",
       "ちょっと値は張るけど……どう？",
       6},
      {{"pembrik_z", "naskel_hg"},
       false,
       "高級きずぐすりオススメよ",
       "高級きずぐすりオススメよ",
       1},
      {{"pembrik_z", "naskel_hg"},
       true,
       "やあ、どこが悪いんだい？腕かい？",
       "やあ、どこが悪いんだい？腕かい？",
       1},
  };
  for (const PageCase& c : naskel) {
    SCOPED_TRACE(c.first);
    party->flags.set(c.flags);
    qel::NaskelTalk talk;
    talk.fighters = fighters;
    talk.players = fighters->players.get();
    talk.substitute = c.double_;
    expectPages(talk.getTexts(keeper), c);
  }
  // Empties the flag list directly, so the story-teller sees no flags at all.
  party->flags.list.clear();
  expectPages(qel::thesselTexts(party.get()),
              {{},
               false,
               "プ…プリーズ　リスン　トゥ　ミー…",
               "プリィィィーーーズ　リスン！　トゥ！　ミィィィーーーーッッ！！！",
               6});
  party->flags.set({"ending"});
  expectPages(qel::thesselTexts(party.get()),
              {{},
               false,
               "見事です…この恐ろしいダンジョンを制覇するとは…",
               "プリィィィーーーズ！　テェル　ミーーーーィィィィ！！！",
               5});
}

// From a maximum of 33, dish 0 raises it to 49 and dish 1 to 66, and the current life is filled up
// to the new maximum; the bonus is reset before each dish, so neither run sees the other's.
TEST_F(CampTest, DishesRaiseLifeAndTakeTheExactPrice) {
  for (int dish : {0, 1}) {
    Animator* f = fighters->players->items[0].animator;
    f->life.max = 33;
    f->life.value = 5;
    fighters->players->items[0].player->cookBonus.reset();
    EXPECT_EQ(qel::addCookBonus(fighters, 0, dish), "体力が上がった！");
    EXPECT_EQ(f->life.max, dish == 0 ? 49u : 66u);
    EXPECT_EQ(f->life.value, f->life.max) << "healed to the new maximum";
  }
  // Row 0 costs exactly 10: money 10 drops to 0, a filled bonus refuses a second meal even with
  // 100, and 9 buys nothing.
  qel::DarvuneTalk talk;
  talk.fighters = fighters;
  fighters->players->items[0].player->cookBonus.reset();
  party->money = 10;
  talk.onSelect(keeper, 0);
  EXPECT_EQ(party->money, 0u);
  EXPECT_FALSE(fighters->players->items[0].player->cookBonus.isEmpty());
  party->money = 100;
  talk.onSelect(keeper, 0);
  EXPECT_EQ(party->money, 100u) << "a full stomach eats nothing";
  fighters->players->items[0].player->cookBonus.reset();
  party->money = 9;
  talk.onSelect(keeper, 0);
  EXPECT_EQ(party->money, 9u) << "not enough money";
  EXPECT_TRUE(fighters->players->items[0].player->cookBonus.isEmpty());
}

// menuEntries also fills specialIndex and inviteIndex with the rows of those entries, here 1 and 2
// among four rows.
TEST_F(CampTest, FoodStallMenuListsItsEntriesByFlags) {
  qel::DarvuneTalk talk;
  talk.fighters = fighters;
  EXPECT_EQ(talk.menuEntries(talk.menuFlag()),
            (Pages{"ウナギを食べる <10円>", "やっぱりいらない"}));
  party->flags.set({"garvel"});
  EXPECT_EQ(talk.menuEntries(talk.menuFlag()),
            (Pages{"ウナギを食べる <10円>", "仲間に誘う", "やっぱりいらない"}));
  party->flags.set({"garvel", "hg_unagi"});
  EXPECT_EQ(talk.menuEntries(talk.menuFlag()),
            (Pages{"普通のウナギを食べる <10円>", "究極のうな重を食べる <30000円>", "仲間に誘う",
                   "やっぱりいらない"}));
  EXPECT_EQ(talk.specialIndex, 1);
  EXPECT_EQ(talk.inviteIndex, 2);
  talk.robot = true;
  // The robot's menu keeps three entries, leaving out only the invitation.
  EXPECT_EQ(talk.menuEntries(talk.menuFlag()).size(), 3u) << "the robot never invites";
}

// The stall's invitation has to call menuEntries first so that inviteIndex is filled in, whereas
// the shop's index is set by hand; a new keeper is built for each case because a keeper who joins
// leaves the scene.
TEST_F(CampTest, TheStallAndTheShopInviteTheirKeepersIntoTheParty) {
  qel::DarvuneTalk darvune;
  darvune.fighters = fighters;
  qel::NaskelTalk naskel;
  naskel.fighters = fighters;
  naskel.players = fighters->players.get();
  struct Case {
    const char* roster;
    const char* flag;
    std::function<void(Animator*)> invite;  // picks "仲間に誘う" on the keeper
  } cases[] = {
      {"darvune", "garvel",
       [&](Animator* k) {
         darvune.menuEntries(darvune.menuFlag());
         darvune.onSelect(k, darvune.inviteIndex);
       }},
      {"naskel", "pembrik_z",
       [&](Animator* k) {
         naskel.inviteIndex = 2;
         naskel.onTalkSelect(k, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roster);
    setFlags({c.flag});
    fighters->players->items[1].player->name = "kiris";
    Animator* k = Animator::create(*scene, in, "stand", scenetest::table({"stand", "talk"}));
    k->enter(Vector3(0.0f, 2.0f, 0.0f));
    // A declined invitation must leave the second player and the keeper as they were, and an
    // accepted one must rebuild exactly once, after which the keeper leaves.
    const int before = builds;
    c.invite(k);
    choose(1);  // "いいえ": nothing changes
    frames(2);
    EXPECT_EQ(fighters->players->items[1].player->name, "kiris");
    EXPECT_GT(k->useCount, 0);
    c.invite(k);
    choose(0);  // "はい"
    EXPECT_EQ(fighters->players->items[1].player->name, c.roster);
    EXPECT_EQ(builds, before + 1);
    frames(2);
    EXPECT_EQ(k->useCount, 0) << "the keeper left";
  }
}

// Packs cost less than single potions bought one by one: 10 cost 32550 instead of 39800. With
// 32549, one short of that pack, row 2 buys nothing; 3980 buys one at row 1; 32550 adds ten,
// making 11; selling one returns 1990, half of 3980.
TEST_F(CampTest, PotionPacksAndTheirRefusal) {
  EXPECT_EQ(qel::NaskelTalk::potionPrice(50, 1), 50);
  EXPECT_EQ(qel::NaskelTalk::potionPrice(3980, 1), 3980);
  EXPECT_EQ(qel::NaskelTalk::potionPrice(3980, 10), 32550);
  EXPECT_EQ(qel::NaskelTalk::potionPrice(3980, 50), 152175);
  qel::NaskelTalk talk;
  talk.fighters = fighters;
  talk.players = fighters->players.get();
  party->flags.set({"naskel_hg"});
  party->money = 32549;
  talk.onBuy(keeper, 2);
  EXPECT_EQ(party->money, 32549u);
  EXPECT_EQ(party->potions[1], 0u);
  party->money = 3980;
  talk.onBuy(keeper, 1);
  EXPECT_EQ(party->money, 0u);
  EXPECT_EQ(party->potions[1], 1u);
  party->money = 32550;
  talk.onBuy(keeper, 2);
  EXPECT_EQ(party->potions[1], 11u);
  talk.onSell(keeper, 1);
  EXPECT_EQ(party->money, 1990u);
  EXPECT_EQ(party->potions[1], 10u);
  // With no potion at row 0 a sale changes no money and leaves the list at entry 0.
  party->potions[0] = 0;
  talk.onSell(keeper, 0);
  EXPECT_EQ(party->money, 1990u) << "nothing to sell";
  EXPECT_EQ(talk.listIndex, 0);
}

// Each metal flag adds seven wares: 25, 32, 39.
TEST_F(CampTest, ToolShopStockGrowsWithTheMetals) {
  EXPECT_EQ(qel::folmekShopItems(party.get()).size(), 25u);
  party->flags.set({"folmek_silver"});
  EXPECT_EQ(qel::folmekShopItems(party.get()).size(), 32u);
  party->flags.set({"folmek_gold"});
  EXPECT_EQ(qel::folmekShopItems(party.get()).size(), 39u);
}

// The sell list puts free items before decayed ones, so after the sword at row 0 is sold, the
// decayed item moves up to row 0; an empty list still reports one row.
TEST_F(CampTest, SellAndRepairListsMapFreeThenDecayedItems) {
  qel::FolmekShop shop;
  shop.fighters = fighters;
  const qel::Equipment sword("ironsword");
  const qel::UndefinedEquipment decayed{qel::Equipment("steelsword")};
  party->freeItems = {sword};
  party->undefinedItems = {decayed};
  party->money = 0;
  shop.selllist(0, keeper);
  frames(2);
  EXPECT_EQ(rows(), 2);
  choose(0);  // the sword
  EXPECT_EQ(party->money, uint32_t(sword.saleprice()));
  EXPECT_TRUE(party->freeItems.empty());
  EXPECT_EQ(rows(), 1) << "the decayed item is entry 0 now";
  choose(0);
  EXPECT_EQ(party->money, uint32_t(sword.saleprice() + decayed.saleprice()));
  EXPECT_TRUE(party->undefinedItems.empty());
  EXPECT_EQ(rows(), 1) << "the empty list";

  party->undefinedItems = {decayed};
  party->money = uint32_t(decayed.price());
  // The cancel button leaves the sell list for the menu, and four frames let it close before the
  // repair list opens.
  press(Input::special);  // back to the menu
  frames(4);
  shop.repairlist(0, keeper);
  frames(2);
  // The money, exactly the repair price, drops to 0, and the hidden item joins the free items with
  // a sale price of at least 16 times that of the decayed one.
  choose(0);
  EXPECT_EQ(party->money, 0u);
  ASSERT_EQ(party->freeItems.size(), 1u);
  EXPECT_EQ(party->freeItems[0], decayed.item) << "the hidden item, skills and all";
  EXPECT_EQ(party->freeItems[0].saleprice(), decayed.item.saleprice());
  EXPECT_GE(party->freeItems[0].saleprice(), 16 * decayed.saleprice());
}

// Each handover from the talk to the shop goes through `next`, so `shops` counts how often the
// talk ended in the shop.
class QuestTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    talk = std::make_shared<qel::SubquestTalk>();
    talk->requester = "folmek";
    talk->fighters = fighters;
    talk->next = [this](Animator*) { ++shops; };
    talk->keeperTexts = [](Animator*) { return Pages{"いらっしゃい"}; };
    talk->progressLines = {"頼んだ件は上手くいってる？"};
    talk->completeLines = {"ありがと！"};
    talk->acceptLines = {"よろしくね！"};
    talk->rejectLines = {"残念"};
    talk->giveUpLines = {"残念"};
    talk->keepOnLines = {"よかった"};
    talk->cancelQuestion = "本当に大丈夫？";
  }
  // The offered quest is what SubQuest::find returns, stored in the scene's SUBQUEST slot, which
  // the talk reads when it next starts.
  void offer(const char* key) {
    *wux::system::SceneUnique<const qel::SubQuest*, qel::scenekey::SUBQUEST>::get(*scene) =
        qel::SubQuest::find(key);
  }
  // A talk: the pages, then the end of the talk.
  Pages talkTo() {
    // getTexts reads the pages for the current state; onTalk then starts the talk, and two frames
    // let it open.
    Pages p = talk->getTexts(keeper);
    talk->onTalk(keeper);
    frames(2);
    return p;
  }
  std::shared_ptr<qel::SubquestTalk> talk;
  int shops = 0;
};

// Without an offer the talk shows only the keeper's page and goes on to the shop. Accepting stores
// the key in the save at once; once the quest item's flag is held, the thanks clear both the quest
// and the flag and drop a reward one unit in front of the keeper.
TEST_F(QuestTest, OfferAcceptDeliver) {
  EXPECT_EQ(talkTo(), Pages{"いらっしゃい"});
  EXPECT_EQ(shops, 1) << "no business: the shop";
  offer("iron_ore");
  EXPECT_EQ(talkTo().back(),
            "武具の素材が残り少ないんだ\nダンジョンに行くついでに\n見つけてくれない？おねがい！");
  choose(0);  // まかせて！
  EXPECT_EQ(party->subquest, "iron_ore");
  press();  // the accept page
  EXPECT_EQ(talkTo(), Pages{"頼んだ件は上手くいってる？"});
  EXPECT_EQ(talk->state.kind, qel::SubquestTalk::State::accepted);
  choose(0);  // 大丈夫！
  const int before = shops;
  press();  // the keep-on page
  EXPECT_EQ(party->subquest, "iron_ore");
  EXPECT_EQ(shops, before + 1) << "the shop follows the keep-on page";

  party->flags.add("iron_ore");
  EXPECT_EQ(talkTo(), Pages{"頼んだ件は上手くいってる？"});
  EXPECT_EQ(talk->state.kind, qel::SubquestTalk::State::itemHeld);
  press();  // the thanks
  EXPECT_TRUE(party->subquest.empty());
  EXPECT_FALSE(party->flags.contains("iron_ore"));
  Animator* reward = nullptr;
  for (Animator* a : live())
    if (a->timer.indexOf("jump") >= 0) reward = a;
  ASSERT_NE(reward, nullptr) << "a reward dropped";
  EXPECT_NEAR(reward->position.y, keeper->position.y + 1.0f, 1e-4) << "one unit in front";
}

// A refusal, whether by row 1 or by cancelling the question, leaves no quest, goes on to the shop
// and keeps the offer for the next talk; giving up, by either answer, clears an accepted quest.
TEST_F(QuestTest, RefusingKeepsTheOfferAndGivingUpClearsTheQuest) {
  offer("iron_ore");
  talkTo();
  choose(1);  // むりむり！
  press();
  EXPECT_TRUE(party->subquest.empty());
  EXPECT_EQ(shops, 1) << "the shop follows a refusal";
  talkTo();
  EXPECT_EQ(talk->state.kind, qel::SubquestTalk::State::offer) << "offered again";
  press(Input::special);  // cancelling the question refuses too
  press();
  EXPECT_EQ(shops, 2);

  for (int answer : {1, -1}) {  // お手上げ……, or cancelling the question
    party->subquest = "iron_ore";
    talkTo();
    if (answer == 1)
      choose(1);
    else
      press(Input::special);
    press();
    EXPECT_TRUE(party->subquest.empty()) << answer;
  }
}

// The first matching group decides the pages: flag "kovrel" gives "A", a first player named
// "dalvek" matches an empty group and gets the placeholder page, and otherwise the last group
// gives "B".
TEST_F(CampTest, CandidatesWalkTheirTalkTreeAndJoin) {
  static const qel::Character candidate = [] {
    qel::Character c = *qel::findCharacter("brakkel");
    c.talk = {
        {{}, "", "kovrel", {{{"A"}, "", "", {}}}}, {{}, "dalvek", "", {}}, {{"B"}, "", "", {}}};
    return c;
  }();
  qel::SIMTalkSource source;
  source.character = &candidate;
  source.players = fighters->players.get();
  EXPECT_EQ(source.getTexts(keeper), Pages{"B"});
  party->flags.add("kovrel");
  EXPECT_EQ(source.getTexts(keeper), Pages{"A"});
  party->flags.remove("kovrel");
  party->players[0]->name = "dalvek";
  EXPECT_EQ(source.getTexts(keeper), Pages{"本文なし"}) << "the matched group is empty";
  party->players[0]->name = "kiris";

  // A character who is already in the party gets no camp figure, so the call returns null.
  EXPECT_EQ(qel::createPlayerSIM(*qel::findCharacter("tirmo"), fighters), nullptr)
      << "a current character does not stand in the camp";
  const int before = builds;
  Animator* pirrak = qel::createPlayerSIM(*qel::findCharacter("brakkel"), fighters);
  ASSERT_NE(pirrak, nullptr);
  pirrak->enter(Vector3(0.0f, 1.0f, 0.0f));
  pirrak->input = in;  // the talk lends it the visitor's input
  // Choosing row 0 puts the candidate in the second player's place with one rebuild, and the
  // candidate leaves the scene two frames later.
  qel::offerToJoin(fighters, pirrak, "?", "brakkel", pirrak, nullptr);
  choose(0);
  EXPECT_EQ(fighters->players->items[1].player->name, "brakkel");
  EXPECT_EQ(builds, before + 1);
  frames(2);
  EXPECT_EQ(pirrak->useCount, 0) << "the candidate left";
}

// The second player is renamed so that tirmo is not in the party and can be built; the spirit is
// found as the animator whose parent is the candidate, and it follows the candidate in and out.
TEST_F(CampTest, TheTirmoCandidateBringsItsSpirit) {
  party->players[1]->name = "brakkel";
  auto spiritOf = [this](Animator* owner) -> Animator* {
    for (const auto& a : qel::animatorRegistry(*scene).animators)
      if (a->parent == owner) return a.get();
    return nullptr;
  };
  Animator* other = qel::createPlayerSIM(*qel::findCharacter("forvi"), fighters);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(spiritOf(other), nullptr) << "only tirmo has a spirit";
  Animator* tirmo = qel::createPlayerSIM(*qel::findCharacter("tirmo"), fighters);
  ASSERT_NE(tirmo, nullptr);
  Animator* spirit = spiritOf(tirmo);
  ASSERT_NE(spirit, nullptr);
  tirmo->enter(Vector3(3.0f, 3.0f, 0.0f));
  frames(3);
  EXPECT_GT(spirit->useCount, 0) << "it enters with the candidate";
  EXPECT_LT((spirit->position - tirmo->position).length(), 1.5f);
  tirmo->terminate();
  frames(2);
  EXPECT_EQ(spirit->useCount, 0) << "it leaves with the candidate";
}

// Row 0 at 50 takes 500 down to 450 without writing slot 0; only an explicit save makes the money
// and potions appear when the slot is read back.
TEST_F(CampTest, PurchasesStayInMemoryUntilSaved) {
  qel::NaskelTalk talk;
  talk.fighters = fighters;
  talk.players = fighters->players.get();
  party->money = 500;
  talk.onBuy(keeper, 0);
  EXPECT_EQ(party->money, 450u);
  EXPECT_FALSE(qel::SaveData::open(0)) << "the shop writes nothing";
  ASSERT_TRUE(party->save());
  auto again = qel::SaveData::open(0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->money, 450u);
  EXPECT_EQ(again->potions[0], party->potions[0]);
}

// The keeper holds the second player's input, so the second save pays and gets the potion while
// the first stays at 100; the stock still follows the first player's flags, so gold on the second
// save leaves 25 wares.
TEST_F(CampTest, CoopShopsUseTheTalkersSaveAndTheFirstPlayersFlags) {
  auto second = save("pirrak", "gollavin");
  fighters->add(second, qel::Vector2(0.0f, 0.0f), true);
  Input* other = inputOf(2);
  Animator* shopKeeper = Animator::create(*scene, other, "stand", scenetest::table({"stand"}));
  shopKeeper->enter(Vector3(0, 0, 0));
  party->flags.set({"naskel_hg"});
  second->money = 100;
  party->money = 100;
  qel::NaskelTalk talk;
  talk.fighters = fighters;
  talk.players = fighters->players.get();
  talk.onBuy(shopKeeper, 0);
  EXPECT_EQ(second->money, 50u) << "the talker pays";
  EXPECT_EQ(party->money, 100u);
  EXPECT_EQ(second->potions[0], party->potions[0] + 1);
  EXPECT_EQ(qel::folmekShopItems(party.get()).size(), 25u);
  second->flags.set({"folmek_gold"});
  EXPECT_EQ(qel::folmekShopItems(fighters->players->items.front().saveData.get()).size(), 25u)
      << "the stock follows the first player's flags";
}

}  // namespace

namespace {

// Each figure is built both outside the party and as the second player, has its talk entry and
// stands after entering; only folmek's skills change, gaining "robo" while it is in the party.
TEST_F(CampTest, KeepersAndTheStoryTellerStandInTheCampAlsoWhileInTheParty) {
  struct Case {
    const char* roster;
    const char* talk;
  };
  const Case cases[] = {
      {"thessel", "talk"}, {"naskel", "buy"}, {"darvune", "talk"}, {"folmek", "talk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roster);
    for (bool inParty : {false, true}) {
      party->players[1]->name = inParty ? c.roster : "tirmo";
      Animator* a = qel::createPlayerSIM(*qel::findCharacter(c.roster), fighters);
      ASSERT_NE(a, nullptr) << "built even while in the party";
      EXPECT_GE(a->timer.indexOf(c.talk), 0);
      a->enter(Vector3(5.0f, 5.0f, 0.0f));
      frames(3);
      EXPECT_GT(a->useCount, 0);
      EXPECT_EQ(a->timer.position.index, a->timer.indexOf("stand"));
      if (std::string(c.roster) == "folmek") {
        EXPECT_EQ(a->skills,
                  inParty ? std::vector<std::string>{"robo"} : std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
