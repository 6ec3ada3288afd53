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
#include "wux/system/scene.h"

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
    return {&opaqueScreenMeshes,    &alphaScreenMeshes,       &opaqueFrontMeshes,
            &opaqueMiddleLitMeshes, &opaqueMiddleUnlitMeshes, &opaqueBackMeshes};
  }
  // Calls every queued drawing once, without a camera pass.
  void callQueued() {
    for (auto* q : keyedQueues())
      for (uint32_t i = 0; i < q->items.size(); ++i) q->items[i].draw();
    for (uint32_t i = 0; i < alphaMeshes.items.size(); ++i) alphaMeshes.items[i].draw();
  }
  std::vector<Entry> entries;
};

class RendererTest : public AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    auto s = std::make_unique<RecordingScene>(*loop);
    recording = s.get();
    scene = std::move(s);
  }
  RecordingScene* recording = nullptr;
};

}  // namespace qeltest
