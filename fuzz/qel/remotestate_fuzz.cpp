// Feeds state records from the network to a mirror frame by frame, the way
// the session hands them over (another record in the same frame while 32 or
// more wait). The first byte shapes the mirror: bit 0 gives it a "ko"
// animation, bits 1-2 add further animations, bit 3 starts it knocked out;
// the rest is read as 72-byte records. Whatever arrives, the mirror's clock
// stays inside its table and a pose it takes is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/remotestate.h"

namespace {

using qel::Animator;
using qel::RemoteState;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Queue {
  std::vector<RemoteState> states;
  size_t head = 0;
};

RemoteState* next(Queue* q, bool& more) {
  more = false;
  if (q->head >= q->states.size()) return nullptr;
  RemoteState* s = &q->states[q->head++];
  more = q->states.size() - q->head >= 32;
  return s;
}

int32_t idle(int32_t state, Animator*, Animator::Context* c) {
  // Components may move the context anywhere; the mirror must not follow.
  c->position.index = -7;
  return state + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t shape = data[0];
  std::span<const uint8_t> rest(data + 1, size - 1);

  Queue queue;
  while (rest.size() >= RemoteState::SIZE) {
    queue.states.push_back(qel::decode(rest.first<RemoteState::SIZE>()));
    rest = rest.subspan(RemoteState::SIZE);
  }

  Animator mirror;
  qel::Input input;
  mirror.input = &input;
  mirror.timer.add("stand", 1.0);
  if (shape & 1) mirror.timer.add("ko", 0.25);
  for (int i = 0; i < ((shape >> 1) & 3); ++i)
    mirror.timer.add("extra" + std::to_string(i), 0.5 * i);
  mirror.timer.position = {(shape & 8) ? mirror.timer.indexOf("ko") : 0, 0.0};
  if (mirror.timer.position.index < 0) mirror.timer.position.index = 0;
  mirror.updater = wux::base::curry(&idle);
  mirror.renderer = wux::base::curry(&idle);
  mirror.motionSetter = wux::base::curry(&qel::nosetMotion);
  mirror.remote = std::make_shared<Animator::RemoteController>();
  mirror.remote->receive = wux::base::curry(&next, &queue);
  mirror.useCount = 1;

  const size_t table = mirror.timer.lengths.size();
  int32_t state = 0;
  for (size_t frame = 0; frame < queue.states.size() + 20; ++frame) {
    state = qel::remoteStep(mirror, state, 1.0 / 30.0);
    check(mirror.timer.position.index >= 0 && size_t(mirror.timer.position.index) < table);
    check(std::isfinite(mirror.position.x) && std::isfinite(mirror.position.y) &&
          std::isfinite(mirror.position.z));
    if (state < 0) break;
  }
  return 0;
}
