// wux.file.mesh: the reader of mesh files (".wuxm"): named parts, each a
// material and a display list of one of the sixteen vertex formats (static
// lists for 0 to 7, skinned dynamic lists for 8 to 15). On request it also
// collects the bind-pose positions of every triangle, which the terrain
// builder turns into a physics mesh. Loaded files live in the resource cache
// under their path text; the cache owns the MeshFile, the parts are shared
// with every mesh drawn from them (so is each part's material). The file is
// untrusted: a malformed one raises wux::file::FormatError naming the file
// (and the part), never reads outside an array or allocates more than the
// file's length can justify. Parsing needs no OpenGL; building the lists does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wux/file/path.h"
#include "wux/math/vector.h"
#include "wux/base/curry.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/material.h"
#include "wux/video/meshsource.h"

namespace wux::text {
class Parser;
}

namespace wux::video {

using wux::file::Path;

using wux::math::Vector3;

struct MeshShape {
  // Three positions per triangle, parts in file order; shared by copies.
  std::shared_ptr<std::vector<Vector3>> positions = std::make_shared<std::vector<Vector3>>();
};

struct DisplayListContainer {
  std::shared_ptr<wux::video::DisplayList> displayList;
  uint32_t size = 0;
};

namespace detail {
template <class Formats>
struct AnyVerticesOf;
template <uint32_t... N>
struct AnyVerticesOf<std::integer_sequence<uint32_t, N...>> {
  using type = std::variant<std::vector<wux::video::Vertex<N>>...>;
};
}  // namespace detail

// The vertices of a part; the alternative's index is the vertex format.
using AnyVertices = detail::AnyVerticesOf<
    std::make_integer_sequence<uint32_t, wux::video::NUM_VERTEX_FORMATS>>::type;

// One part as read, before any OpenGL object exists.
struct MeshPartData {
  std::string name;
  std::string texture;  // relative to the mesh file's folder
  float diffuse = 1.0f;
  float specular = 0.0f;
  int32_t shininess = 0;
  uint32_t flags = 0;  // the vertex format
  AnyVertices vertices;
  std::vector<wux::video::Face> faces;
  uint32_t bonesNeeded = 0;  // highest bone index a skinned vertex uses, plus one

  // V × vertex size + F × 6, as the cache counts it.
  uint32_t size() const;
};

struct MeshData {
  std::vector<MeshPartData> parts;
  MeshShape shape;
};

// Reads a mesh file's text; `name` is the file name errors carry. Throws
// FormatError for a missing token, a malformed number, no part, a negative
// count, a format above 15, a face index at or past the part's vertex count
// (after keeping its low 16 bits), a negative bone index or a part without
// faces.
MeshData parseMesh(std::string_view text, std::string_view name, bool withShape);

class MeshFilePart : public wux::video::MeshSource {
 public:
  // Builds the display list (and loads the texture) of a part as read.
  MeshFilePart(MeshPartData data, const Path& folder, wux::video::GraphicContext& context,
               std::string file);

  virtual uint32_t size() const { return partSize; }
  wux::video::Material* material() override { return &partMaterial; }
  std::shared_ptr<wux::video::DisplayList> displayList() override { return partDisplayList; }

  // Bones the skinned vertices use (0 for a part without bones); a renderer
  // checks it against its armature before drawing.
  uint32_t bonesNeeded() const { return partBones; }
  // Throws FormatError naming the file and the part when the part uses a
  // bone at or past numBones.
  void checkBones(uint32_t numBones) const;

  std::string name;
  std::shared_ptr<wux::video::DisplayList> partDisplayList;
  wux::video::Material partMaterial;
  uint32_t partSize = 0;
  uint32_t partBones = 0;
  std::string file;
};

// The builder of one part's list from its vertex format.
DisplayListContainer createDisplayListContainer(MeshPartData& part,
                                                wux::video::GraphicContext& context);

class MeshFile {
 public:
  using ShapeReceiver = wux::base::Delegate<void(const std::vector<Vector3>&)>;
  using Parts = std::map<std::string, std::shared_ptr<wux::video::MeshSource>, std::less<>>;

  // The parts of the file at path, read once and kept in the cache under the
  // path text. With a receiver it is handed the triangle positions on every
  // call (empty when the cached file was read without them).
  static Parts opCall(const Path& path, wux::video::GraphicContext& context,
                      ShapeReceiver receiver = {});

  MeshFile(const Path& path, wux::video::GraphicContext& context, bool withShape);
  // From text already read; path names the file and its texture folder.
  MeshFile(std::string_view text, const Path& path, wux::video::GraphicContext& context,
           bool withShape);
  virtual ~MeshFile() = default;

  // A new map on every call; of two parts with one name the later wins.
  virtual Parts parts() const;
  virtual uint32_t size() const;
  virtual MeshShape shape() const { return meshShape; }

  std::vector<std::shared_ptr<MeshFilePart>> meshParts;
  MeshShape meshShape;
};

}  // namespace wux::video
