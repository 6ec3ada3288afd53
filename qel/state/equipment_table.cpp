// The item catalogue: skills, material words, base items and potions.
#include "qel/state/equipment.h"

namespace qel {

using T = Equipment::Type;
using U = Equipment::Unique;

// Each entry is a key, a display name and a pair of numbers; the pairs run {1,2}, {1,1}, {3,2},
// {2,1} down the table, and each pair appears once with an "attack" key and once with a "life"
// key. The first key of every Unique constant below names an entry here.
const std::array<Skill, 8> FREE_SKILLS = {{
    {"attack1_2", "怪力", {1, 2}},
    {"life1_2", "堅守", {1, 2}},
    {"attack", "剛力", {1, 1}},
    {"life", "加護", {1, 1}},
    {"attack3_2", "王力", {3, 2}},
    {"life3_2", "天守", {3, 2}},
    {"attack2", "神力", {2, 1}},
    {"life2", "神護", {2, 1}},
}};

// Same layout as FREE_SKILLS, and every non-empty second key of a Unique constant below names an
// entry here. The {1,1} group holds four entries and the {2,1} group five, so the pair alone does
// not identify a skill.
const std::array<Skill, 13> ATTACK_SKILLS = {{
    {"aattack1_2", "猛打", {1, 2}},
    {"alife1_2", "硬土", {1, 2}},
    {"aattack", "猛撃", {1, 1}},
    {"alife", "硬岩", {1, 1}},
    {"hissatsu", "必殺", {1, 1}},
    {"drain", "吸血", {1, 1}},
    {"aattack3_2", "烈撃", {3, 2}},
    {"alife3_2", "厚壁", {3, 2}},
    {"aattack2", "神撃", {2, 1}},
    {"alife2", "天衣", {2, 1}},
    {"aall", "武神", {2, 1}},
    {"drainkill", "吸殺", {2, 1}},
    {"drain2", "吸命", {2, 1}},
}};

// RANK_NAMES shares this index, so both arrays must keep one order and length. For every
// non-unique item in EQUIPMENTS, the key is RANK_DIRS at its rank followed by its TYPE_DIRS entry;
// for example rank 8 with "bow" gives "hihiirokanebow".
const std::array<std::string_view, 10> RANK_DIRS = {"wood",        "bronze",  "iron",    "steel",
                                                    "silver",      "gold",    "diamond", "mithril",
                                                    "hihiirokane", "orichalc"};
const std::array<std::string_view, 10> RANK_NAMES = {"木", "銅",     "鉄",   "鋼",       "銀",
                                                     "金", "金剛石", "霊銀", "緋緋色金", "神籬鋼"};

// Both arrays are sized TYPE_COUNT and given nine initializers, so a TYPE_COUNT below nine fails
// to compile and one above nine leaves value-initialized trailing entries.
const std::array<std::string_view, Equipment::TYPE_COUNT> TYPE_DIRS = {
    "sword",  "bow",  "volmitar",     "twinblade", "greatsword",
    "dagger", "doll", "onehandsword", "ring"};
// "剣" appears for both sword and onehandsword, so a display name alone does not identify a type.
const std::array<std::string_view, Equipment::TYPE_COUNT> TYPE_NAMES = {
    "剣", "弓", "ヴォルミタル", "双剣", "大剣", "投剣", "人形", "剣", "指輪"};

// Both keys are rank 0 entries in EQUIPMENTS.
const std::array<std::string_view, 2> DEFAULT_EQUIPMENT = {"woodsword", "woodring"};

// Two initializers fill the POTION_KINDS slots, so a POTION_KINDS below two fails to compile.
const std::array<Potion, POTION_KINDS> POTIONS = {{
    {"きずぐすり", 30, 50},
    {"高級きずぐすり", 1000, 3980},
}};

namespace {

// Each Unique holds two skill keys: the first from FREE_SKILLS, the second from ATTACK_SKILLS or
// left empty. Items refer to these objects by address, so SIMMETHDELLOWAN, KILLER, TEMBRA, SOTOBA
// and UDREL stay distinct objects even though their contents are equal.
constexpr U MINI = {"attack1_2", "alife2"};
constexpr U SIMMETHDELLOWAN = {"life2", ""};
constexpr U GEMBROL = {"life2", "drain"};
constexpr U DEATHSCYTHE = {"life", "drain"};
constexpr U KILLER = {"life2", ""};
constexpr U TEMBRA = {"life2", ""};
constexpr U INUPINDREL = {"life2", "drain"};
constexpr U SOTOBA = {"life2", ""};
constexpr U KRANDO = {"life", "aall"};
constexpr U UDREL = {"life2", ""};
constexpr U GERSK = {"life", "aall"};

}  // namespace

// It is constexpr so that uniquesOf can walk it during constant evaluation. The 81 entries group
// by type as bow 10, sword 10, volmitar 11, twinblade 12, greatsword 11, dagger 8, doll 6,
// onehandsword 3 and ring 10. A non-null last field marks a unique item. Every unique item has
// rank 8 or 9, and none of their keys follow the rank-plus-type pattern.
constexpr std::array<Equipment::Base, 81> EQUIPMENTS = {{
    {"woodbow", "木弓", T::bow, 0, nullptr},
    {"bronzebow", "銅弓", T::bow, 1, nullptr},
    {"ironbow", "鉄弓", T::bow, 2, nullptr},
    {"steelbow", "鋼弓", T::bow, 3, nullptr},
    {"silverbow", "銀弓", T::bow, 4, nullptr},
    {"goldbow", "黄金弓", T::bow, 5, nullptr},
    {"diamondbow", "ダイアモンドボウ", T::bow, 6, nullptr},
    {"mithrilbow", "ミスリルボウ", T::bow, 7, nullptr},
    {"hihiirokanebow", "ヒヒイロカネの弓", T::bow, 8, nullptr},
    {"orichalcbow", "オリハルコンボウ", T::bow, 9, nullptr},

    {"woodsword", "木刀", T::sword, 0, nullptr},
    {"bronzesword", "どうのつるぎ", T::sword, 1, nullptr},
    {"ironsword", "てつのつるぎ", T::sword, 2, nullptr},
    {"steelsword", "はがねのつるぎ", T::sword, 3, nullptr},
    {"silversword", "ぎんのつるぎ", T::sword, 4, nullptr},
    {"goldsword", "おうごんのつるぎ", T::sword, 5, nullptr},
    {"diamondsword", "ダイヤのつるぎ", T::sword, 6, nullptr},
    {"mithrilsword", "ミスリルソード", T::sword, 7, nullptr},
    {"hihiirokanesword", "天叢雲剣", T::sword, 8, nullptr},
    {"orichalcsword", "キングズソード", T::sword, 9, nullptr},

    {"woodvolmitar", "木のヴォルミタル", T::volmitar, 0, nullptr},
    {"bronzevolmitar", "銅のヴォルミタル", T::volmitar, 1, nullptr},
    {"ironvolmitar", "鉄のヴォルミタル", T::volmitar, 2, nullptr},
    {"steelvolmitar", "鋼のヴォルミタル", T::volmitar, 3, nullptr},
    {"silvervolmitar", "銀のヴォルミタル", T::volmitar, 4, nullptr},
    {"goldvolmitar", "黄金のヴォルミタル", T::volmitar, 5, nullptr},
    {"diamondvolmitar", "ダイアモンドヴォルミタル", T::volmitar, 6, nullptr},
    {"mithrilvolmitar", "ミスリルヴォルミタル", T::volmitar, 7, nullptr},
    {"hihiirokanevolmitar", "ヒヒイロカネヴォルミタル", T::volmitar, 8, nullptr},
    {"orichalcvolmitar", "オリハルコンヴォルミタル", T::volmitar, 9, nullptr},
    {"mini", "ミニヴォルミタル", T::volmitar, 9, &MINI},

    {"woodtwinblade", "木の双剣", T::twinblade, 0, nullptr},
    {"bronzetwinblade", "銅の双剣", T::twinblade, 1, nullptr},
    {"irontwinblade", "鉄の双剣", T::twinblade, 2, nullptr},
    {"steeltwinblade", "鋼の双剣", T::twinblade, 3, nullptr},
    {"silvertwinblade", "銀の双剣", T::twinblade, 4, nullptr},
    {"goldtwinblade", "黄金の双剣", T::twinblade, 5, nullptr},
    {"diamondtwinblade", "ダイアモンドの双剣", T::twinblade, 6, nullptr},
    {"mithriltwinblade", "ミスリルツインズ", T::twinblade, 7, nullptr},
    {"hihiirokanetwinblade", "ヒヒイロカネの双剣", T::twinblade, 8, nullptr},
    {"orichalctwinblade", "マスターツインズ", T::twinblade, 9, nullptr},
    {"tirmo", "シンメス剣＆デロワン剣", T::twinblade, 8, &SIMMETHDELLOWAN},
    {"gembrol", "双剣・ゲンブロゲンブロ", T::twinblade, 8, &GEMBROL},

    {"woodgreatsword", "大木刀", T::greatsword, 0, nullptr},
    {"bronzegreatsword", "銅塊剣", T::greatsword, 1, nullptr},
    {"irongreatsword", "大鉄包丁", T::greatsword, 2, nullptr},
    {"steelgreatsword", "グレートソード", T::greatsword, 3, nullptr},
    {"silvergreatsword", "銀十字剣", T::greatsword, 4, nullptr},
    {"goldgreatsword", "ビーストソード", T::greatsword, 5, nullptr},
    {"diamondgreatsword", "金剛大剣", T::greatsword, 6, nullptr},
    {"mithrilgreatsword", "ミスリルGソード", T::greatsword, 7, nullptr},
    {"hihiirokanegreatsword", "緋龍刀", T::greatsword, 8, nullptr},
    {"orichalcgreatsword", "デストロイヤー", T::greatsword, 9, nullptr},
    {"deathscythe", "死神の鎌", T::greatsword, 8, &DEATHSCYTHE},

    {"steeldagger", "鋼鉄製投げナイフ", T::dagger, 3, nullptr},
    {"silverdagger", "銀投げナイフ", T::dagger, 4, nullptr},
    {"golddagger", "純金製投げナイフ", T::dagger, 5, nullptr},
    {"diamonddagger", "ダイアモンドダガー", T::dagger, 6, nullptr},
    {"mithrildagger", "ミスリルダガー", T::dagger, 7, nullptr},
    {"hihiirokanedagger", "緋緋色金製投げナイフ", T::dagger, 8, nullptr},
    {"orichalcdagger", "オリハルコンナイフ", T::dagger, 9, nullptr},
    {"killerdagger", "殺人ナイフ", T::dagger, 8, &KILLER},

    {"mithrildoll", "ミスリルドール", T::doll, 7, nullptr},
    {"hihiirokanedoll", "緋緋色金の人形", T::doll, 8, nullptr},
    {"orichalcdoll", "オリハルコンの人形", T::doll, 9, nullptr},
    {"tembra", "テンブラの人形", T::doll, 8, &TEMBRA},
    {"inupindrel", "いぬピンドレロ人形", T::doll, 8, &INUPINDREL},
    {"sotobaff", "念動式卒塔婆砲", T::doll, 9, &SOTOBA},

    {"krando", "クランドの剣", T::onehandsword, 9, &KRANDO},
    {"udrel", "天狗の扇", T::onehandsword, 9, &UDREL},
    {"gersk", "ケスナリオ", T::onehandsword, 9, &GERSK},

    {"woodring", "木の指輪", T::ring, 0, nullptr},
    {"bronzering", "銅の指輪", T::ring, 1, nullptr},
    {"ironring", "鉄の指輪", T::ring, 2, nullptr},
    {"steelring", "鋼の指輪", T::ring, 3, nullptr},
    {"silverring", "銀の指輪", T::ring, 4, nullptr},
    {"goldring", "金の指輪", T::ring, 5, nullptr},
    {"diamondring", "ダイアモンドの指輪", T::ring, 6, nullptr},
    {"mithrilring", "ミスリルリング", T::ring, 7, nullptr},
    {"hihiirokanering", "ヒヒイロカネの指輪", T::ring, 8, nullptr},
    {"orichalcring", "オリハルコンの指輪", T::ring, 9, nullptr},
}};

namespace {

// Collects pointers to the unique items in EQUIPMENTS order, so "mini" comes first and "gersk"
// last. There are 11 unique items at present, which fills every slot.
constexpr std::array<const Equipment::Base*, 11> uniquesOf() {
  // The braces set every slot to nullptr. This gives constant evaluation a fully initialized
  // array, and it leaves the trailing slots null if fewer than 11 items are unique.
  std::array<const Equipment::Base*, 11> out{};
  size_t n = 0;
  for (const auto& b : EQUIPMENTS)
    if (b.unique) out[n++] = &b;  // a twelfth unique item fails to compile here
  return out;
}

}  // namespace

// constinit forces this array to be filled during constant initialization, so code running in any
// other file's dynamic initialization already sees the pointers. The pointers refer into
// EQUIPMENTS, which has static storage.
constinit const std::array<const Equipment::Base*, 11> UNIQUE_EQUIPMENTS = uniquesOf();

}  // namespace qel
