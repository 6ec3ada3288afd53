/*
 * Converts whole tokens to integers and reals, splits text into lines, builds argv-style C string
 * arrays and escapes text for messages. One internal parser sorts integer tokens into OK,
 * malformed or overflow. The throwing forms map that result to ConversionError or OverflowError,
 * and the try forms only test for OK.
 */
#include "wux/text/convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "wux/text/ctype.h"

namespace wux::text {

namespace {

enum class IntegerResult { OK, MALFORMED, OVERFLOW };

IntegerResult parseInteger(std::string_view s, int64_t min, int64_t max, int64_t& out) noexcept {
  size_t i = 0;
  bool negative = false;
  // Only one sign is taken; "+" or "-" alone is malformed, and so is the empty token.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return IntegerResult::MALFORMED;
  // Magnitudes are gathered in uint64 up to 2^63 (the size of INT64_MIN); the
  // test comes before the multiplication, which could otherwise wrap past 2^64.
  constexpr uint64_t CAP = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  bool tooLarge = false;
  // Digits are still checked after the magnitude is too large, so "99999999999999999999x" is
  // malformed, not an overflow.
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return IntegerResult::MALFORMED;
    if (tooLarge) continue;
    uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    // Worked: with magnitude 922337203685477580, digit 8 passes because (CAP - 8) / 10 equals it,
    // giving exactly CAP; digit 9 fails because (CAP - 9) / 10 is one less.
    if (magnitude > (CAP - digit) / 10)
      tooLarge = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (tooLarge) return IntegerResult::OVERFLOW;
  int64_t value;
  if (negative) {
    value =
        magnitude == CAP ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude == CAP) return IntegerResult::OVERFLOW;
    value = static_cast<int64_t>(magnitude);
  }
  if (value < min || value > max) return IntegerResult::OVERFLOW;
  out = value;
  return IntegerResult::OK;
}

}  // namespace

int64_t toIntegerInRange(std::string_view s, int64_t min, int64_t max) {
  int64_t value = 0;
  switch (parseInteger(s, min, max, value)) {
    case IntegerResult::OK: return value;
    case IntegerResult::OVERFLOW: throw OverflowError("Error: overflow " + std::string(s));
    default: throw ConversionError("conversion " + std::string(s));
  }
}

int32_t toInteger(std::string_view s) {
  return static_cast<int32_t>(toIntegerInRange(s, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
}

uint32_t toUnsigned(std::string_view s) {
  // The lower bound is int32's, so "-1" reads as 4294967295 after the cast.
  return static_cast<uint32_t>(toIntegerInRange(s, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<uint32_t>::max()));
}

bool tryToInteger(std::string_view s, int64_t min, int64_t max, int64_t& out) noexcept {
  return parseInteger(s, min, max, out) == IntegerResult::OK;
}

bool tryToReal(std::string_view s, long double& out) noexcept {
  // strtold would skip leading white space by itself, so it is refused here to keep the
  // whole-token rule.
  if (s.empty() || isSpace(s.front())) return false;
  // strtold needs a terminated text; short tokens avoid the heap.
  char small[64];
  std::string large;
  const char* text;
  // A token shorter than 64 characters fits with its terminator; if allocation fails for a longer
  // one, the result is false.
  if (s.size() < sizeof small) {
    s.copy(small, s.size());
    small[s.size()] = '\0';
    text = small;
  } else {
    try {
      large.assign(s);
    } catch (...) {
      return false;
    }
    text = large.c_str();
  }
  // An inner NUL would end the C text early; it is never part of a number.
  if (std::string_view(text).size() != s.size()) return false;
  char* end = nullptr;
  errno = 0;
  long double value = std::strtold(text, &end);
  // An end short of the token's end means trailing characters, as in "1.5x"; ERANGE is strtold's
  // report of a value out of range.
  if (errno == ERANGE || end != text + s.size()) return false;
  out = value;
  return true;
}

long double toReal(std::string_view s) {
  long double value = 0;
  if (!tryToReal(s, value))
    throw ConversionError("conversion " + std::string(s) + " not representable as a real");
  return value;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    // Worked: "a\r\nb\n\nc" gives "a", "b", "", "c"; CR LF counts as one break, and two LFs leave
    // an empty line.
    lines.push_back(s.substr(start, i - start));
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

StringzArray::StringzArray(const std::vector<std::string_view>& texts) {
  copies_.reserve(texts.size());
  for (auto t : texts) copies_.emplace_back(t);
  // Pointers are taken only after every copy exists, since a string moved by a growing vector can
  // move a short text's characters and leave earlier pointers dangling.
  pointers_.reserve(texts.size() + 1);
  for (const auto& c : copies_) pointers_.push_back(c.c_str());
  pointers_.push_back(nullptr);
}

StringzArray toStringzArray(const std::vector<std::string_view>& texts) {
  // Copying and moving are both unavailable, so this relies on the guaranteed elision of a
  // returned temporary.
  return StringzArray(texts);
}

std::string printable(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      char escaped[8];
      // Worked: a tab becomes "\x09"; its four characters and a terminator fit in the buffer.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
      shown += escaped;
    } else {
      shown += char(c);
    }
  }
  return shown;
}

}  // namespace wux::text
