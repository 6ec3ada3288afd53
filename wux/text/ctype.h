// wux.text.ctype: character classes of the engine's text formats.
// Independent of the C locale, so model files, text trees and configuration
// read the same everywhere. Pure functions; nothing here allocates or throws.
#pragma once

namespace wux::text {

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Exactly blank, tab, LF, VT, FF and CR.
constexpr bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace wux::text
