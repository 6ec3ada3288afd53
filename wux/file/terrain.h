// Terrain vertex files (".wuxt"): the collision surface of a terrain, a count
// n followed by n vertices of three reals, every three consecutive vertices a
// triangle. Read with the token scanner, so anything that is not part of a
// number separates values. Loaded once per path text through the resource
// cache, which owns the Loader; callers share the vertex array and never
// change it. A malformed file raises wux::file::FormatError naming the file;
// nothing is allocated beyond what the file's own length can justify.
#pragma once

#include "wux/file/path.h"
#include "wux/math/vector.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace wux::file {

class Loader {
 public:
  explicit Loader(const Path& path);

  uint32_t size = 0;  // 12 bytes per vertex, as the cache counts it
  std::vector<wux::math::Vector3> vertices;
};

// The vertices of a terrain vertex file's text; `name` is the file name the
// errors carry. A trailing partial triangle is dropped.
std::vector<wux::math::Vector3> parseTerrainVertices(std::string_view text, std::string_view name);

// The cached vertices of a file; they stay valid as long as the pointer is
// held, even after the cache let go of them.
std::shared_ptr<const std::vector<wux::math::Vector3>> loadTerrainVertices(const Path& path);

}  // namespace wux::file
