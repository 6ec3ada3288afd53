// wux.text.tree: a tree of named text values, the format of save files and of
// the text bodies of online mails. Text form: one line per node, the depth in
// tabs, the key and, for a non-empty value, a blank and the value; lines joined
// by CR LF with no final break. A node owns its children; at() never inserts
// and gives a shared, immutable empty node for a missing key. The reader never
// fails on any input (a line it cannot place is skipped); typed get() throws
// the conversion errors, tryGet() reports them by its result instead.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "wux/text/convert.h"

namespace wux::text {

class Tree {
 public:
  using Children = std::map<std::string, std::unique_ptr<Tree>, std::less<>>;

  // One cut line: depth in leading white-space characters, key and value.
  struct ParseResult {
    std::string_view key;
    std::string_view value;
    uint32_t depth = 0;
  };

  // Parent slots of the reader: groups stand at depths 0 to 14, leaves at 0 to 15.
  static constexpr uint32_t MAX_DEPTH = 16;

  Tree() = default;
  explicit Tree(std::string value) : value_(std::move(value)) {}
  explicit Tree(std::span<const std::string_view> lines);
  // A file's text: splitLines, then the lines as above. (The file-reading
  // constructor lives with wux.file.path.)
  static Tree fromText(std::string_view text);

  Tree(const Tree& o);
  Tree& operator=(const Tree& o);
  Tree(Tree&&) noexcept = default;
  Tree& operator=(Tree&&) noexcept = default;

  const std::string& value() const noexcept { return value_; }
  const Children& children() const noexcept { return children_; }
  bool has(std::string_view key) const { return children_.find(key) != children_.end(); }

  // The child under key, or the shared empty node; nothing is inserted.
  const Tree& at(std::string_view key) const;
  // The child under key for changing it in place, or null.
  Tree* find(std::string_view key);

  // Replace the child under key with a new leaf (integers in decimal, bools
  // as "true"/"false") or with the given subtree.
  Tree& set(std::string_view key, std::string_view value);
  Tree& set(std::string_view key, const char* value) { return set(key, std::string_view(value)); }
  Tree& set(std::string_view key, const std::string& value) {
    return set(key, std::string_view(value));
  }
  template <class T>
  requires std::integral<T> Tree& set(std::string_view key, T value) {
    if constexpr (std::is_same_v<T, bool>)
      return set(key, std::string_view(value ? "true" : "false"));
    else
      return set(key, std::string_view(std::to_string(value)));
  }
  // Floats as "%g" (six significant digits); doubles in the shortest form
  // that reads back exactly.
  Tree& set(std::string_view key, float value);
  Tree& set(std::string_view key, double value);
  Tree& set(std::string_view key, Tree subtree);

  // The default when key is missing, else the child's value converted:
  // integers in decimal (ConversionError/OverflowError when malformed or out
  // of range), reals by the C syntax, bool true exactly for "true", texts as
  // they stand (a view into this tree for a string_view or literal default).
  template <class T>
  T get(std::string_view key, T fallback) const {
    const Tree* child = findConst(key);
    if (!child) return fallback;
    T out{};
    if (!convert(child->value_, out)) throwConversion<T>(child->value_);
    return out;
  }
  std::string_view get(std::string_view key, const char* fallback) const {
    return get<std::string_view>(key, std::string_view(fallback));
  }

  // For peers' bodies: true and out set when key is present and converts;
  // false with out unchanged otherwise. Never throws.
  template <class T>
  bool tryGet(std::string_view key, T& out) const noexcept {
    const Tree* child = findConst(key);
    if (!child) return false;
    T value{};
    if (!convert(child->value_, value)) return false;
    out = std::move(value);
    return true;
  }

  // The text form of the whole tree (the root writes no line of its own).
  std::string toString() const;
  // This node's lines under key at depth, then its children's.
  std::vector<std::string> toLines(uint32_t depth, std::string_view key) const;

  static ParseResult parse(std::string_view line);
  static std::string_view countSpace(std::string_view text, uint32_t& count);
  static std::string_view getKey(std::string_view text, std::string_view& key);

  friend bool operator==(const Tree& a, const Tree& b);

 private:
  const Tree* findConst(std::string_view key) const;
  void writeChildren(std::string& out, uint32_t depth, bool& first) const;
  template <class Lines>
  void read(const Lines& lines);

  template <class T>
  static bool convert(const std::string& text, T& out) noexcept {
    if constexpr (std::is_same_v<T, bool>) {
      out = text == "true";
      return true;
    } else if constexpr (std::is_integral_v<T>) {
      static_assert(sizeof(T) <= 8 && !(std::is_unsigned_v<T> && sizeof(T) == 8),
                    "unsupported integer type");
      int64_t value = 0;
      if (!tryToInteger(text, integerMin<T>(), integerMax<T>(), value)) return false;
      out = static_cast<T>(value);
      return true;
    } else if constexpr (std::is_floating_point_v<T>) {
      long double value = 0;
      return tryToReal(text, value) && tryNarrowReal(value, out);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
      out = text;
      return true;
    } else {
      static_assert(std::is_same_v<T, std::string>, "unsupported value type");
      try {
        out = text;
      } catch (...) {
        return false;
      }
      return true;
    }
  }

  template <class T>
  [[noreturn]] static void throwConversion(const std::string& text) {
    if constexpr (std::is_integral_v<T>) toIntegerInRange(text, integerMin<T>(), integerMax<T>());
    throw ConversionError("conversion " + text + " not representable as a real");
  }

  // Unsigned 32-bit values also accept the int32 range, as an int stored into them would wrap.
  template <class T>
  static constexpr int64_t integerMin() {
    return std::is_same_v<T, uint32_t> ? std::numeric_limits<int32_t>::min()
                                       : static_cast<int64_t>(std::numeric_limits<T>::min());
  }
  template <class T>
  static constexpr int64_t integerMax() {
    return static_cast<int64_t>(std::numeric_limits<T>::max());
  }

  std::string value_;
  Children children_;
};

}  // namespace wux::text
