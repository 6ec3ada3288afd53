/*
 * Reads terrain text, a vertex count followed by three numbers per vertex, into vertices. Parser
 * failures become FormatError naming the file and the place, such as "vertex 2 of 7: ...". Loader
 * runs the parse on a file's contents, and loadTerrainVertices obtains it through Cached and hands
 * out its vector.
 */
#include "wux/file/terrain.h"

#include "wux/file/cache.h"
#include "wux/text/convert.h"
#include "wux/text/parser.h"

#include <string>

namespace wux::file {
namespace {

// Each number needs a digit and a separator in front of it.
constexpr uint64_t MIN_BYTES_PER_VERTEX = 3 * 2;

// Only the parser's MissingError and ConversionError are rewrapped; any other exception passes
// through unchanged.
template <class Read>
auto scan(std::string_view name, const std::string& where, Read read) {
  try {
    return read();
  } catch (const wux::text::MissingError& e) {
    throw FormatError(name, where + ": " + e.what());
  } catch (const wux::text::ConversionError& e) {
    throw FormatError(name, where + ": " + e.what());
  }
}

}  // namespace

std::vector<wux::math::Vector3> parseTerrainVertices(std::string_view text, std::string_view name) {
  wux::text::Parser parser(text);
  int count = scan(name, "vertex count", [&] { return parser.geti(); });
  if (count < 0) throw FormatError(name, "negative vertex count " + std::to_string(count));
  // Checked before reserve so a huge count cannot allocate memory. With 60 bytes left after the
  // count, room is 10, so a count of 11 fails. The UINT32_MAX / 12 bound keeps Loader's
  // 12-bytes-per-vertex size within uint32_t.
  uint64_t room = (text.size() - parser.position()) / MIN_BYTES_PER_VERTEX;
  if (static_cast<uint64_t>(count) > room || static_cast<uint64_t>(count) > UINT32_MAX / 12)
    throw FormatError(name,
                      "vertex count " + std::to_string(count) + " larger than the file can hold");

  std::vector<wux::math::Vector3> vertices;
  vertices.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string where = "vertex " + std::to_string(i + 1) + " of " + std::to_string(count);
    float xyz[3];
    for (float& c : xyz) c = scan(name, where, [&] { return parser.getf(); });
    vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  // Only whole groups of three are kept: a count of 7 parses all seven vertices but returns six.
  vertices.resize(vertices.size() - vertices.size() % 3);
  return vertices;
}

Loader::Loader(const Path& path) : vertices(parseTerrainVertices(path.read(), path.path)) {
  size = static_cast<uint32_t>(12 * vertices.size());
}

// The aliasing constructor makes the returned pointer share ownership of the loader, so the vector
// lives as long as any copy of the pointer.
std::shared_ptr<const std::vector<wux::math::Vector3>> loadTerrainVertices(const Path& path) {
  auto loader = wux::file::Cached<Loader>::get(path);
  return std::shared_ptr<const std::vector<wux::math::Vector3>>(loader, &loader->vertices);
}

}  // namespace wux::file
