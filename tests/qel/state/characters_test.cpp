// The roster and the walk of its talk trees.
#include "qel/state/characters.h"

#include <gtest/gtest.h>

#include <vector>

#include "qel/state/locations.h"

namespace {

using qel::Character;
using qel::Flags;
using Lines = std::vector<std::string_view>;

TEST(CharactersTest, RosterEntries) {
  const auto& list = qel::characterList();
  ASSERT_EQ(list.size(), 45u);
  uint32_t nodes = 0;
  for (const auto& c : list) {
    EXPECT_EQ(qel::findCharacter(c.name), &c);
    EXPECT_NE(qel::findLocation(c.location), nullptr) << c.name;
    EXPECT_FLOAT_EQ(c.position.z, 0.7f);
    if (c.name == "thessel")
      EXPECT_EQ(c.direction.x, -1.0f);
    else
      EXPECT_EQ(c.direction.y, -1.0f) << c.name;
    nodes += qel::countNodes(c.talk);
  }
  EXPECT_EQ(nodes, 381u);
  EXPECT_EQ(qel::countNodes(qel::findCharacter("nalve")->talk), 21u);
  EXPECT_EQ(qel::findCharacter("sivvo")->display, "マルヴォク");
  EXPECT_EQ(qel::findCharacter("zorvalna")->flag, "zorvalna");
  EXPECT_TRUE(qel::findCharacter("folmek")->talk.empty());
  EXPECT_EQ(qel::findCharacter("nobody"), nullptr);
}

TEST(CharactersTest, TalkTreeWalk) {
  const auto& dalvek = qel::findCharacter("dalvek")->talk;
  Flags none, gersk, both;
  gersk.add("gersk");
  both.add("gersk")->add("hendrel");
  // Unconditional last leaf.
  EXPECT_EQ(qel::talkLines(dalvek, "pembrik", none), (Lines{"あら、いっしょに行く？"}));
  // A talker group comes before the flag groups.
  EXPECT_EQ(qel::talkLines(dalvek, "lummet", both).size(), 1u);
  EXPECT_NE(qel::talkLines(dalvek, "lummet", both), qel::talkLines(dalvek, "pembrik", both));
  // The first owned flag in list order wins.
  EXPECT_EQ(qel::talkLines(dalvek, "pembrik", both), dalvek[3].children[0].lines);
  // Inside the "gersk" group: forvi gets the inner talker leaf, others its plain leaf.
  EXPECT_EQ(qel::talkLines(dalvek, "forvi", gersk), dalvek[4].children[0].children[0].lines);
  EXPECT_EQ(qel::talkLines(dalvek, "pembrik", gersk), dalvek[4].children[1].lines);
  // A roster line count: pembrik_z's group of "pembrik" has three lines.
  Flags z;
  z.add("pembrik_z");
  EXPECT_EQ(qel::talkLines(qel::findCharacter("pembrik")->talk, "dalvek", z).size(), 3u);
}

TEST(CharactersTest, NoApplicableNodeGivesNoTalk) {
  // The matched group has nothing for this talker: no fall-through to the last leaf.
  std::vector<Character::Item> tree = {
      {{}, "", "gersk", {{{}, "forvi", "", {{{"only forvi"}, "", "", {}}}}}},
      {{"later"}, "", "", {}},
  };
  Flags gersk;
  gersk.add("gersk");
  EXPECT_EQ(qel::talkLines(tree, "dalvek", gersk), (Lines{qel::NO_TALK}));
  EXPECT_EQ(qel::talkLines(tree, "forvi", gersk), (Lines{"only forvi"}));
  EXPECT_EQ(qel::talkLines(tree, "dalvek", Flags{}), (Lines{"later"}));
  EXPECT_EQ(qel::talkLines({}, "dalvek", Flags{}), (Lines{"本文なし"}));
}

}  // namespace
