// The 72-byte state record: its exact bytes, the sender's snapshot and which
// received records a mirror may apply.
#include "qel/core/remotestate.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "qel/core/input.h"

namespace {

using qel::Animator;
using qel::RemoteState;
using wux::math::Vector3;
using Bytes = std::array<uint8_t, RemoteState::SIZE>;

// Encodes into a zero-filled array, so any byte the encoder leaves alone reads as zero.
Bytes encoded(const RemoteState& s) {
  Bytes b{};
  qel::encode(s, b);
  return b;
}

TEST(RemoteState, GoldenBytesOfAKnownSender) {
  // Animation 3 at 0.25 s, at (1, 2, 0) facing +x, aiming at (4, 5, 0.7),
  // attack held, life 20, no hit-stop, id 0x1234, the animation just changed.
  Animator a;
  qel::Input input;
  a.input = &input;
  a.timer.position = {3, 0.25};
  a.timer.changed = true;
  a.position = Vector3(1.0f, 2.0f, 0.0f);
  a.orientation.front = Vector3(1.0f, 0.0f, 0.0f);
  input.cursor = Vector3(4.0f, 5.0f, 0.7f);
  input.buttons[qel::Input::attack] = true;
  input.buttons[qel::Input::evade] = true;  // not part of the record
  a.life.value = 20;
  a.collision.freeze = 0.0f;
  a.remote = std::make_shared<Animator::RemoteController>();
  a.remote->id = 0x1234;

  const Bytes expected = {
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // index, zero
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F,  // time 0.25
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  // position 1, 2
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // 0, front 1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0, 0
      0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xA0, 0x40,  // cursor 4, 5
      0x33, 0x33, 0x33, 0x3F, 0x00, 0x00, 0x00, 0x00,  // 0.7, freeze 0
      0x14, 0x00, 0x00, 0x00, 0x34, 0x12, 0x01, 0x00,  // life 20, id, buttons
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // changed, ended, zero
  };
  // The snapshot takes the timer, pose, facing, the input's cursor and buttons, life, freeze and
  // the controller's id from the animator.
  const RemoteState s = qel::remoteStateOf(a);
  EXPECT_EQ(encoded(s), expected);

  // Peers read the body in place: the record's memory is the wire form here.
  if constexpr (std::endian::native == std::endian::little) {
    // On little-endian hosts the struct's bytes must equal the wire bytes, so peers can read the
    // body without decoding it.
    EXPECT_EQ(std::memcmp(&s, expected.data(), RemoteState::SIZE), 0);
  }
  // Decoding the golden bytes and encoding them again must give back the same bytes.
  EXPECT_EQ(encoded(qel::decode(expected)), expected);
}

TEST(RemoteState, DefaultRecordAndSenderWithoutInput) {
  // In a default record the time at offset 8 and the ten floats from offset 16 to 52 (position,
  // front, cursor, freeze) are quiet NaN. The index and everything from offset 56 on is zero.
  const Bytes b = encoded(RemoteState{});
  const uint8_t nanFloat[4] = {0x00, 0x00, 0xC0, 0x7F};
  const uint8_t nanDouble[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  EXPECT_EQ(std::memcmp(b.data() + 8, nanDouble, 8), 0);
  for (size_t offset : {16u, 20u, 24u, 28u, 32u, 36u, 40u, 44u, 48u, 52u}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(std::memcmp(b.data() + offset, nanFloat, 4), 0);
  }
  for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(b[i], 0) << i;
  for (size_t i = 56; i < RemoteState::SIZE; ++i) EXPECT_EQ(b[i], 0) << i;

  // A sender without an input reports no cursor and no buttons.
  Animator a;
  const RemoteState s = qel::remoteStateOf(a);
  EXPECT_TRUE(std::isnan(s.cursor.x));
  EXPECT_EQ(s.button0, 0);
  EXPECT_EQ(s.remoteId, 0);
  EXPECT_EQ(s.life, 32);
}

TEST(RemoteState, OnlyRecordsThatFitTheMirrorAreApplicable) {
  Animator mirror;
  mirror.timer.add("stand", 1.0);
  mirror.timer.add("walk", 1.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();

  // Every field of this record is finite, and index 1 lies inside the mirror's two-animation
  // table.
  auto good = [] {
    RemoteState s;
    s.index = 1;
    s.time = 0.5;
    s.position = Vector3(1.0f, 2.0f, 3.0f);
    s.front = Vector3(0.0f, 1.0f, 0.0f);
    s.cursor = Vector3(0.0f, 0.0f, 0.7f);
    s.freeze = -0.25f;
    s.life = 10;
    return s;
  };
  struct Case {
    const char* name;
    void (*spoil)(RemoteState&, float nan, float inf);
    bool applicable;
  };
  const Case cases[] = {
      {"good", [](RemoteState&, float, float) {}, true},
      {"negative time", [](RemoteState& s, float, float) { s.time = -0.2; }, true},
      {"index past the table", [](RemoteState& s, float, float) { s.index = 2; }, false},
      {"negative index", [](RemoteState& s, float, float) { s.index = -1; }, false},
      {"NaN time", [](RemoteState& s, float n, float) { s.time = n; }, false},
      {"infinite time", [](RemoteState& s, float, float i) { s.time = i; }, false},
      {"NaN position", [](RemoteState& s, float n, float) { s.position.y = n; }, false},
      {"infinite position", [](RemoteState& s, float, float i) { s.position.z = -i; }, false},
      {"NaN front", [](RemoteState& s, float n, float) { s.front.x = n; }, false},
      {"NaN cursor", [](RemoteState& s, float n, float) { s.cursor.z = n; }, false},
      {"NaN freeze", [](RemoteState& s, float n, float) { s.freeze = n; }, false},
      {"the default record", [](RemoteState& s, float, float) { s = RemoteState{}; }, false},
  };
  // Each case spoils one field of a good record. A negative time is still accepted. An index
  // outside [0, 2) or any non-finite value is rejected, and the default record fails for its NaN
  // fields.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RemoteState s = good();
    k.spoil(s, nan, inf);
    EXPECT_EQ(qel::isApplicable(s, mirror), k.applicable);
  }
}

}  // namespace
