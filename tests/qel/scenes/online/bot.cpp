// A scripted player for the two-client run: the whole game client through
// mymain, started as the game is (handle, port, server address), with player
// 1 on a joystick the bot sets each frame. The address decides the role as it
// does for the game: "127.0.0.1" (the relay server starts this program beside
// itself as its host's client) is the host, any other address a guest.
// Both play a new game down the camp's stair to the first floor. There the
// host draws its enemies near and attacks only once the guest's hits land;
// the guest walks to the host's enemies mirrored in its scene and strikes
// them until one falls and leaves the floor, then quits. With QEL_BOT_PLAN
// "camp" the bot instead stands in the camp until its session ends, plays
// on there three seconds (saving that frame as online_<run>_<role>_ended.png)
// and quits. Each writes what it sees, one "key value"
// line at a time, to the file named by QEL_BOT_REPORT, with the longest frame of its floor and the
// most time one frame spent in (and waited in) socket calls, and saves its floor for review as
// online_<run>_<role>_*.png in its build folder (the run named by QEL_BOT_RUN). Every phase is
// bounded by frames and by wall time. Test code only: the game never ships it. It is built
// for Linux and for Windows; what it asks of the system lies in bot_platform.h.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "qel/online/mailheader.h"
#include "qel/online/remote.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/settings.h"
#include "qel/startup/startup.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/qel/scenes/online/bot_platform.h"
#include "tests/support/png_writer.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/system/socket.h"
#include "wux/video/camera.h"
#include "wux/video/glfw.h"

// After the engine's headers: Windows' gl.h brings in windows.h, whose
// near and far macros would break wux/video/camera.h.
#include <GL/gl.h>

namespace {

using qel::Animator;
using qel::Input;
using qeltest::bot::Clock;
using qeltest::bot::ThreadClock;
using wux::math::Vector3;

using qeltest::BotStick;

// The report: "key value" lines, flushed at once so the test sees them live.
class Report {
 public:
  void open(const char* path) {
    if (path != nullptr) file_ = std::fopen(path, "ab");
  }
  ~Report() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void line(const std::string& key, const std::string& value) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s %s\n", key.c_str(), value.c_str());
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

template <class Key>
std::string describeCounts(const std::map<Key, uint64_t>& counts) {
  std::string out;
  for (const auto& [key, count] : counts) {
    out += (out.empty() ? "" : " ");
    if constexpr (std::is_same_v<Key, std::string>)
      out += key;
    else
      out += std::to_string(key);
    out += ":" + std::to_string(count);
  }
  return out.empty() ? "none" : out;
}

// The mails of one direction of the session's byte stream, counted by type
// as their headers pass (a call may carry part of a mail, or several).
class MailTally {
 public:
  void feed(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      if (skip_ > 0) {
        const size_t n = std::min(skip_, bytes.size());
        if (damage_) {
          body_.insert(body_.end(), bytes.begin(), bytes.begin() + ptrdiff_t(n));
          if (body_.size() == qel::RemoteDamage::SIZE) {
            const auto d = qel::RemoteDamage::decode(
                std::span<const uint8_t, qel::RemoteDamage::SIZE>(body_.data(), body_.size()));
            ++targets_[d.targetId];
          }
        }
        skip_ -= n;
        bytes = bytes.subspan(n);
        continue;
      }
      const size_t n = std::min(qel::MailHeader::SIZE - have_, bytes.size());
      std::copy_n(bytes.begin(), n, head_.begin() + have_);
      have_ += n;
      bytes = bytes.subspan(n);
      if (have_ == qel::MailHeader::SIZE) {
        const qel::MailHeader header = qel::MailHeader::read(head_.data());
        ++byType_[header.type];
        skip_ = header.length;
        have_ = 0;
        damage_ = header.type == uint16_t(qel::MailType::damage) &&
                  header.length == qel::RemoteDamage::SIZE;
        body_.clear();
      }
    }
  }
  // "<type>:<count> ..." in the order of the types.
  std::string describe() const { return describeCounts(byType_); }
  // The damage mails' targets: "<enemy id>:<count> ...".
  std::string describeTargets() const { return describeCounts(targets_); }

 private:
  std::array<uint8_t, qel::MailHeader::SIZE> head_{};
  bool damage_ = false;
  std::vector<uint8_t> body_;
  std::map<int32_t, uint64_t> targets_;
  size_t have_ = 0;
  size_t skip_ = 0;
  std::map<uint16_t, uint64_t> byType_;
};

// The session's socket with the time spent in its calls added up, so the
// bot can tell how long each frame spent on the network: all of it (which on
// a loaded machine includes being preempted), and what of it the thread was
// asleep, waiting on the socket: in a call during which it gave up the
// processor of its own accord, the time it was neither running nor queued
// for a processor (a busy machine keeping it queued is no wait). A call that
// gave up the processor no more often than it took page faults slept on
// memory, not on the socket (a page the system was moving or reading in, or
// the address space locked by another thread): any line of the frame may
// meet that; it is kept apart.
struct SocketTimes {
  Clock::duration spent{};
  Clock::duration waited{};
  // A call that slept, and what happened during it.
  struct Sleep {
    Clock::duration asleep{};
    Clock::duration took{};
    const char* call = "none";
    size_t bytes = 0;       // asked to send or room to receive
    int64_t result = 0;     // what the call returned
    long switches = 0;      // voluntary switches during the call
    long minorFaults = 0;   // page faults during the call
    long majorFaults = 0;
  };
  // The longest sleep of the run on the socket, and on page faults.
  Sleep longest;
  Sleep longestOnFaults;
  // What went out and what came in, by mail type.
  MailTally sent;
  MailTally received;
};

// The session may drop its socket (when the server closes the connection);
// the times live on in the bot.
class TimedSocket : public wux::system::Socket {
 public:
  TimedSocket(std::unique_ptr<wux::system::Socket> inner, SocketTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  int64_t receive(std::span<uint8_t> buffer) override {
    const int64_t n = timed("receive", buffer.size(), [&] { return inner_->receive(buffer); });
    if (n > 0) times_.received.feed(buffer.first(size_t(n)));
    return n;
  }
  int64_t send(std::span<const uint8_t> bytes) override {
    const int64_t n = timed("send", bytes.size(), [&] { return inner_->send(bytes); });
    if (n > 0) times_.sent.feed(bytes.first(size_t(n)));
    return n;
  }

 private:
  template <class Call>
  int64_t timed(const char* name, size_t bytes, Call call) {
    const qeltest::bot::ThreadCounts before = qeltest::bot::threadCounts();
    const Clock::time_point outerStart = Clock::now();
    const Clock::duration running = ThreadClock::running();
    const Clock::duration queued = clock_.queued();
    const Clock::time_point start = Clock::now();
    const int64_t count = call();
    const Clock::duration took = Clock::now() - start;
    times_.spent += took;
    const qeltest::bot::ThreadCounts after = qeltest::bot::threadCounts();
    if (after.switches != before.switches) {
      // Asleep: the time around the call that it neither ran nor was queued.
      const Clock::duration asleep = std::clamp(
          Clock::now() - outerStart - (ThreadClock::running() - running) -
              (clock_.queued() - queued),
          Clock::duration::zero(), took);
      const SocketTimes::Sleep sleep{asleep,
                                     took,
                                     name,
                                     bytes,
                                     count,
                                     after.switches - before.switches,
                                     after.minorFaults - before.minorFaults,
                                     after.majorFaults - before.majorFaults};
      const bool onFaults = sleep.switches <= sleep.minorFaults + sleep.majorFaults;
      if (!onFaults) times_.waited += asleep;
      SocketTimes::Sleep& longest = onFaults ? times_.longestOnFaults : times_.longest;
      if (asleep > longest.asleep) longest = sleep;
    }
    return count;
  }

  std::unique_ptr<wux::system::Socket> inner_;
  SocketTimes& times_;
  ThreadClock clock_;
};

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string describe(const SocketTimes::Sleep& sleep) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%.2f ms of %.2f ms in %s of %zu bytes returning %lld; %ld voluntary "
                "switches, %ld minor and %ld major page faults",
                milliseconds(sleep.asleep), milliseconds(sleep.took), sleep.call, sleep.bytes,
                static_cast<long long>(sleep.result), sleep.switches, sleep.minorFaults,
                sleep.majorFaults);
  return text;
}

struct Bot {
  enum class Where { none, title, action };

  BotStick stick;
  Report report;
  bool host = false;
  std::string role;
  std::string run = "loopback";  // names the screenshots
  std::string guestHandle;       // the host's expected notice names it
  // QEL_BOT_PLAN "camp": the bot stands in the camp until its session ends,
  // plays on there for a few seconds, then quits.
  bool stayInTheCamp = false;
  int sessionEndedAt = -1;  // the frame of the camp at which the session ended
  qel::Remote* remote = nullptr;
  Where where = Where::none;
  qel::SceneFighters* fighters = nullptr;
  std::string location;
  int frame = 0;  // frames in the current scene
  int total = 0;  // frames of the run
  bool registered = false;
  bool stopped = false;
  Clock::time_point started = Clock::now();

  // Frame times: the longest frame on the floor (after its first second) and
  // the most time one frame spent in the session's socket calls.
  SocketTimes socket;
  Clock::time_point lastTick{};
  Clock::duration longestFrame{};
  Clock::duration longestSocketTime{};
  Clock::duration longestSocketWait{};
  int measuredFrames = 0;

  // Bounds: the run quits itself after these. The host, started first,
  // waits for the guest to leave.
  static constexpr int FRAME_LIMIT = 40000;
  static constexpr std::chrono::seconds HOST_WALL_LIMIT{660};
  static constexpr std::chrono::seconds GUEST_WALL_LIMIT{420};

  // The floor.
  bool sawAvatar = false;
  std::map<Animator*, uint32_t> lives;  // enemies seen and their last life
  bool sawEnemy = false;
  bool sawHit = false;
  int afterHit = 0;
  bool sawQuitNotice = false;
  int afterNotice = 0;
  int avatarFrames = 0;
  bool shotTaken = false;
  int fallenId = -1;  // the first enemy the guest saw fall
  uint32_t fallenLife = 0, fallenMax = 0;
  bool sawFall = false;  // an enemy struck lost all its life
  bool sawGone = false;  // and it left the floor
  int afterFall = 0;
  int afterGone = 0;
  std::map<int, bool> fallen;  // the host's enemies whose life reached 0, by id
  float closest = 1e18f;       // squared distance to the nearest mirror
  int closeFrames = 0;         // frames spent striking within reach
  std::vector<std::pair<float, Animator*>> candidates;
  // The animations the guest's fighter played while within reach, by name,
  // in frames.
  std::map<std::string, uint64_t> closeAnimations;

  void enter(Where w, std::string name) {
    where = w;
    location = std::move(name);
    frame = 0;
    report.line("scene", location);
  }
  // One fighter as it stands: "<id> at x,y,z life v/m <animation>@t freeze f
  // invincible i group g".
  static std::string describeFighter(const Animator* a) {
    const std::string name = animationName(a);
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d at %.2f,%.2f,%.2f life %u/%u %s@%.2f freeze %.2f invincible %.2f group %u "
                  "use %u%s",
                  a->remote ? int(a->remote->id) : -1, double(a->position.x), double(a->position.y),
                  double(a->position.z), a->life.value, a->life.max, name.c_str(),
                  a->timer.position.time, double(a->collision.freeze),
                  double(a->regist.invincibility), unsigned(a->group), unsigned(a->useCount),
                  a->terminated ? " terminated" : "");
    return text;
  }
  static std::string animationName(const Animator* a) {
    for (const auto& [n, i] : a->timer.indices)
      if (i == a->timer.position.index) return n;
    return "?";
  }
  // Where the lead and every enemy of the floor stand, as "probe" lines.
  void probe(const char* when) {
    Animator* a = lead();
    report.line("probe", std::string(when) + " frame " + std::to_string(frame) + " lead " +
                             (a ? describeFighter(a) : std::string("none")));
    for (Animator* avatar : fighters->players->remotePlayers)
      report.line("probe", std::string(when) + " avatar " + describeFighter(avatar));
    for (const auto& e : fighters->enemies->activeEnemies)
      if (e.animator != nullptr)
        report.line("probe", std::string(when) + " enemy " + describeFighter(e.animator) +
                                 (mirrored(e.animator) ? " mirrored" : ""));
  }
  void release() {
    stick.x = stick.y = 0.0f;
    for (bool& b : stick.held) b = false;
  }
  void quit(const std::string& why) {
    if (stopped) return;
    stopped = true;
    report.line("quit", why);
    wux::system::GameLoop::instance().quit();
  }
  void screenshot(const std::string& name) {
    auto& screen = wux::system::GameLoop::instance().screen();
    const auto w = uint32_t(screen.width()), h = uint32_t(screen.height());
    std::vector<uint8_t> pixels(size_t{w} * h * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::string file =
        std::string(QEL_TEST_BINARY_DIR) + "/online_" + run + "_" + role + "_" + name + ".png";
    qeltest::writeRgbaPng(file, w, h, pixels);
    report.line("shot", file);
  }

  void measure() {
    const Clock::time_point now = Clock::now();
    longestSocketTime = std::max(longestSocketTime, socket.spent);
    longestSocketWait = std::max(longestSocketWait, socket.waited);
    socket.spent = socket.waited = {};
    if (where == Where::action && location == "f1" && frame > 60 &&
        lastTick != Clock::time_point{}) {
      longestFrame = std::max(longestFrame, now - lastTick);
      ++measuredFrames;
    }
    lastTick = now;
  }
  void reportTimes() {
    report.line("frames", std::to_string(measuredFrames));
    report.line("longest-frame-ms", std::to_string(milliseconds(longestFrame)));
    report.line("longest-socket-time-ms", std::to_string(milliseconds(longestSocketTime)));
    report.line("longest-socket-wait-ms", std::to_string(milliseconds(longestSocketWait)));
    report.line("longest-socket-sleep", describe(socket.longest));
    report.line("longest-fault-sleep", describe(socket.longestOnFaults));
    // Mails by type (3 is damage): a guest's strikes that land send damage
    // mails, and the host takes them in.
    report.line("mails-sent", socket.sent.describe());
    report.line("mails-received", socket.received.describe());
    report.line("damage-sent-to", socket.sent.describeTargets());
    report.line("damage-received-for", socket.received.describeTargets());
  }

  void tick() {
    measure();
    ++frame;
    ++total;
    if (total == 1) report.line("title", wux::video::glfw::windowTitle());
    if (total > FRAME_LIMIT ||
        Clock::now() - started > (host ? HOST_WALL_LIMIT : GUEST_WALL_LIMIT)) {
      quit("timeout in " + location);
      return;
    }
    release();
    if (where == Where::title) titleStep();
    if (where == Where::action) actionStep();
  }
  // A new game: confirm on the title menu, then presses that skip the
  // opening movie.
  void titleStep() {
    if (frame > 1800) {
      quit("the title led to no game");
      return;
    }
    if (frame >= 80 && frame < 84) stick.held[0] = true;
    if (frame > 200 && frame % 30 < 4) stick.held[0] = true;
  }
  Animator* lead() const {
    return fighters != nullptr && !fighters->players->items.empty()
               ? fighters->players->items[0].animator
               : nullptr;
  }
  // Returns the distance left.
  float steerTo(float tx, float ty, float within = 0.3f) {
    Animator* a = lead();
    if (a == nullptr) return 1e9f;
    const float dx = tx - a->position.x, dy = ty - a->position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < within) return d;
    stick.x = dx / d;
    stick.y = dy / d;
    return d;
  }
  // The run is about the session, not the fight: the bot's fighter cannot
  // be hit on the floor (as a guest is for its first two seconds), so no
  // enemy stuns it or knocks it away.
  void keepAlive() {
    Animator* a = lead();
    if (a != nullptr) a->regist.invincibility = 1.0f;
  }
  static bool mirrored(const Animator* a) { return a->remote && a->remote->receive; }

  // In the camp while connected; once the session has ended, three seconds
  // more of play (the title says the game plays alone), then quit.
  void campStep() {
    if (location != "base") {
      quit("an unexpected place: " + location);
      return;
    }
    if (frame == 60) report.line("camp", "standing");
    const bool connected = remote != nullptr && remote->socket != nullptr;
    if (sessionEndedAt < 0 && frame > 60 && !connected) {
      sessionEndedAt = frame;
      report.line("session-ended", wux::video::glfw::windowTitle());
    }
    if (sessionEndedAt >= 0 && frame == sessionEndedAt + 180) {
      screenshot("ended");
      quit("played on after the session ended");
    }
    if (sessionEndedAt < 0 && frame > 36000) quit("the session never ended");
  }

  void actionStep() {
    if (stayInTheCamp) {
      campStep();
      return;
    }
    if (location == "base") {
      if (frame < 1500)
        steerTo(0.0f, 20.0f);  // the stair down to the first floor
      else
        quit("the camp's stair was not reached");
      return;
    }
    if (location != "f1") {
      quit("an unexpected place: " + location);
      return;
    }
    keepAlive();
    if (!fighters->players->remotePlayers.empty()) {
      if (!sawAvatar)
        report.line("avatar", std::to_string(fighters->players->remotePlayers.size()));
      sawAvatar = true;
      ++avatarFrames;
    }
    if (host)
      hostStep();
    else
      guestStep();
  }

  // The floor saved for review once the other player's avatar and its name
  // tag are in view (or after forty seconds on the floor with it), with
  // where everybody stands.
  void shootTogether() {
    Animator* a = lead();
    if (shotTaken || a == nullptr || fighters->players->remotePlayers.empty()) return;
    Animator* avatar = fighters->players->remotePlayers.front();
    const wux::video::Camera* camera = a->scene->camera();
    const wux::math::Vector2 tag = camera->toScreenPosition(avatar->position + Vector3(0, 0, 1));
    const bool inView = camera->isInFrame(avatar->position, 1.0f) && std::abs(tag.x) < 0.7f &&
                        std::abs(tag.y) < 0.7f;
    if (!inView && avatarFrames < 2400) return;
    screenshot("f1");
    shotTaken = true;
    auto at = [](const Vector3& p) {
      return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    };
    report.line("layout", "lead " + at(a->position) + " avatar " + at(avatar->position) +
                              " camera " + at(camera->position) + " avatar-screen " +
                              std::to_string(camera->toScreenPosition(avatar->position).x) + "," +
                              std::to_string(camera->toScreenPosition(avatar->position).y) +
                              " lead-screen " +
                              std::to_string(camera->toScreenPosition(a->position).x) + "," +
                              std::to_string(camera->toScreenPosition(a->position).y) +
                              " avatar-anim " + std::to_string(avatar->timer.position.index) +
                              " free " + std::to_string(avatar->isFree()));
    for (const auto& e : fighters->enemies->activeEnemies)
      if (e.animator != nullptr && e.animator->remote)
        report.line("enemy-at",
                    std::to_string(e.animator->remote->id) + " " + at(e.animator->position));
  }

  // The host: walks toward the floor's enemies until some are active, then
  // keeps beside the guest until the guest's hits land, then strikes too,
  // until an enemy falls. Each loss of life is reported with its striker:
  // the guest's avatar, the host, or unknown.
  void hostStep() {
    uint32_t active = 0;
    Animator* a = lead();
    Animator* target = nullptr;  // the enemy with the least life, the nearest of equals
    float key = 1e18f, best = 1e18f;
    for (const auto& e : fighters->enemies->activeEnemies) {
      Animator* enemy = e.animator;
      if (enemy == nullptr || enemy->useCount == 0) continue;
      ++active;
      auto [seen, fresh] = lives.try_emplace(enemy, enemy->life.value);
      if (!fresh && enemy->life.value < seen->second) {
        const auto& avatars = fighters->players->remotePlayers;
        const bool byAvatar =
            std::find(avatars.begin(), avatars.end(), enemy->collision.other) != avatars.end();
        report.line("damaged", std::to_string(enemy->remote ? enemy->remote->id : -1) + " " +
                                   std::to_string(seen->second) + " " +
                                   std::to_string(enemy->life.value) + " " +
                                   (byAvatar                      ? "avatar"
                                    : enemy->collision.other == a ? "host"
                                                                  : "unknown"));
        sawHit = sawHit || byAvatar;
      }
      seen->second = enemy->life.value;
      const int id = enemy->remote ? enemy->remote->id : -1;
      if (enemy->life.value == 0 && !fallen[id]) {
        fallen[id] = true;
        report.line("fell", std::to_string(id));
      }
      if (enemy->life.value == 0 || a == nullptr) continue;
      const float dx = enemy->position.x - a->position.x;
      const float dy = enemy->position.y - a->position.y;
      const float k = float(enemy->life.value) * 10000.0f + dx * dx + dy * dy;
      if (k < key) key = k, best = dx * dx + dy * dy, target = enemy;
    }
    if (active > 0 && !sawEnemy) {
      sawEnemy = true;
      report.line("enemies", std::to_string(active));
    }
    if (!sawEnemy) {
      steerTo(0.0f, 30.0f);  // toward the floor's enemy points
    } else if (sawHit && fallen.empty() && target != nullptr) {
      // Once the guest's hits land, the host joins in on the same worn
      // enemy, so one falls sooner.
      strikeAt(target, best);
    } else if (!fighters->players->remotePlayers.empty()) {
      // Beside the guest, so the enemies that come for the host come
      // within the guest's reach too.
      const Vector3 guest = fighters->players->remotePlayers.front()->position;
      steerTo(guest.x, guest.y, 1.5f);
    }
    if (sawEnemy) shootTogether();
    if (sawQuitNotice && ++afterNotice == 40) screenshot("notice");
    if (afterNotice > 60) {
      if (!sawHit) probe("at the end");
      quit("the guest has left");
    }
  }

  // The guest: to the enemies mirrored from the host, striking when close,
  // the one with the least life first (the nearest of equals), until one
  // falls and the host takes it off the floor.
  void guestStep() {
    Animator* a = lead();
    if (a == nullptr) return;
    candidates.clear();
    bool fallenHere = false;
    for (const auto& e : fighters->enemies->activeEnemies) {
      Animator* enemy = e.animator;
      if (enemy == nullptr || enemy->useCount == 0 || !mirrored(enemy)) continue;
      const int id = enemy->remote->id;
      auto [seen, fresh] = lives.try_emplace(enemy, enemy->life.value);
      if (fresh)
        report.line("mirror", std::to_string(id) + " " + std::to_string(enemy->life.value));
      if (!fresh && enemy->life.value < seen->second) {
        report.line("hit", std::to_string(id) + " " + std::to_string(seen->second) + " " +
                               std::to_string(enemy->life.value));
        sawHit = true;
      }
      seen->second = enemy->life.value;
      if (sawHit && enemy->life.value == 0 && !sawFall) {
        sawFall = true;
        fallenId = id;
        fallenMax = enemy->life.max;
        report.line("fell", std::to_string(id));
      }
      if (sawFall && id == fallenId) {
        fallenHere = true;
        fallenLife = enemy->life.value;
      }
      if (enemy->life.value == 0) continue;
      const float dx = enemy->position.x - a->position.x;
      const float dy = enemy->position.y - a->position.y;
      // The least life first, the nearest of equals (a floor is far less
      // than 100 units across).
      candidates.emplace_back(float(enemy->life.value) * 10000.0f + dx * dx + dy * dy, enemy);
    }
    if (sawFall && !fallenHere && !sawGone) {
      sawGone = true;
      report.line("gone", std::to_string(fallenId));
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    Animator* target = candidates.empty() ? nullptr : candidates.front().second;
    float best = 1e9f;
    if (target != nullptr) {
      const float dx = target->position.x - a->position.x;
      const float dy = target->position.y - a->position.y;
      best = dx * dx + dy * dy;
    }
    if (!sawEnemy && target != nullptr) {
      sawEnemy = true;
      report.line("enemies", "mirrored");
    }
    if (sawEnemy) shootTogether();
    // The fall as the guest sees it, a few frames into it.
    if (sawFall && ++afterFall == 8) screenshot("fall");
    if (sawGone) {
      // A second on (its last states and the host's music are in), and once
      // the floor is saved for review.
      if (++afterGone > 60 && (shotTaken || afterGone > 600)) {
        report.line("settled", std::to_string(fallenId) + " " + std::to_string(fallenLife) +
                                   " of " + std::to_string(fallenMax));
        report.line("hostbgm", std::to_string(int32_t(remote->hostBgm)));
        quit("felled the host's enemy");
      }
      return;
    }
    // Four enemies of eight hits each: the 29th hit fells one at the latest.
    if (!sawHit && frame % 900 == 0) probe("no hit yet");
    if (sawHit ? ++afterHit > 13000 : frame > 3600) {
      report.line("approach", "closest " + std::to_string(std::sqrt(closest)) + ", " +
                                  std::to_string(closeFrames) + " frames within reach");
      report.line("close-animations", describeCounts(closeAnimations));
      probe("at the end");
      screenshot("nohit");
      quit(sawHit ? "no enemy struck fell" : "no hit landed");
      return;
    }
    if (target == nullptr) return;
    closest = std::min(closest, best);
    strikeAt(target, best);
  }

  // Runs at the target and, close by, strikes at it, the pointer (the
  // stick's reach from the fighter) right on it, so the fighter faces it
  // without running past it; for a while now and then, steps round whatever
  // stands in the way (another player, another enemy), to one side, then the
  // other. `best`: the squared distance to it.
  void strikeAt(Animator* target, float best) {
    Animator* a = lead();
    steerTo(target->position.x, target->position.y);
    if (best < 3.0f * 3.0f) {
      if (!host) ++closeAnimations[animationName(a)];
      const int phase = closeFrames++ % 240;
      const float dx = target->position.x - a->position.x;
      const float dy = target->position.y - a->position.y;
      if (phase < 200) {
        const float reach = std::max(STICK_REACH, std::sqrt(best));
        stick.x = dx / reach;
        stick.y = dy / reach;
        stick.held[0] = (frame / 4) % 2 == 0;
      } else {
        const float side = (closeFrames / 240) % 2 == 0 ? 1.0f : -1.0f;
        const float x = stick.x;
        stick.x = -stick.y * side;
        stick.y = x * side;
      }
    }
  }

  // How far from the fighter the pointer goes with the stick pushed fully.
  static constexpr float STICK_REACH = 2.5f;
};

Bot bot;

void botTick() { bot.tick(); }

// The real scenes of the run; the session's notices and name tags are
// noted on their way to the game's own builders.
qel::ClientScenes recordingScenes(wux::system::GameLoop& loop, qel::Pauser& pauser,
                                  qel::Remote* remote) {
  bot.remote = remote;
  if (remote == nullptr) {
    bot.report.line("online", "none");
    return qel::clientScenes(loop, pauser, remote);
  }
  bot.report.line("online", std::string(remote->isHost ? "host" : "guest") +
                                (remote->socket ? " connected" : " unconnected"));
  if (remote->socket)
    remote->socket = std::make_unique<TimedSocket>(std::move(remote->socket), bot.socket);
  {
    auto message = remote->hooks.createMessageFrame;
    remote->hooks.createMessageFrame = [message](wux::system::Scene& scene,
                                                 std::string_view text) -> Animator* {
      bot.report.line("notice", std::string(text));
      if (bot.host && text == "(" + bot.guestHandle + ")がゲームをやめたよ")
        bot.sawQuitNotice = true;
      return message ? message(scene, text) : nullptr;
    };
    auto nameTag = remote->hooks.createRemotePlayerName;
    remote->hooks.createRemotePlayerName = [nameTag](std::string_view handle,
                                                     Animator* avatar) -> Animator* {
      bot.report.line("nametag", std::string(handle));
      return nameTag ? nameTag(handle, avatar) : nullptr;
    };
  }
  return qel::clientScenes(loop, pauser, remote);
}

void install() {
  qel::installClientParts();
  qel::ClientParts& parts = qel::clientParts();
  parts.joystickDevice = &bot.stick;
  qel::playerInputs()[0] = qel::PlayerInput{true, 0};
  parts.playerJoystick = [](uint32_t player) -> std::optional<uint32_t> {
    return player == 0 ? std::optional<uint32_t>(0) : std::nullopt;
  };
  parts.assignMenuInput = [](wux::system::Scene& scene, Input* input) {
    if (!bot.registered) {
      scene.gameLoop->addOnUpdate(&botTick);
      bot.registered = true;
    }
    bot.enter(Bot::Where::title, "title");
    qel::assignJoystick(
        0, [] { return Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
  };
  auto camera = parts.setCameraAndMenu;
  parts.setCameraAndMenu = [camera](qel::SceneFighters& fighters, const qel::Location& loc) {
    if (camera) camera(fighters, loc);
    bot.fighters = &fighters;
    bot.enter(Bot::Where::action, std::string(loc.name));
  };
}

}  // namespace

// qel-bot <handle> <port> <address> [guest handle the host waits for]
int main(int argc, char** argv) {
  // In UTF-8 everywhere (on Windows from the system's wide command line).
  const std::vector<std::string> args = qel::startup::arguments(argc, argv);
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: %s handle port address\n", argv[0]);
    return 2;
  }
  bot.report.open(std::getenv("QEL_BOT_REPORT"));
  bot.host = args[3] == qel::Remote::HOST_ADDRESS;
  bot.role = bot.host ? "host" : "guest";
  if (const char* guest = std::getenv("QEL_BOT_GUEST")) bot.guestHandle = guest;
  if (const char* run = std::getenv("QEL_BOT_RUN")) bot.run = run;
  if (const char* plan = std::getenv("QEL_BOT_PLAN")) bot.stayInTheCamp = std::string(plan) == "camp";
  bot.report.line("pid", std::to_string(qeltest::bot::processId()));
  bot.report.line("role", bot.role);
  qeltest::bot::prepareDrawing();
  // Player 1 on joystick 0 in every scene, in the settings file of the
  // user's folder (HOME on Linux, the game's own folder on Windows).
  using wux::file::Path;
  if (!Path::homeProblem().empty()) {
    bot.report.line("error", Path::homeProblem());
    return 2;
  }
  try {
    if (!Path("$HOME/.qel").exists()) Path("$HOME/.qel").mkdir();
    Path("$HOME/.qel/config.txt").write("player.input0.index 0\nplayer.input0.isJoystick true\n");
  } catch (const wux::file::FileError& e) {
    bot.report.line("error", e.what());
    return 2;
  }
  install();
  int status = 1;
  try {
    status =
        qel::mymain({qeltest::bot::gameProgram(), args[1], args[2], args[3]}, &recordingScenes);
  } catch (const std::exception& e) {
    bot.report.line("error", e.what());
  }
  qel::clientParts() = {};
  bot.reportTimes();
  bot.report.line("exit", std::to_string(status));
  return status;
}
