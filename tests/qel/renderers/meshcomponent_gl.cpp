// The mesh component: which queue a struct's draw lands in for every queue
// selector, blend mode and lighting flag, with which key; the fixed key and
// the blended queueing; the struct factory seeing the filled timer table,
// and the queued drawing reading the animator as the frame left it.
#include <gtest/gtest.h>

#include "tests/qel/renderers/renderer_fixture.h"

namespace {

using qel::Animator;
using qeltest::RecordingScene;
using qeltest::RendererTest;
using wux::video::Material;

// Probe stands in for the struct a mesh component draws. It gives out its material and logs the
// animator's position at every draw.
struct Probe {
  explicit Probe(Material* m) : m(m) {}
  Material* material() { return m; }
  void draw(Animator* a) { drawnAt.push_back(a->position); }
  Material* m;
  std::vector<wux::math::Vector3> drawnAt;
};
// With fixedKey queueing, priority becomes the entry's key whatever the material's queue. The test
// below expects -100 where a screen material would otherwise give 32767.
struct FixedProbe : Probe {
  using Probe::Probe;
  static constexpr qel::Queueing QUEUEING = qel::Queueing::fixedKey;
  static constexpr int32_t priority = -100;
};
// With blended queueing, the draw goes to alphaMeshes carrying the animator's position instead of
// a keyed entry.
struct BlendedProbe : Probe {
  using Probe::Probe;
  static constexpr qel::Queueing QUEUEING = qel::Queueing::blended;
};

class MeshComponentTest : public RendererTest {
 protected:
  template <class P>
  Animator* build(std::shared_ptr<P> probe, wux::math::Vector3 at) {
    // Each animator gets a table with one "stand" animation of length 1. It is entered at once, so
    // the next frame() draws it.
    Animator* a = make(qel::meshComponent(std::vector{qel::animation("stand", 1.0)}, probe));
    a->enter(at);
    return a;
  }
  // Which of the scene's queues holds exactly one item.
  std::string filledQueue() {
    // The names follow the order of keyedQueues. A later one-item queue overrides an earlier one,
    // and alphaMeshes is checked last, so it wins.
    const char* names[] = {"opaque screen", "blended screen", "front",
                           "lit middle",    "unlit middle",   "back"};
    std::string found = "none";
    auto queues = recording->keyedQueues();
    for (size_t i = 0; i < queues.size(); ++i)
      if (queues[i]->size() == 1) found = names[i];
    if (recording->alphaMeshes.size() == 1) found = "blended middle";
    return found;
  }
};

TEST_F(MeshComponentTest, QueueByMaterialSelectorBlendAndLighting) {
  using wux::video::BlendModes;
  struct Case {
    int32_t selector;
    bool opaque;
    bool lit;
    const char* queue;
    bool screenKey;
  };
  // Selector 0 goes to the screen queues by opacity with key 32767. Selector 1 always goes to
  // front. Selector 2 fills a middle queue, chosen by lighting, only when opaque. Otherwise an
  // entry is still recorded, but no named queue holds it.
  const Case cases[] = {
      {0, true, false, "opaque screen", true},   {0, true, true, "opaque screen", true},
      {0, false, false, "blended screen", true}, {0, false, true, "blended screen", true},
      {1, true, false, "front", false},          {1, true, true, "front", false},
      {1, false, false, "front", false},         {1, false, true, "front", false},
      {2, true, false, "unlit middle", false},   {2, true, true, "lit middle", false},
      {2, false, false, "none", false},          {2, false, true, "none", false},
      {3, true, false, "none", false},           {3, false, true, "none", false},
      {-1, true, true, "none", false},
  };
  auto material = std::make_shared<Material>();
  auto probe = std::make_shared<Probe>(material.get());
  // One animator and probe serve every case; only the shared material changes between frames.
  build(probe, {1.0f, 2.0f, 0.5f});
  for (const auto& c : cases) {
    for (BlendModes blend : {wux::video::BLEND_ALPHA, wux::video::BLEND_ADDITIVE,
                             wux::video::BLEND_INVERSE_ADDITIVE}) {
      // Opaque cases run once, since the blend mode is only varied for non-opaque materials.
      if (c.opaque && blend != wux::video::BLEND_ALPHA) continue;
      material->queue = c.selector;
      material->lighting = c.lit;
      material->blendMode = c.opaque ? wux::video::BLEND_OPAQUE : blend;
      // Queues are cleared before each frame, so the counts reflect only this case's draw.
      recording->clearQueues();
      frame();
      const std::string what = "selector " + std::to_string(c.selector) + " blend " +
                               std::to_string(material->blendMode) + (c.lit ? " lit" : " unlit");
      EXPECT_EQ(filledQueue(), c.queue) << what;
      ASSERT_EQ(recording->entries.size(), 1u) << what;
      EXPECT_EQ(recording->entries[0].material, material.get()) << what;
      EXPECT_EQ(recording->entries[0].key, c.screenKey ? 32767 : 0) << what;
    }
  }
}

TEST_F(MeshComponentTest, FixedKeyWhateverTheQueueAndBlendedByPosition) {
  Material screen;
  screen.queue = wux::video::QUEUE_SCREEN;
  auto fixed = std::make_shared<FixedProbe>(&screen);
  Material front;
  front.queue = wux::video::QUEUE_FRONT;
  front.blendMode = wux::video::BLEND_ALPHA;
  auto blended = std::make_shared<BlendedProbe>(&front);
  build(fixed, {0.0f, 0.0f, 3.0f});
  build(blended, {4.0f, 5.0f, 6.0f});
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);  // the blended one bypasses Scene.draw
  EXPECT_EQ(recording->entries[0].key, -100);
  EXPECT_EQ(recording->opaqueScreenMeshes.size(), 1u);
  ASSERT_EQ(recording->alphaMeshes.size(), 1u);
  EXPECT_EQ(recording->alphaMeshes.items[0].position.x, 4.0f);
  EXPECT_EQ(recording->alphaMeshes.items[0].position.z, 6.0f);
}

TEST_F(MeshComponentTest, DrawingReadsTheAnimatorAsTheFrameLeftIt) {
  Material m;
  auto probe = std::make_shared<Probe>(&m);
  Animator* a = build(probe, {1.0f, 1.0f, 0.0f});
  frame();
  // The position changes after frame() has queued the draw but before callQueued runs it. drawnAt
  // then holds 7, which shows the draw reads the animator when it runs, not when it was queued.
  a->position = wux::math::Vector3(7.0f, 8.0f, 9.0f);  // a later task moves it
  recording->callQueued();
  ASSERT_EQ(probe->drawnAt.size(), 1u);
  EXPECT_EQ(probe->drawnAt[0].x, 7.0f);
  EXPECT_EQ(a->rendererState, 1);
}

struct Named : Probe {
  Named(Material* m, int32_t run) : Probe(m), runIndex(run) {}
  int32_t runIndex;
};
std::shared_ptr<Named> makeNamed(Material* m, Animator* a) {
  // makeNamed runs once per animator and looks up "run" in that animator's timer table. If the
  // name is missing, construction fails with NoSuchAnimation, as the last test shows.
  return std::make_shared<Named>(m, a->animationIndex("run"));
}

TEST_F(MeshComponentTest, StructFactoryRunsPerAnimatorAfterTheTableIsFilled) {
  Material m;
  auto factory = qel::meshComponent(
      std::vector{qel::animation("stand", 1.0), qel::animation("run", 2.0)}, &makeNamed, &m);
  Animator* a = make(factory);
  Animator* b = make(factory);
  // Animations take table indices in vector order, so "run" is index 1 with length 2.
  EXPECT_EQ(a->timer.indexOf("run"), 1);
  EXPECT_EQ(a->timer.length(1), 2.0);
  a->enter(wux::math::Vector3(0.0f, 0.0f, 0.0f));
  b->enter(wux::math::Vector3(0.0f, 0.0f, 0.0f));
  frame();
  // Each animator gets its own struct. With the default Material, both land in the opaque unlit
  // middle queue.
  EXPECT_EQ(recording->opaqueMiddleUnlitMeshes.size(), 2u);
}

TEST_F(MeshComponentTest, AMissingNameFailsTheAnimatorsConstruction) {
  Material m;
  auto factory = qel::meshComponent(std::vector{qel::animation("stand", 1.0)}, &makeNamed, &m);
  // The table has no "run", so makeNamed's lookup throws inside make.
  EXPECT_THROW(make(factory), qel::NoSuchAnimation);
}

}  // namespace
