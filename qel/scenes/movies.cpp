/*
 * Builds and runs the movie scenes. startMovie turns a table of boards into the timed events of
 * one EventTimer, whose task fires at most one event per frame. Each fired board becomes an
 * Animator whose updater is bound to a private copy of the board; it moves, turns and scales the
 * board from its key lists and plays its sound and music keys. The table's last event ends the
 * movie by fading the scene out, either on time or when confirm is pressed after a release.
 * runMovie starts the music, builds a local scene, hooks the optional session and blocks in the
 * game loop until the scene ends.
 */
#include "qel/scenes/movies.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/scenes/settings.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"
#include "wux/math/orientation.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/camera.h"
#include "wux/video/plane.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;
using wux::system::Scene;

template <class Key, class Value>
float interpolateKeys(std::span<const Key> keys, float t, Value Key::*value) {
  // Finds the first key later than t. Keys must be in ascending time order. The span must not be
  // empty, since front() and back() are read; the board's update checks each list before it calls.
  size_t i = 0;
  while (i < keys.size() && keys[i].time <= t) ++i;
  // Before the first key the first value holds, and from the last key's time on the last value
  // holds.
  if (i == 0) return float(keys.front().*value);
  if (i == keys.size()) return float(keys.back().*value);
  const Key& a = keys[i - 1];
  const Key& b = keys[i];
  // b.time > t ≥ a.time, so the span is never empty.
  const float r = (b.time - t) / (b.time - a.time);
  return float(a.*value) * r + float(b.*value) * (1.0f - r);
}

// Explicit instantiations for the three key lists the boards use, so code that sees only the
// header's declaration still links.
template float interpolateKeys(std::span<const MovieBoardSource::PositionItem>, float,
                               int32_t MovieBoardSource::PositionItem::*);
template float interpolateKeys(std::span<const MovieBoardSource::RotationItem>, float,
                               float MovieBoardSource::RotationItem::*);
template float interpolateKeys(std::span<const MovieBoardSource::ScaleItem>, float,
                               float MovieBoardSource::ScaleItem::*);

// ---- boards ----

namespace {

constexpr double FADE_LENGTH = 1.5;  // shorter boards show without fading

using Positions = std::span<const MovieBoardSource::PositionItem>;
using Rotations = std::span<const MovieBoardSource::RotationItem>;
using Scales = std::span<const MovieBoardSource::ScaleItem>;

}  // namespace

Animator* MovieBoardSource::create(Scene& scene) const {
  auto texture = wux::video::Texture::Cached(wux::file::Path(picture));
  auto plane = wux::video::createZPlane(texture, scene.gameLoop->graphicContext());
  if (!opaque) plane->material()->blendMode = wux::video::BLEND_ALPHA;
  // The entity plays on a copy of its own: it consumes its sound and music keys.
  auto copy = std::make_shared<MovieBoardSource>(*this);
  // The copy carries the picture's real pixel size, which update uses to scale the plane.
  copy->width = texture->width();
  copy->height = texture->height();
  auto meshes = std::make_shared<MeshList>(MeshList{plane});
  const Animator::UpdaterFactory terminate = terminator(std::string("stand"));
  // The updater is bound to the copy, so update's erasing of sound and music keys never touches
  // the static board table.
  const Animator::UpdaterFactory play =
      pass(Animator::Updater(curry(&MovieBoardSource::update, copy)));
  // Example: a board of length 1.0 gets no fadeOut factory; one of 1.5 or more gets fadeOut as an
  // extra factory.
  if (double(length) >= FADE_LENGTH)
    return Animator::create(scene, nullptr, "stand",
                            loadScreenMesh(meshes, {animation("stand", length)}), terminate, play,
                            fadeOut(plane, opaque));
  return Animator::create(scene, nullptr, "stand",
                          loadScreenMesh(meshes, {animation("stand", length)}), terminate, play);
}

int32_t MovieBoardSource::update(int32_t, Animator* a, Animator::Context*) {
  const float t = float(a->timer.position.time);
  // Only when the timer reports a change are the base scale (half the picture size on each axis)
  // and the depth set; the key lists below can override them every frame.
  if (a->timer.changed) {
    a->scale = Vector3(float(width) * 0.5f, float(height) * 0.5f, a->scale.z);
    a->position.z = depth;
  }
  // At most one sound and one music key per frame, each once its time has passed.
  if (!sounds.empty() && sounds.front().time < t) {
    wux::audio::Sound(wux::file::Path(sounds.front().sound)).play(Vector3(0.0f, 0.0f, 0.0f));
    sounds.erase(sounds.begin());
  }
  if (!bgms.empty() && bgms.front().time < t) {
    playBGM(bgms.front().track);
    bgms.erase(bgms.begin());
  }
  // Each key list animates its own values. An empty list leaves those values as the entity set
  // them.
  if (!rotations.empty())
    a->orientation = *wux::math::getBillboardOrientation(
        interpolateKeys(Rotations(rotations), t, &RotationItem::angle));
  if (!positions.empty()) {
    a->position.x = interpolateKeys(Positions(positions), t, &PositionItem::x);
    a->position.y = interpolateKeys(Positions(positions), t, &PositionItem::y);
  }
  if (!scales.empty()) {
    // A scale key multiplies the full picture size. Example: width 256 and s = 0.5 give scale.x =
    // 128.
    const float s = interpolateKeys(Scales(scales), t, &ScaleItem::scale);
    a->scale.x = float(width) * s;
    a->scale.y = float(height) * s;
  }
  return 0;
}

// ---- the timer ----

std::shared_ptr<EventTimer> EventTimer::opCall(std::vector<Event> events) {
  auto timer = std::make_shared<EventTimer>();
  timer->events = std::move(events);
  return timer;
}

EventTimer* EventTimer::enter(Scene& s) {
  time = 0.0f;
  scene = &s;
  input = std::make_unique<Input>();
  input->state = Input::State::guiPointer;
  assign1PInput(s, input.get());
  confirmHeld = true;
  return this;
}

int32_t EventTimer::execute(int32_t index) {
  // An index past the end ends the task. After the last event, execute returns events.size(), so
  // the task removes itself on its next run.
  if (index < 0 || size_t(index) >= events.size()) return -1;
  const bool confirm = input->gui.buttons[Input::attack];
  // A skip needs a press seen after a release. confirmHeld starts true in enter and only turns
  // false once a frame reads confirm as up.
  if (!confirmHeld && confirm) {
    events.back().action();  // the end board: the scene fades out
    return -1;
  }
  // The device fills the new input only after this task's first run: a
  // confirm still held from the title must not read as released then.
  if (time > 0.0f) confirmHeld = confirm;
  // Time advances before the comparison, so an event at 0 s fires on the first run. Returning
  // index + 1 means two boards with the same start fire on consecutive frames.
  time = float(double(time) + scene->gameLoop->deltaTime());
  if (events[size_t(index)].time > time) return index;
  events[size_t(index)].action();
  return index + 1;
}

namespace {

void showBoard(const MovieBoardSource* board, Scene* scene) {
  Animator* a = board->create(*scene);
  // The board starts at the origin; its position keys, if any, move it from the first update on.
  a->position = Vector3(0.0f, 0.0f, 0.0f);
  a->restart();
}

void endMovie(Scene* scene) { scene->fadeOut(); }

int32_t runTimer(EventTimer* timer, int32_t index) { return timer->execute(index); }

}  // namespace

std::shared_ptr<EventTimer> startMovie(Scene& scene, std::span<const MovieBoardSource> boards) {
  scene.fixedFrame = true;
  std::vector<EventTimer::Event> events;
  events.reserve(boards.size());
  for (const MovieBoardSource& b : boards) {
    EventTimer::Event e;
    e.time = b.start;
    // A board without a picture becomes the end event. The skip path in execute calls
    // events.back(), so the table's last board is expected to be this one.
    if (b.picture.empty())
      e.action = curry(&endMovie, &scene);
    else
      e.action = curry(&showBoard, std::make_shared<const MovieBoardSource>(b), &scene);
    events.push_back(std::move(e));
  }
  std::shared_ptr<EventTimer> timer = EventTimer::opCall(std::move(events));
  timer->enter(scene);
  // Kept by the scene: the input device task reads the timer's input until the scene ends.
  scene.setUnique(MOVIE_TIMER, timer);
  // The task holds only a raw pointer; the MOVIE_TIMER entry in the scene keeps the timer alive
  // while the task runs.
  scene.tasks.add(curry(&runTimer, timer.get()), 0);
  return timer;
}

// ---- the movies ----

namespace {

void runMovie(wux::system::GameLoop& loop, MovieSession& session, Bgm music,
              std::span<const MovieBoardSource> boards) {
  playBGM(music);
  Scene scene(loop);
  scene.camera()->position = Vector3(0.0f, 0.0f, 0.0f);
  startMovie(scene, boards);
  // An empty session (offline) is skipped.
  if (session) session(scene);
  // runScene returns only when the scene ends, so the local scene and the timer it keeps stay
  // valid for the whole movie.
  loop.runScene(curry(&Scene::execute, &scene));
}

}  // namespace

void startOpeningMovie(wux::system::GameLoop& loop, MovieSession session) {
  runMovie(loop, session, Bgm::op, openingMovieBoards());
}

void startBossMovie(wux::system::GameLoop& loop, MovieSession session) {
  runMovie(loop, session, Bgm::bossdemo, bossMovieBoards());
}

void startEndingMovie(wux::system::GameLoop& loop, MovieSession session) {
  runMovie(loop, session, Bgm::ending, endingMovieBoards());
}

void startGembrolEndMovie(wux::system::GameLoop& loop, MovieSession session) {
  runMovie(loop, session, Bgm::ending, gembrolEndMovieBoards());
}

}  // namespace qel
