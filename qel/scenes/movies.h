// qel.main, movies: the opening, the boss movie, the ending and the gembrol
// end movie, each a scene of picture boards drawn in a 512 × 512 frame. A
// timer task fires one board per frame at most, at the board's start time;
// a board shows its picture for its length, fading in and out when it lasts
// 1.5 s or more, moved, turned and scaled by key lists, and plays its sounds
// and music keys. The end board fades the scene out; confirm, pressed after
// a release, skips to it. The board tables are static; each board entity
// works on its own copy. A movie scene lives only while its function runs;
// pictures missing from the data folder end the client (texture errors).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/bgm.h"
#include "qel/core/input.h"

namespace wux::system {
class GameLoop;
class Scene;
}  // namespace wux::system

namespace qel {

struct MovieBoardSource {
  struct PositionItem {
    float time;
    int32_t x, y;
  };
  struct RotationItem {
    float time;
    float angle;  // radians
  };
  struct ScaleItem {
    float time;
    float scale;
  };
  struct SEItem {
    float time;
    std::string sound;
  };
  struct BGMItem {
    float time;
    Bgm track;  // none stops the music
  };

  std::string picture;  // empty: the end board
  float start = 0.0f;   // seconds into the movie
  float length = 0.0f;  // seconds shown
  bool opaque = true;   // full pictures; overlays are alpha blended
  std::vector<PositionItem> positions;
  std::vector<RotationItem> rotations;
  std::vector<ScaleItem> scales;
  int32_t width = 0;  // the picture's pixels, filled when the board is made
  int32_t height = 0;
  float depth = 0.0f;  // z in the screen layer: orders the boards
  std::vector<SEItem> sounds;
  std::vector<BGMItem> bgms;

  // Makes the board's entity in the scene (not entered).
  Animator* create(wux::system::Scene& scene) const;
  // The entity's updater, on the entity's own copy; returns 0.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Key interpolation at t over keys of ascending times: the first value
// before the first key, the last after the last, linear in between; keys of
// equal times make a jump.
template <class Key, class Value>
float interpolateKeys(std::span<const Key> keys, float t, Value Key::*value);

// Fires one event per frame at most, in order, each once its time is reached.
struct EventTimer {
  struct Event {
    Delegate<void()> action;
    float time = 0.0f;
  };

  std::vector<Event> events;
  std::unique_ptr<Input> input;
  float time = 0.0f;
  wux::system::Scene* scene = nullptr;
  bool confirmHeld = true;

  static std::shared_ptr<EventTimer> opCall(std::vector<Event> events);
  // Starts the timer task in the scene (first list, priority 0) with an input
  // of player 1's device; a confirm held at this moment must be released first.
  EventTimer* enter(wux::system::Scene& scene);
  int32_t execute(int32_t index);
};

// The scene key under which a movie scene keeps its timer.
inline constexpr const char* MOVIE_TIMER = "movie-timer";

// Sets up a movie of boards on the scene: a fixed 512 × 512 frame and the
// timer of its boards, kept by the scene.
std::shared_ptr<EventTimer> startMovie(wux::system::Scene& scene,
                                       std::span<const MovieBoardSource> boards);

// The board tables of the four movies.
std::span<const MovieBoardSource> openingMovieBoards();
std::span<const MovieBoardSource> bossMovieBoards();
std::span<const MovieBoardSource> endingMovieBoards();
std::span<const MovieBoardSource> gembrolEndMovieBoards();

// Hands a movie scene to the online session so its mails keep being read;
// empty offline.
using MovieSession = Delegate<void(wux::system::Scene&)>;

// Build and run one movie scene to its end with the game loop. The caller
// clears the resource cache around a movie (the location loop does).
void startOpeningMovie(wux::system::GameLoop& loop, MovieSession session);
void startBossMovie(wux::system::GameLoop& loop, MovieSession session);
void startEndingMovie(wux::system::GameLoop& loop, MovieSession session);
void startGembrolEndMovie(wux::system::GameLoop& loop, MovieSession session);

}  // namespace qel
