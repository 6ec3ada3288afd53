// Drives the token scanner with a script of calls taken from the input's
// first bytes over the rest of the input, as the model file readers do.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wux/text/convert.h"
#include "wux/text/parser.h"

using namespace wux::text;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Empty views count as inside wherever they point.
bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t scriptLength = data[0] % 24;
  // Short inputs shrink the script: with size 5 and data[0] = 30, the length is 6, clipped to 4,
  // and the text is empty.
  if (scriptLength + 1 > size) scriptLength = size - 1;
  const uint8_t* script = data + 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1 + scriptLength),
                        size - 1 - scriptLength);

  Parser parser(text);
  for (size_t i = 0; i < scriptLength; ++i) {
    size_t before = parser.position();
    try {
      switch (script[i] % 5) {
        case 0: parser.geti(); break;
        case 1: parser.getf(); break;
        case 2: check(inside(parser.gets(), text)); break;
        // Seeks to a prefix of the text that is 0, 1 or 2 bytes long.
        case 3: parser.seek(text.substr(0, script[i] % 3)); break;
        default: check(inside(parser.text(), text)); break;
      }
    } catch (const MissingError&) {
      // A missing token may be reported only by a parser that has left its valid state.
      check(!parser.isValid());
    } catch (const ConversionError&) {}
    // No call may move the position backwards or past the end of the text, thrown or not.
    check(parser.position() >= before && parser.position() <= text.size());
  }

  for (std::string_view line : splitLines(text)) {
    check(inside(line, text));
    int64_t integer;
    long double real;
    tryToInteger(line, INT64_MIN, INT64_MAX, integer);
    tryToReal(line, real);
  }
  return 0;
}
