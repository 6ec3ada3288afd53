/*
 * Turns vertex and face arrays of formats 0 to 15 into drawable DisplayLists. Static lists compile
 * immediate-mode calls once into a GL display list; dynamic lists hand GL interleaved client
 * arrays at every draw and let a PrimitiveRenderer issue the draw call. The format number's bits
 * choose which of colour, normal and texture coordinate a vertex carries and sends. Skinned
 * formats blend each vertex by up to four bone matrices into one process-wide scratch, grown when
 * a list is made and again before each skinning, using GraphicContext::skinningMatrices, which the
 * caller sets before draw().
 */
#include "wux/video/genericdisplaylist.h"

#include <GL/gl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "wux/video/context.h"

namespace wux::video {

uint32_t vertexSize(uint32_t format) {
  // Formats from 0 to NUM_VERTEX_FORMATS − 1 index VERTEX_SIZE; any other number throws instead of
  // indexing the table.
  if (format >= NUM_VERTEX_FORMATS) {
    throw std::out_of_range("vertex format " + std::to_string(format) + " is not 0 to 15");
  }
  return VERTEX_SIZE[format];
}

// ---------------------------------------------------------------- vertices

namespace {

template <uint32_t N>
void putVertex(const Vertex<N>& v) {
  // Immediate mode attaches the current colour, normal and texture coordinate to the next
  // glVertex, so those are sent first.
  if constexpr ((N & FORMAT_COLOR) != 0) glColor4ubv(&v.color.r);
  if constexpr ((N & FORMAT_NORMAL) != 0) glNormal3fv(v.normal.data());
  if constexpr ((N & FORMAT_TEXCOORD) != 0) glTexCoord2fv(&v.texCoord.u);
  glVertex3fv(v.position.data());
}

void checkFaces(std::span<const Face> faces, size_t vertexCount, const char* what) {
  // An empty face list throws, as does any index at or past vertexCount; e.g. index 4 with 4
  // vertices reports "names vertex 4 of 4".
  if (faces.empty()) throw std::invalid_argument(std::string(what) + ": no faces");
  for (size_t i = 0; i < faces.size(); ++i) {
    for (uint16_t index : faces[i].indices) {
      if (index >= vertexCount) {
        throw std::out_of_range(std::string(what) + ": face " + std::to_string(i) +
                                " names vertex " + std::to_string(index) + " of " +
                                std::to_string(vertexCount));
      }
    }
  }
}

}  // namespace

// Defines Vertex<N>::put for each format, each sending only the attributes its bits select.
#define WUX_VIDEO_PUT(N) \
  void Vertex<N>::put() const { putVertex(*this); }
WUX_VIDEO_PUT(0)
WUX_VIDEO_PUT(1)
WUX_VIDEO_PUT(2)
WUX_VIDEO_PUT(3)
WUX_VIDEO_PUT(4)
WUX_VIDEO_PUT(5)
WUX_VIDEO_PUT(6)
WUX_VIDEO_PUT(7)
WUX_VIDEO_PUT(8)
WUX_VIDEO_PUT(9)
WUX_VIDEO_PUT(10)
WUX_VIDEO_PUT(11)
WUX_VIDEO_PUT(12)
WUX_VIDEO_PUT(13)
WUX_VIDEO_PUT(14)
WUX_VIDEO_PUT(15)
#undef WUX_VIDEO_PUT

// ---------------------------------------------------------------- renderers

TrianglesRenderer::TrianglesRenderer(std::span<const Face> f) : faces(f.begin(), f.end()) {
  for (const Face& face : faces) {
    // highestIndex ends as the largest index any face names.
    for (uint16_t index : face.indices) highestIndex = std::max<uint32_t>(highestIndex, index);
  }
}

void TrianglesRenderer::draw() {
  // Three indices per face are read straight from the Face array as unsigned shorts, so each Face
  // must be exactly three packed uint16_t.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * faces.size()), GL_UNSIGNED_SHORT,
                 faces.data());
}

TriangleStripRenderer::TriangleStripRenderer(wux::base::Delegate<uint32_t()> count)
    : vertexCount(std::move(count)) {}

void TriangleStripRenderer::draw() {
  // The count is asked at every draw, so an array that changed size draws all its current
  // vertices.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertexCount()));
}

// ---------------------------------------------------------------- static lists

CompiledDisplayList::CompiledDisplayList(GraphicContext& context) : graphicContext(&context) {}

CompiledDisplayList::CompiledDisplayList(const wux::base::Delegate<void()>& body,
                                         GraphicContext& context)
    : graphicContext(&context) {
  compile(body);
}

CompiledDisplayList::~CompiledDisplayList() {
  // listId is 0 when compile never ran or failed, and there is then nothing to delete.
  if (listId != 0) glDeleteLists(listId, 1);
}

void CompiledDisplayList::compile(const wux::base::Delegate<void()>& body) {
  listId = glGenLists(1);
  // glGenLists returns 0 when it cannot make a list.
  if (listId == 0) throw std::runtime_error("couldn't create display list!");
  glNewList(listId, GL_COMPILE);
  try {
    body();
  } catch (...) {
    // The list is closed before it is deleted, and listId reset so the destructor does not delete
    // it again.
    glEndList();
    glDeleteLists(listId, 1);
    listId = 0;
    throw;
  }
  glEndList();
}

void CompiledDisplayList::draw() { glCallList(listId); }

GraphicContext& CompiledDisplayList::context() const { return *graphicContext; }

template <uint32_t N>
StaticDisplayList<N>::StaticDisplayList(std::span<const Vertex<N>> vertices,
                                        std::span<const Face> faces, GraphicContext& context)
    : CompiledDisplayList(context) {
  // Indices are checked before a list is opened, so bad faces throw without leaving GL inside
  // glNewList.
  checkFaces(faces, vertices.size(), "static display list");
  // compile runs the body at once, so the captured spans need only live through this constructor;
  // each face's vertices are copied into the list, shared ones repeated.
  compile([vertices, faces] {
    glBegin(GL_TRIANGLES);
    for (const Face& face : faces) {
      for (uint16_t index : face.indices) vertices[index].put();
    }
    glEnd();
  });
}

template <uint32_t N>
StaticDisplayList<N>::StaticDisplayList(std::span<const Vertex<N>> vertices,
                                        GraphicContext& context)
    : CompiledDisplayList(context) {
  // A strip needs three vertices for its first triangle; fewer throw.
  if (vertices.size() < 3) {
    throw std::invalid_argument("static display list: a strip of " +
                                std::to_string(vertices.size()) + " vertices");
  }
  compile([vertices] {
    glBegin(GL_TRIANGLE_STRIP);
    for (const Vertex<N>& v : vertices) v.put();
    glEnd();
  });
}

template <uint32_t N>
std::unique_ptr<StaticDisplayList<N>> createFanStaticDisplayList(
    std::span<const Vertex<N>> vertices, GraphicContext& context) {
  // A fan takes any number of vertices; no minimum is checked here.
  return std::make_unique<StaticDisplayList<N>>(wux::base::Delegate<void()>([vertices] {
                                                  glBegin(GL_TRIANGLE_FAN);
                                                  for (const Vertex<N>& v : vertices) v.put();
                                                  glEnd();
                                                }),
                                                context);
}

// ---------------------------------------------------------------- skinning

size_t SkinningScratch::lengthFor(size_t current, size_t vertices) {
  // Never shrinks; otherwise the smallest of 1024, 2048, 4096 and so on that holds the vertices,
  // e.g. 3000 gives 4096 and 1024 gives 1024.
  if (current >= vertices) return current;
  size_t length = 1024;
  while (length < vertices) length *= 2;
  return length;
}

void SkinningScratch::grow(size_t vertices) {
  const size_t length = lengthFor(skinnedVertices.size(), vertices);
  if (length == skinnedVertices.size()) return;
  // Positions and normals are kept the same length, normals included for formats without them.
  skinnedVertices.resize(length);
  skinnedNormals.resize(length);
}

SkinningScratch& skinningScratch() {
  // Lives for the whole run: never released.
  static SkinningScratch* scratch = new SkinningScratch();
  return *scratch;
}

namespace {

[[noreturn]] void badBone(size_t vertex, int32_t bone, size_t count) {
  throw std::out_of_range("skinning: vertex " + std::to_string(vertex) + " names bone " +
                          std::to_string(bone) + " of " + std::to_string(count) + " matrices");
}

// The top three rows (translation included) of a weighted sum; the bottom
// row stays (0, 0, 0, 1).
inline void weigh(Matrix& m, float w, const Matrix& a) {
  for (int k = 0; k < 12; ++k) m.m[k] = w * a.m[k];
}
inline void addWeighted(Matrix& m, float w, const Matrix& a) {
  for (int k = 0; k < 12; ++k) m.m[k] = w * a.m[k] + m.m[k];
}

}  // namespace

template <uint32_t N>
requires SkinnedFormat<N>
void skinVertices(std::span<const Vertex<N>> vertices, std::span<const Matrix> matrices,
                  std::span<Vector3> positions, std::span<Vector3> normals) {
  constexpr bool withNormals = (N & FORMAT_NORMAL) != 0;
  // Outputs shorter than the input throw before anything is written; normals are checked only for
  // formats that carry them.
  if (positions.size() < vertices.size() || (withNormals && normals.size() < vertices.size())) {
    throw std::out_of_range("skinning: " + std::to_string(vertices.size()) +
                            " vertices for outputs of " + std::to_string(positions.size()));
  }
  const size_t count = matrices.size();
  auto bone = [&](size_t i, int32_t b) -> const Matrix& {
    // Negative indices wrap to huge unsigned values and fail the same test.
    if (static_cast<uint32_t>(b) >= count) badBone(i, b, count);
    return matrices[static_cast<uint32_t>(b)];
  };
  // The bottom row of blended stays (0, 0, 0, 1) from the identity, since weigh and addWeighted
  // write only the first twelve entries.
  Matrix blended = wux::math::IDENTITY_MATRIX;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex<N>& v = vertices[i];
    const BoneWeights& w = v.weights;
    const Matrix* m;
    // A zero second weight means bone 0 alone, used unscaled whatever w[0] holds. Each later
    // weight is read only while the one before is non-zero: for (0.5, 0.5, 0, 0.3) the result is
    // 0.5·bone 0 + 0.5·bone 1 and bone 3 is ignored.
    if (w[1] == 0.0f) {
      m = &bone(i, v.bones[0]);
    } else {
      weigh(blended, w[0], bone(i, v.bones[0]));
      addWeighted(blended, w[1], bone(i, v.bones[1]));
      if (w[2] != 0.0f) {
        addWeighted(blended, w[2], bone(i, v.bones[2]));
        if (w[3] != 0.0f) addWeighted(blended, w[3], bone(i, v.bones[3]));
      }
      m = &blended;
    }
    m->transform(v.position, positions[i]);
    if constexpr (withNormals) m->rotate(v.normal, normals[i]);
  }
}

// ---------------------------------------------------------------- dynamic lists

template <uint32_t N>
DynamicDisplayList<N>::DynamicDisplayList(std::shared_ptr<const VertexArray> v,
                                          std::unique_ptr<PrimitiveRenderer> r,
                                          GraphicContext& context)
    : vertices(std::move(v)), renderer(std::move(r)), graphicContext(&context) {
  // A null renderer throws before prepare runs.
  if (!renderer) throw std::invalid_argument("dynamic display list: no renderer");
  prepare();
}

template <uint32_t N>
DynamicDisplayList<N>::DynamicDisplayList(std::shared_ptr<const VertexArray> v,
                                          std::span<const Face> faces, GraphicContext& context)
    : vertices(std::move(v)), graphicContext(&context) {
  // prepare runs first: it throws on a null vertex array before checkFaces reads its size.
  prepare();
  checkFaces(faces, vertices->size(), "dynamic display list");
  renderer = std::make_unique<TrianglesRenderer>(faces);
}

template <uint32_t N>
DynamicDisplayList<N>::DynamicDisplayList(std::shared_ptr<const VertexArray> v,
                                          GraphicContext& context)
    : vertices(std::move(v)),
      renderer(std::make_unique<TriangleStripRenderer>(
          wux::base::Delegate<uint32_t()>([this] { return numVertices(); }))),
      graphicContext(&context) {
  prepare();
}

template <uint32_t N>
void DynamicDisplayList<N>::prepare() {
  if (!vertices) throw std::invalid_argument("dynamic display list: no vertex array");
  // Sized at construction so a draw of the array as it was made needs no growth.
  if constexpr (SkinnedFormat<N>) skinningScratch().grow(vertices->size());
}

template <uint32_t N>
void DynamicDisplayList<N>::draw() {
  const VertexArray& array = *vertices;
  // Faces naming vertices the array no longer holds throw here, before GL reads any pointer.
  if (renderer->verticesNeeded() > array.size()) {
    throw std::out_of_range("dynamic display list: faces need " +
                            std::to_string(renderer->verticesNeeded()) +
                            " vertices, the array holds " + std::to_string(array.size()));
  }
  // Each attribute is read from the interleaved Vertex<N> array with the whole vertex as stride;
  // an empty array gives null pointers.
  constexpr GLsizei stride = static_cast<GLsizei>(sizeof(Vertex<N>));
  const Vertex<N>* first = array.data();
  glEnableClientState(GL_VERTEX_ARRAY);
  if constexpr (SkinnedFormat<N>) {
    // Skinned positions and normals come from the packed Vector3 scratch, hence stride 0;
    // skinningMatrices must already hold this mesh's bones.
    skinning(graphicContext->skinningMatrices);
    glVertexPointer(3, GL_FLOAT, 0, skinningScratch().skinnedVertices.data());
  } else {
    glVertexPointer(3, GL_FLOAT, stride, first ? first->position.data() : nullptr);
  }
  if constexpr ((N & FORMAT_TEXCOORD) != 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, first ? &first->texCoord.u : nullptr);
  } else {
    // Arrays this format lacks are disabled, or GL would keep reading those a list of another
    // format enabled.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if constexpr ((N & FORMAT_NORMAL) != 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    if constexpr (SkinnedFormat<N>) {
      glNormalPointer(GL_FLOAT, 0, skinningScratch().skinnedNormals.data());
    } else {
      glNormalPointer(GL_FLOAT, stride, first ? first->normal.data() : nullptr);
    }
    // Normals are renormalised after the model-view transform, since a scaled model matrix changes
    // their length; the flag is left enabled.
    glEnable(GL_NORMALIZE);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if constexpr ((N & FORMAT_COLOR) != 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, first ? &first->color.r : nullptr);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  renderer->draw();
}

template <uint32_t N>
GraphicContext& DynamicDisplayList<N>::context() const {
  return *graphicContext;
}

template <uint32_t N>
uint32_t DynamicDisplayList<N>::numVertices() const {
  return static_cast<uint32_t>(vertices->size());
}

template <uint32_t N>
void DynamicDisplayList<N>::skinning(std::span<const Matrix> matrices) requires SkinnedFormat<N> {
  // Some compilers instantiate this member for every format when the class is
  // explicitly instantiated, so the call is guarded as well as constrained.
  if constexpr (SkinnedFormat<N>) {
    SkinningScratch& scratch = skinningScratch();
    // An owner that refilled the array with more vertices than at
    // construction still gets room rather than a write past the scratch.
    scratch.grow(vertices->size());
    skinVertices<N>(*vertices, matrices, scratch.skinnedVertices, scratch.skinnedNormals);
  }
}

#define WUX_VIDEO_DISPLAYLIST_INSTANCE(N)                                       \
  template class StaticDisplayList<N>;                                          \
  template class DynamicDisplayList<N>;                                         \
  template std::unique_ptr<StaticDisplayList<N>> createFanStaticDisplayList<N>( \
      std::span<const Vertex<N>>, GraphicContext&);
// Static lists, dynamic lists and fans are instantiated for every format from 0 to 15;
// skinVertices only for formats 8 to 15.
WUX_VIDEO_DISPLAYLIST_INSTANCE(0)
WUX_VIDEO_DISPLAYLIST_INSTANCE(1)
WUX_VIDEO_DISPLAYLIST_INSTANCE(2)
WUX_VIDEO_DISPLAYLIST_INSTANCE(3)
WUX_VIDEO_DISPLAYLIST_INSTANCE(4)
WUX_VIDEO_DISPLAYLIST_INSTANCE(5)
WUX_VIDEO_DISPLAYLIST_INSTANCE(6)
WUX_VIDEO_DISPLAYLIST_INSTANCE(7)
WUX_VIDEO_DISPLAYLIST_INSTANCE(8)
WUX_VIDEO_DISPLAYLIST_INSTANCE(9)
WUX_VIDEO_DISPLAYLIST_INSTANCE(10)
WUX_VIDEO_DISPLAYLIST_INSTANCE(11)
WUX_VIDEO_DISPLAYLIST_INSTANCE(12)
WUX_VIDEO_DISPLAYLIST_INSTANCE(13)
WUX_VIDEO_DISPLAYLIST_INSTANCE(14)
WUX_VIDEO_DISPLAYLIST_INSTANCE(15)
#undef WUX_VIDEO_DISPLAYLIST_INSTANCE

#define WUX_VIDEO_SKINNING_INSTANCE(N)                                               \
  template void skinVertices<N>(std::span<const Vertex<N>>, std::span<const Matrix>, \
                                std::span<Vector3>, std::span<Vector3>);
WUX_VIDEO_SKINNING_INSTANCE(8)
WUX_VIDEO_SKINNING_INSTANCE(9)
WUX_VIDEO_SKINNING_INSTANCE(10)
WUX_VIDEO_SKINNING_INSTANCE(11)
WUX_VIDEO_SKINNING_INSTANCE(12)
WUX_VIDEO_SKINNING_INSTANCE(13)
WUX_VIDEO_SKINNING_INSTANCE(14)
WUX_VIDEO_SKINNING_INSTANCE(15)
#undef WUX_VIDEO_SKINNING_INSTANCE

}  // namespace wux::video
