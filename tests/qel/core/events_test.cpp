// The text formatter of menus and talks.
#include "qel/core/events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using qel::format;

// Each specifier, %d or %s alike, takes the next argument and prints it by its own type, so %d
// with a string prints the text and %s with a uint64_t prints the number. %u is left as written,
// %% becomes one percent sign and a lone trailing % stays. Specifiers beyond the last argument
// stay literal, and arguments with no specifier left are dropped.
TEST(Format, ReplacesSpecifiersInOrder) {
  const std::string item = "こんぼう";
  // Each case pairs an already formatted string with the text it must equal.
  struct Case {
    std::string got;
    std::string expected;
  };
  const Case cases[] = {
      {format("<%d円> %s", uint32_t(120), item), "<120円> こんぼう"},
      {format("%s円", uint64_t(18446744073709551615u)), "18446744073709551615円"},
      {format("%s", std::string("text")), "text"},
      {format("%s と %s", std::string("a"), std::string("b")), "a と b"},
      {format("%d: %s", int32_t(-7), item), "-7: こんぼう"},
      {format("%s has %d", item, int32_t(std::numeric_limits<int32_t>::min())),
       "こんぼう has -2147483648"},
      {format("%s x%s", item, uint32_t(3)), "こんぼう x3"},
      {format("(%u)を手に入れた!", uint32_t(5)), "(%u)を手に入れた!"},
      {format("%d/%s/%d", int32_t(1), item, uint32_t(4294967295u)), "1/こんぼう/4294967295"},
      {format("%d%s%d", uint32_t(2), item, uint32_t(3)), "2こんぼう3"},
      {format("100%% %s", item), "100% こんぼう"},
      {format("%s and %s", uint32_t(1)), "1 and %s"},  // nothing left for the second
      {format("no specifier", uint32_t(1)), "no specifier"},
      {format("ends with %", uint32_t(1)), "ends with %"},
      {format("%d", std::string("text")), "text"},
      {format("%s / %s", "literal", std::string_view("view")), "literal / view"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.expected);
}

}  // namespace
