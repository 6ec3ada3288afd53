// Shared by the renderer tests: the animator fixture's window-backed loop
// with a scene that records what renderers queue (material and key) before
// routing it as the engine does, and helpers that run the queued drawings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qel/renderers/meshcomponent.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/video/mesh.h"

namespace qeltest {

class RecordingScene : public wux::system::Scene {
 public:
  struct Entry {
    const wux::video::Material* material;
    int32_t key;
  };
  using Scene::Scene;
  void draw(const wux::video::Material* material, wux::system::DrawCallable drawing,
            int32_t key) override {
    entries.push_back({material, key});
    Scene::draw(material, std::move(drawing), key);
  }
  // Empties every queue, as a frame that is not paused starts.
  void clearQueues() {
    for (auto* q : keyedQueues()) q->clear();
    alphaMeshes.clear();
    entries.clear();
  }
  std::vector<wux::system::OpaqueMeshes*> keyedQueues() {
    return {&opaqueScreenMeshes, &alphaScreenMeshes, &opaqueFrontMeshes, &opaqueMiddleLitMeshes,
            &opaqueMiddleUnlitMeshes};
  }
  // Calls every queued drawing once, without a camera pass.
  void callQueued() {
    for (auto* q : keyedQueues())
      for (uint32_t i = 0; i < q->items.size(); ++i) q->items[i].draw();
    for (uint32_t i = 0; i < alphaMeshes.items.size(); ++i) alphaMeshes.items[i].draw();
  }
  std::vector<Entry> entries;
};

// A mesh that records each draw: where, how turned and scaled, and the state
// of its material at that moment.
class RecordingMesh : public wux::video::Mesh {
 public:
  struct Draw {
    wux::math::Vector3 position;
    wux::math::Orientation orientation;
    wux::math::Vector3 scale;
    bool textured;
    bool lit;
  };
  void draw() override { record({0, 0, 0}, nullptr, {1, 1, 1}); }
  void draw(const wux::math::Vector3& p) override { record(p, nullptr, {1, 1, 1}); }
  void draw(const wux::math::Vector3& p, const wux::math::Orientation* o) override {
    record(p, o, {1, 1, 1});
  }
  void draw(const wux::math::Vector3& p, const wux::math::Orientation* o,
            const wux::math::Vector3& s) override {
    record(p, o, s);
  }
  wux::video::Material* material() override { return &ownMaterial; }

  wux::video::Material ownMaterial;
  std::vector<Draw> draws;

 private:
  void record(const wux::math::Vector3& p, const wux::math::Orientation* o,
              const wux::math::Vector3& s) {
    draws.push_back({p, o ? *o : wux::math::Orientation{}, s, ownMaterial.texture != nullptr,
                     ownMaterial.lighting});
  }
};

// Makes "$LIB/" the data folder the build generated.
inline void useGeneratedData() {
  wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
}

class RendererTest : public AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    useGeneratedData();
    auto s = std::make_unique<RecordingScene>(*loop);
    recording = s.get();
    scene = std::move(s);
  }
  RecordingScene* recording = nullptr;
};

}  // namespace qeltest
