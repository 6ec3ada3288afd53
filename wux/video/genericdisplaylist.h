// wux.video.genericdisplaylist: the engine's geometry containers. Sixteen
// packed vertex layouts chosen by a 4-bit format (texture coordinate, normal,
// colour, bone weights); static lists compiled once into an OpenGL display
// list; dynamic lists drawn every frame from vertex arrays that their owner
// keeps (and may refill), the bone-weighted formats skinned on the processor
// into two scratch arrays shared by every list. Steady-state drawing
// allocates nothing. Indices that come from data (face indices, bone indices,
// formats) are checked: a bad one is an exception naming it, never a read
// outside an array. Main thread only, with the window's context current.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "wux/math/matrix.h"
#include "wux/math/vector.h"
#include "wux/base/curry.h"
#include "wux/video/color.h"
#include "wux/video/displaylist.h"

namespace wux::video {

using wux::math::Matrix;
using wux::math::Vector3;

// Format bits: what a vertex carries besides its position.
enum VertexFormatBits : uint32_t {
  FORMAT_TEXCOORD = 1,  // texCoord
  FORMAT_NORMAL = 2,    // normal
  FORMAT_COLOR = 4,     // color
  FORMAT_BONES = 8      // bones and weights: skinned on the processor
};

inline constexpr uint32_t NUM_VERTEX_FORMATS = 16;

// Bytes of a vertex of each format: the stride of the interleaved arrays.
inline constexpr std::array<uint32_t, NUM_VERTEX_FORMATS> VERTEX_SIZE = {
    12, 20, 24, 32, 16, 24, 28, 36, 44, 52, 56, 64, 48, 56, 60, 68};

// The size of a vertex of a format read from data; throws std::out_of_range
// naming the format when it is not 0 to 15.
uint32_t vertexSize(uint32_t format);

struct TexCoord {
  float u = std::numeric_limits<float>::quiet_NaN();
  float v = std::numeric_limits<float>::quiet_NaN();
};

using BoneIndices = std::array<int32_t, 4>;
using BoneWeights = std::array<float, 4>;
inline constexpr float WEIGHT_NOT_SET = std::numeric_limits<float>::quiet_NaN();
inline constexpr BoneWeights NO_WEIGHTS = {WEIGHT_NOT_SET, WEIGHT_NOT_SET, WEIGHT_NOT_SET,
                                           WEIGHT_NOT_SET};

// Packed vertex records, fields in this order and only those present:
// position, texCoord, normal, color, bones, weights. Floats start NaN, bones 0,
// colour (0, 0, 0, 255). put() emits the vertex in immediate mode, the
// attributes before the position (bones and weights are not emitted).
template <uint32_t N>
struct Vertex;

// clang-format off
template <> struct Vertex<0> { Vector3 position; void put() const; };
template <> struct Vertex<1> { Vector3 position; TexCoord texCoord; void put() const; };
template <> struct Vertex<2> { Vector3 position; Vector3 normal; void put() const; };
template <> struct Vertex<3> { Vector3 position; TexCoord texCoord; Vector3 normal; void put() const; };
template <> struct Vertex<4> { Vector3 position; Color color; void put() const; };
template <> struct Vertex<5> { Vector3 position; TexCoord texCoord; Color color; void put() const; };
template <> struct Vertex<6> { Vector3 position; Vector3 normal; Color color; void put() const; };
template <> struct Vertex<7> { Vector3 position; TexCoord texCoord; Vector3 normal; Color color; void put() const; };
template <> struct Vertex<8> { Vector3 position; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<9> { Vector3 position; TexCoord texCoord; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<10> { Vector3 position; Vector3 normal; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<11> { Vector3 position; TexCoord texCoord; Vector3 normal; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<12> { Vector3 position; Color color; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<13> { Vector3 position; TexCoord texCoord; Color color; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<14> { Vector3 position; Vector3 normal; Color color; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };
template <> struct Vertex<15> { Vector3 position; TexCoord texCoord; Vector3 normal; Color color; BoneIndices bones{}; BoneWeights weights = NO_WEIGHTS; void put() const; };

// The records are handed to OpenGL as interleaved arrays: their sizes and
// field offsets are fixed.
static_assert(sizeof(Vertex<0>) == 12 && VERTEX_SIZE[0] == 12);
static_assert(sizeof(Vertex<1>) == 20 && VERTEX_SIZE[1] == 20 && offsetof(Vertex<1>, texCoord) == 12);
static_assert(sizeof(Vertex<2>) == 24 && VERTEX_SIZE[2] == 24 && offsetof(Vertex<2>, normal) == 12);
static_assert(sizeof(Vertex<3>) == 32 && VERTEX_SIZE[3] == 32 && offsetof(Vertex<3>, texCoord) == 12 && offsetof(Vertex<3>, normal) == 20);
static_assert(sizeof(Vertex<4>) == 16 && VERTEX_SIZE[4] == 16 && offsetof(Vertex<4>, color) == 12);
static_assert(sizeof(Vertex<5>) == 24 && VERTEX_SIZE[5] == 24 && offsetof(Vertex<5>, texCoord) == 12 && offsetof(Vertex<5>, color) == 20);
static_assert(sizeof(Vertex<6>) == 28 && VERTEX_SIZE[6] == 28 && offsetof(Vertex<6>, normal) == 12 && offsetof(Vertex<6>, color) == 24);
static_assert(sizeof(Vertex<7>) == 36 && VERTEX_SIZE[7] == 36 && offsetof(Vertex<7>, texCoord) == 12 && offsetof(Vertex<7>, normal) == 20 && offsetof(Vertex<7>, color) == 32);
static_assert(sizeof(Vertex<8>) == 44 && VERTEX_SIZE[8] == 44 && offsetof(Vertex<8>, bones) == 12 && offsetof(Vertex<8>, weights) == 28);
static_assert(sizeof(Vertex<9>) == 52 && VERTEX_SIZE[9] == 52 && offsetof(Vertex<9>, texCoord) == 12 && offsetof(Vertex<9>, bones) == 20 && offsetof(Vertex<9>, weights) == 36);
static_assert(sizeof(Vertex<10>) == 56 && VERTEX_SIZE[10] == 56 && offsetof(Vertex<10>, normal) == 12 && offsetof(Vertex<10>, bones) == 24 && offsetof(Vertex<10>, weights) == 40);
static_assert(sizeof(Vertex<11>) == 64 && VERTEX_SIZE[11] == 64 && offsetof(Vertex<11>, texCoord) == 12 && offsetof(Vertex<11>, normal) == 20 && offsetof(Vertex<11>, bones) == 32 && offsetof(Vertex<11>, weights) == 48);
static_assert(sizeof(Vertex<12>) == 48 && VERTEX_SIZE[12] == 48 && offsetof(Vertex<12>, color) == 12 && offsetof(Vertex<12>, bones) == 16 && offsetof(Vertex<12>, weights) == 32);
static_assert(sizeof(Vertex<13>) == 56 && VERTEX_SIZE[13] == 56 && offsetof(Vertex<13>, texCoord) == 12 && offsetof(Vertex<13>, color) == 20 && offsetof(Vertex<13>, bones) == 24 && offsetof(Vertex<13>, weights) == 40);
static_assert(sizeof(Vertex<14>) == 60 && VERTEX_SIZE[14] == 60 && offsetof(Vertex<14>, normal) == 12 && offsetof(Vertex<14>, color) == 24 && offsetof(Vertex<14>, bones) == 28 && offsetof(Vertex<14>, weights) == 44);
static_assert(sizeof(Vertex<15>) == 68 && VERTEX_SIZE[15] == 68 && offsetof(Vertex<15>, texCoord) == 12 && offsetof(Vertex<15>, normal) == 20 && offsetof(Vertex<15>, color) == 32 && offsetof(Vertex<15>, bones) == 36 && offsetof(Vertex<15>, weights) == 52);
// clang-format on

template <uint32_t N>
concept SkinnedFormat = (N & FORMAT_BONES) != 0;

// One triangle: three vertex indices.
struct Face {
  std::array<uint16_t, 3> indices;
};
static_assert(sizeof(Face) == 6);

// The draw call of a dynamic list, issued against the arrays it has set.
class PrimitiveRenderer {
 public:
  virtual ~PrimitiveRenderer() = default;
  virtual void draw() = 0;
  // Vertices the arrays must hold for draw() to read only inside them.
  virtual uint32_t verticesNeeded() const { return 0; }
};

class TrianglesRenderer : public PrimitiveRenderer {
 public:
  explicit TrianglesRenderer(std::span<const Face> faces);  // copies the faces
  void draw() override;
  uint32_t verticesNeeded() const override { return highestIndex + 1u; }

  std::vector<Face> faces;  // fixed once made: verticesNeeded() is read from them then

 private:
  uint32_t highestIndex = 0;
};

class TriangleStripRenderer : public PrimitiveRenderer {
 public:
  explicit TriangleStripRenderer(wux::base::Delegate<uint32_t()> vertexCount);
  void draw() override;

  wux::base::Delegate<uint32_t()> vertexCount;
};

// Geometry compiled once into an OpenGL display list and replayed with one
// call. The vertex and face arrays are not kept. The constructors throw
// "couldn't create display list!" when OpenGL gives no list name,
// std::invalid_argument for too few vertices or no face, and
// std::out_of_range for a face index past the vertices.
class CompiledDisplayList : public DisplayList {
 public:
  CompiledDisplayList(const wux::base::Delegate<void()>& body, GraphicContext& context);
  ~CompiledDisplayList() override;
  CompiledDisplayList(const CompiledDisplayList&) = delete;
  CompiledDisplayList& operator=(const CompiledDisplayList&) = delete;

  void draw() override;
  GraphicContext& context() const override;

  uint32_t listId = 0;
  GraphicContext* graphicContext;

 protected:
  explicit CompiledDisplayList(GraphicContext& context);
  void compile(const wux::base::Delegate<void()>& body);
};

template <uint32_t N>
class StaticDisplayList : public CompiledDisplayList {
 public:
  using CompiledDisplayList::CompiledDisplayList;
  // Indexed triangles: at least one face.
  StaticDisplayList(std::span<const Vertex<N>> vertices, std::span<const Face> faces,
                    GraphicContext& context);
  // A triangle strip: at least three vertices.
  StaticDisplayList(std::span<const Vertex<N>> vertices, GraphicContext& context);
};

// Scratch storage of the skinned formats: positions and normals of the list
// being drawn. Both arrays keep one length, start empty and only grow, to
// 1024 doubled until it holds the largest list seen.
struct SkinningScratch {
  std::vector<Vector3> skinnedVertices;
  std::vector<Vector3> skinnedNormals;

  void grow(size_t vertices);
  // The length grow() gives for a current length and a vertex count.
  static size_t lengthFor(size_t current, size_t vertices);
};

// The scratch arrays shared by every skinned dynamic list of the run.
SkinningScratch& skinningScratch();

// Skins vertices into positions (and normals for formats with one): each
// vertex by its first bone alone when its second weight is 0, else by the
// weighted sum of the top three rows of up to four bone matrices, stopping at
// the first zero weight from the second on (weights not normalised; NaN
// counts as non-zero). Throws std::out_of_range naming the vertex when a bone
// it uses is not below matrices.size(), or when the outputs are too short.
template <uint32_t N>
requires SkinnedFormat<N>
void skinVertices(std::span<const Vertex<N>> vertices, std::span<const Matrix> matrices,
                  std::span<Vector3> positions, std::span<Vector3> normals);

// Geometry drawn every frame from OpenGL vertex arrays over an array its
// owner keeps and may refill between draws. The bone-weighted formats are
// skinned first with the context's skinningMatrices.
template <uint32_t N>
class DynamicDisplayList : public DisplayList {
 public:
  using VertexArray = std::vector<Vertex<N>>;

  DynamicDisplayList(std::shared_ptr<const VertexArray> vertices,
                     std::unique_ptr<PrimitiveRenderer> renderer, GraphicContext& context);
  // Indexed triangles: at least one face, every index below the vertex count.
  DynamicDisplayList(std::shared_ptr<const VertexArray> vertices, std::span<const Face> faces,
                     GraphicContext& context);
  // A triangle strip over the whole current array.
  DynamicDisplayList(std::shared_ptr<const VertexArray> vertices, GraphicContext& context);
  DynamicDisplayList(const DynamicDisplayList&) = delete;
  DynamicDisplayList& operator=(const DynamicDisplayList&) = delete;

  // Throws std::out_of_range when the array became shorter than its faces
  // need, or (skinned) when a vertex names a bone past the skinning matrices.
  void draw() override;
  GraphicContext& context() const override;
  uint32_t numVertices() const;
  // Skins the current vertices into the shared scratch arrays.
  void skinning(std::span<const Matrix> matrices) requires SkinnedFormat<N>;

  std::shared_ptr<const VertexArray> vertices;
  std::unique_ptr<PrimitiveRenderer> renderer;
  GraphicContext* graphicContext;

 private:
  void prepare();
};

template <uint32_t N>
std::unique_ptr<StaticDisplayList<N>> createStaticDisplayList(std::span<const Vertex<N>> vertices,
                                                              GraphicContext& context) {
  return std::make_unique<StaticDisplayList<N>>(vertices, context);
}

template <uint32_t N>
std::unique_ptr<StaticDisplayList<N>> createStaticDisplayList(
    const std::vector<Vertex<N>>& vertices, GraphicContext& context) {
  return createStaticDisplayList<N>(std::span<const Vertex<N>>(vertices), context);
}

template <uint32_t N>
std::unique_ptr<DynamicDisplayList<N>> createDynamicDisplayList(
    std::shared_ptr<const std::vector<Vertex<N>>> vertices, GraphicContext& context) {
  return std::make_unique<DynamicDisplayList<N>>(std::move(vertices), context);
}

// The owner keeps a writable handle on the same array and refills it.
template <uint32_t N>
std::unique_ptr<DynamicDisplayList<N>> createDynamicDisplayList(
    std::shared_ptr<std::vector<Vertex<N>>> vertices, GraphicContext& context) {
  return std::make_unique<DynamicDisplayList<N>>(std::move(vertices), context);
}

// A static triangle fan over the vertices (any count).
template <uint32_t N>
std::unique_ptr<StaticDisplayList<N>> createFanStaticDisplayList(
    std::span<const Vertex<N>> vertices, GraphicContext& context);

template <uint32_t N>
std::unique_ptr<StaticDisplayList<N>> createFanStaticDisplayList(
    const std::vector<Vertex<N>>& vertices, GraphicContext& context) {
  return createFanStaticDisplayList<N>(std::span<const Vertex<N>>(vertices), context);
}

#define WUX_VIDEO_DISPLAYLIST_EXTERN(N)                                                \
  extern template class StaticDisplayList<N>;                                          \
  extern template class DynamicDisplayList<N>;                                         \
  extern template std::unique_ptr<StaticDisplayList<N>> createFanStaticDisplayList<N>( \
      std::span<const Vertex<N>>, GraphicContext&);
WUX_VIDEO_DISPLAYLIST_EXTERN(0)
WUX_VIDEO_DISPLAYLIST_EXTERN(1)
WUX_VIDEO_DISPLAYLIST_EXTERN(2)
WUX_VIDEO_DISPLAYLIST_EXTERN(3)
WUX_VIDEO_DISPLAYLIST_EXTERN(4)
WUX_VIDEO_DISPLAYLIST_EXTERN(5)
WUX_VIDEO_DISPLAYLIST_EXTERN(6)
WUX_VIDEO_DISPLAYLIST_EXTERN(7)
WUX_VIDEO_DISPLAYLIST_EXTERN(8)
WUX_VIDEO_DISPLAYLIST_EXTERN(9)
WUX_VIDEO_DISPLAYLIST_EXTERN(10)
WUX_VIDEO_DISPLAYLIST_EXTERN(11)
WUX_VIDEO_DISPLAYLIST_EXTERN(12)
WUX_VIDEO_DISPLAYLIST_EXTERN(13)
WUX_VIDEO_DISPLAYLIST_EXTERN(14)
WUX_VIDEO_DISPLAYLIST_EXTERN(15)
#undef WUX_VIDEO_DISPLAYLIST_EXTERN

#define WUX_VIDEO_SKINNING_EXTERN(N)                                                        \
  extern template void skinVertices<N>(std::span<const Vertex<N>>, std::span<const Matrix>, \
                                       std::span<Vector3>, std::span<Vector3>);
WUX_VIDEO_SKINNING_EXTERN(8)
WUX_VIDEO_SKINNING_EXTERN(9)
WUX_VIDEO_SKINNING_EXTERN(10)
WUX_VIDEO_SKINNING_EXTERN(11)
WUX_VIDEO_SKINNING_EXTERN(12)
WUX_VIDEO_SKINNING_EXTERN(13)
WUX_VIDEO_SKINNING_EXTERN(14)
WUX_VIDEO_SKINNING_EXTERN(15)
#undef WUX_VIDEO_SKINNING_EXTERN

}  // namespace wux::video
