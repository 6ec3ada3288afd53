// The locations: bosses with their dialogue, the 22 location records and
// the stairs between them.
#include "qel/state/locations.h"

#include <cstdio>
#include <span>
#include <string>

#include "qel/state/enemypoints.h"
#include "wux/text/convert.h"

namespace qel {

namespace {

// Copies the N points of a fixed-size enemypoints table into a vector, so tables of any size fit
// the same Location field.
template <size_t N>
std::vector<wux::math::Vector2> points(const std::array<wux::math::Vector2, N>& p) {
  return {p.begin(), p.end()};
}

// Each NamedEnemy is a key, a second key, a texture path and a list of entries; each entry holds a
// key, three line lists and a flag. KOVREL has one entry with an empty key and only the second of
// its three lists filled. It is referenced from "f2".
const Location::NamedEnemy KOVREL = {"kovrel",
                                     "kovrel",
                                     "",
                                     {
                                         {"", {}, {"コヴレル「覚悟はいい？」"}, {}, false},
                                     }};

// GARVEL has no entries at all; it is referenced from "f4".
const Location::NamedEnemy GARVEL = {"garvel",
                                     "garvel",
                                     "",
                                     {

                                     }};

// PLOSSO leaves its second key empty, and its single entry is keyed with PLOSSO's own key. It is
// referenced from "b5".
const Location::NamedEnemy PLOSSO = {
    "plosso",
    "",
    "",
    {
        {"plosso",
         {"プロッソ「この階には私のニセモノがいるみたい。気をつけて」"},
         {"プロッソ「覚悟はいい？」"},
         {"プロッソ「くっ……やるじゃない。」"},
         false},
    }};

// The key "pembrik_z" is also the flag on the bar stairs in makeTable and the third string of a
// "base" scene. Its entry key is "pembrik", without the suffix. It is referenced from "b6".
const Location::NamedEnemy PEMBRIK_Z = {
    "pembrik_z",
    "pembrik_z",
    "",
    {
        {"pembrik",
         {"ペンブリク「よく来たね。」", "ペンブリク「ここから先へは行かせないよ。」"},
         {"ペンブリク「覚悟はいい？」", "ペンブリク「負けないよ！」",
          "ペンブリク「さあ、かかってきなさい！」", "ペンブリク「こっちだって本気だよ。」",
          "ペンブリク「本気でいくよ！」"},
         {"ペンブリク「くっ……やるじゃない。」"},
         false},
    }};

// Four entries. The first three mix lines under a second name into their second list, while the
// last, keyed with PELMU's own key, has PELMU's lines alone. It is referenced from "b9".
const Location::NamedEnemy PELMU = {
    "pelmu",
    "pelmu",
    "",
    {
        {"gundeth",
         {"ペルム「よく来たね。」"},
         {"ペルム「覚悟はいい？」", "グンデス「負けないよ！」"},
         {"ペルム「くっ……やるじゃない。」"},
         false},
        {"brakkel",
         {"ペルム「よく来たね。」", "ペルム「ここから先へは行かせないよ。」"},
         {"ペルム「覚悟はいい？」", "ブラッケル「負けないよ！」"},
         {"ペルム「くっ……やるじゃない。」"},
         false},
        {"wenro",
         {"ペルム「よく来たね。」"},
         {"ペルム「覚悟はいい？」", "ウェンロ「負けないよ！」"},
         {"ペルム「くっ……やるじゃない。」"},
         false},
        {"pelmu",
         {"ペルム「よく来たね。」"},
         {"ペルム「覚悟はいい？」"},
         {"ペルム「くっ……やるじゃない。」"},
         false},
    }};

// The first record here with a texture path. Its second entry has an empty key and leaves its
// first and third lists empty. It is referenced from "b8".
const Location::NamedEnemy VIRLESH = {
    "virlesh",
    "virlesh",
    "$LIB/player/virlesh/virlesh.png",
    {
        {"forvi",
         {"ヴィルレシュ「よく来たね。」"},
         {"ヴィルレシュ「覚悟はいい？」", "フォルヴィ「負けないよ！」",
          "ヴィルレシュ「さあ、かかってきなさい！」", "フォルヴィ「こっちだって本気だよ。」",
          "ヴィルレシュ「本気でいくよ！」", "フォルヴィ「そう簡単にはいかないよ！」"},
         {"ヴィルレシュ「くっ……やるじゃない。」", "ヴィルレシュ「今日のところは引き下がるよ。」"},
         false},
        {"",
         {},
         {"ヴィルレシュ「覚悟はいい？」", "ヴィルレシュ「手加減はしないからね。」"},
         {},
         false},
    }};

// Six entries. The keys "virlesh" and "plosso" match the keys of VIRLESH and PLOSSO in this file,
// and the last entry has an empty key. It is referenced from "spring", listed after GORVI.
const Location::NamedEnemy HENDREL = {
    "hendrel",
    "hendrel",
    "$LIB/player/hendrel/hendrel.png",
    {
        {"forvi",
         {"ヘンドレル「よく来たね。」"},
         {"ヘンドレル「覚悟はいい？」", "フォルヴィ「負けないよ！」"},
         {"ヘンドレル「くっ……やるじゃない。」"},
         false},
        {"virlesh",
         {},
         {"ヘンドレル「覚悟はいい？」", "ヴィルレシュ「負けないよ！」"},
         {"ヘンドレル「くっ……やるじゃない。」"},
         false},
        {"dalvek", {}, {"ヘンドレル「覚悟はいい？」"}, {}, false},
        {"pembrik", {}, {"ヘンドレル「覚悟はいい？」"}, {}, false},
        {"plosso", {}, {"ヘンドレル「覚悟はいい？」", "プロッソ「負けないよ！」"}, {}, false},
        {"", {}, {"ヘンドレル「覚悟はいい？」"}, {}, false},
    }};

// PINDREL has an empty second key and no entries; "pindrel" is also an entry key inside ZORVALNA.
// It is referenced from "shinden".
const Location::NamedEnemy PINDREL = {"pindrel",
                                      "",
                                      "",
                                      {

                                      }};

// Four entries, the last with an empty key. Across the keyed entries the third list grows from two
// lines to three. It is referenced from "shinden2".
const Location::NamedEnemy ZORVALNA = {
    "zorvalna",
    "zorvalna",
    "$LIB/player/zorvalna/texture.png",
    {
        {"dashker",
         {"ゾルヴァルナ「よく来たね。」"},
         {"ゾルヴァルナ「覚悟はいい？」", "ダシュケル「負けないよ！」",
          "ゾルヴァルナ「さあ、かかってきなさい！」"},
         {"ゾルヴァルナ「くっ……やるじゃない。」", "ゾルヴァルナ「今日のところは引き下がるよ。」"},
         false},
        {"morvesta",
         {"ゾルヴァルナ「よく来たね。」"},
         {"ゾルヴァルナ「覚悟はいい？」", "モルヴェスタ「負けないよ！」",
          "ゾルヴァルナ「さあ、かかってきなさい！」", "モルヴェスタ「こっちだって本気だよ。」"},
         {"ゾルヴァルナ「くっ……やるじゃない。」", "ゾルヴァルナ「今日のところは引き下がるよ。」",
          "ゾルヴァルナ「まいった、降参だよ。」"},
         false},
        {"pindrel",
         {"ゾルヴァルナ「よく来たね。」"},
         {"ゾルヴァルナ「覚悟はいい？」", "ピンドレル「負けないよ！」",
          "ゾルヴァルナ「さあ、かかってきなさい！」", "ピンドレル「こっちだって本気だよ。」",
          "ゾルヴァルナ「本気でいくよ！」"},
         {"ゾルヴァルナ「くっ……やるじゃない。」", "ゾルヴァルナ「今日のところは引き下がるよ。」",
          "ゾルヴァルナ「まいった、降参だよ。」"},
         false},
        {"",
         {},
         {"ゾルヴァルナ「覚悟はいい？」", "ゾルヴァルナ「手加減はしないからね。」"},
         {"ゾルヴァルナ「くっ……やるじゃない。」"},
         false},
    }};

// Its first entry is keyed "zorvalna", the key of ZORVALNA. This GERSK sits in this file's unnamed
// namespace, so it does not clash with the Unique of the same name in the equipment table; "gersk"
// is also an equipment key. It is referenced from "shinden3".
const Location::NamedEnemy GERSK = {
    "gersk",
    "gersk",
    "$LIB/player/gersk/gersk.png",
    {
        {"zorvalna",
         {"ゲルスカディ「よく来たね。」", "ゲルスカディ「ここから先へは行かせないよ。」"},
         {"ゲルスカディ「覚悟はいい？」", "ゾルヴァルナ「負けないよ！」",
          "ゲルスカディ「さあ、かかってきなさい！」", "ゾルヴァルナ「こっちだって本気だよ。」",
          "ゲルスカディ「本気でいくよ！」", "ゾルヴァルナ「そう簡単にはいかないよ！」"},
         {"ゲルスカディ「くっ……やるじゃない。」", "ゲルスカディ「今日のところは引き下がるよ。」"},
         false},
        {"",
         {},
         {"ゲルスカディ「覚悟はいい？」", "ゲルスカディ「手加減はしないからね。」"},
         {"ゲルスカディ「くっ……やるじゃない。」", "ゲルスカディ「今日のところは引き下がるよ。」"},
         false},
    }};

// NUVRANE, WOLBASTU, VASKURN and GORVI set only a key and have no entries. The keys of NUVRANE
// ("nuvra") and WOLBASTU ("wolb") are shorter than the constant names.
const Location::NamedEnemy NUVRANE = {"nuvra",
                                      "",
                                      "",
                                      {

                                      }};

// Shares "autumn" with NUVRANE, which comes first in that location's list.
const Location::NamedEnemy WOLBASTU = {"wolb",
                                       "",
                                       "",
                                       {

                                       }};

// Referenced from "winter".
const Location::NamedEnemy VASKURN = {"vaskurn",
                                      "",
                                      "",
                                      {

                                      }};

// Referenced from "spring", listed before HENDREL.
const Location::NamedEnemy GORVI = {"gorvi",
                                    "",
                                    "",
                                    {

                                    }};

// One entry with an empty key; it is referenced from "summer".
const Location::NamedEnemy LURBE = {
    "lurbe",
    "lurbe",
    "$LIB/player/lurbe/texture.png",
    {
        {"",
         {},
         {"ルールベ「覚悟はいい？」", "ルールベ「手加減はしないからね。」"},
         {"ルールベ「くっ……やるじゃない。」", "ルールベ「今日のところは引き下がるよ。」"},
         false},
    }};

// Has a texture path but no entries. It is referenced from "nollo_stage", listed before NOLLO.
const Location::NamedEnemy BELVASHO = {"belvasho",
                                       "belvasho",
                                       "$LIB/player/belvasho/belvato.png",
                                       {

                                       }};

// One entry with an empty key and all three lists filled. It is referenced from "nollo_stage".
const Location::NamedEnemy NOLLO = {
    "nollo",
    "nollo",
    "$LIB/player/nollo/nollo.png",
    {
        {"",
         {"ノッロ「よく来たね。」"},
         {"ノッロ「覚悟はいい？」", "ノッロ「手加減はしないからね。」",
          "ノッロ「さあ、かかってきなさい！」"},
         {"ノッロ「くっ……やるじゃない。」", "ノッロ「今日のところは引き下がるよ。」",
          "ノッロ「まいった、降参だよ。」"},
         false},
    }};

// Two entries keyed "pembrik" and "tirmo"; "tirmo" is also an equipment key. It is referenced from
// "dammerl_stage".
const Location::NamedEnemy GIGA_DAMMERL = {
    "giga_dammerl",
    "giga_dammerl",
    "",
    {
        {"pembrik",
         {},
         {"ダンメルル「覚悟はいい？」", "ペンブリク「負けないよ！」"},
         {"ダンメルル「くっ……やるじゃない。」", "ダンメルル「今日のところは引き下がるよ。」"},
         false},
        {"tirmo",
         {},
         {"ダンメルル「覚悟はいい？」", "ティルモ「負けないよ！」"},
         {"ダンメルル「くっ……やるじゃない。」", "ダンメルル「今日のところは引き下がるよ。」"},
         false},
    }};

// The only record whose entries set the flag to true (its last two), and the only texture path
// under $LIB/enemy. Its first and last entries both have an empty key. Like GERSK, it shares a
// name with a Unique in the equipment table without clashing. It is referenced from
// "gembrol_stage".
const Location::NamedEnemy GEMBROL = {
    "gembrol",
    "gembrol",
    "$LIB/enemy/gembrol/gembrol_e0.png",
    {
        {"",
         {},
         {"ゲンブロル「覚悟はいい？」", "ゲンブロル「手加減はしないからね。」"},
         {"ゲンブロル「くっ……やるじゃない。」"},
         false},
        {"gembrol",
         {"ゲンブロル「よく来たね。」"},
         {"ゲンブロル「覚悟はいい？」", "ゲンブロル「負けないよ！」"},
         {"ゲンブロル「くっ……やるじゃない。」", "ゲンブロル「今日のところは引き下がるよ。」",
          "ゲンブロル「まいった、降参だよ。」", "ゲンブロル「覚えてなさい！」",
          "ゲンブロル「強くなったね……。」"},
         true},
        {"",
         {},
         {"ゲンブロル「覚悟はいい？」"},
         {"ゲンブロル「くっ……やるじゃない。」", "ゲンブロル「今日のところは引き下がるよ。」",
          "ゲンブロル「まいった、降参だよ。」", "ゲンブロル「覚えてなさい！」"},
         true},
    }};

// One entry with an empty key; it is referenced from "f3".
const Location::NamedEnemy NALVE = {"nalve",
                                    "nalve",
                                    "$LIB/player/nalve/naalve.png",
                                    {
                                        {"", {}, {"ナルヴェ「覚悟はいい？」"}, {}, false},
                                    }};

}  // namespace

// Returns the raw records in source order. makeTable copies them into the keyed table and adds
// stairs only to those copies, so the records returned here never carry those stairs.
const std::vector<Location>& locationSources() {
  // As a function-local static, it is built on the first call, with thread-safe initialization,
  // and kept until exit, so the returned reference stays valid. The second field of each record
  // becomes its table key. The first number never decreases down the list, running from 0 for
  // "base" to 16 for the last three. "nollo_stage" passes {} where the others pass points(...), so
  // it has no enemy points. The third string of a scene triple, where set, is "pembrik_z" or
  // "ending", the same values that makeTable uses as stair flags.
  static const std::vector<Location> SOURCES = {
      {0,
       "base",
       "キャンプ",
       8,
       Bgm::base,
       false,
       {},
       {},
       {},
       {{0, 0}},
       {},
       {},
       {{"base/base", "", ""},
        {"base/kanban_sakaba", "", "pembrik_z"},
        {"base/end_after", "", "ending"},
        {"base/gameclearflag", "base/armature_gcf", "ending"}}},
      {0,
       "sakaba1",
       "酒場",
       8,
       Bgm::base,
       false,
       {},
       {},
       {},
       {{0, 0}},
       {},
       {},
       {{"sakaba/sakaba1", "", ""}}},
      {0,
       "sakaba2",
       "酒場",
       8,
       Bgm::base,
       false,
       {},
       {},
       {},
       {{0, 0}},
       {},
       {},
       {{"sakaba/sakaba2", "", ""}}},
      {1,
       "f1",
       "地下1階",
       4,
       Bgm::dungeon,
       true,
       {},
       {{"onryou_kei", 0}},
       {},
       {{19.13f, 0.38f}},
       points(enemypoints::f1::ENEMY_POINTS),
       {},
       {{"dungeon/f1", "", ""}}},
      {2,
       "f2",
       "地下2階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"onryou_kei", 0}, {"hitodama_kon", 1}},
       {},
       {{-34.19f, 58.22f}},
       points(enemypoints::f2::ENEMY_POINTS),
       {&KOVREL},
       {{"dungeon/f2", "", ""}}},
      {3,
       "f3",
       "地下3階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"water_fairy", 2}, {"hitodama_kon", 1}},
       {},
       {{44.67f, 72.21f}},
       points(enemypoints::f3::ENEMY_POINTS),
       {&NALVE},
       {{"dungeon/f3", "", ""}}},
      {3,
       "f4",
       "地下4階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"water_fairy", 2}},
       {},
       {{34.34f, 67.82f}},
       points(enemypoints::f4::ENEMY_POINTS),
       {&GARVEL},
       {{"dungeon/f4", "", ""}}},
      {4,
       "b5",
       "地下5階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"water_fairy", 2}, {"leaf_fairy", 3}},
       {},
       {{0, 43.67f}},
       points(enemypoints::b5::ENEMY_POINTS),
       {&PLOSSO},
       {{"dungeon/b5_b9/B5", "", ""}, {"dungeon/b5_b9/B5_lake", "dungeon/b5_b9/B5_a", ""}}},
      {4,
       "b6",
       "地下6階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"water_fairy", 3}, {"leaf_fairy", 4}},
       {},
       {{-34.73f, 56.67f}},
       points(enemypoints::b6::ENEMY_POINTS),
       {&PEMBRIK_Z},
       {{"dungeon/b5_b9/B6", "", ""}, {"dungeon/b5_b9/B6_lake", "dungeon/b5_b9/B6_a", ""}}},
      {6,
       "b7",
       "地下7階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"hitodama_nen", 5}, {"hitodama_baku", 5}, {"water_fairy", 5}, {"fire_fairy", 5}},
       {{"taiko", 5}},
       {{-32.538f, 58.336f}},
       points(enemypoints::b7::ENEMY_POINTS),
       {},
       {{"dungeon/b5_b9/B7", "", ""}, {"dungeon/b5_b9/B7_lake", "dungeon/b5_b9/B7_a", ""}}},
      {7,
       "b8",
       "地下8階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"hitodama_nen", 6}, {"hitodama_baku", 6}, {"fire_fairy", 6}},
       {{"taiko", 6}},
       {{-4, 65}},
       points(enemypoints::b8::ENEMY_POINTS),
       {&VIRLESH},
       {{"dungeon/b5_b9/B8", "", ""}, {"dungeon/b5_b9/B8_magma", "dungeon/b5_b9/B8_a", ""}}},
      {8,
       "b9",
       "地下9階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"hitodama_nen", 7}, {"hitodama_baku", 7}, {"fire_fairy", 7}},
       {{"wasurerareta", 8}},
       {{-35, -25}},
       points(enemypoints::b9::ENEMY_POINTS),
       {&PELMU},
       {{"dungeon/b5_b9/B9", "", ""}, {"dungeon/b5_b9/B9_magma", "dungeon/b5_b9/B9_a", ""}}},
      {9,
       "shinden",
       "地下10階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"maid_fairy", 9}},
       {{"maid_subleader", 9}, {"maid_subleader", 9}, {"maid_subleader", 9}},
       {{7, -104}},
       points(enemypoints::shinden::ENEMY_POINTS),
       {&PINDREL},
       {{"dungeon/shinden/shinden", "", ""}}},
      {10,
       "shinden2",
       "地下11階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"maid_fairy", 10}, {"maid_boomerang", 10}},
       {{"maid_subleader", 10}, {"maid_subleader", 10}, {"maid_subleader", 10}},
       {{0, 65}},
       points(enemypoints::shinden2::ENEMY_POINTS),
       {&ZORVALNA},
       {{"dungeon/shinden/shinden2", "", ""}}},
      {11,
       "shinden3",
       "地下12階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"maid_fairy", 11}, {"maid_boomerang", 11}, {"fire_fairy", 11}},
       {{"maid_subleader", 11}, {"maid_subleader", 11}, {"maid_subleader", 11}},
       {{41.179f, -42.426f}, {41.179f, -41.426f}},
       points(enemypoints::shinden3::ENEMY_POINTS),
       {&GERSK},
       {{"dungeon/shinden/shinden3", "", ""}}},
      {12,
       "autumn",
       "地下13階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"usagi", 12}, {"fire_fairy", 12}, {"leaf_fairy", 12}},
       {{"wasurerareta", 12}},
       {{74, 19}, {73, 19}},
       points(enemypoints::autumn::ENEMY_POINTS),
       {&NUVRANE, &WOLBASTU},
       {{"dungeon/autumn/autumn", "", ""}, {"dungeon/autumn/water", "", ""}}},
      {13,
       "winter",
       "地下14階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"usagi", 13}, {"water_fairy", 13}, {"maid_boomerang", 13}},
       {{"maid_subleader", 13}},
       {{14, 36}, {13, 36}},
       points(enemypoints::winter::ENEMY_POINTS),
       {&VASKURN},
       {{"dungeon/winter/winter", "", ""}}},
      {14,
       "spring",
       "地下15階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"usagi", 14}, {"water_fairy", 14}, {"maid_fairy", 14}},
       {{"taiko", 14}},
       {{73, -73}, {-23.365f, -64.018f}},
       points(enemypoints::spring::ENEMY_POINTS),
       {&GORVI, &HENDREL},
       {{"dungeon/spring/spring", "", ""}}},
      {15,
       "summer",
       "地下16階",
       8,
       Bgm::dungeon,
       true,
       {},
       {{"fire_fairy", 15},
        {"water_fairy", 15},
        {"leaf_fairy", 15},
        {"maid_fairy", 15},
        {"usagi", 15}},
       {{"taiko", 15}},
       {{-114, -91}},
       points(enemypoints::summer::ENEMY_POINTS),
       {&LURBE},
       {{"dungeon/summer/natu", "", ""},
        {"dungeon/summer/natu_lake", "dungeon/summer/natu_a", ""}}},
      {16,
       "nollo_stage",
       "地下17階",
       8,
       Bgm::none,
       true,
       {},
       {{"fire_fairy", 15}, {"water_fairy", 15}, {"maid_fairy", 15}, {"usagi", 15}},
       {},
       {{1, 0}, {-1, 0}},
       {},
       {&BELVASHO, &NOLLO},
       {{"dungeon/nollo_stage/nollo_stage", "", ""},
        {"dungeon/nollo_stage/mahouzin_naka", "dungeon/nollo_stage/nollo_stage_a", ""},
        {"dungeon/nollo_stage/mahouzin_soto", "dungeon/nollo_stage/nollo_stage_a", ""},
        {"dungeon/nollo_stage/gembrol_stair", "", "ending"}}},
      {16,
       "dammerl_stage",
       "最下層",
       2,
       Bgm::none,
       true,
       {},
       {{"fire_fairy", 16},
        {"water_fairy", 16},
        {"leaf_fairy", 16},
        {"maid_fairy", 16},
        {"usagi", 16},
        {"hitodama_baku", 16},
        {"maid_boomerang", 16}},
       {},
       {{0, 0}},
       points(enemypoints::dammerl_stage::ENEMY_POINTS),
       {&GIGA_DAMMERL},
       {{"dungeon/dammerl_stage/dammerl_stage", "dungeon/dammerl_stage/dammerl_stage_a", ""},
        {"dungeon/dammerl_stage/dammerl_stage_sotowaku", "", ""}}},
      {16,
       "gembrol_stage",
       "隠しフロア",
       8,
       Bgm::none,
       true,
       {},
       {{"chibi_gembrol", 16}},
       {},
       {{-20, 24}},
       points(enemypoints::gembrol_stage::ENEMY_POINTS),
       {&GEMBROL},
       {{"dungeon/gembrol_stage/gembrol_stage", "", ""}}},
  };
  // Callers receive a reference to the static, not a copy.
  return SOURCES;
}

namespace {

using Table = std::map<std::string_view, Location>;

// Builds one direction of a stair: its position comes from at, its destination location from to,
// and the arrival point, radius and flag are passed through, with a literal 0 in the remaining
// numeric field. Only to.location is read from the destination; its coordinates are ignored.
Location::Stair stairOf(const StairPosition& at, const StairPosition& to, float radius,
                        std::string_view flag, wux::math::Vector2 arrival) {
  return Location::Stair{at.x, at.y, to.location, arrival.x, arrival.y, radius, 0, flag};
}

// A stair at a leading to b, arriving at arrivalInB, and its way back.
void addStair(Table& table, const StairPosition& a, const StairPosition& b, float radius,
              std::string_view flag, wux::math::Vector2 arrivalInB, wux::math::Vector2 arrivalInA) {
  // table.at throws std::out_of_range if a StairPosition names a location missing from
  // locationSources(), and that exception propagates out of makeTable.
  table.at(a.location).stairs.push_back(stairOf(a, b, radius, flag, arrivalInB));
  // The way back keeps the same radius and flag, so a flagged stair is flagged in both directions;
  // for example, the bar stairs carry "pembrik_z" both ways.
  table.at(b.location).stairs.push_back(stairOf(b, a, radius, flag, arrivalInA));
}

// A stair with no way back: a's other end is a door the scene builds.
void addOneWayStair(Table& table, const StairPosition& a, const StairPosition& b, float radius,
                    std::string_view flag, wux::math::Vector2 arrivalInB) {
  // Only a's location gains a stair; b's location gets nothing from this call.
  table.at(a.location).stairs.push_back(stairOf(a, b, radius, flag, arrivalInB));
}

// Copies every source record, then appends stairs in call order, so each location's stair list
// holds its stairs in the order these calls reach it.
Table makeTable() {
  Table table;
  // The key is made from the record in SOURCES rather than from the copy, and SOURCES lives until
  // exit, so the string_view key stays valid. If two records shared a name, emplace would keep the
  // first and drop the second.
  for (const auto& source : locationSources()) table.emplace(source.name, source);
  // In each call, arrivalInB is a point in b's location and arrivalInA a point in a's. Here,
  // taking DUNGEON_ENTER arrives at (0, -61.1716f) in DUNGEON_EXIT's location, and taking the way
  // back arrives at (0, 16.1716f).
  addStair(table, DUNGEON_ENTER, DUNGEON_EXIT, STAIR_RADIUS, "", {0, -61.1716f}, {0, 16.1716f});
  // The bar pair uses radius 2 and the flag "pembrik_z", which matches the key of PEMBRIK_Z and a
  // "base" scene's third string.
  addStair(table, BAR_ENTER, BAR_EXIT, 2, "pembrik_z", {11.55f, 7.93f}, {21.6716f, 8.8284f});
  // Radius 1 here, against 2 for the bar pair; the following pairs use STAIR_RADIUS.
  addStair(table, BAR1_DOWN_STAIR, BAR2_UP_STAIR, 1, "", {-11.553f, 9}, {-12.549f, -8.582f});
  // From here the floors chain pairwise, with no flag: each DOWN stair is linked to the UP stair
  // of the next floor.
  addStair(table, B1_DOWN_STAIR, B2_UP_STAIR, STAIR_RADIUS, "", {44.09f, 70.8616f},
           {-35.31f, 41.3716f});
  addStair(table, B2_DOWN_STAIR, B3_UP_STAIR, STAIR_RADIUS, "", {-57.79f, -32.5284f},
           {-35.31f, -76.5784f});
  addStair(table, B3_DOWN_STAIR, B4_UP_STAIR, STAIR_RADIUS, "", {57.41f, -70.7984f},
           {71.72f, -50.5184f});
  addStair(table, B4_DOWN_STAIR, B5_UP_STAIR, STAIR_RADIUS, "", {-53.12f, 49.9416f},
           {-56.07f, 97.2216f});
  addStair(table, B5_DOWN_STAIR, B6_UP_STAIR, STAIR_RADIUS, "", {-123.3f, -97.6784f},
           {-31.96f, 29.7716f});
  addStair(table, B6_DOWN_STAIR, B7_UP_STAIR, STAIR_RADIUS, "", {-20.406f, -209.4474f},
           {88.515f, 108.3126f});
  addStair(table, B7_DOWN_STAIR, B8_UP_STAIR, STAIR_RADIUS, "", {3.773f, -146.5314f},
           {-66.847f, 117.3636f});
  addStair(table, B8_DOWN_STAIR, B9_UP_STAIR, STAIR_RADIUS, "", {56.025f, 86.4266f},
           {2.153f, -5.5074f});
  addStair(table, B9_DOWN_STAIR, SHINDEN1_UP_STAIR, STAIR_RADIUS, "", {95, -14.8284f},
           {-72.203f, -59.8644f});
  addStair(table, SHINDEN1_DOWN_STAIR, SHINDEN2_UP_STAIR, STAIR_RADIUS, "", {-11.34f, -35.5524f},
           {12.982f, -108.6594f});
  addStair(table, SHINDEN2_DOWN_STAIR, SHINDEN3_UP_STAIR, STAIR_RADIUS, "", {86, 46.1716f},
           {-5.018f, 20.3406f});
  addStair(table, SHINDEN3_DOWN_STAIR, AUTUMN_UP_STAIR, STAIR_RADIUS, "", {-7.697f, 15.6216f},
           {64, -55.8284f});
  addStair(table, AUTUMN_DOWN_STAIR, WINTER_UP_STAIR, STAIR_RADIUS, "", {14.796f, -80.0074f},
           {-25.815f, 43.9656f});
  addStair(table, WINTER_DOWN_STAIR, SPRING_UP_STAIR, STAIR_RADIUS, "", {36.613f, 92.7976f},
           {11.576f, 68.4686f});
  addStair(table, SPRING_DOWN_STAIR, SUMMER_UP_STAIR, STAIR_RADIUS, "", {-8.334f, 136.7176f},
           {53.532f, 92.2036f});
  // The DOWN-to-UP chain ends with this pair; the next pair starts from NOLLO_GEMBROL_STAIR
  // instead.
  addStair(table, SUMMER_DOWN_STAIR, NOLLO_UP_STAIR, STAIR_RADIUS, "", {-11, -75.1684f},
           {8.48f, -147.5114f});
  // Flagged "ending" in both directions, the same value as a third scene string in "base" and
  // "nollo_stage".
  addStair(table, NOLLO_GEMBROL_STAIR, GEMBROL_UP_STAIR, STAIR_RADIUS, "ending", {40, -39.8284f},
           {5, -75.8284f});
  // The only one-way link, so no stair back to DAMMERL_UP_STAIR is added to NOLLO_DOWN_STAIR's
  // location.
  addOneWayStair(table, DAMMERL_UP_STAIR, NOLLO_DOWN_STAIR, STAIR_RADIUS, "", {0, 20.1716f});
  // Returned by value into the static in locations().
  return table;
}

}  // namespace

const std::map<std::string_view, Location>& locations() {
  // Built on the first call under thread-safe static initialization, which also builds SOURCES;
  // the map is never modified afterwards.
  static const Table LOCATIONS = makeTable();
  return LOCATIONS;
}

// Looks up the key by exact, case-sensitive comparison and returns nullptr for an unknown key. The
// returned pointer refers to a node of a map that is never changed, so it stays valid for the rest
// of the program.
const Location* findLocation(std::string_view key) {
  const auto& table = locations();
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

// A known key returns its location with position unchanged. An unknown key is logged to stderr and
// falls back to BASE_LOCATION at the origin, discarding position. If BASE_LOCATION itself names no
// record, the fallback location is nullptr.
Whereabouts resolveLocation(std::string_view key, wux::math::Vector2 position) {
  if (const Location* l = findLocation(key)) return {l, position};
  // The key goes through wux::text::printable and is held in a std::string, so c_str() gives the
  // NUL-terminated text that %s needs.
  const std::string shown = wux::text::printable(key);
  // BASE_LOCATION is a string_view, so it is printed with %.*s and an explicit length cast to int,
  // the type that the * precision takes.
  std::fprintf(stderr, "qel.locations: unknown location \"%s\", going to %.*s\n", shown.c_str(),
               int(BASE_LOCATION.size()), BASE_LOCATION.data());
  return {findLocation(BASE_LOCATION), {0.0f, 0.0f}};
}

}  // namespace qel
