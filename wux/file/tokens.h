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

// read() with the scanner's errors raised as FormatError(file, where() + ": "
// + message); where() is called only on an error (reads are hot) and may
// give "" for no place.
template <class Where, class Read>
auto readToken(std::string_view file, Where where, Read read) {
  auto reason = [&](const char* what) {
    std::string place = where();
    return place.empty() ? std::string(what) : place + ": " + what;
  };
  try {
    return read();
  } catch (const wux::text::MissingError& e) {
    throw FormatError(file, reason(e.what()));
  } catch (const wux::text::ConversionError& e) {
    throw FormatError(file, reason(e.what()));
  }
}

}  // namespace wux::file
