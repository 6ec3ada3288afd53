/*
 * Builds, serializes and applies the per-frame snapshot of an animator for online play. The
 * sender's updateAfterSend takes remoteStateOf before its own update and hands it to its remote
 * controller. The mirror's remoteUpdate runs remoteStep, which drains the received records and
 * replays each one onto timer, input, life, hit-stop and pose. encode and decode write fixed
 * offsets byte by byte, low byte first, so the wire form does not depend on the machine's byte
 * order, and isApplicable sits between decoding and applying. During its knock-out animation the
 * mirror stops following the sender and plays on alone.
 */
#include "qel/core/remotestate.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "qel/core/input.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}
// Floats travel as their raw bit patterns, so NaN and the sign of zero come back unchanged.
void putVector(uint8_t* p, const Vector3& v) {
  put32(p, std::bit_cast<uint32_t>(v.x));
  put32(p + 4, std::bit_cast<uint32_t>(v.y));
  put32(p + 8, std::bit_cast<uint32_t>(v.z));
}
Vector3 getVector(const uint8_t* p) {
  return Vector3(std::bit_cast<float>(get32(p)), std::bit_cast<float>(get32(p + 4)),
                 std::bit_cast<float>(get32(p + 8)));
}

bool isFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

RemoteState remoteStateOf(const Animator& a) {
  RemoteState s;
  s.index = a.timer.position.index;
  s.time = a.timer.position.time;
  s.position = a.position;
  s.front = a.orientation.front;
  if (a.input) {
    s.cursor = a.input->cursor;
    s.button0 = a.input->buttons[Input::attack] ? 1 : 0;
    s.button1 = a.input->buttons[Input::special] ? 1 : 0;
  }
  s.freeze = a.collision.freeze;
  s.life = int32_t(a.life.value);
  s.remoteId = a.remote ? a.remote->id : 0;
  s.changed = a.timer.changed ? 1 : 0;
  s.ended = a.timer.ended ? 1 : 0;
  return s;
}

void encode(const RemoteState& s, std::span<uint8_t, RemoteState::SIZE> out) {
  uint8_t* p = out.data();
  // Zeroing first makes the reserved bytes 4 to 7 and 66 to 71 go out as zero whatever the buffer
  // held before.
  std::memset(p, 0, RemoteState::SIZE);
  put32(p + 0, uint32_t(s.index));
  put64(p + 8, std::bit_cast<uint64_t>(s.time));
  putVector(p + 16, s.position);
  putVector(p + 28, s.front);
  putVector(p + 40, s.cursor);
  put32(p + 52, std::bit_cast<uint32_t>(s.freeze));
  put32(p + 56, uint32_t(s.life));
  // Two bytes, low first, matching the p[60] | p[61] << 8 that decode reads back.
  p[60] = uint8_t(s.remoteId);
  p[61] = uint8_t(s.remoteId >> 8);
  p[62] = s.button0;
  p[63] = s.button1;
  p[64] = s.changed;
  p[65] = s.ended;
}

RemoteState decode(std::span<const uint8_t, RemoteState::SIZE> in) {
  const uint8_t* p = in.data();
  RemoteState s;
  s.index = int32_t(get32(p + 0));
  s.time = std::bit_cast<double>(get64(p + 8));
  s.position = getVector(p + 16);
  s.front = getVector(p + 28);
  s.cursor = getVector(p + 40);
  s.freeze = std::bit_cast<float>(get32(p + 52));
  s.life = int32_t(get32(p + 56));
  s.remoteId = uint16_t(p[60] | (p[61] << 8));
  s.button0 = p[62];
  s.button1 = p[63];
  s.changed = p[64];
  s.ended = p[65];
  return s;
}

// The index is signed and comes from another machine, so it is checked at both ends of the table.
bool isApplicable(const RemoteState& s, const Animator& mirror) {
  return s.index >= 0 && size_t(s.index) < mirror.timer.lengths.size() && std::isfinite(s.time) &&
         std::isfinite(s.freeze) && isFinite(s.position) && isFinite(s.front) && isFinite(s.cursor);
}

// The record describes the sender at the end of the previous frame: it is
// taken before this frame's update.
int32_t Animator::updateAfterSend(int32_t state) {
  RemoteState s = remoteStateOf(*this);
  remote->send(&s);
  return update(state);
}

int32_t remoteStep(Animator& m, int32_t state, double dt) {
  using Timer = Animator::Timer;
  Animator::RemoteController& remote = *m.remote;
  Timer& timer = m.timer;
  // Looked up here rather than trusting the controller's default of 0: a
  // mirror without a "ko" animation must never take index 0 for one.
  if (state == 0) remote.koIndex = timer.indexOf("ko");

  // The local step: the timer's current time advanced by dt; it is rebuilt after each applied
  // record.
  Animator::Context context{dt, {timer.position.index, timer.position.time + dt}};

  if (timer.position.index == remote.koIndex) {
    // The knock-out plays out locally; what arrives meanwhile is discarded.
    if (timer.ended) {
      m.terminate();
    } else {
      m.collision.result = 0;
      const Timer::Position p = context.position;
      bool more = false;
      // Reads until receive returns null, ignoring more, so nothing queued during the knock-out is
      // applied afterwards.
      while (remote.receive(more) != nullptr) {}
      // The updater sees the locally advanced position, and the timer then moves there.
      m.updaterState = m.updater(m.updaterState, &m, &context);
      timer.update(p);
    }
  } else {
    bool more = true;
    // Records are applied in arrival order, so two records in one frame run the updater twice; the
    // loop ends when receive clears more or returns null.
    while (more) {
      const RemoteState* s = remote.receive(more);
      if (s == nullptr) break;
      // The mirror is terminated, and the loop keeps draining the remaining records.
      if (s->life < 0) {
        m.terminate();
        continue;
      }
      // A rejected record is dropped without effect and the next one is tried.
      if (!isApplicable(*s, m)) continue;
      if (m.input) {
        m.input->cursor = s->cursor;
        m.input->buttons[Input::attack] = s->button0 != 0;
        m.input->buttons[Input::special] = s->button1 != 0;
      }
      m.life.value = uint32_t(s->life);
      timer.update(Timer::Position{s->index, s->time});
      // A wrap on the sender reports ended and no change, even where this
      // timer saw its time go back.
      timer.ended = timer.ended || s->ended != 0;
      // An ended timer never also reports a change, whatever either side set.
      timer.changed = !timer.ended && (s->changed != 0 || timer.changed);
      m.collision.freeze = s->freeze;
      context.position = Timer::Position{timer.position.index, timer.position.time + dt};
      // While hit-stop holds, the updater is skipped but the pose below is still taken from the
      // record.
      if (m.collision.freeze == 0.0f) m.updaterState = m.updater(m.updaterState, &m, &context);
      m.position = s->position;
      m.orientation.lookat(s->front);
      // After the snap to the sender's pose, previous and current position are equal.
      m.previousPosition = m.position;
    }
  }

  // Counted down once per frame in both branches, after all records are applied.
  m.collision.freeze = countDownFreeze(m.collision.freeze, dt);
  return m.finishFrame(&context);
}

int32_t Animator::remoteUpdate(int32_t state) {
  // dt comes from the scene's game loop.
  return remoteStep(*this, state, scene->gameLoop->deltaTime());
}

}  // namespace qel
