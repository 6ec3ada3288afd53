// wux.text.parser: the forward-only token scanner of the model and terrain files.
// The file formats are defined by the order in which readers pull tokens: the
// next integer, real or double-quoted string, skipping whatever stands before
// it. The parser refers to the caller's text (no copy); the text must outlive
// it, and so must every view it returns. A missing token raises MissingError,
// a malformed number the errors of wux.text.convert; the position never passes
// the end of the text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace wux::text {

class MissingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : source_(text) {}
  // Starts at the first occurrence of marker, or at the end when there is none.
  Parser(std::string_view text, std::string_view marker) : source_(text) { seek(marker); }
  virtual ~Parser() = default;

  // Moves to the next occurrence of marker that has at least one character
  // after it; false (and the position at the end) when there is none.
  virtual bool seek(std::string_view marker);
  virtual bool isValid() const { return position_ < source_.size(); }
  // The next integer; a '-' counts only right before the first digit.
  virtual int geti();
  // The next real of digits and points (no sign inside, no exponent), as float.
  virtual float getf();
  // The next double-quoted string without its quotes; no escapes.
  virtual std::string_view gets();
  // The rest of the text from the position on.
  virtual std::string_view text() const { return source_.substr(position_); }

  size_t position() const noexcept { return position_; }

 private:
  // Skips to the next digit; returns where its token starts (the '-' before
  // it when there is one).
  size_t skipToNumber(const char* missing);

  std::string_view source_;
  size_t position_ = 0;
};

}  // namespace wux::text
