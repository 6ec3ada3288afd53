// qel.renderers mesh helpers: the parts of a cached mesh file as meshes, and
// the renderers of rigid objects (StaticMesh: icons, coins, logos, boards,
// screen overlays, the terrain). Meshes built over a file part draw with the
// part's own material, shared by every user of the cached file: a factory
// that marks a part (billboard, queue, blend mode) marks it for all of them.
// A file lacking a part the code names is an error when it is loaded, never
// a missing mesh found while drawing. Nothing here allocates per frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"
#include "wux/video/meshfile.h"
#include "wux/video/meshsource.h"

namespace wux::video {
class GraphicContext;
}

namespace qel {

using MeshList = std::vector<std::shared_ptr<wux::video::Mesh>>;

// The graphic context of the animator's game loop.
wux::video::GraphicContext& graphicContextOf(Animator* a);

// Every part of the mesh file at path, in the order its part table yields them.
std::vector<std::shared_ptr<wux::video::MeshSource>> meshFileParts(
    std::string_view path, wux::video::GraphicContext& context,
    wux::video::MeshFile::ShapeReceiver receiver = {});
// One basic mesh per part of the file, in that order.
MeshList loadMeshes(std::string_view path, wux::video::GraphicContext& context);
// A basic mesh over the first part the file's table yields.
std::shared_ptr<wux::video::Mesh> loadFirstMesh(std::string_view path,
                                                wux::video::GraphicContext& context);
// A basic mesh over the named part; throws std::runtime_error
// "<path>: missing part <name>" when the file has no such part.
std::shared_ptr<wux::video::Mesh> loadMeshPart(std::string_view path, std::string_view name,
                                               wux::video::GraphicContext& context);

// Meshes drawn rigidly at the animator's position, orientation and scale;
// the first mesh's material decides the queue.
struct StaticMesh {
  explicit StaticMesh(MeshList meshes);
  wux::video::Material* material();
  void draw(Animator* a);
  MeshList meshes;
};

// A billboard over the first part of the mesh file at path (the part's
// material gets its billboard flag).
RendererFactory loadStaticBillboard(std::string path, std::vector<SimpleAnimation> animations);
// The given meshes (one list shared by every animator of the factory) in the
// screen layer: the first mesh's material gets queue selector 0.
RendererFactory loadScreenMesh(std::shared_ptr<MeshList> meshes,
                               std::vector<SimpleAnimation> animations);
// Every part of the file at path in the screen layer: the first part's
// material gets queue selector 0 and the blend mode; the others keep theirs.
RendererFactory loadScreenMesh(std::string path, wux::video::BlendModes mode,
                               std::vector<SimpleAnimation> animations);
// A textured unit plane of the PNG at path in the screen layer, with the
// animation "stand" of 1 s. The size is accepted and not applied: the
// animator's scale sizes the icon.
RendererFactory loadIcon(std::string path, float size);

}  // namespace qel
