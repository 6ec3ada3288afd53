// Progress flags: byte-wise order, bisection, and lists from saves that
// arrive out of order or with repeats.
#include "qel/core/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qel::Flags;
using List = std::vector<std::string>;

TEST(FlagsTest, AddRemoveKeepOrderWithoutDuplicates) {
  Flags f;
  f.add("b")->add("a")->add("ab");
  EXPECT_EQ(f.toArray(), (List{"a", "ab", "b"}));
  f.add("a");
  EXPECT_EQ(f.toArray(), (List{"a", "ab", "b"}));
  EXPECT_TRUE(f.contains("ab"));
  EXPECT_FALSE(f.contains("abc"));
  f.remove("x");
  EXPECT_EQ(f.toArray(), (List{"a", "ab", "b"}));
  f.remove("ab");
  EXPECT_EQ(f.toArray(), (List{"a", "b"}));
  EXPECT_EQ(f.indexOf("b"), 1);
  EXPECT_EQ(f.indexOf("c"), -1);
}

TEST(FlagsTest, SubComparesUnsignedBytesThenLengths) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"ab", "abc", -1}, {"b", "abc", 1},          {"", "", 0},
      {"abc", "abc", 0}, {"\xe3\x81\x82", "z", 1},  // UTF-8 after ASCII
  };
  for (const auto& c : cases) {
    int32_t d = Flags::sub(c.a, c.b);
    EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(Flags::sub("ab", "abc"), -1);
  EXPECT_EQ(Flags::sub("b", "abc"), 1);
}

// A hand-edited save hands its words over in any order: every one of them
// must still be found, once.
TEST(FlagsTest, SetSortsAndDropsRepeatsSoEveryWordIsFound) {
  const List words[] = {
      {"dungeon2", "base", "boss1", "base", "ending", "\xe3\x81\x82", "armor"},
      {"z", "y", "x", "w", "v", "u", "t"},
      {},
  };
  for (const auto& list : words) {
    Flags f;
    f.set(list);
    for (const auto& w : list) EXPECT_TRUE(f.contains(w)) << w;
    for (size_t i = 1; i < f.list.size(); ++i) EXPECT_LT(Flags::sub(f.list[i - 1], f.list[i]), 0);
  }
  Flags f;
  f.set({"c", "a", "c", "b"});
  EXPECT_EQ(f.toArray(), (List{"a", "b", "c"}));
}

}  // namespace
