// A frame of an online client with 100 enemies: the host encodes and sends
// each enemy's state; a guest reads the 100 mails, decodes them and queues
// each in its enemy's jitter buffer, and the mirrors take them out. Each
// figure stands next to a baseline of the same run: copying the same bytes
// without framing or decoding. Allocations are counted per frame; after the
// warm-up every path must show 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/counted_loop.h"
#include "qel/online/reception.h"
#include "wux/system/socket.h"

namespace {

constexpr int ENEMIES = 100;
constexpr size_t MAIL = qel::MailHeader::SIZE + qel::RemoteState::SIZE;

// Takes every send (the system's share of a real socket); hands out a
// scripted frame's bytes once per rewind.
class FrameSocket : public wux::system::Socket {
 public:
  int64_t send(std::span<const uint8_t> bytes) override {
    sent += bytes.size();
    return int64_t(bytes.size());
  }
  int64_t receive(std::span<uint8_t> buffer) override {
    size_t n = std::min(buffer.size(), frame.size() - at);
    std::memcpy(buffer.data(), frame.data() + at, n);
    at += n;
    return int64_t(n);
  }
  std::vector<uint8_t> frame;
  size_t at = 0;
  size_t sent = 0;
};

qel::RemoteState enemyState(int id) {
  qel::RemoteState s;
  s.index = 1;
  s.time = 0.25 * id;
  s.position = qel::Vector3(float(id), 2.0f, 0.0f);
  s.front = qel::Vector3(0.0f, 1.0f, 0.0f);
  s.cursor = qel::Vector3(0.0f, 0.0f, 0.0f);
  s.freeze = 0.0f;
  s.life = 100 + id;
  s.remoteId = uint16_t(id);
  return s;
}

void BM_HostSendsEnemyStates(benchmark::State& state) {
  auto remote = std::make_unique<qel::Remote>();
  auto socket = std::make_unique<FrameSocket>();
  FrameSocket* raw = socket.get();
  remote->socket = std::move(socket);
  std::array<qel::RemoteState, ENEMIES> states;
  for (int i = 0; i < ENEMIES; ++i) states[size_t(i)] = enemyState(i);
  for (auto& s : states) remote->sendEnemyState(&s);  // warm-up
  bench::countedLoop(state, "allocs/frame", [&] {
    for (auto& s : states) remote->sendEnemyState(&s);
    benchmark::DoNotOptimize(raw->sent);
  });
}
BENCHMARK(BM_HostSendsEnemyStates);

// Baseline: the same 100 records copied into mail-sized slots.
void BM_CopyEnemyStatesBaseline(benchmark::State& state) {
  std::array<qel::RemoteState, ENEMIES> states;
  for (int i = 0; i < ENEMIES; ++i) states[size_t(i)] = enemyState(i);
  std::vector<uint8_t> out(ENEMIES * MAIL);
  bench::countedLoop(state, "allocs/frame", [&] {
    for (int i = 0; i < ENEMIES; ++i)
      std::memcpy(out.data() + size_t(i) * MAIL + qel::MailHeader::SIZE, &states[size_t(i)],
                  qel::RemoteState::SIZE);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CopyEnemyStatesBaseline);

// The guest's frame: read the 100 mails, decode each, queue it in its
// enemy's jitter buffer, and let each mirror take its state.
void BM_GuestReceivesEnemyStates(benchmark::State& state) {
  auto remote = std::make_unique<qel::Remote>();
  auto socket = std::make_unique<FrameSocket>();
  FrameSocket* raw = socket.get();
  remote->socket = std::move(socket);
  for (int i = 0; i < ENEMIES; ++i) {
    qel::RemoteState s = enemyState(i);
    std::array<uint8_t, MAIL> mail;
    qel::MailHeader{1, uint16_t(qel::MailType::enemyState), uint16_t(qel::RemoteState::SIZE)}.write(
        mail.data());
    qel::encode(s, std::span<uint8_t, qel::RemoteState::SIZE>(mail.data() + qel::MailHeader::SIZE,
                                                              qel::RemoteState::SIZE));
    raw->frame.insert(raw->frame.end(), mail.begin(), mail.end());
    remote->getEnemyItem(uint16_t(i))->states = std::make_shared<qel::RemoteStates>();
  }
  qel::MailBuffer& buffer = remote->buffer;
  auto frame = [&] {
    raw->at = 0;
    for (auto got = remote->readFromSocket(buffer.freeSpace()); !got.empty();
         got = remote->readFromSocket(buffer.freeSpace()))
      buffer.commit(got.size());
    qel::MailHeader header;
    std::span<const uint8_t> body;
    while (buffer.lock(header, body)) {
      qel::Mail mail;
      if (mail.initialize(header, body, remote->hooks))
        remote->enemies[size_t(mail.id)]->states->addState(mail.state);
      buffer.unlock();
    }
    for (auto& enemy : remote->enemies) {
      bool more = false;
      benchmark::DoNotOptimize(enemy->states->getRemoteState(more));
    }
  };
  frame();  // warm-up
  bench::countedLoop(state, "allocs/frame", frame);
}
BENCHMARK(BM_GuestReceivesEnemyStates);

// Baseline: the same bytes copied out of a receive buffer into 100 records.
void BM_CopyReceivedStatesBaseline(benchmark::State& state) {
  std::vector<uint8_t> in(ENEMIES * MAIL, 7);
  std::array<qel::RemoteState, ENEMIES> states;
  bench::countedLoop(state, "allocs/frame", [&] {
    for (int i = 0; i < ENEMIES; ++i)
      std::memcpy(&states[size_t(i)], in.data() + size_t(i) * MAIL + qel::MailHeader::SIZE,
                  qel::RemoteState::SIZE);
    benchmark::DoNotOptimize(states.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CopyReceivedStatesBaseline);

}  // namespace

BENCHMARK_MAIN();
