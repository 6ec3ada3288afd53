// A combat frame's effects: 16 particle effects of 4 emitters each (64
// emitters), 16 beams and 8 weapon trails on swinging figures, updated and
// drawn for 300 frames, beside a baseline from the same run: the same 40
// animators with a renderer that queues nothing. Reported per frame;
// "allocs" counts operator new after the first second and must stay 0.
// "gl_objects_first_entry" counts the textures and display lists the effects
// make when built and first drawn; "gl_objects_on_reentry" those made while
// every effect leaves and enters again (its pooled animator keeps what it
// built), which must stay 0. Needs a display (the game loop opens a window):
// run under xvfb-run.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/trail.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/texture.h"

namespace {

size_t glObjectsMade = 0;

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The engine's calls that make GL objects land here first, so the benchmark
// can count them; each forwards to the driver's own.
extern "C" void glGenTextures(GLsizei n, GLuint* names) {
  static const auto real = next<void (*)(GLsizei, GLuint*)>("glGenTextures");
  glObjectsMade += size_t(n);
  real(n, names);
}

extern "C" GLuint glGenLists(GLsizei range) {
  static const auto real = next<GLuint (*)(GLsizei)>("glGenLists");
  glObjectsMade += size_t(range);
  return real(range);
}

namespace {

using qel::Animator;
using qel::Color;
using wux::math::Vector3;

constexpr int PARTICLE_EFFECTS = 16;
constexpr int EMITTERS_EACH = 4;
constexpr int BEAMS = 16;
constexpr int TRAILS = 8;
constexpr int FRAMES = 300;
constexpr int WARM_UP = 60;
constexpr double STEP = 1.0 / 60.0;

bench::FixedLoop& loop() { return bench::fixedLoop(); }

Animator::Spawner noStrike(Animator*, const qel::TrailStrike&) {
  return [](Animator::Starter*) -> Animator* { return nullptr; };
}

// A figure swinging its hips bone: the trail's animation, looping.
qel::RendererFactory figureTable(std::shared_ptr<wux::video::Armature> armature) {
  return [armature](Animator* a) -> qel::Renderer {
    qel::fillTimerTable(a->timer, armature->animationList()->items());
    a->timer.position.index = int32_t(armature->animationList()->indexOf("spin"));
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

qel::RendererFactory nothingDrawn() {
  return [](Animator* a) -> qel::Renderer {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

struct Effects {
  std::vector<Animator*> animators;
  std::vector<Vector3> places;

  void add(Animator* a, Vector3 at) {
    animators.push_back(a);
    places.push_back(at);
  }
  void enterAll() {
    for (size_t i = 0; i < animators.size(); ++i) animators[i]->enter(places[i]);
  }
};

Effects buildEffects(wux::system::Scene& scene, bool drawn) {
  Effects e;
  auto emitters = std::make_shared<std::vector<qel::ParticleEmitter>>();
  for (int i = 0; i < EMITTERS_EACH; ++i)
    emitters->push_back({Vector3(float(i) * 0.4f - 0.6f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)});
  for (int i = 0; i < PARTICLE_EFFECTS; ++i) {
    auto r = drawn ? qel::particle(qel::ParticleShape::smoke, 0.4f, 0.2f, 1.0f, emitters, -1.0f,
                                   Color{90, 90, 110, 255}, Color{200, 200, 220, 255})
                   : nothingDrawn();
    e.add(Animator::create(scene, nullptr, "stand", r),
          Vector3(float(i % 4) * 2.0f - 3.0f, 8.0f, float(i / 4) - 1.5f));
  }
  for (int i = 0; i < BEAMS; ++i) {
    auto r =
        drawn ? qel::beamPolyline(4.0f, 0.2f, 100.0f, 4, qel::BeamColor(i % 7)) : nothingDrawn();
    Animator* a = Animator::create(scene, nullptr, "stand", r);
    e.add(a, Vector3(-4.0f, 10.0f, float(i) * 0.3f - 2.4f));
    a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  }
  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/test/figure.wuxa"));
  auto texture = wux::video::Texture::Cached(wux::file::Path("$LIB/action/beam/green.png"));
  for (int i = 0; i < TRAILS; ++i) {
    Animator* a = drawn ? Animator::create(scene, nullptr, "spin", figureTable(armature),
                                           qel::trajectory(0.0f, 1.0f, Vector3(0.0f, 0.0f, 0.0f),
                                                           Vector3(1.5f, 0.0f, 0.0f), "hips",
                                                           armature, 16, texture, &noStrike))
                        : Animator::create(scene, nullptr, "stand", nothingDrawn());
    e.add(a, Vector3(float(i) * 1.2f - 4.2f, 6.0f, -1.0f));
  }
  return e;
}

void run(benchmark::State& state, bool drawn) {
  bench::FixedLoop& l = loop();
  wux::system::Scene scene(l);
  scene.fade = 0.0f;
  scene.cameras[0]->position = Vector3(0.0f, -2.0f, 1.0f);
  const size_t beforeBuild = glObjectsMade;
  Effects effects = buildEffects(scene, drawn);
  effects.enterAll();
  scene.execute(0);
  const size_t built = glObjectsMade - beforeBuild;
  size_t allocs = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      scene.execute(0);
      if (f >= WARM_UP) allocs += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  // Every effect leaves and enters again, as a pooled effect does.
  for (Animator* a : effects.animators) a->terminate();
  scene.execute(0);
  const size_t made = glObjectsMade;
  effects.enterAll();
  for (int f = 0; f < 10; ++f) scene.execute(0);
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
  state.counters["gl_objects_first_entry"] = double(built);
  state.counters["gl_objects_on_reentry"] = double(glObjectsMade - made);
  state.counters["animators"] = double(effects.animators.size());
}

void runEffects(benchmark::State& state) { run(state, true); }
void runNothingDrawn(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(runNothingDrawn)
    ->Name("baseline/same_animators_nothing_drawn_x300")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runEffects)
    ->Name("effects_64_emitters_16_beams_8_trails_x300")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
