/*
 * Turns cached mesh-file parts into BasicMesh objects and packages them as StaticMesh renderers
 * for the mesh component. The loaders read the file's part table; the factories return
 * meshComponent closures that keep a path or list and build a StaticMesh for each animator when it
 * is created, with that animator's graphic context. The private builders then set flags on the
 * first mesh's material.
 */
#include "qel/renderers/meshes.h"

#include <stdexcept>

#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/plane.h"
#include "wux/video/texture.h"

namespace qel {

using wux::video::BasicMesh;
using wux::video::GraphicContext;
using wux::video::MeshFile;

GraphicContext& graphicContextOf(Animator* a) { return a->scene->gameLoop->graphicContext(); }

// The receiver goes through to the file loader; an empty part table is an error here, so
// loadFirstMesh's front() always has an element.
std::vector<std::shared_ptr<wux::video::MeshSource>> meshFileParts(
    std::string_view path, GraphicContext& context, MeshFile::ShapeReceiver receiver) {
  MeshFile::Parts parts = MeshFile::opCall(wux::file::Path(path), context, std::move(receiver));
  std::vector<std::shared_ptr<wux::video::MeshSource>> out;
  out.reserve(parts.size());
  // Parts keep the table's iteration order; a null part is copied as it is, while loadMeshPart
  // rejects one.
  for (auto& [name, part] : parts) out.push_back(part);
  if (out.empty()) throw std::runtime_error(std::string(path) + ": no parts");
  return out;
}

MeshList loadMeshes(std::string_view path, GraphicContext& context) {
  MeshList out;
  for (auto& part : meshFileParts(path, context)) out.push_back(std::make_shared<BasicMesh>(part));
  return out;
}

std::shared_ptr<wux::video::Mesh> loadFirstMesh(std::string_view path, GraphicContext& context) {
  return std::make_shared<BasicMesh>(meshFileParts(path, context).front());
}

std::shared_ptr<wux::video::Mesh> loadMeshPart(std::string_view path, std::string_view name,
                                               GraphicContext& context) {
  MeshFile::Parts parts = MeshFile::opCall(wux::file::Path(path), context);
  auto it = parts.find(name);
  // A part that is present but null counts as missing, so no mesh is built over nothing.
  if (it == parts.end() || !it->second)
    throw std::runtime_error(std::string(path) + ": missing part " + std::string(name));
  return std::make_shared<BasicMesh>(it->second);
}

StaticMesh::StaticMesh(MeshList list) : meshes(std::move(list)) {
  // Only the first mesh is checked, because material() and the queue choice read it alone.
  if (meshes.empty() || !meshes.front())
    throw std::invalid_argument("static mesh: no mesh to draw");
}

wux::video::Material* StaticMesh::material() { return meshes.front()->material(); }

void StaticMesh::draw(Animator* a) {
  // Every mesh gets the same position, orientation and scale, so a file of several parts moves as
  // one rigid object.
  for (auto& mesh : meshes) mesh->draw(a->position, &a->orientation, a->scale);
}

namespace {

std::shared_ptr<StaticMesh> createStaticBillboard(const std::string& path, Animator* a) {
  auto mesh = loadFirstMesh(path, graphicContextOf(a));
  mesh->material()->billboard = true;
  return std::make_shared<StaticMesh>(MeshList{mesh});
}

// The list is copied into each StaticMesh, while the meshes in it stay shared, so the queue set
// next marks the first mesh for every animator of the factory.
std::shared_ptr<StaticMesh> createScreenMeshes(const std::shared_ptr<MeshList>& meshes, Animator*) {
  auto mesh = std::make_shared<StaticMesh>(*meshes);
  mesh->material()->queue = wux::video::QUEUE_SCREEN;
  return mesh;
}

std::shared_ptr<StaticMesh> createScreenFile(const std::string& path, wux::video::BlendModes mode,
                                             Animator* a) {
  auto mesh = std::make_shared<StaticMesh>(loadMeshes(path, graphicContextOf(a)));
  mesh->material()->queue = wux::video::QUEUE_SCREEN;
  mesh->material()->blendMode = mode;
  return mesh;
}

// The size argument is ignored; the icon is sized by the animator's scale in StaticMesh::draw.
std::shared_ptr<StaticMesh> createIcon(const std::string& path, float, Animator* a) {
  GraphicContext& context = graphicContextOf(a);
  auto plane =
      wux::video::createZPlane(wux::video::Texture::Cached(wux::file::Path(path)), context);
  plane->material()->queue = wux::video::QUEUE_SCREEN;
  return std::make_shared<StaticMesh>(MeshList{plane});
}

}  // namespace

RendererFactory loadStaticBillboard(std::string path, std::vector<SimpleAnimation> animations) {
  return meshComponent(std::move(animations), &createStaticBillboard, std::move(path));
}

RendererFactory loadScreenMesh(std::shared_ptr<MeshList> meshes,
                               std::vector<SimpleAnimation> animations) {
  // Checked once when the factory is made, so an empty list fails where the renderer is configured
  // rather than when an animator is built.
  if (!meshes || meshes->empty()) throw std::invalid_argument("loadScreenMesh: no mesh");
  return meshComponent(std::move(animations), &createScreenMeshes, std::move(meshes));
}

RendererFactory loadScreenMesh(std::string path, wux::video::BlendModes mode,
                               std::vector<SimpleAnimation> animations) {
  return meshComponent(std::move(animations), &createScreenFile, std::move(path), mode);
}

RendererFactory loadIcon(std::string path, float size) {
  // The icon always gets the single "stand" animation of 1 second, whatever path is given.
  return meshComponent(std::vector{animation("stand", 1.0)}, &createIcon, std::move(path), size);
}

}  // namespace qel
