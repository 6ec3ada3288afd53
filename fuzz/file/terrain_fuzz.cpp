// Feeds arbitrary bytes to the terrain vertex reader: it must either return
// whole triangles or raise FormatError, never crash or allocate beyond the
// input's size.
#include "wux/file/terrain.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto vertices = wux::file::parseTerrainVertices(text, "fuzz.wuxt");
    if (vertices.size() % 3 != 0 || vertices.size() > size / 6) std::abort();
  } catch (const wux::file::FormatError&) {}
  return 0;
}
