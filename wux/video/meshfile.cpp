/*
 * Reads mesh text token by token: a header, a part count, then for each part its name, texture,
 * diffuse, specular, shininess, vertex format, vertices and faces. The format picks a loader from
 * a compile-time table, and the vertices land in the variant alternative whose index equals that
 * format. Counts are checked against the text left before anything is allocated. MeshFilePart
 * turns one part's data into a material and a static or skinned display list; MeshFile keeps the
 * parts and the optional triangle positions, and opCall shares them through the resource cache.
 */
#include "wux/video/meshfile.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "wux/file/tokens.h"
#include "wux/file/cache.h"
#include "wux/video/texture.h"

namespace wux::video {

using wux::file::FileError;
using wux::file::FormatError;
using wux::file::readToken;

using wux::text::Parser;
using wux::video::Face;
using wux::video::GraphicContext;
using wux::video::Vertex;

namespace {

// Where the reader is, for messages: the file and, once known, the part.
struct Place {
  // Empty until the part's name is read, so errors before it name only the file.
  std::string_view file;
  std::string part;

  // With part "body" and reason "no faces" the message is: part "body": no faces.
  [[noreturn]] void fail(const std::string& reason) const {
    throw FormatError(file, part.empty() ? reason : "part \"" + part + "\": " + reason);
  }
};

// Hands readToken the part context as a callable rather than a ready string.
template <class Read>
auto scan(const Place& place, Read read) {
  return readToken(
      place.file,
      [&] { return place.part.empty() ? std::string() : "part \"" + place.part + "\""; }, read);
}

// The least text one vertex or face can take: each number a digit and a
// separator. Counts beyond what the rest of the file could hold are refused
// before anything is allocated for them.
uint64_t roomFor(const Parser& parser, std::string_view text, uint32_t numbersPerItem) {
  // Example: 100 bytes of text, position 40, 3 numbers per item: 60 / 6 = 10 items at most.
  return (text.size() - parser.position()) / (2 * numbersPerItem);
}

uint32_t readCount(Parser& parser, std::string_view text, const Place& place, const char* what,
                   uint32_t numbersPerItem) {
  // Read as a signed int so that a negative count can be refused instead of wrapping.
  int count = scan(place, [&] { return parser.geti(); });
  if (count < 0) place.fail(std::string("negative ") + what + " count " + std::to_string(count));
  // The cast is sound only because negatives were refused on the line before.
  if (static_cast<uint64_t>(count) > roomFor(parser, text, numbersPerItem))
    place.fail(std::string(what) + " count " + std::to_string(count) +
               " larger than the file can hold");
  return static_cast<uint32_t>(count);
}

// Bit 1 adds two texture coordinates, bit 2 three normal components, bit 4 four colour channels,
// bit 8 four bone–weight pairs. Example: format 3 gives 3 + 2 + 3 = 8; format 15 gives 20.
constexpr uint32_t numbersPerVertex(uint32_t format) {
  return 3 + ((format & 1) ? 2 : 0) + ((format & 2) ? 3 : 0) + ((format & 4) ? 4 : 0) +
         ((format & 8) ? 8 : 0);
}

// Bones the skinning of one vertex reads: the first alone when the second
// weight is 0, else up to the first zero weight from the second on.
template <class V>
uint32_t bonesUsed(const V& v) {
  // Example: weights {0.7, 0.3, 0, 0.5} stop at index 2, so used = 2; with bones {4, 9} the result
  // is 10.
  uint32_t used = 1;
  while (used < 4 && v.weights[used] != 0.0f) ++used;  // NaN counts as non-zero
  // The index plus one is kept, so 0 means no bone is used.
  uint32_t highest = 0;
  for (uint32_t k = 0; k < used; ++k)
    highest = std::max(highest, static_cast<uint32_t>(v.bones[k]) + 1);
  return highest;
}

template <uint32_t N>
std::vector<Vertex<N>> loadVertices(Parser& parser, std::string_view text, const Place& place,
                                    uint32_t& bones) {
  // The count is bounded by the text left before the vector below is sized by it.
  uint32_t count = readCount(parser, text, place, "vertex", numbersPerVertex(N));
  std::vector<Vertex<N>> vertices(count);
  auto real = [&] { return scan(place, [&] { return parser.getf(); }); };
  auto integer = [&] { return scan(place, [&] { return parser.geti(); }); };
  for (Vertex<N>& v : vertices) {
    // One read per statement: the order of the tokens is the file's.
    v.position.x = real();
    v.position.y = real();
    v.position.z = real();
    // Each block reads only the fields that this format's Vertex type has.
    if constexpr (requires { v.texCoord; }) {
      v.texCoord.u = real();
      v.texCoord.v = real();
    }
    if constexpr (requires { v.normal; }) {
      v.normal.x = real();
      v.normal.y = real();
      v.normal.z = real();
    }
    if constexpr (requires { v.color; }) {
      // Only the low 8 bits of each channel are kept.
      v.color.r = static_cast<uint8_t>(integer());
      v.color.g = static_cast<uint8_t>(integer());
      v.color.b = static_cast<uint8_t>(integer());
      v.color.a = static_cast<uint8_t>(integer());
    }
    if constexpr (requires { v.bones; }) {
      for (int k = 0; k < 4; ++k) {
        // The vertex number in the message comes from the element's offset in the vector.
        v.bones[k] = integer();
        if (v.bones[k] < 0)
          place.fail("vertex " + std::to_string(&v - vertices.data()) + ": negative bone index " +
                     std::to_string(v.bones[k]));
        v.weights[k] = real();
      }
      // Keeps the largest need over all vertices; the caller's value starts at 0.
      bones = std::max(bones, bonesUsed(v));
    }
  }
  return vertices;
}

std::vector<Face> loadFaces(Parser& parser, std::string_view text, const Place& place,
                            uint32_t vertexCount) {
  // A face takes three indices.
  uint32_t count = readCount(parser, text, place, "face", 3);
  if (count == 0) place.fail("no faces");
  std::vector<Face> faces(count);
  for (uint32_t i = 0; i < count; ++i)
    for (uint16_t& index : faces[i].indices) {
      // Only the low 16 bits of an index are kept.
      index = static_cast<uint16_t>(scan(place, [&] { return parser.geti(); }));
      // Checked after truncation: index 65537 is kept as 1 and passes when the part has more than
      // one vertex.
      if (index >= vertexCount)
        place.fail("face " + std::to_string(i) + ": index " + std::to_string(index) + " past the " +
                   std::to_string(vertexCount) + " vertices");
    }
  return faces;
}

using VertexLoader = AnyVertices (*)(Parser&, std::string_view, const Place&, uint32_t&);

// The unary + turns each captureless lambda into a plain function pointer, giving one loader per
// format at the index of that format.
template <uint32_t... N>
constexpr std::array<VertexLoader, sizeof...(N)> makeLoaders(
    std::integer_sequence<uint32_t, N...>) {
  return {+[](Parser& p, std::string_view t, const Place& place, uint32_t& bones) {
    return AnyVertices(std::in_place_index<N>, loadVertices<N>(p, t, place, bones));
  }...};
}

constexpr auto VERTEX_LOADERS =
    makeLoaders(std::make_integer_sequence<uint32_t, wux::video::NUM_VERTEX_FORMATS>());

// Instantiated once per format through LIST_BUILDERS; N must equal part.flags, or std::get throws.
template <uint32_t N>
DisplayListContainer buildList(MeshPartData& part, GraphicContext& context) {
  auto& vertices = std::get<N>(part.vertices);
  DisplayListContainer container;
  // Read before the skinned branch moves the vertices out, which would make size() count none.
  container.size = part.size();
  if constexpr (wux::video::SkinnedFormat<N>) {
    // The dynamic list keeps the vertices: they are skinned at every draw.
    auto shared = std::make_shared<const std::vector<Vertex<N>>>(std::move(vertices));
    container.displayList =
        std::make_shared<wux::video::DynamicDisplayList<N>>(shared, part.faces, context);
  } else {
    container.displayList = std::make_shared<wux::video::StaticDisplayList<N>>(
        std::span<const Vertex<N>>(vertices), std::span<const Face>(part.faces), context);
  }
  return container;
}

using ListBuilder = DisplayListContainer (*)(MeshPartData&, GraphicContext&);

template <uint32_t... N>
constexpr std::array<ListBuilder, sizeof...(N)> makeBuilders(
    std::integer_sequence<uint32_t, N...>) {
  return {&buildList<N>...};
}

constexpr auto LIST_BUILDERS =
    makeBuilders(std::make_integer_sequence<uint32_t, wux::video::NUM_VERTEX_FORMATS>());

// The token order here is the file's: name, texture, diffuse, specular, shininess, format,
// vertices, faces.
MeshPartData loadPart(Parser& parser, std::string_view text, std::string_view file,
                      MeshShape* shape) {
  Place place{file, ""};
  MeshPartData part;
  part.name = std::string(scan(place, [&] { return parser.gets(); }));
  // Set once the name is read, so every later error names the part.
  place.part = part.name;
  part.texture = std::string(scan(place, [&] { return parser.gets(); }));
  part.diffuse = scan(place, [&] { return parser.getf(); });
  part.specular = scan(place, [&] { return parser.getf(); });
  part.shininess = scan(place, [&] { return parser.geti(); });
  int flags = scan(place, [&] { return parser.geti(); });
  // The check keeps the table lookup below within bounds.
  if (flags < 0 || flags >= static_cast<int>(wux::video::NUM_VERTEX_FORMATS))
    place.fail("vertex format " + std::to_string(flags) + " is not 0 to 15");
  part.flags = static_cast<uint32_t>(flags);
  part.vertices = VERTEX_LOADERS[part.flags](parser, text, place, part.bonesNeeded);
  uint32_t vertexCount =
      std::visit([](const auto& v) { return static_cast<uint32_t>(v.size()); }, part.vertices);
  // Faces are read after the vertices because their indices are checked against the vertex count.
  part.faces = loadFaces(parser, text, place, vertexCount);
  // Appends three positions per face in face order; the indices were already checked against the
  // vertex count.
  if (shape) {
    std::visit(
        [&](const auto& vertices) {
          auto& positions = *shape->positions;
          positions.reserve(positions.size() + 3 * part.faces.size());
          for (const Face& f : part.faces)
            for (uint16_t index : f.indices) positions.push_back(vertices[index].position);
        },
        part.vertices);
  }
  return part;
}

}  // namespace

// Three 16-bit indices make 6 bytes per face. Example: 100 faces add 600 to the vertex bytes.
uint32_t MeshPartData::size() const {
  uint32_t count =
      std::visit([](const auto& v) { return static_cast<uint32_t>(v.size()); }, vertices);
  return count * wux::video::VERTEX_SIZE[flags] + static_cast<uint32_t>(faces.size()) * 6u;
}

MeshData parseMesh(std::string_view text, std::string_view name, bool withShape) {
  Parser parser(text);
  Place place{name, ""};
  MeshData mesh;
  // Only read, so that a missing header still fails as a missing token.
  scan(place, [&] { return parser.gets(); });  // the header, not used
  int count = scan(place, [&] { return parser.geti(); });
  if (count < 0) place.fail("negative part count " + std::to_string(count));
  // A file with zero parts is refused like a malformed one.
  if (count == 0) place.fail("no parts");
  // No reservation by the count: each part must be read before the next.
  for (int i = 0; i < count; ++i)
    mesh.parts.push_back(loadPart(parser, text, name, withShape ? &mesh.shape : nullptr));
  return mesh;
}

DisplayListContainer createDisplayListContainer(MeshPartData& part, GraphicContext& context) {
  // at() throws for a format outside the table, should the flags not come from parseMesh.
  return LIST_BUILDERS.at(part.flags)(part, context);
}

MeshFilePart::MeshFilePart(MeshPartData data, const Path& folder, GraphicContext& context,
                           std::string fileName)
    : name(data.name), file(std::move(fileName)) {
  partMaterial.diffuse = data.diffuse;
  partMaterial.specular = data.specular;
  partMaterial.shininess = data.shininess;
  // Lighting follows from normals being present; a texture is loaded only for formats with
  // coordinates, from the mesh's folder through the texture cache.
  partMaterial.lighting = (data.flags & wux::video::FORMAT_NORMAL) != 0;
  if (data.flags & wux::video::FORMAT_TEXCOORD) {
    Path texture = folder;
    texture.join(data.texture);
    partMaterial.texture = wux::video::Texture::Cached(texture);
  }
  partBones = data.bonesNeeded;
  // data is this constructor's own copy, so the builder can move its vertices out.
  DisplayListContainer container = createDisplayListContainer(data, context);
  partDisplayList = std::move(container.displayList);
  partSize = container.size;
}

void MeshFilePart::checkBones(uint32_t numBones) const {
  // partBones is the highest index plus one. Example: partBones 5 against 4 bones reports bone
  // index 4 past the armature's 4 bones.
  if (partBones > numBones)
    throw FormatError(file, "part \"" + name + "\": bone index " + std::to_string(partBones - 1) +
                                " past the armature's " + std::to_string(numBones) + " bones");
}

MeshFile::MeshFile(const Path& path, GraphicContext& context, bool withShape)
    : MeshFile(path.read(), path, context, withShape) {}

MeshFile::MeshFile(std::string_view text, const Path& path, GraphicContext& context,
                   bool withShape) {
  // Errors carry the path text as the file name.
  MeshData data = parseMesh(text, path.path, withShape);
  Path folder = path.dirname();
  meshParts.reserve(data.parts.size());
  for (MeshPartData& part : data.parts)
    meshParts.push_back(
        std::make_shared<MeshFilePart>(std::move(part), folder, context, path.path));
  meshShape = std::move(data.shape);
}

MeshFile::Parts MeshFile::parts() const {
  Parts map;
  // Later parts overwrite earlier ones of the same name.
  for (const auto& part : meshParts) map[part->name] = part;
  return map;
}

uint32_t MeshFile::size() const {
  uint32_t total = 0;
  for (const auto& part : meshParts) total += part->size();
  return total;
}

MeshFile::Parts MeshFile::opCall(const Path& path, GraphicContext& context,
                                 ShapeReceiver receiver) {
  // Keyed by the path text, so two spellings of one file are cached apart.
  auto& cache = wux::file::Cache::instance();
  auto file = cache.get<MeshFile>(path.path);
  if (!file) {
    // Positions are collected only when a receiver asks; a file cached without them later hands
    // every receiver an empty vector.
    file = std::make_shared<MeshFile>(path, context, static_cast<bool>(receiver));
    // The cache is charged the bytes that size() counts.
    cache.add<MeshFile>(path.path, file, file->size());
  }
  // shape() returns a copy, but the copy shares the one positions vector.
  if (receiver) receiver(*file->shape().positions);
  return file->parts();
}

}  // namespace wux::video
