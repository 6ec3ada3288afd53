// qel.remotestate: Animator::RemoteState, the 72-byte snapshot of one
// animator that online play sends every frame (the body of player-state and
// enemy-state mails), and the two tasks that use it: updateAfterSend on the
// animator whose state goes out, remoteUpdate on its mirror elsewhere.
// The record is a plain value laid out exactly as on the wire (little-endian
// on this machine); encode and decode give the byte form on any machine.
// Received records come from other machines: a mirror applies only records
// whose animation index lies in its table and whose numbers are finite, and
// drops the rest. Nothing here allocates; the session owns every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "qel/core/animator.h"
#include "wux/math/vector.h"

namespace qel {

struct Animator::RemoteState {
  static constexpr size_t SIZE = 72;
  static constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();

  int32_t index = 0;  // animation index in the animator's own table
  uint8_t reserved0[4] = {};
  double time = std::numeric_limits<double>::quiet_NaN();
  Vector3 position{NOT_SET, NOT_SET, NOT_SET};
  Vector3 front{NOT_SET, NOT_SET, NOT_SET};
  Vector3 cursor{NOT_SET, NOT_SET, NOT_SET};
  float freeze = NOT_SET;
  int32_t life = 0;  // negative: the mirror ends
  uint16_t remoteId = 0;
  // Flags are bytes, not bool: a peer may send any value, and any non-zero
  // byte reads as set.
  uint8_t button0 = 0;
  uint8_t button1 = 0;
  uint8_t changed = 0;
  uint8_t ended = 0;
  uint8_t reserved1[6] = {};
};

static_assert(sizeof(Animator::RemoteState) == Animator::RemoteState::SIZE);
static_assert(offsetof(Animator::RemoteState, time) == 8);
static_assert(offsetof(Animator::RemoteState, position) == 16);
static_assert(offsetof(Animator::RemoteState, front) == 28);
static_assert(offsetof(Animator::RemoteState, cursor) == 40);
static_assert(offsetof(Animator::RemoteState, freeze) == 52);
static_assert(offsetof(Animator::RemoteState, life) == 56);
static_assert(offsetof(Animator::RemoteState, remoteId) == 60);
static_assert(offsetof(Animator::RemoteState, button0) == 62);
static_assert(offsetof(Animator::RemoteState, ended) == 65);

using RemoteState = Animator::RemoteState;

// The animator's state as a sender reports it: animation, pose, cursor and
// the attack and special buttons of its input (NaN and 0 without an input),
// hit-stop, life and network id.
RemoteState remoteStateOf(const Animator& a);

// Little-endian byte form of the record, padding written as zero.
void encode(const RemoteState& s, std::span<uint8_t, RemoteState::SIZE> out);
RemoteState decode(std::span<const uint8_t, RemoteState::SIZE> in);

// True when a mirror may apply s: the index lies in the mirror's animation
// table and time, position, front, cursor and freeze are finite.
bool isApplicable(const RemoteState& s, const Animator& mirror);

// One frame of a mirror with the given time step: remoteUpdate with the game
// loop's step. The mirror needs a remote controller with a receive callable.
int32_t remoteStep(Animator& mirror, int32_t state, double dt);

}  // namespace qel
