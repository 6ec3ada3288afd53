/*
 * Scans forward through a text for the next integer, real or double-quoted string, skipping
 * anything in between. Each getter moves the shared position past its token before converting it,
 * so a token that then fails conversion is still consumed, and the next call starts after it.
 */
#include "wux/text/parser.h"

#include <limits>
#include <string>

#include "wux/text/convert.h"
#include "wux/text/ctype.h"

namespace wux::text {

bool Parser::seek(std::string_view marker) {
  // The match must leave one character after the marker, and a match at the current position does
  // not move it, so repeating a seek stays put.
  while (position_ + marker.size() < source_.size()) {
    if (source_.compare(position_, marker.size(), marker) == 0) return true;
    ++position_;
  }
  position_ = source_.size();
  return false;
}

size_t Parser::skipToNumber(const char* missing) {
  bool minus = false;
  while (position_ < source_.size()) {
    char c = source_[position_];
    // Worked: in "x-12" the '-' sets minus just before the '1' at 2, so the token starts at 1.
    if (isDigit(c)) return minus ? position_ - 1 : position_;
    ++position_;
    minus = c == '-';
  }
  throw MissingError(missing);
}

int Parser::geti() {
  size_t start = skipToNumber("geti not found!");
  while (position_ < source_.size() && isDigit(source_[position_])) ++position_;
  return toInteger(source_.substr(start, position_ - start));
}

float Parser::getf() {
  size_t start = skipToNumber("getf not found!");
  while (position_ < source_.size() && (isDigit(source_[position_]) || source_[position_] == '.'))
    ++position_;
  std::string_view token = source_.substr(start, position_ - start);
  // A token that would round past the float range is no mesh value.
  float value = 0.0f;
  if (!tryNarrowReal(toReal(token), value))
    throw ConversionError("conversion " + std::string(token) + " not representable as a real");
  return value;
}

std::string_view Parser::gets() {
  while (position_ < source_.size()) {
    if (source_[position_] != '"') {
      ++position_;
      continue;
    }
    size_t start = position_ + 1;
    size_t end = source_.find('"', start);
    if (end == std::string_view::npos) {
      position_ = source_.size();
      throw MissingError("gets \" not closed!");
    }
    position_ = end + 1;
    return source_.substr(start, end - start);
  }
  throw MissingError("gets not found!");
}

}  // namespace wux::text
