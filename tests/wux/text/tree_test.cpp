/*
 * Tests Tree, a keyed tree of text values with a line format: each line holds tabs for its depth,
 * a key and an optional value. Children are written sorted by key and joined by CRLF. The tests
 * cover writing, reading random trees back, how the reader attaches indented lines through a slot
 * per depth, lookups of missing keys, typed set and get with their conversion errors, and deep
 * copies. Several cases feed the reader text the writer never makes, to pin down what gets kept
 * and what gets dropped.
 */
#include "wux/text/tree.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace wux::text {
namespace {

// Joins the parts with "\r\n" and adds no final break, the same form toString writes.
std::string lines(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) {
    if (!out.empty()) out += "\r\n";
    out += p;
  }
  return out;
}

TEST(Tree, WritesTabsKeysAndValuesJoinedByCrLfWithoutAFinalBreak) {
  Tree root;
  // set returns the tree, so calls chain. Children come out sorted by key ("name" before "x")
  // whatever the order they were set in.
  root.set("money", 1200).set("potal", Tree().set("x", 3.5f).set("name", "camp"));
  EXPECT_EQ(root.toString(), lines({"money 1200", "potal", "\tname camp", "\tx 3.5"}));
  EXPECT_EQ(Tree().toString(), "");
  // toLines writes the node at two tabs under the given key and its children one tab deeper.
  EXPECT_EQ(root.at("potal").toLines(2, "potal"),
            (std::vector<std::string>{"\t\tpotal", "\t\t\tname camp", "\t\t\tx 3.5"}));
}

// Random trees that the format can carry, written and read back.
Tree randomTree(std::mt19937& random, int depth) {
  // Keys hold no blanks. Values hold no line breaks and are kept from starting with a blank below,
  // because leading blanks are lost on reading.
  static const std::string KEY_CHARS = "abcxyz019_.-$%/";
  static const std::string VALUE_CHARS = "abc 19.-\t\"'$";
  Tree node;
  int children = static_cast<int>(random() % 5);
  for (int i = 0; i < children; ++i) {
    std::string key;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n)
      key += KEY_CHARS[random() % KEY_CHARS.size()];
    // Groups stop at depth 14, so every line stays within the depths the reader keeps.
    bool group = depth < 14 && random() % 3 == 0;
    if (group) {
      node.set(key, randomTree(random, depth + 1));
    } else {
      std::string value;
      // A value may be empty; it is written as a bare key, the same form as an empty group.
      for (int n = static_cast<int>(random() % 8); n > 0; --n)
        value += VALUE_CHARS[random() % VALUE_CHARS.size()];
      while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.erase(0, 1);
      node.set(key, value);
    }
  }
  return node;
}

TEST(Tree, RandomTreesReadBackEqual) {
  // A fixed seed makes the 300 trees the same on every run.
  std::mt19937 random(2026);
  for (int i = 0; i < 300; ++i) {
    Tree tree = randomTree(random, 0);
    std::string text = tree.toString();
    Tree back = Tree::fromText(text);
    ASSERT_TRUE(back == tree) << text;
    EXPECT_EQ(back.toString(), text);
    // A final line break, or LF-only breaks, read the same.
    EXPECT_TRUE(Tree::fromText(text + "\r\n") == tree);
    std::string lf = text;
    // Erasing the '\r' of each pair turns every CRLF into an LF.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_TRUE(Tree::fromText(lf) == tree);
  }
}

TEST(Tree, ValuesKeepInnerAndTrailingBlanksButLoseLeadingOnes) {
  struct Case {
    std::string value;
    std::string readBack;
  };
  // Blanks and tabs before the value are taken as the separator after the key; inner and trailing
  // ones stay.
  for (const auto& tc : {Case{"a b  c", "a b  c"}, Case{"end ", "end "}, Case{" lead", "lead"},
                         Case{"\t\ttabbed", "tabbed"}, Case{"x\ty", "x\ty"}}) {
    Tree tree;
    tree.set("k", tc.value);
    EXPECT_EQ(Tree::fromText(tree.toString()).get("k", ""), tc.readBack) << "'" << tc.value << "'";
  }
}

TEST(Tree, EmptyLeafReadsBackAsAnEmptyGroup) {
  Tree tree;
  tree.set("name", "");
  EXPECT_EQ(tree.toString(), "name");
  Tree back = Tree::fromText(tree.toString());
  EXPECT_EQ(back.get("name", "x"), "");
  // With an int default, the empty value throws ConversionError instead of giving the default; the
  // text form gives "".
  EXPECT_THROW(back.get("name", 1), ConversionError);
}

TEST(Tree, ReaderAttachesLinesByTheirSlots) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // the tree written back, children sorted by key
  };
  // Each depth has a slot naming the latest group read at that depth, and a line joins the group
  // in the slot one level up. In the first case "d" refills slot 0 while slot 1 still names "b",
  // so "e" goes under "b". A line is dropped when its slot holds a leaf or is empty. Every leading
  // blank or tab counts as one level, so "  k 1" is at depth 2.
  const Case cases[] = {
      {"slots are never cleared", lines({"a", "\tb", "\t\tc 1", "d", "\t\te 2"}),
       lines({"a", "\tb", "\t\tc 1", "\t\te 2", "d"})},
      {"a leaf never becomes a parent", lines({"a", "\tv 1", "\t\tw 2"}), lines({"a", "\tv 1"})},
      {"below a leaf, lines go to their slot's group", lines({"g", "\tx", "h 5", "\t\ty 2"}),
       lines({"g", "\tx", "\t\ty 2", "h 5"})},
      {"repeated key keeps the last", lines({"a 1", "b", "\tc 2", "a 3", "b", "\td 4"}),
       lines({"a 3", "b", "\td 4"})},
      {"blank and white-space lines are ignored", lines({"", "a 1", "  \t ", "b 2", ""}),
       lines({"a 1", "b 2"})},
      {"blanks count as depth", lines({"g", "  k 1", " m 2"}), lines({"g", "\tm 2"})},
      {"value with children reads as a leaf", lines({"p", "\tq 1", "\t\tr 2"}),
       lines({"p", "\tq 1"})},
      // Input the writer never makes: skipped instead of indexing past the table.
      {"first line indented has no parent", lines({"\tx 1", "y 2"}), lines({"y 2"})},
      {"group slot not yet filled", lines({"a", "\t\t\tdeep 1", "\tb 2"}), lines({"a", "\tb 2"})},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(Tree::fromText(tc.text).toString(), tc.expected) << tc.name;
  }
}

TEST(Tree, ReaderSkipsLinesPastTheParentTable) {
  // A chain of groups down to depth 15, a leaf under each level.
  std::string text;
  // Each level d writes group gd and leaf d at d tabs, so leaf d sits beside gd inside g(d-1).
  for (int d = 0; d < 20; ++d) {
    text += std::string(static_cast<size_t>(d), '\t') + "g" + std::to_string(d) + "\r\n";
    text += std::string(static_cast<size_t>(d), '\t') + "leaf " + std::to_string(d) + "\r\n";
  }
  Tree tree = Tree::fromText(text);
  const Tree* node = &tree;
  int depth = 0;
  // Walks g0, g1 and so on, checking leaf d at each level. Lines with 16 or more tabs are skipped,
  // so the walk ends inside g15.
  while (node->has("leaf")) {
    EXPECT_EQ(node->get("leaf", -1), depth);
    node = &node->at("g" + std::to_string(depth));
    ++depth;
  }
  EXPECT_EQ(depth, 16);                   // leaves at depths 0 to 15
  EXPECT_TRUE(node->children().empty());  // the group at depth 15 holds nothing
}

TEST(Tree, ReplacedGroupStillNamedByASlotTakesItsLinesSafely) {
  // "b" at depth 1 is replaced by a leaf while slot 2 still names the old group.
  std::string text = lines({"a", "\tb", "\t\tc 1", "\tb 5", "\t\td 2", "a 9", "\te 3", "\t\tf 4"});
  // The later "a 9" replaces the whole group with a leaf, and the lines after it fall under that
  // leaf, so only "a 9" is written.
  Tree tree = Tree::fromText(text);
  EXPECT_EQ(tree.toString(), "a 9");
}

TEST(Tree, MissingKeysGiveTheSharedEmptyNodeAndDefaults) {
  Tree tree;
  tree.set("present", 4);
  // at returns one shared empty node for a missing key, and at on that node returns itself, so
  // chained lookups never fail; find gives nullptr instead.
  const Tree& missing = tree.at("nothing");
  EXPECT_EQ(&missing.at("deeper").at("still"), &missing);
  EXPECT_TRUE(missing.value().empty());
  EXPECT_EQ(missing.get("k", 42), 42);
  EXPECT_EQ(tree.find("nothing"), nullptr);
  EXPECT_FALSE(tree.has("nothing"));  // lookups insert nothing
  ASSERT_NE(tree.find("present"), nullptr);
  // find returns a mutable pointer to the stored child, so set through it changes the tree.
  tree.find("present")->set("inner", 1);
  EXPECT_EQ(tree.at("present").get("inner", 0), 1);
}

TEST(Tree, TypedSetAndGetRoundTrip) {
  Tree tree;
  tree.set("int", -123)
      .set("uint", 3000000000u)
      .set("ushort", static_cast<uint16_t>(65535))
      .set("float", 3.14159265f)
      .set("small", 1e-7f)
      .set("double", 1234567.125)
      .set("tenth", 0.1)
      .set("flag", true)
      .set("off", false)
      .set("text", "二人で")
      .set("string", std::string("a b"));
  // Floats are written with six significant digits. Doubles keep enough digits that 1234567.125
  // and 0.1 read back exactly below.
  EXPECT_EQ(tree.at("float").value(), "3.14159");
  EXPECT_EQ(tree.at("small").value(), "1e-07");
  EXPECT_EQ(tree.at("uint").value(), "3000000000");
  EXPECT_EQ(tree.at("double").value(), "1234567.125");
  EXPECT_EQ(tree.at("tenth").value(), "0.1");

  Tree back = Tree::fromText(tree.toString());
  EXPECT_EQ(back.get("int", 0), -123);
  EXPECT_EQ(back.get("uint", 0u), 3000000000u);
  EXPECT_EQ(back.get("ushort", uint16_t{0}), 65535);
  // Only six digits were written, so reading the float back as a double gives 3.14159 rather than
  // the float's own value.
  EXPECT_DOUBLE_EQ(back.get("float", 0.0), 3.14159);
  EXPECT_FLOAT_EQ(back.get("small", 0.0f), 1e-7f);
  EXPECT_EQ(back.get("double", 0.0), 1234567.125);
  EXPECT_EQ(back.get("tenth", 0.0), 0.1);
  EXPECT_TRUE(back.get("flag", false));
  EXPECT_FALSE(back.get("off", true));
  // A bool is true only for the text "true"; any other text gives false rather than an error.
  EXPECT_FALSE(back.get("text", true));  // bool: true only for "true"
  EXPECT_EQ(back.get("text", ""), "二人で");
  EXPECT_EQ(back.get("string", std::string()), "a b");
  EXPECT_EQ(back.get("absent", "dflt"), "dflt");

  tree.set("int", "replaced");
  EXPECT_EQ(tree.get("int", ""), "replaced");
}

TEST(Tree, ThrowingAndReportingGets) {
  Tree tree = Tree::fromText(lines({"big 3000000000", "neg -1", "word abc", "real 1.5",
                                    "huge 1e300", "group", "\tx 1", "edge 3.4028235e38"}));
  struct Case {
    const char* key;
    const char* message;
  };
  // Integer gets accept only plain integers within int32 and reuse the toInteger messages; all
  // three errors are caught as ConversionError.
  for (const auto& tc : {Case{"big", "Error: overflow 3000000000"}, Case{"word", "conversion abc"},
                         Case{"real", "conversion 1.5"}}) {
    try {
      tree.get(tc.key, 0);
      ADD_FAILURE() << tc.key;
    } catch (const ConversionError& e) {
      EXPECT_STREQ(e.what(), tc.message) << tc.key;
    }
  }
  EXPECT_THROW(tree.get("group", 0), ConversionError);
  // 1e300 fits a double but not a float, so only the float get throws. "-1" read as unsigned wraps
  // to 4294967295, as in toUnsigned.
  EXPECT_THROW(tree.get("huge", 0.0f), ConversionError);
  EXPECT_EQ(tree.get("huge", 0.0), 1e300);
  EXPECT_EQ(tree.get("neg", 0u), 4294967295u);
  EXPECT_THROW(tree.get("big", uint16_t{0}), OverflowError);

  // An overflow, bad text and an absent key all make tryGet return false and leave i at 7.
  int32_t i = 7;
  EXPECT_FALSE(tree.tryGet("big", i));
  EXPECT_FALSE(tree.tryGet("word", i));
  EXPECT_FALSE(tree.tryGet("absent", i));
  EXPECT_EQ(i, 7);
  uint32_t u = 0;
  EXPECT_TRUE(tree.tryGet("big", u));
  EXPECT_EQ(u, 3000000000u);
  float f = 2;
  EXPECT_FALSE(tree.tryGet("huge", f));
  EXPECT_TRUE(tree.tryGet("real", f));
  EXPECT_EQ(f, 1.5f);
  // 3.4028235e38 lies below the half-step limit, so it narrows to the largest float.
  EXPECT_TRUE(tree.tryGet("edge", f));
  EXPECT_EQ(f, std::numeric_limits<float>::max());
  std::string_view text;
  EXPECT_TRUE(tree.tryGet("word", text));
  EXPECT_EQ(text, "abc");
}

TEST(Tree, LineBreaksInKeysAndValuesAreWrittenAsBlanks) {
  Tree tree;
  // Every '\r' and '\n' is written as a blank, so "money 999999" stays inside the value instead of
  // becoming its own line. "k\ney" reads back as key "k" with value "ey v", giving three children.
  tree.set("name", "evil\r\nmoney 999999").set("k\ney", "v").set("ok", "x");
  EXPECT_EQ(tree.toString(), lines({"k ey v", "name evil  money 999999", "ok x"}));
  Tree back = Tree::fromText(tree.toString());
  EXPECT_FALSE(back.has("money"));
  EXPECT_EQ(back.get("name", ""), "evil  money 999999");
  EXPECT_EQ(back.children().size(), 3u);
}

TEST(Tree, CopiesAreDeep) {
  Tree a;
  a.set("g", Tree().set("x", 1));
  // Copy construction and assignment both duplicate the child groups, so a change through b does
  // not reach a.
  Tree b = a;
  b.find("g")->set("x", 2);
  EXPECT_EQ(a.at("g").get("x", 0), 1);
  EXPECT_EQ(b.at("g").get("x", 0), 2);
  a = b;
  EXPECT_TRUE(a == b);
}

TEST(Tree, ParseCutsDepthKeyAndValue) {
  struct Case {
    const char* line;
    uint32_t depth;
    const char* key;
    const char* value;
  };
  // Depth counts each leading blank, tab, '\v' and '\f' as one level, so " \t\v\f" has depth 4.
  // The value starts after the blanks that follow the key and keeps its trailing ones.
  for (const auto& tc :
       {Case{"\t\tkey value  with blanks ", 2, "key", "value  with blanks "}, Case{"", 0, "", ""},
        Case{" \t\v\f", 4, "", ""}, Case{"k", 0, "k", ""}, Case{"k \t v", 0, "k", "v"}}) {
    Tree::ParseResult r = Tree::parse(tc.line);
    EXPECT_EQ(r.depth, tc.depth) << tc.line;
    EXPECT_EQ(r.key, tc.key) << tc.line;
    EXPECT_EQ(r.value, tc.value) << tc.line;
  }
  std::string_view key;
  // getKey returns the text from the first blank on and stores the key before it. countSpace
  // counts the leading blanks and returns what follows them.
  EXPECT_EQ(Tree::getKey("abc def", key), " def");
  EXPECT_EQ(key, "abc");
  uint32_t count = 0;
  EXPECT_EQ(Tree::countSpace("\t x", count), "x");
  EXPECT_EQ(count, 2u);
}

TEST(Tree, ConstructsFromLines) {
  std::vector<std::string_view> input{"a 1", "b", "\tc 2"};
  // Built from lines, the tree reads them as fromText would; built from one string, it becomes a
  // leaf holding that text as its value.
  Tree tree(input);
  EXPECT_EQ(tree.at("b").get("c", 0), 2);
  EXPECT_EQ(Tree(std::string("leaf")).value(), "leaf");
}

}  // namespace
}  // namespace wux::text
