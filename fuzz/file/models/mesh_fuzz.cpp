// Feeds arbitrary bytes to the mesh file reader: it must either return parts
// whose faces index only their own vertices, with three collected positions
// per face, or raise FormatError; never crash or allocate beyond what the
// input's length justifies.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "wux/video/meshfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto mesh = wux::video::parseMesh(text, "fuzz.wuxm", true);
    size_t faces = 0;
    for (const auto& part : mesh.parts) {
      size_t vertices = std::visit([](const auto& v) { return v.size(); }, part.vertices);
      if (part.faces.empty() || part.flags > 15 || vertices > size) std::abort();
      for (const auto& f : part.faces)
        for (uint16_t index : f.indices)
          if (index >= vertices) std::abort();
      faces += part.faces.size();
    }
    if (mesh.parts.empty() || mesh.shape.positions->size() != 3 * faces) std::abort();
  } catch (const wux::file::FormatError&) {}
  return 0;
}
