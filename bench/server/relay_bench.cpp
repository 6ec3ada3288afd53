// Relay latency and throughput of qel-server under a game-like load: four
// clients on loopback, each sending one 72-byte enemy-state mail for each of
// 100 enemies at 60 frames per second. The same clients talking over direct
// loopback connections to each other, in the same run, are the baseline.
// QEL_BENCH_SECONDS shortens the default 10-second load.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/server/relay_clients.h"
#include "qel/online/mailheader.h"

namespace {

using namespace relaybench;
constexpr int CLIENTS = 4;
constexpr int ENEMIES = 100;

struct Inbox {
  int fd;
  std::vector<uint8_t> bytes;
};

struct Result {
  std::vector<double> latencies;  // microseconds
  double seconds = 0;
};

// outgoing[c]: the sockets client c sends each mail on, from a thread of its
// own as a separate game would; inboxes: every socket a client reads, all
// read by one waiting thread so a mail is timed when it becomes readable.
Result runLoad(const std::vector<std::vector<int>>& outgoing, std::vector<Inbox>& inboxes) {
  Result result;
  const int frames = int(loadSeconds() * FPS);
  const size_t expected = size_t(frames) * CLIENTS * ENEMIES * (CLIENTS - 1);
  result.latencies.reserve(expected);
  const auto frameTime = std::chrono::nanoseconds(1000000000 / FPS);
  const auto start = Clock::now() + std::chrono::milliseconds(20);
  const auto drainEnd = start + frameTime * frames + std::chrono::seconds(2);

  std::vector<std::thread> senders;
  for (const std::vector<int>& sockets : outgoing) {
    senders.emplace_back([&sockets, start, frameTime, frames] {
      uint8_t mail[qel::MailHeader::SIZE + 72] = {};
      qel::MailHeader{0, uint16_t(qel::MailType::enemyState), 72}.write(mail);
      for (int frame = 0; frame < frames; ++frame) {
        std::this_thread::sleep_until(start + frameTime * frame);
        for (int e = 0; e < ENEMIES; ++e) {
          int64_t sentAt = Clock::now().time_since_epoch().count();
          std::memcpy(mail + 8, &sentAt, sizeof sentAt);
          mail[16] = uint8_t(e);
          for (int fd : sockets) sendAll(fd, mail, sizeof mail);
        }
      }
    });
  }

  std::vector<pollfd> polls;
  for (const Inbox& inbox : inboxes) polls.push_back({inbox.fd, POLLIN, 0});
  uint8_t chunk[65536];
  while (result.latencies.size() < expected && Clock::now() < drainEnd) {
    if (poll(polls.data(), polls.size(), 50) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (!(polls[i].revents & POLLIN)) continue;
      ssize_t n = recv(inboxes[i].fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) continue;
      auto arrived = Clock::now().time_since_epoch().count();
      std::vector<uint8_t>& bytes = inboxes[i].bytes;
      bytes.insert(bytes.end(), chunk, chunk + n);
      size_t at = 0;
      while (bytes.size() - at >= 8) {
        qel::MailHeader header = qel::MailHeader::read(bytes.data() + at);
        if (bytes.size() - at < header.mailSize()) break;
        if (header.type == uint16_t(qel::MailType::enemyState)) {
          int64_t sentAt;
          std::memcpy(&sentAt, bytes.data() + at + 8, sizeof sentAt);
          result.latencies.push_back(double(arrived - sentAt) / 1000.0);
        }
        at += header.mailSize();
      }
      bytes.erase(bytes.begin(), bytes.begin() + long(at));
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::thread& sender : senders) sender.join();
  return result;
}

void report(benchmark::State& state, Result& result) {
  std::vector<double>& l = result.latencies;
  if (l.empty()) {
    state.SkipWithError("no mail arrived");
    return;
  }
  std::sort(l.begin(), l.end());
  double expected = double(int(loadSeconds() * FPS)) * CLIENTS * ENEMIES * (CLIENTS - 1);
  state.counters["median_us"] = l[l.size() / 2];
  state.counters["p99_us"] = l[std::min(l.size() - 1, l.size() * 99 / 100)];
  state.counters["mails_per_s"] = double(l.size()) / result.seconds;
  state.counters["delivered"] = double(l.size()) / expected;
  state.SetIterationTime(result.seconds);
}

// Baseline: every pair of clients shares one direct loopback connection.
void BM_DirectLoopback(benchmark::State& state) {
  for (auto _ : state) {
    uint16_t port;
    int listener = listenLoopback(port);
    std::vector<std::vector<int>> outgoing(CLIENTS);
    std::vector<Inbox> inboxes;
    std::vector<int> all;
    for (int a = 0; a < CLIENTS; ++a) {
      for (int b = a + 1; b < CLIENTS; ++b) {
        int from = connectTo(port);
        int to = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        noDelay(to);
        outgoing[a].push_back(from);
        outgoing[b].push_back(to);
        inboxes.push_back({from, {}});
        inboxes.push_back({to, {}});
        all.push_back(from);
        all.push_back(to);
      }
    }
    Result result = runLoad(outgoing, inboxes);
    for (int fd : all) close(fd);
    close(listener);
    report(state, result);
  }
}

void BM_ThroughQelServer(benchmark::State& state) {
  for (auto _ : state) {
    uint16_t port;
    RelayProcess relay(port);
    std::vector<std::vector<int>> outgoing(CLIENTS);
    std::vector<Inbox> inboxes;
    for (int c = 0; c < CLIENTS; ++c) {
      int fd = connectTo(port);
      outgoing[c].push_back(fd);
      inboxes.push_back({fd, {}});
    }
    waitRegistered(inboxes.back().fd, inboxes.front().fd);
    Result result = runLoad(outgoing, inboxes);
    for (const Inbox& inbox : inboxes) close(inbox.fd);
    report(state, result);
  }
}

BENCHMARK(BM_DirectLoopback)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ThroughQelServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
