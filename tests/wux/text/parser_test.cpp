/*
 * Tests the text conversion helpers and the Parser that scans a string for numbers and quoted
 * strings. The conversion tests cover character classes, the accepted ranges of toInteger,
 * toUnsigned and tryToInteger, toReal and narrowing to float or double, splitLines and
 * StringzArray. The Parser tests are driven by scripted reads, then by cases for missing tokens,
 * seek and the views Parser hands back. Errors are compared by their exact what() text, so any
 * change to a message format breaks these tests.
 */
#include "wux/text/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "wux/text/convert.h"
#include "wux/text/ctype.h"

namespace wux::text {
namespace {

TEST(Ctype, SpaceIsExactlyTheSixControlAndBlankCharacters) {
  std::string spaces;
  std::string digits;
  // Walks every char value from -128 to 127, so signed and high-bit characters are checked as well
  // as ASCII.
  for (int c = -128; c < 128; ++c) {
    if (isSpace(static_cast<char>(c))) spaces.push_back(static_cast<char>(c));
    if (isDigit(static_cast<char>(c))) digits.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(spaces, std::string("\t\n\v\f\r "));
  EXPECT_EQ(digits, "0123456789");
}

TEST(Convert, ToIntegerAcceptsASignAndDigitsOnly) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Both ends of the int32 range must parse; leading zeros and "-0" are accepted too.
  for (const auto& tc :
       {Case{"0", 0}, Case{"+7", 7}, Case{"-12", -12}, Case{"007", 7},
        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}, Case{"-0", 0}}) {
    EXPECT_EQ(toInteger(tc.text), tc.value) << tc.text;
  }
}

TEST(Convert, ToIntegerErrorsNameTheToken) {
  struct Case {
    const char* text;
    const char* message;
    bool overflow;
  };
  // A malformed token gives "conversion " followed by the token exactly as passed, blanks
  // included, so "" leaves nothing after the prefix. A well-formed token outside int32 gives
  // "Error: overflow " and the token instead.
  const Case cases[] = {
      {"", "conversion ", false},
      {"-", "conversion -", false},
      {"+", "conversion +", false},
      {"1 ", "conversion 1 ", false},
      {" 1", "conversion  1", false},
      {"1.5", "conversion 1.5", false},
      {"--1", "conversion --1", false},
      {"0x10", "conversion 0x10", false},
      {"2147483648", "Error: overflow 2147483648", true},
      {"-2147483649", "Error: overflow -2147483649", true},
      {"99999999999999999999999999", "Error: overflow 99999999999999999999999999", true},
      // Magnitudes just past 2^64 must not wrap round to small values.
      {"18446744073709551616", "Error: overflow 18446744073709551616", true},
      {"18446744073709551617", "Error: overflow 18446744073709551617", true},
      {"-18446744073709551617", "Error: overflow -18446744073709551617", true},
      {"92233720368547758080", "Error: overflow 92233720368547758080", true},
  };
  // Each case must end in the handler that matches its overflow flag, and its message must match
  // exactly.
  for (const auto& tc : cases) {
    try {
      toInteger(tc.text);
      ADD_FAILURE() << "no error for '" << tc.text << "'";
    } catch (const OverflowError& e) {
      EXPECT_TRUE(tc.overflow) << tc.text;
      EXPECT_STREQ(e.what(), tc.message);
    } catch (const ConversionError& e) {
      EXPECT_FALSE(tc.overflow) << tc.text;
      EXPECT_STREQ(e.what(), tc.message);
    }
  }
}

// All of uint32 parses, and negative values that fit in int32 wrap modulo 2^32: "-1" gives
// 4294967295, while "-2147483649" lies below int32 and overflows.
TEST(Convert, UnsignedReadsTheWholeUint32RangeAndWrapsNegativeInts) {
  EXPECT_EQ(toUnsigned("3000000000"), 3000000000u);
  EXPECT_EQ(toUnsigned("4294967295"), 4294967295u);
  EXPECT_EQ(toUnsigned("-1"), 4294967295u);
  EXPECT_THROW(toUnsigned("4294967296"), OverflowError);
  EXPECT_THROW(toUnsigned("-2147483649"), OverflowError);

  // out starts at 5 so the two failed calls can be seen to leave it alone: "12x" fails as
  // malformed, "101" as above the maximum 100.
  int64_t out = 5;
  EXPECT_FALSE(tryToInteger("12x", 0, 100, out));
  EXPECT_FALSE(tryToInteger("101", 0, 100, out));
  EXPECT_EQ(out, 5);
  // INT64_MIN must parse even though its magnitude, 9223372036854775808, is one past INT64_MAX;
  // the same digits without the sign fail.
  EXPECT_TRUE(tryToInteger("-9223372036854775808", INT64_MIN, INT64_MAX, out));
  EXPECT_EQ(out, INT64_MIN);
  EXPECT_FALSE(tryToInteger("9223372036854775808", INT64_MIN, INT64_MAX, out));
}

TEST(Convert, ToRealTakesTheWholeTokenOrFails) {
  struct Ok {
    const char* text;
    long double value;
  };
  for (const auto& tc :
       {Ok{"1.5", 1.5L}, Ok{"-0.25", -0.25L}, Ok{"1e3", 1000.0L}, Ok{"+2", 2.0L}, Ok{".5", 0.5L}}) {
    EXPECT_EQ(toReal(tc.text), tc.value) << tc.text;
  }
  // Every bad token, including an out-of-range one such as "1e99999", must give a ConversionError
  // that adds " not representable as a real" after the token. The whole token has to convert, so a
  // leading blank or trailing characters fail.
  for (const char* bad : {"", " 1", "1.2.3", "1,5", "abc", "1e99999", "0x", "nan("}) {
    std::string token = bad;
    try {
      toReal(token);
      ADD_FAILURE() << "no error for '" << token << "'";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "conversion " + token + " not representable as a real");
    }
  }
  // An inner NUL must not end the token early.
  long double out = 7;
  // Three bytes, '1', NUL and '5'. The call must return false and leave out at 7.
  EXPECT_FALSE(tryToReal(std::string_view("1\0"
                                          "5",
                                          3),
                         out));
  EXPECT_EQ(out, 7);
}

TEST(Convert, SplitLinesDropsSeparatorsButKeepsInnerEmptyLines) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  // A line ends at "\r\n", "\n" or a lone "\r", and a final break adds no empty line. So "\n"
  // gives one empty line and "\r\n\r\n" gives two, while in "x\n\r" the "\n" and the "\r" are two
  // breaks.
  const Case cases[] = {
      {"a\r\nb\n\nc\n", {"a", "b", "", "c"}},
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\rb\r\r\nc", {"a", "b", "", "c"}},
      {"\r\n\r\n", {"", ""}},
      {"x\n\r", {"x", ""}},
  };
  for (const auto& tc : cases) {
    auto lines = splitLines(tc.text);
    EXPECT_EQ(lines, tc.lines);
    for (auto line : lines) {
      if (!line.empty()) {
        // The lines are views into tc.text, so they stay usable only while that text lives.
        EXPECT_GE(line.data(), tc.text.data());  // views into the text, not copies
        EXPECT_LE(line.data() + line.size(), tc.text.data() + tc.text.size());
      }
    }
  }
}

// The largest float is 3.40282346639e38; the next step would reach 2^128,
// and everything below the midpoint 3.40282356779733661e38 rounds to it.
TEST(Convert, NarrowingRoundsUpToHalfAStepPastTheLargestValue) {
  constexpr float MAX = std::numeric_limits<float>::max();
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    bool fits;
    float expected;
  };
  // Anything below the midpoint fits and gives MAX, or -MAX for a negative value. The midpoint and
  // anything above it fail and leave out at 0, while "inf" stays infinite and counts as fitting.
  const Case cases[] = {
      {"340282346638528859811704183484516925440", true, MAX},
      {"340282350000000000000000000000000000000", true, MAX},
      {"3.4028235e38", true, MAX},
      {"-3.4028235e38", true, -MAX},
      {"3.40282356779e38", true, MAX},
      {"340282356779733661637539395458142568448", false, 0.0f},  // the midpoint itself
      {"3.4028236e38", false, 0.0f},
      {"-3.4028236e38", false, 0.0f},
      {"1e39", false, 0.0f},
      {"inf", true, INF},
      {"1.5", true, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    float out = 0.0f;
    EXPECT_EQ(tryNarrowReal(toReal(c.text), out), c.fits);
    EXPECT_EQ(out, c.expected);
  }
  // The same rule holds for double: 1.7976931348623158e308 narrows to the largest double and
  // 1.7976931348623159e308 fails.
  double d = 0.0;
  EXPECT_TRUE(tryNarrowReal(toReal("1.7976931348623158e308"), d));
  EXPECT_EQ(d, std::numeric_limits<double>::max());
  EXPECT_FALSE(tryNarrowReal(toReal("1.7976931348623159e308"), d));
}

TEST(Convert, StringzArrayCopiesEachTextWithATerminator) {
  std::string source = "qelhost";
  std::vector<std::string_view> texts{std::string_view(source).substr(0, 3), "",
                                      std::string_view(source).substr(3)};
  // The array owns copies, so overwriting source afterwards must not change it. pointers() holds
  // one entry per text and then a trailing null.
  StringzArray array = toStringzArray(texts);
  source.assign("xxxxxxx");
  ASSERT_EQ(array.size(), 3u);
  EXPECT_STREQ(array[0], "qel");
  EXPECT_STREQ(array[1], "");
  EXPECT_STREQ(array[2], "host");
  EXPECT_EQ(array.pointers()[3], nullptr);
}

// One scripted read: the calls to make and what each returns or throws.
struct Read {
  char kind;             // 'i', 'f', 's'
  std::string expected;  // the value as text, or the error message
  // When set, the read must throw, and expected holds the what() text instead of a value.
  bool throws = false;
};

// Makes one typed read and turns the result into text, so every case compares strings. Floats go
// through "%g", so 1.5 prints as "1.5" and 3.4028235e38 as "3.40282e+38".
std::string readOne(Parser& p, char kind) {
  switch (kind) {
    case 'i': return std::to_string(p.geti());
    case 'f': {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", p.getf());
      return buffer;
    }
    default: return std::string(p.gets());
  }
}

TEST(Parser, TokensAndMessages) {
  struct Case {
    std::string text;
    std::vector<Read> reads;
  };
  // Reads skip ahead to the next digits. A '-' directly before them is kept as the sign ("x-12y"
  // gives -12, "- 12" gives 12), geti stops at '.' so "3.7" reads 3 and then 7, and ".25" reads
  // 25. getf stops before an exponent, so "1e-5" reads 1 and then -5.
  const Case cases[] = {
      {"x-12y", {{'i', "-12"}}},
      {"- 12", {{'i', "12"}}},
      {"+7", {{'i', "7"}}},
      {"3.7", {{'i', "3"}, {'i', "7"}}},
      {"a-b-5", {{'i', "-5"}}},
      {"--5", {{'i', "-5"}}},
      {"-1.5e3", {{'f', "-1.5"}, {'f', "3"}}},
      {".25", {{'f', "25"}}},
      {"1e-5", {{'f', "1"}, {'f', "-5"}}},
      {"1.2.3", {{'f', "conversion 1.2.3 not representable as a real", true}}},
      {"no digits", {{'f', "getf not found!", true}}},
      {"", {{'i', "geti not found!", true}}},
      {"abc", {{'i', "geti not found!", true}}},
      {"99999999999", {{'i', "Error: overflow 99999999999", true}}},
      {"1 2", {{'i', "1"}, {'i', "2"}, {'i', "geti not found!", true}}},
      {"a \"lone", {{'s', "gets \" not closed!", true}}},
      {"no quote", {{'s', "gets not found!", true}}},
      {"\"\"", {{'s', ""}}},
      {"x \"a b\nc\" 4 \"d\"", {{'s', "a b\nc"}, {'i', "4"}, {'s', "d"}}},
      // The scanner does not know quotes when it reads numbers: the closing quote then opens a
      // string.
      {"\"9\" 8", {{'i', "9"}, {'s', "gets \" not closed!", true}}},
      {std::string(60, '9') + ".5",
       {{'f', "conversion " + std::string(60, '9') + ".5 not representable as a real", true}}},
      {"-" + std::string(60, '9') + ".5",
       {{'f', "conversion -" + std::string(60, '9') + ".5 not representable as a real", true}}},
      // Up to half a step past the largest float the value rounds to it.
      {"340282350000000000000000000000000000000", {{'f', "3.40282e+38"}}},
      {"-340282350000000000000000000000000000000", {{'f', "-3.40282e+38"}}},
      {"340282357000000000000000000000000000000",
       {{'f', "conversion 340282357000000000000000000000000000000 not representable as a real",
         true}}},
  };
  // Each case starts a fresh Parser, and its reads run in order from wherever the previous one
  // stopped.
  for (const auto& tc : cases) {
    Parser p(tc.text);
    for (const auto& read : tc.reads) {
      if (!read.throws) {
        EXPECT_EQ(readOne(p, read.kind), read.expected) << "in '" << tc.text << "'";
        continue;
      }
      try {
        // readOne sits inside the failure message, so a throw skips ADD_FAILURE; if it returns
        // instead, the failure shows what was read.
        ADD_FAILURE() << "no error for '" << tc.text << "', got " << readOne(p, read.kind);
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), read.expected) << "in '" << tc.text << "'";
      }
    }
  }
}

TEST(Parser, MissingTokenLeavesThePositionAtTheEnd) {
  // For every kind, a search that finds nothing uses up the whole text: isValid turns false and
  // text() is empty.
  for (char kind : {'i', 'f', 's'}) {
    Parser p("abc");
    EXPECT_THROW(readOne(p, kind), MissingError);
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.text(), "");
  }
  Parser unclosed("x \"abc");
  EXPECT_THROW(unclosed.gets(), MissingError);
  EXPECT_FALSE(unclosed.isValid());
}

// seek succeeds only when at least one character follows the marker, and then leaves the position
// at the marker's start; otherwise it moves to the end. "abab1" matches the first "ab" at offset
// 0, and an empty marker matches at the start.
TEST(Parser, SeekNeedsACharacterAfterTheMarker) {
  struct Case {
    std::string text;
    std::string marker;
    bool found;
    std::string rest;
  };
  const Case cases[] = {
      {"head body 1", "body", true, "body 1"},
      {"head body", "body", false, ""},
      {"body", "body", false, ""},
      {"", "x", false, ""},
      {"abab1", "ab", true, "abab1"},
      {"a", "", true, "a"},
  };
  for (const auto& tc : cases) {
    Parser p(tc.text);
    EXPECT_EQ(p.seek(tc.marker), tc.found) << tc.text;
    EXPECT_EQ(p.text(), tc.rest) << tc.text;
  }
  // The two-argument constructor seeks the marker first, so the 1 before "data" is never read.
  Parser fromMarker("skip 1 data 2", "data");
  EXPECT_EQ(fromMarker.geti(), 2);
  Parser noMarker("skip 1", "data");
  EXPECT_FALSE(noMarker.isValid());
}

TEST(Parser, ViewsPointIntoTheSourceText) {
  std::string text = "mesh \"body\" 3";
  Parser p(text);
  std::string_view name = p.gets();
  EXPECT_EQ(name, "body");
  // The opening quote is at offset 5, so the name starts at 6; the closing quote is at 10, so the
  // rest starts at 11.
  EXPECT_EQ(name.data(), text.data() + 6);
  EXPECT_EQ(p.text().data(), text.data() + 11);
  EXPECT_EQ(p.geti(), 3);
}

}  // namespace
}  // namespace wux::text
