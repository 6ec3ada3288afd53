// Token reads of the model file readers: the token scanner's own errors
// (a missing token, a malformed number) become FormatError naming the file
// and, when given, the place in it. Header-only; shared by the mesh and
// armature readers.
#pragma once

#include <string>
#include <string_view>

#include "wux/file/path.h"
#include "wux/text/convert.h"
#include "wux/text/parser.h"

namespace wux::file {

// read() with the scanner's errors raised as FormatError(file, where + ": " + message).
template <class Read>
auto readToken(std::string_view file, std::string_view where, Read read) {
  auto reason = [&](const char* what) { return where.empty() ? std::string(what) : std::string(where) + ": " + what; };
  try {
    return read();
  } catch (const wux::text::MissingError& e) {
    throw FormatError(file, reason(e.what()));
  } catch (const wux::text::ConversionError& e) {
    throw FormatError(file, reason(e.what()));
  }
}

}  // namespace wux::file
