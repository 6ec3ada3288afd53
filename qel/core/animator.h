// qel.animator: the game's one entity type and the combinators that compose
// its behaviour. An Animator is a plain record (pose, animation clock,
// collision and combat data) plus two bound callables, the updater and the
// renderer, built from small components; nothing derives from it.
// Ownership: Animator::create registers every animator in its scene's
// AnimatorRegistry (scene key "animators"); the scene frees them all when it
// is dropped, never one by one. Components, events and pools hold raw
// animator pointers and live as long as the animator they were bound to.
// A frame allocates nothing: tasks and component tables are built once, and
// update() keeps its context on the stack. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qel/core/capacity.h"
#include "wux/base/curry.h"
#include "wux/base/tasklist.h"
#include "wux/math/orientation.h"
#include "wux/math/vector.h"
#include "wux/physics/dispatcher.h"

namespace wux::system {
class Scene;
}
namespace wux::physics {
class Shape;
class World;
}  // namespace wux::physics

namespace qel {

using wux::base::Delegate;
using wux::math::Orientation;
using wux::math::Vector3;

struct Input;

// What an animator's collision shape does to the animators it touches: a
// body is what attacks, picks and talks reach; two bodies never interact.
enum class CollisionType : int32_t { body = 0, attack = 1, pick = 2, talk = 3 };

// The bits of a collision result: the collision rule sets them on both sides
// of a contact, the transition predicates consume them.
struct CollisionResult {
  enum Bit : int32_t { none = 0, hit = 1, guarded = 2, knockedOut = 4, picked = 8, talk = 16 };
};

// Collision groups, one bit each: the physics filters of testers and bodies
// use them, the collision rule reads players (online ownership) and
// neutral (no drain).
struct CollisionGroup {
  enum Bit : uint16_t {
    neutral = 1,  // terrain and neutral objects, the default
    players = 2,  // the local players
    enemies = 4,
    triggers = 8,  // pick zones and talk triggers
    items = 16,    // dropped items
    signboards = 32,
  };
};

// A name the animation table lacks: the message is the name, ": no such
// animation!" and the names the table holds, each followed by a blank.
class NoSuchAnimation : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

struct Animator {
  struct Context;
  struct Starter;
  struct CollisionContext;
  // The 72-byte state record of online play; defined by the remote state module.
  struct RemoteState;

  using Updater = Delegate<int32_t(int32_t state, Animator*, Context*)>;
  using Renderer = Updater;
  using UpdaterFactory = Delegate<Updater(Animator*)>;
  using Event = Delegate<void(Animator*)>;
  using EventFactory = Delegate<Event(Animator*)>;
  using Spawner = Delegate<Animator*(Starter*)>;
  using SpawnerFactory = Delegate<Spawner(Animator*)>;
  using CollisionHandler = Delegate<void(Animator*, CollisionContext)>;
  using HandlerFactory = Delegate<CollisionHandler(Animator*)>;
  using Predicate = Delegate<bool(int32_t* state, Animator*, Context*)>;
  using Create = Delegate<Animator*()>;

  // The animation clock. Indices run 0.. in the order the renderer factory
  // registered the names.
  struct Timer {
    struct Position {
      int32_t index = 0;
      double time = std::numeric_limits<double>::quiet_NaN();  // until the first start
    };

    std::map<std::string, int32_t, std::less<>> indices;
    std::vector<double> lengths;
    Position position;
    bool ended = false;    // reached its length in the last update and wrapped
    bool changed = false;  // a different animation began, or the time went back

    // Registers a name at the next index (renderer factories call it);
    // a name already present keeps its index and takes the new length.
    int32_t add(std::string_view name, double length);
    // Index of the name, or -1.
    int32_t indexOf(std::string_view name) const;
    // Length of an index; NaN outside the table.
    double length(int32_t index) const;
    void update(Position p);
    // time / length, 0 while the time is not positive (not clamped).
    double progress() const;
  };

  struct Context {
    double dt = 0.0;
    Timer::Position position;  // where the timer goes at the end of this update
  };

  struct Collision {
    using Type = CollisionType;
    using Result = int32_t;  // a set of CollisionResult bits
    using Group = uint16_t;  // one CollisionGroup bit

    // The victims one attack has hit; a full list spares every further one.
    struct BlackList {
      Animator* entries[4] = {};
      uint32_t count = 0;
      // True when a is listed or the list is full; otherwise lists a.
      bool has(Animator* a);
      void clear() { count = 0; }
    };

    Type type = CollisionType::body;
    Result result = CollisionResult::none;
    float freeze = 0.0f;  // hit-stop: positive attacking, negative hit; counts toward 0
    Vector3 contact;      // NaN until the first contact
    BlackList blackList;
    Animator* other = nullptr;
    CollisionHandler handler;
  };

  struct Starter {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Orientation orientation;
    Collision::Group group = CollisionGroup::neutral;
  };

  // What the factories of GUI animators are given.
  struct Source {
    wux::system::Scene* scene = nullptr;
    Input* input = nullptr;
    Animator* parent = nullptr;
  };

  struct Attack {
    int32_t damage = 1;
    float freeze = 0.5f;
    float knockback = 1.0f;
    float angle = 0.0f;
  };

  struct Regist {
    Fraction rate;
    float knockbackRate = 1.0f;
    float invincibility = 0.0f;  // above 0 the animator cannot be hit
  };

  struct CollisionContext {
    int32_t damage = 0;
    Vector3 impulse;
    double freeze = 0.0;
    Vector3 contact;
    Vector3 direction;
    Collision::Result result = CollisionResult::none;
    Animator* other = nullptr;
  };

  // The link to the online session, which makes it.
  struct RemoteController {
    uint16_t id = 0;
    int32_t koIndex = 0;
    Delegate<void(RemoteState*)> send;
    Delegate<RemoteState*(bool& more)> receive;
  };

  // Builds an animator in scene (not entered): the renderer factory first,
  // so the animation table is complete, then the non-null updater factories
  // in order, packed into one updater. A start name the table lacks falls
  // back to the first name in byte order; a table left empty, or a factory
  // asking for a missing name, throws NoSuchAnimation. The scene owns it.
  static Animator* create(wux::system::Scene& scene, Input* input, Animator* parent,
                          std::string_view startAnimation, UpdaterFactory rendererFactory,
                          std::span<const UpdaterFactory> updaterFactories);
  template <class... F>
  static Animator* create(wux::system::Scene& scene, Input* input, Animator* parent,
                          std::string_view startAnimation, UpdaterFactory rendererFactory,
                          F&&... updaterFactories) {
    const UpdaterFactory list[] = {UpdaterFactory(std::forward<F>(updaterFactories))...,
                                   UpdaterFactory()};
    return create(scene, input, parent, startAnimation, std::move(rendererFactory),
                  std::span<const UpdaterFactory>(list, sizeof...(F)));
  }
  template <class... F>
  static Animator* create(wux::system::Scene& scene, Input* input, std::string_view startAnimation,
                          UpdaterFactory rendererFactory, F&&... updaterFactories) {
    return create(scene, input, static_cast<Animator*>(nullptr), startAnimation,
                  std::move(rendererFactory), std::forward<F>(updaterFactories)...);
  }

  // Builds a left animator (no use) over again in place, as create builds
  // a new one in the same scene: every field back to its default, then the
  // factories. Its components are dropped; whoever still holds it must
  // hold it as the new one. std::logic_error while it is in use.
  void remake(Input* input, Animator* parent, std::string_view startAnimation,
              UpdaterFactory rendererFactory, std::span<const UpdaterFactory> updaterFactories);

  Animator() = default;
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  // Enters at the starter's pose when free; returns this in every case.
  Animator* enter(Starter* s);
  // Default orientation, the neutral group.
  Animator* enter(const Vector3& p);
  Animator* enterWithStarter(Starter* s) { return enter(s); }
  Animator* enterWithAnimator(Animator* a);
  // Enters again at its own pose when free.
  bool restart();
  // Resets the per-entry state and runs the enter events.
  void start();
  // The animator leaves at its next update.
  void terminate() { terminated = true; }
  // Runs the leave events and releases the use.
  void leave();
  bool isFree() const;

  // The per-frame task of an ordinary animator.
  int32_t update(int32_t state);
  // The tasks of a sender and of a mirror in online play.
  int32_t updateAfterSend(int32_t state);
  int32_t remoteUpdate(int32_t state);
  // The common end of both tasks' frames: leaves when it or its parent was
  // terminated (-1), else sets the motion and runs the renderer (1).
  int32_t finishFrame(Context* context);

  // onEnter must not be null; a null onLeave is skipped.
  void addEvent(Event onEnter, Event onLeave);
  // Makes parent the parent; the parent's every start restarts this one.
  void sync(Animator* parent);
  // The scene's physics world ("world"), made on first use.
  wux::physics::World* world();
  wux::physics::CollisionObjectContainer collisionContainer();
  // Horizontal movement of the last update, squared, in single precision.
  double squareDeltaPosition() const;
  // Every animation name in byte order, each followed by one blank.
  std::string animationNames() const;
  // Index of the name; a missing name throws NoSuchAnimation.
  int32_t animationIndex(std::string_view name) const;

  // Spawns through s at a local offset, facing a local direction, in this group.
  Animator* execute(const Vector3& offset, const Vector3& direction, const Spawner& s);
  // Physics queries that report every touch to the collision dispatcher
  // with this animator's container. They skip the animator's own group and,
  // unless touchNeutral is set, the neutral group.
  Delegate<void(Vector3 from, Vector3 to)> tester(std::shared_ptr<wux::physics::Shape> shape,
                                                  bool touchNeutral);
  Delegate<void()> contactTester(std::shared_ptr<wux::physics::Shape> shape, bool touchNeutral);
  // The mask is fixed from the group the animator has when the tester is made.
  Delegate<void(Vector3 offset)> contactTesterOffset(std::shared_ptr<wux::physics::Shape> shape,
                                                     bool touchNeutral);

  Animator* parent = nullptr;
  wux::system::Scene* scene = nullptr;
  Input* input = nullptr;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Orientation orientation;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 previousPosition{0.0f, 0.0f, 0.0f};
  Renderer renderer;
  Updater updater;
  Timer timer;
  int32_t useCount = 0;
  bool secondList = false;
  int32_t priority = 0;
  Collision::Group group = CollisionGroup::neutral;
  std::string startAnimation;
  Event motionSetter;
  std::vector<Event> leaveEvents;
  std::vector<Event> enterEvents;
  Capacity life;
  Collision collision;
  Attack attack;
  Regist regist;
  std::vector<std::string> skills;
  std::shared_ptr<RemoteController> remote;
  bool terminated = false;
  int32_t rendererState = 0;
  int32_t updaterState = 0;

 private:
  wux::base::Task& task();
  // What create and remake share: the fields and components they set.
  void build(Input* input, Animator* parent, std::string_view startAnimation,
             UpdaterFactory rendererFactory, std::span<const UpdaterFactory> updaterFactories);
  // The update task is bound when the animator is made, the remote ones at
  // their first entry; entering reuses them and allocates nothing.
  wux::base::Task updateTask_;
  wux::base::Task sendTask_;
  wux::base::Task remoteTask_;
};

// The motion setter of animators without a physics body: does nothing.
void nosetMotion(Animator*);

// Moves a hit-stop timer toward 0 by dt, in double, stored as float; a value
// within one step of 0 (or NaN) becomes 0.
float countDownFreeze(float freeze, double dt);

// Every animator built for one scene; the scene drops them with itself. A
// deque, so that one more never copies the list of those made before.
struct AnimatorRegistry {
  void initialize(wux::system::Scene&) {}
  std::deque<std::unique_ptr<Animator>> animators;
};
AnimatorRegistry& animatorRegistry(wux::system::Scene& scene);

// The game object that physics contacts name.
class AnimatorCollisionContainer : public wux::physics::Collidable {
 public:
  explicit AnimatorCollisionContainer(Animator* a) : animator(a) {}
  Animator* animator;
};

// A spawner over a growing pool: enters the oldest free animator, else
// appends one made by create and enters it.
Animator::Spawner pool(Animator::Create create);

}  // namespace qel
