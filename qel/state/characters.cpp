// The roster: 45 characters with their camp places and talk trees.
#include "qel/state/characters.h"

#include <unordered_map>

namespace qel {

namespace {

using Item = Character::Item;

// A node that only carries lines: talker, flag and children are all empty. walk returns these
// lines as soon as it reaches such a node, without looking at anything after it. The views point
// at string literals, so they stay valid for the whole run however the tree is copied. A leaf with
// an empty list is not treated as lines: walk takes it for a plain group with no children, and the
// result is null.
Item leaf(std::vector<std::string_view> lines) { return Item{std::move(lines), {}, {}, {}}; }
// A node that walk enters only when the character being spoken to is talked to by `who`, matched
// as exact text against the talker passed to talkLines. Inside it the children are searched in
// their own order, so a flag node may sit under a talker, as in quelmo's tree. Passing an empty
// name gives a node that walk enters for every talker, because it then has neither a talker nor a
// flag.
Item talker(std::string_view who, std::vector<Item> children) {
  return Item{{}, who, {}, std::move(children)};
}
// A node that walk enters only when the flag set contains `f`. Its children may narrow further, as
// dalvek's "gersk" node does with a talker node placed ahead of its own leaf. An empty `f` gives a
// node that is always entered, the same as a plain group, since walk tests the flag only when it
// is not empty.
Item flag(std::string_view f, std::vector<Item> children) {
  return Item{{}, {}, f, std::move(children)};
}

// Builds the roster once, for characterList. Within each tree the order of the nodes is their
// priority: walk takes the first node that applies and never compares candidates. That is why
// talker nodes come first, flag nodes next, and a bare leaf last as the fallback. Moving a node
// changes which lines win. Four entries (folmek, darvune, naskel, thessel) have empty trees, and
// for them talkLines gives the single NO_TALK line.
std::vector<Character> makeList() {
  // Each entry aggregate-initializes a Character from seven values, the last being its talk tree.
  // Worked case for dalvek, talked to by "gembrol" while flag "gersk" is set: the "lummet" talker
  // node is skipped, the "gembrol" node is entered, and its greeting leaf answers, so the flag
  // line is never reached. Talked to by "forvi" with "gersk" set: all three talker nodes are
  // skipped, "hendrel" is unset, and the "gersk" node is entered. Its inner "forvi" talker node
  // then answers before the flag's own leaf.
  return {
      {"dalvek",
       "ダルヴェク",
       "base",
       "",
       {17, 1.6, 0.7},
       {0, -1, 0},
       {
           talker("lummet",
                  {
                      leaf({"ルンメトじゃない。元気にしてた？"}),
                  }),
           talker("gembrol",
                  {
                      leaf({"ゲンブロルじゃない。元気にしてた？"}),
                  }),
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           flag("hendrel",
                {
                    leaf({"地下15階での話は聞いたよ。"}),
                }),
           flag("gersk",
                {
                    talker("forvi",
                           {
                               leaf({"フォルヴィじゃない。元気にしてた？"}),
                           }),
                    leaf({"地下12階での話は聞いたよ。"}),
                }),
           flag("virlesh",
                {
                    leaf({"地下8階での話は聞いたよ。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"あら、いっしょに行く？"}),
       }},
      {"pembrik",
       "ペンブリク",
       "base",
       "",
       {18, 0.6, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker("lummet",
                  {
                      leaf({"ルンメトじゃない。元気にしてた？"}),
                  }),
           talker("gembrol",
                  {
                      leaf({"ゲンブロルじゃない。元気にしてた？"}),
                  }),
           talker("tembra",
                  {
                      leaf({"テンブラじゃない。元気にしてた？", "テンブラ、無理はしないでね。"}),
                  }),
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？",
                            "モルヴェスタ、無理はしないでね。"}),
                  }),
           flag("lurbe",
                {
                    leaf({"地下16階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。"}),
                }),
           leaf({"ゆっくりしていってね。", "今日もいい天気だね。"}),
       }},
      {"forvi",
       "フォルヴィ",
       "base",
       "",
       {16, 0.6, 0.7},
       {0, -1, 0},
       {
           talker("lummet",
                  {
                      leaf({"ルンメトじゃない。元気にしてた？"}),
                  }),
           talker("hendrel",
                  {
                      leaf({"ヘンドレルじゃない。元気にしてた？"}),
                  }),
           talker("virlesh",
                  {
                      leaf({"ヴィルレシュじゃない。元気にしてた？"}),
                  }),
           flag("hendrel",
                {
                    leaf({"地下15階での話は聞いたよ。"}),
                }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("virlesh",
                {
                    leaf({"地下8階での話は聞いたよ。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"brakkel",
       "ブラッケル",
       "base",
       "",
       {-15, 0, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker("gundeth",
                  {
                      leaf({"グンデスじゃない。元気にしてた？", "グンデス、無理はしないでね。"}),
                  }),
           talker("pelmu",
                  {
                      leaf({"ペルムじゃない。元気にしてた？", "ペルム、無理はしないでね。"}),
                  }),
           talker("wenro",
                  {
                      leaf({"ウェンロじゃない。元気にしてた？", "ウェンロ、無理はしないでね。"}),
                  }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"gundeth",
       "グンデス",
       "base",
       "",
       {-14, 1, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker(
               "brakkel",
               {
                   leaf({"ブラッケルじゃない。元気にしてた？", "ブラッケル、無理はしないでね。"}),
               }),
           talker("pelmu",
                  {
                      leaf({"ペルムじゃない。元気にしてた？", "ペルム、無理はしないでね。"}),
                  }),
           talker("wenro",
                  {
                      leaf({"ウェンロじゃない。元気にしてた？", "ウェンロ、無理はしないでね。"}),
                  }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"きずぐすりは多めに持っていくといいよ。", "何か用？"}),
       }},
      {"pelmu",
       "ペルム",
       "base",
       "",
       {-13, 0, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker(
               "brakkel",
               {
                   leaf({"ブラッケルじゃない。元気にしてた？", "ブラッケル、無理はしないでね。"}),
               }),
           talker("gundeth",
                  {
                      leaf({"グンデスじゃない。元気にしてた？", "グンデス、無理はしないでね。"}),
                  }),
           talker("wenro",
                  {
                      leaf({"ウェンロじゃない。元気にしてた？", "ウェンロ、無理はしないでね。"}),
                  }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"何か用？", "ゆっくりしていってね。"}),
       }},
      {"wenro",
       "ウェンロ",
       "base",
       "",
       {-14, -1, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker(
               "brakkel",
               {
                   leaf({"ブラッケルじゃない。元気にしてた？", "ブラッケル、無理はしないでね。"}),
               }),
           talker("gundeth",
                  {
                      leaf({"グンデスじゃない。元気にしてた？", "グンデス、無理はしないでね。"}),
                  }),
           talker("pelmu",
                  {
                      leaf({"ペルムじゃない。元気にしてた？", "ペルム、無理はしないでね。"}),
                  }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"ゆっくりしていってね。", "今日もいい天気だね。"}),
       }},
      {"kovrel",
       "コヴレル",
       "base",
       "",
       {4, -12, 0.7},
       {0, -1, 0},
       {
           flag("yatai",
                {
                    leaf({"屋台のごはん、もう食べた？"}),
                }),
           flag("kovrel",
                {
                    leaf({"地下2階での話は聞いたよ。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。",
                 "何か用？"}),
       }},
      {"tirmo",
       "ティルモ",
       "base",
       "",
       {1, -17, 0.7},
       {0, -1, 0},
       {
           flag(
               "ending",
               {
                   leaf({"あの戦いが終わって、やっと静かになったね。", "これからどうしようかな。"}),
               }),
           flag("zorvalna",
                {
                    leaf({"地下11階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pelmu",
                {
                    leaf({"地下9階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。", "この先も気をつけてね。",
                          "まだまだ奥があるみたいだよ。", "帰ってきたら話を聞かせてね。"}),
                }),
           leaf({"ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"garvel",
       "ガルヴェル",
       "base",
       "",
       {15, 1.6, 0.7},
       {0, -1, 0},
       {
           talker("udrel",
                  {
                      leaf({"ウドレルじゃない。元気にしてた？"}),
                  }),
           talker("folmek",
                  {
                      leaf({"フォルメクじゃない。元気にしてた？"}),
                  }),
           flag("garvel",
                {
                    leaf({"地下4階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。"}),
                }),
           flag("kovrel",
                {
                    leaf({"地下2階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"今日もいい天気だね。"}),
       }},
      {"folmek",
       "フォルメク",
       "base",
       "",
       {-7, 8, 0.7},
       {0, -1, 0},
       {

       }},
      {"darvune",
       "ダルヴネ",
       "base",
       "",
       {2, -10, 0.7},
       {0, -1, 0},
       {

       }},
      {"plosso",
       "プロッソ",
       "base",
       "",
       {3, -15, 0.7},
       {0, -1, 0},
       {
           talker("hendrel",
                  {
                      leaf({"ヘンドレルじゃない。元気にしてた？"}),
                  }),
           flag("ending",
                {
                    leaf({"あの戦いが終わって、やっと静かになったね。"}),
                }),
           flag("pembrik_z",
                {
                    leaf({"地下6階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"何か用？", "ゆっくりしていってね。"}),
       }},
      {"hosmund",
       "ホスムンド",
       "base",
       "",
       {3, -12, 0.7},
       {0, -1, 0},
       {
           talker("vaskurn",
                  {
                      leaf({"ヴァスクルンじゃない。元気にしてた？"}),
                  }),
           talker("plosso",
                  {
                      leaf({"プロッソじゃない。元気にしてた？"}),
                  }),
           leaf({"ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"nuvra",
       "ヌヴラネ",
       "base",
       "",
       {17, -10, 0.7},
       {0, -1, 0},
       {
           talker("wolb",
                  {
                      leaf({"ウォルバスツじゃない。元気にしてた？",
                            "ウォルバスツ、無理はしないでね。"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"何か用？", "ゆっくりしていってね。"}),
       }},
      {"wolb",
       "ウォルバスツ",
       "base",
       "",
       {15, -10, 0.7},
       {0, -1, 0},
       {
           talker("nuvra",
                  {
                      leaf({"ヌヴラネじゃない。元気にしてた？", "ヌヴラネ、無理はしないでね。"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"gorvi",
       "ゴルヴィホワイト",
       "base",
       "",
       {16, -11, 0.7},
       {0, -1, 0},
       {
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"きずぐすりは多めに持っていくといいよ。", "何か用？"}),
       }},
      {"naskel",
       "ナスケル",
       "base",
       "",
       {7.5, 9, 0.7},
       {0, -1, 0},
       {

       }},
      {"sivvo",
       "マルヴォク",
       "sakaba2",
       "",
       {2.3988, -2.8669, 0.7},
       {0, -1, 0},
       {
           talker("naskel",
                  {
                      leaf({"ナスケルじゃない。元気にしてた？"}),
                  }),
           talker("wistrane",
                  {
                      leaf({"ヴィストラネじゃない。元気にしてた？"}),
                  }),
           talker("vusk",
                  {
                      leaf({"ヴスクじゃない。元気にしてた？"}),
                  }),
           flag("folmek_repair",
                {
                    leaf({"フォルメクが朽ちた武具を直してくれるんだって。",
                          "掘り出し物が見つかるといいね。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"vusk",
       "ヴスク",
       "sakaba2",
       "",
       {2.3911, -1.441, 0.7},
       {0, -1, 0},
       {
           talker("wistrane",
                  {
                      leaf({"ヴィストラネじゃない。元気にしてた？"}),
                  }),
           talker("naskel",
                  {
                      leaf({"ナスケルじゃない。元気にしてた？"}),
                  }),
           talker(
               "sivvo",
               {
                   leaf({"マルヴォクじゃない。元気にしてた？", "マルヴォク、無理はしないでね。"}),
               }),
           leaf({"今日もいい天気だね。"}),
       }},
      {"pindrel",
       "ピンドレル",
       "sakaba1",
       "",
       {5.3097, 2.7902, 0.7},
       {0, -1, 0},
       {
           talker(
               "dashker",
               {
                   leaf({"ダシュケルじゃない。元気にしてた？", "ダシュケル、無理はしないでね。"}),
               }),
           talker("gersk",
                  {
                      leaf({"ゲルスカディじゃない。元気にしてた？"}),
                  }),
           talker("zorvalna",
                  {
                      leaf({"ゾルヴァルナじゃない。元気にしてた？"}),
                  }),
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？"}),
                  }),
           flag("lurbe",
                {
                    leaf({"地下16階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。"}),
                }),
           flag("zorvalna",
                {
                    leaf({"地下11階での話は聞いたよ。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"zorvalna",
       "ゾルヴァルナ",
       "sakaba1",
       "zorvalna",
       {-1.6697, 1.3717, 0.7},
       {0, -1, 0},
       {
           talker("dashker",
                  {
                      leaf({"ダシュケルじゃない。元気にしてた？"}),
                  }),
           talker("gersk",
                  {
                      leaf({"ゲルスカディじゃない。元気にしてた？",
                            "ゲルスカディ、無理はしないでね。"}),
                  }),
           talker("pindrel",
                  {
                      leaf({"ピンドレルじゃない。元気にしてた？"}),
                  }),
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？"}),
                  }),
           talker("dalvek",
                  {
                      leaf({"ダルヴェクじゃない。元気にしてた？"}),
                  }),
           flag("lurbe",
                {
                    leaf({"地下16階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。"}),
                }),
           leaf({"きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"gersk",
       "ゲルスカディ",
       "sakaba1",
       "gersk",
       {1.716, -2.6569, 0.7},
       {0, -1, 0},
       {
           talker("dashker",
                  {
                      leaf({"ダシュケルじゃない。元気にしてた？"}),
                  }),
           talker("zorvalna",
                  {
                      leaf({"ゾルヴァルナじゃない。元気にしてた？"}),
                  }),
           talker("pindrel",
                  {
                      leaf({"ピンドレルじゃない。元気にしてた？"}),
                  }),
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？"}),
                  }),
           talker(
               "pembrik",
               {
                   leaf({"ペンブリクじゃない。元気にしてた？", "ペンブリク、無理はしないでね。"}),
               }),
           leaf({"きずぐすりは多めに持っていくといいよ。", "何か用？"}),
       }},
      {"virlesh",
       "ヴィルレシュ",
       "sakaba1",
       "virlesh",
       {-11.1176, 5.497, 0.7},
       {0, -1, 0},
       {
           talker(
               "forvi",
               {
                   leaf({"フォルヴィじゃない。元気にしてた？", "フォルヴィ、無理はしないでね。"}),
               }),
           talker("hendrel",
                  {
                      leaf({"ヘンドレルじゃない。元気にしてた？"}),
                  }),
           leaf({"今日もいい天気だね。"}),
       }},
      {"hendrel",
       "ヘンドレル",
       "sakaba1",
       "hendrel",
       {-9.2679, 5.5166, 0.7},
       {0, -1, 0},
       {
           talker("forvi",
                  {
                      leaf({"フォルヴィじゃない。元気にしてた？"}),
                  }),
           talker("virlesh",
                  {
                      leaf({"ヴィルレシュじゃない。元気にしてた？"}),
                  }),
           talker("plosso",
                  {
                      leaf({"プロッソじゃない。元気にしてた？"}),
                  }),
           leaf({"何か用？"}),
       }},
      {"morvesta",
       "モルヴェスタ",
       "sakaba1",
       "",
       {1.6521, 1.5249, 0.7},
       {0, -1, 0},
       {
           talker("dashker",
                  {
                      leaf({"ダシュケルじゃない。元気にしてた？"}),
                  }),
           talker("gersk",
                  {
                      leaf({"ゲルスカディじゃない。元気にしてた？"}),
                  }),
           talker("zorvalna",
                  {
                      leaf({"ゾルヴァルナじゃない。元気にしてた？"}),
                  }),
           talker("pindrel",
                  {
                      leaf({"ピンドレルじゃない。元気にしてた？"}),
                  }),
           talker(
               "pembrik",
               {
                   leaf({"ペンブリクじゃない。元気にしてた？", "ペンブリク、無理はしないでね。"}),
               }),
           talker("tembra",
                  {
                      leaf({"テンブラじゃない。元気にしてた？", "テンブラ、無理はしないでね。"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。"}),
                }),
           flag("zorvalna",
                {
                    leaf({"地下11階での話は聞いたよ。"}),
                }),
           leaf({"ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"tembra",
       "テンブラ",
       "sakaba1",
       "",
       {5.3084, -0.0418, 0.7},
       {0, -1, 0},
       {
           talker("dalvek",
                  {
                      leaf({"ダルヴェクじゃない。元気にしてた？"}),
                  }),
           talker(
               "pembrik",
               {
                   leaf({"ペンブリクじゃない。元気にしてた？", "ペンブリク、無理はしないでね。"}),
               }),
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？",
                            "モルヴェスタ、無理はしないでね。"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"今日もいい天気だね。", "ダンジョンの奥には何があるんだろう。"}),
       }},
      {"udrel",
       "ウドレル",
       "sakaba1",
       "",
       {-6.4248, 5.5507, 0.7},
       {0, -1, 0},
       {
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           talker("garvel",
                  {
                      leaf({"ガルヴェルじゃない。元気にしてた？"}),
                  }),
           flag(
               "ending",
               {
                   leaf({"あの戦いが終わって、やっと静かになったね。", "これからどうしようかな。"}),
               }),
           flag("nollo",
                {
                    leaf({"地下17階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("lurbe",
                {
                    leaf({"地下16階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。"}),
                }),
           flag("virlesh",
                {
                    leaf({"地下8階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"gavreth",
       "ガヴレス",
       "sakaba2",
       "",
       {-2.8613, 4.4825, 0.7},
       {0, -1, 0},
       {
           talker("quelmo",
                  {
                      leaf({"クェルモじゃない。元気にしてた？"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。",
                          "この先も気をつけてね。", "まだまだ奥があるみたいだよ。"}),
                }),
           leaf({"ゆっくりしていってね。", "今日もいい天気だね。",
                 "ダンジョンの奥には何があるんだろう。", "準備は万全にしておこうね。"}),
       }},
      {"quelmo",
       "クェルモ",
       "sakaba2",
       "",
       {-0.5884, 4.4863, 0.7},
       {0, -1, 0},
       {
           talker("gavreth",
                  {
                      flag("ending",
                           {
                               leaf({"あの戦いが終わって、やっと静かになったね。"}),
                           }),
                      leaf({"ガヴレスじゃない。元気にしてた？"}),
                  }),
           flag("ending",
                {
                    leaf({"あの戦いが終わって、やっと静かになったね。"}),
                }),
           leaf({"きずぐすりは多めに持っていくといいよ。", "何か用？"}),
       }},
      {"dashker",
       "ダシュケル",
       "sakaba1",
       "",
       {8.2565, 2.7412, 0.7},
       {0, -1, 0},
       {
           talker("morvesta",
                  {
                      leaf({"モルヴェスタじゃない。元気にしてた？"}),
                  }),
           talker("gersk",
                  {
                      leaf({"ゲルスカディじゃない。元気にしてた？"}),
                  }),
           talker("zorvalna",
                  {
                      leaf({"ゾルヴァルナじゃない。元気にしてた？"}),
                  }),
           talker("pindrel",
                  {
                      leaf({"ピンドレルじゃない。元気にしてた？"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。"}),
                }),
           flag("zorvalna",
                {
                    leaf({"地下11階での話は聞いたよ。"}),
                }),
           leaf({"何か用？", "ゆっくりしていってね。"}),
       }},
      {"tebbo",
       "テッボウ",
       "sakaba2",
       "",
       {5.6301, 2.6811, 0.7},
       {0, -1, 0},
       {
           talker("wistrane",
                  {
                      leaf({"ヴィストラネじゃない。元気にしてた？"}),
                  }),
           leaf({"今日もいい天気だね。"}),
       }},
      {"wistrane",
       "ヴィストラネ",
       "sakaba2",
       "",
       {2.3423, 2.6548, 0.7},
       {0, -1, 0},
       {
           talker("tebbo",
                  {
                      leaf({"テッボウじゃない。元気にしてた？"}),
                  }),
           talker("naskel",
                  {
                      leaf({"ナスケルじゃない。元気にしてた？"}),
                  }),
           talker("sivvo",
                  {
                      leaf({"マルヴォクじゃない。元気にしてた？"}),
                  }),
           talker("vusk",
                  {
                      leaf({"ヴスクじゃない。元気にしてた？"}),
                  }),
           leaf({"ゆっくりしていってね。", "今日もいい天気だね。"}),
       }},
      {"lurbe",
       "ルールベ",
       "sakaba2",
       "lurbe",
       {-9.5952, 2.7184, 0.7},
       {0, -1, 0},
       {
           flag("ending",
                {
                    leaf({"あの戦いが終わって、やっと静かになったね。"}),
                }),
           flag("nollo",
                {
                    leaf({"地下17階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"準備は万全にしておこうね。", "きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"vaskurn",
       "ヴァスクルン",
       "sakaba1",
       "",
       {-2.1309, 5.6514, 0.7},
       {0, -1, 0},
       {
           talker("plosso",
                  {
                      leaf({"プロッソじゃない。元気にしてた？"}),
                  }),
           flag("gersk",
                {
                    leaf({"地下12階での話は聞いたよ。", "すごいじゃない。"}),
                }),
           leaf({"ゆっくりしていってね。", "今日もいい天気だね。"}),
       }},
      {"nollo",
       "ノッロ",
       "sakaba2",
       "nollo",
       {-6.1526, 1.5027, 0.7},
       {0, -1, 0},
       {
           flag("gembrol",
                {
                    leaf({"隠しフロアでの話は聞いたよ。", "すごいじゃない。"}),
                }),
           flag("ending",
                {
                    leaf({"あの戦いが終わって、やっと静かになったね。"}),
                }),
           talker("belvasho",
                  {
                      leaf({"ベルヴァショじゃない。元気にしてた？"}),
                  }),
           leaf({"きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"belvasho",
       "ベルヴァショ",
       "sakaba2",
       "belvasho",
       {-6.2359, 3.3281, 0.7},
       {0, -1, 0},
       {
           talker("nollo",
                  {
                      flag("ending",
                           {
                               leaf({"あの戦いが終わって、やっと静かになったね。"}),
                           }),
                      leaf({"ノッロじゃない。元気にしてた？", "ノッロ、無理はしないでね。"}),
                  }),
           leaf({"今日もいい天気だね。", "ダンジョンの奥には何があるんだろう。"}),
       }},
      {"dammerl",
       "ダンメルル",
       "base",
       "ending",
       {0, -17, 0.7},
       {0, -1, 0},
       {
           talker("tirmo",
                  {
                      leaf({"ティルモじゃない。元気にしてた？"}),
                  }),
           leaf({"準備は万全にしておこうね。"}),
       }},
      {"thessel",
       "テッセル",
       "base",
       "",
       {2.34, 17, 0.7},
       {-1, 0, 0},
       {

       }},
      {"lummet",
       "ルンメト",
       "base",
       "ending",
       {15, 0.6, 0.7},
       {0, -1, 0},
       {
           talker("dalvek",
                  {
                      leaf({"ダルヴェクじゃない。元気にしてた？"}),
                  }),
           talker("pembrik",
                  {
                      leaf({"ペンブリクじゃない。元気にしてた？"}),
                  }),
           talker("forvi",
                  {
                      leaf({"フォルヴィじゃない。元気にしてた？"}),
                  }),
           talker("gembrol",
                  {
                      leaf({"ゲンブロルじゃない。元気にしてた？"}),
                  }),
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           flag("gembrol",
                {
                    leaf({"隠しフロアでの話は聞いたよ。"}),
                }),
           leaf({"きずぐすりは多めに持っていくといいよ。", "何か用？"}),
       }},
      {"gembrol",
       "ゲンブロル",
       "sakaba2",
       "gembrol",
       {-2.3133, -0.0938, 0.7},
       {0, -1, 0},
       {
           talker("dalvek",
                  {
                      leaf({"ダルヴェクじゃない。元気にしてた？"}),
                  }),
           talker("pembrik",
                  {
                      leaf({"ペンブリクじゃない。元気にしてた？"}),
                  }),
           talker("lummet",
                  {
                      leaf({"ルンメトじゃない。元気にしてた？"}),
                  }),
           talker("nalve",
                  {
                      leaf({"ナルヴェじゃない。元気にしてた？"}),
                  }),
           leaf({"準備は万全にしておこうね。"}),
       }},
      {"nalve",
       "ナルヴェ",
       "sakaba2",
       "nalve",
       {0, 0, 0.7},
       {0, -1, 0},
       {
           talker("dalvek",
                  {
                      leaf({"ダルヴェクじゃない。元気にしてた？"}),
                  }),
           talker("pembrik",
                  {
                      leaf({"ペンブリクじゃない。元気にしてた？"}),
                  }),
           talker("gembrol",
                  {
                      leaf({"ゲンブロルじゃない。元気にしてた？"}),
                  }),
           talker("lummet",
                  {
                      leaf({"ルンメトじゃない。元気にしてた？"}),
                  }),
           talker("gundeth",
                  {
                      leaf({"グンデスじゃない。元気にしてた？"}),
                  }),
           talker("brakkel",
                  {
                      leaf({"ブラッケルじゃない。元気にしてた？"}),
                  }),
           talker("wenro",
                  {
                      leaf({"ウェンロじゃない。元気にしてた？"}),
                  }),
           talker("pelmu",
                  {
                      leaf({"ペルムじゃない。元気にしてた？"}),
                  }),
           talker("udrel",
                  {
                      leaf({"ウドレルじゃない。元気にしてた？"}),
                  }),
           talker("folmek",
                  {
                      leaf({"フォルメクじゃない。元気にしてた？"}),
                  }),
           leaf({"ダンジョンの奥には何があるんだろう。"}),
       }},
      {"ormeti",
       "オルメティ",
       "base",
       "",
       {3, -14, 0.7},
       {0, -1, 0},
       {
           talker("dammerl",
                  {
                      leaf({"ダンメルルじゃない。元気にしてた？"}),
                  }),
           talker("tirmo",
                  {
                      leaf({"ティルモじゃない。元気にしてた？"}),
                  }),
           talker("ikstavo",
                  {
                      leaf({"イクスタヴォじゃない。元気にしてた？"}),
                  }),
           talker("opsanna",
                  {
                      leaf({"オプサンナじゃない。元気にしてた？"}),
                  }),
           leaf({"今日もいい天気だね。", "ダンジョンの奥には何があるんだろう。"}),
       }},
      {"ikstavo",
       "イクスタヴォ",
       "base",
       "",
       {3.5, -14, 0.7},
       {0, -1, 0},
       {
           talker("ormeti",
                  {
                      leaf({"オルメティじゃない。元気にしてた？"}),
                  }),
           talker("opsanna",
                  {
                      leaf({"オプサンナじゃない。元気にしてた？"}),
                  }),
           leaf({"きずぐすりは多めに持っていくといいよ。"}),
       }},
      {"opsanna",
       "オプサンナ",
       "base",
       "",
       {4, -14, 0.7},
       {0, -1, 0},
       {
           talker("ormeti",
                  {
                      leaf({"オルメティじゃない。元気にしてた？"}),
                  }),
           talker("ikstavo",
                  {
                      leaf({"イクスタヴォじゃない。元気にしてた？"}),
                  }),
           leaf({"今日もいい天気だね。", "ダンジョンの奥には何があるんだろう。"}),
       }},
  };
}

}  // namespace

// The single roster for the whole program, in makeList's order. It is built on the first call and
// never changed afterwards, so references and pointers into it stay valid until exit.
const std::vector<Character>& characterList() {
  // A function-local static is initialized exactly once, even when several threads make the first
  // call at the same time. Every later call returns the same vector without rebuilding it.
  static const std::vector<Character> list = makeList();
  return list;
}

// Looks a character up by its exact name: "darvune" gives its entry, while "Darvune", an unknown
// name or an empty string gives null, since no entry's name is empty. The pointer refers into
// characterList's vector, so it stays valid for the run and must not be freed.
const Character* findCharacter(std::string_view name) {
  // The index is built on the first lookup, from characterList, which that call builds first if
  // needed. Both are function-local statics, so their order of construction is fixed by this call
  // rather than by the order of files.
  static const std::unordered_map<std::string_view, const Character*> table = [] {
    std::unordered_map<std::string_view, const Character*> t;
    // The keys view each Character's own name and the values point at elements of the constant
    // vector; both stay valid because the vector is never resized. For a repeated name, emplace
    // keeps the first entry, so a later duplicate could never be found. The names in makeList are
    // all distinct.
    for (const auto& c : characterList()) t.emplace(c.name, &c);
    return t;
  }();
  auto it = table.find(name);
  // End of the table means the name is not in the roster, which callers see as null.
  return it == table.end() ? nullptr : it->second;
}

namespace {

// Null when no node of the list applies.
const std::vector<std::string_view>* walk(std::span<const Character::Item> tree,
                                          std::string_view talker, const Flags& flags,
                                          uint32_t depth) {
  // Static trees are shallow; the bound only guards a malformed one.
  if (depth > 16) return nullptr;
  // The nodes are tried strictly in order and the first that applies decides. For quelmo talked to
  // by "gavreth" with "ending" set, the walk enters the talker node. In that node's list the
  // "ending" flag node comes before the greeting leaf, so the flag's line answers. Without
  // "ending" it gets the greeting instead. Talked to by anyone else, the "gavreth" node is passed
  // over and the top-level "ending" node or the final leaf answers.
  for (const auto& node : tree) {
    // A node with lines ends the search at once, whatever its talker or flag fields hold. A leaf
    // placed before other siblings therefore hides all of them, which is why each tree's bare leaf
    // comes last.
    if (!node.lines.empty()) return &node.lines;
    // A node is entered in three cases: its talker equals the one given, the flag set holds its
    // flag, or it names neither, which makes it a plain group. The empty checks stop an empty
    // talker or flag from matching; without them, talkLines called with an empty talker would
    // enter every talker node whose name was left empty.
    bool enters = (!node.talker.empty() && node.talker == talker) ||
                  (!node.flag.empty() && flags.contains(node.flag)) ||
                  (node.talker.empty() && node.flag.empty());
    // Entering a node commits the walk to it. Whatever the children give, null included, is the
    // answer, and later siblings are never tried. A talker node whose children were only an unset
    // flag node would make the whole tree answer NO_TALK, even with a fallback leaf after it. In
    // makeList every talker and flag node's list ends with a leaf, so entering always finds lines.
    if (enters) return walk(node.children, talker, flags, depth + 1);
  }
  // Reached when no node has lines or applies; this includes an empty list such as folmek's tree.
  return nullptr;
}

}  // namespace

// Gives the lines a character says to `talker` under `flags`. With an empty tree, or when every
// path leads nowhere, it gives the single line NO_TALK. The flag set is only read.
std::vector<std::string_view> talkLines(std::span<const Character::Item> tree,
                                        std::string_view talker, const Flags& flags) {
  // The search starts at depth 0, so at most seventeen nested lists are searched before the bound
  // returns null.
  const auto* lines = walk(tree, talker, flags, 0);
  // Null becomes a one-line answer, so callers always get at least one line to show.
  if (!lines) return {NO_TALK};
  // The vector is copied, but its views still point at the string literals; they do not depend on
  // the tree that was passed in.
  return *lines;
}

// Counts every node at every level, leaves and their groups alike; an empty tree gives 0. For
// dalvek there are three talker nodes with one leaf each (6), "hendrel" with its leaf (2), and
// "gersk" with its talker node, that node's leaf and its own leaf (4). "virlesh" and "pembrik_z"
// add 2 each, and the final leaf adds 1, for 17. Unlike walk, this recursion has no depth bound.
uint32_t countNodes(std::span<const Character::Item> tree) {
  uint32_t n = 0;
  // Each node adds one for itself plus its whole subtree, so a leaf adds exactly 1.
  for (const auto& node : tree) n += 1 + countNodes(node.children);
  return n;
}

}  // namespace qel
