// wux.text.convert: whole-token conversions and line splitting.
// A token must be a number and nothing else; a malformed one raises
// ConversionError ("conversion <token>") and an out-of-range integer
// OverflowError ("Error: overflow <token>"). The try* forms report failure by
// their result instead, for input that comes from peers. splitLines hands out
// views into the caller's text; nothing here keeps a reference after returning.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wux::text {

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised for an integer outside the range of its type; also a ConversionError.
class OverflowError : public ConversionError {
 public:
  using ConversionError::ConversionError;
};

// Optional '+' or '-', then decimal digits; int32 range.
int32_t toInteger(std::string_view s);
// As toInteger, but reads up to 4294967295; negative int32 values wrap as an
// int stored into a uint32 would.
uint32_t toUnsigned(std::string_view s);
// Any integer range within int64.
int64_t toIntegerInRange(std::string_view s, int64_t min, int64_t max);
// The C library's decimal real syntax over the whole token.
long double toReal(std::string_view s);

// Narrows a real to float or double as the C library's conversion rounds:
// a value less than half a step past the largest one rounds to it (so
// "3.4028235e38" is the largest float); from there on it would round to
// infinity, and a finite value that far out gives false and leaves out
// unchanged. Infinities and NaN pass through.
template <class T>
bool tryNarrowReal(long double value, T& out) noexcept {
  static_assert(std::is_floating_point_v<T>);
  using Limits = std::numeric_limits<T>;
  if constexpr (Limits::max_exponent < std::numeric_limits<long double>::max_exponent) {
    if (std::isfinite(value)) {
      const long double max = Limits::max();
      const long double halfStep = std::ldexp(1.0L, Limits::max_exponent - Limits::digits - 1);
      if (std::fabs(value) >= max + halfStep) return false;
      if (value > max) value = max;
      if (value < -max) value = -max;
    }
  }
  out = static_cast<T>(value);
  return true;
}

// Non-throwing forms: false for a malformed or out-of-range token, and out unchanged.
bool tryToInteger(std::string_view s, int64_t min, int64_t max, int64_t& out) noexcept;
bool tryToReal(std::string_view s, long double& out) noexcept;

// CR, LF and CR LF end a line and are dropped; a text ending in a separator
// gives no empty last line. The views point into s.
std::vector<std::string_view> splitLines(std::string_view s);

// Zero-terminated copies of texts for C interfaces: pointers() holds one
// pointer per text, followed by a null pointer (argv style). The pointers stay
// valid as long as the object lives and is not modified.
class StringzArray {
 public:
  explicit StringzArray(const std::vector<std::string_view>& texts);
  StringzArray(const StringzArray&) = delete;
  StringzArray& operator=(const StringzArray&) = delete;

  const char* const* pointers() const noexcept { return pointers_.data(); }
  size_t size() const noexcept { return copies_.size(); }
  const char* operator[](size_t i) const noexcept { return pointers_[i]; }

 private:
  std::vector<std::string> copies_;
  std::vector<const char*> pointers_;
};

// Named apart from Path::toStringz, which gives one file name.
StringzArray toStringzArray(const std::vector<std::string_view>& texts);

// A value as a message shows it between quotation marks: control bytes
// (NUL included), DEL, '"' and '\\' as \xNN, everything else as it stands.
std::string printable(std::string_view text);

}  // namespace wux::text
