// How qel-server grows with its clients: 2, 4, 8 and 16 clients on loopback,
// each sending 10 or 100 72-byte enemy states a frame at 60 frames a second
// and reading all that arrives at once. BM_Relay/N/M runs N clients of M mails
// a frame through the server; BM_Direct/N/M, the baseline of the same run,
// the same clients over direct loopback connections to each other. Each
// reports the mails delivered a second, their delay from send to arrival
// (median and p99, ms), the share delivered and, through the server, its
// processor time (share of one core) and peak memory (MiB). The clients come
// from loopback addresses of their own (the server lets one address hold
// only a few places). QEL_BENCH_SECONDS sets the load (10 s by default).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/relay_clients.h"
#include "qel/online/mailheader.h"

namespace {

using namespace relaybench;

struct Result {
  std::vector<double> delays;  // ms
  size_t expected = 0;
  double seconds = 0;
};

// outgoing[c]: the sockets client c sends each mail on, from a thread of its
// own as a separate game would; every socket in `inboxes` is read by one
// waiting thread, so a mail is timed when it becomes readable.
Result runLoad(const std::vector<std::vector<int>>& outgoing, const std::vector<int>& inboxes,
               int perFrame) {
  Result result;
  const int clients = int(outgoing.size());
  const int frames = int(loadSeconds() * FPS);
  result.expected = size_t(frames) * size_t(clients) * size_t(perFrame) * size_t(clients - 1);
  result.delays.reserve(result.expected);
  const auto frameTime = std::chrono::nanoseconds(1'000'000'000 / FPS);
  const auto start = Clock::now() + std::chrono::milliseconds(20);
  const auto drainEnd = start + frameTime * frames + std::chrono::seconds(3);

  std::vector<std::thread> senders;
  for (const std::vector<int>& sockets : outgoing) {
    senders.emplace_back([&sockets, start, frameTime, frames, perFrame] {
      std::vector<uint8_t> burst(size_t(perFrame) * (qel::MailHeader::SIZE + STATE));
      for (int frame = 0; frame < frames; ++frame) {
        std::this_thread::sleep_until(start + frameTime * frame);
        const int64_t sentAt = Clock::now().time_since_epoch().count();
        for (int m = 0; m < perFrame; ++m) {
          uint8_t* mail = burst.data() + size_t(m) * (qel::MailHeader::SIZE + STATE);
          qel::MailHeader{0, uint16_t(qel::MailType::enemyState), uint16_t(STATE)}.write(mail);
          std::memcpy(mail + 8, &sentAt, sizeof sentAt);
        }
        try {
          for (int fd : sockets) sendAll(fd, burst.data(), burst.size());
        } catch (const std::exception&) {
          return;
        }
      }
    });
  }

  std::vector<pollfd> polls;
  for (int fd : inboxes) polls.push_back({fd, POLLIN, 0});
  std::vector<std::vector<uint8_t>> bytes(inboxes.size());
  std::vector<uint8_t> chunk(65536);
  while (result.delays.size() < result.expected && Clock::now() < drainEnd) {
    if (poll(polls.data(), polls.size(), 50) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (!(polls[i].revents & POLLIN)) continue;
      ssize_t n = recv(polls[i].fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
      if (n <= 0) continue;
      const int64_t arrived = Clock::now().time_since_epoch().count();
      std::vector<uint8_t>& inbox = bytes[i];
      inbox.insert(inbox.end(), chunk.begin(), chunk.begin() + n);
      size_t at = 0;
      while (inbox.size() - at >= qel::MailHeader::SIZE) {
        const qel::MailHeader header = qel::MailHeader::read(inbox.data() + at);
        if (inbox.size() - at < header.mailSize()) break;
        if (header.type == uint16_t(qel::MailType::enemyState)) {
          int64_t sentAt;
          std::memcpy(&sentAt, inbox.data() + at + 8, sizeof sentAt);
          result.delays.push_back(double(arrived - sentAt) / 1e6);
        }
        at += header.mailSize();
      }
      inbox.erase(inbox.begin(), inbox.begin() + long(at));
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::thread& sender : senders) sender.join();
  return result;
}

void report(benchmark::State& state, Result& result) {
  std::vector<double>& d = result.delays;
  if (d.empty()) {
    state.SkipWithError("no mail arrived");
    return;
  }
  std::sort(d.begin(), d.end());
  state.counters["mails_per_s"] = double(d.size()) / result.seconds;
  state.counters["median_ms"] = d[d.size() / 2];
  state.counters["p99_ms"] = d[std::min(d.size() - 1, d.size() * 99 / 100)];
  state.counters["delivered"] = double(d.size()) / double(result.expected);
  state.SetIterationTime(result.seconds);
}

std::string loopback(int client) { return "127.0.4." + std::to_string(client + 1); }

void BM_Relay(benchmark::State& state) {
  const int clients = int(state.range(0));
  const int perFrame = int(state.range(1));
  for (auto _ : state) {
    uint16_t port;
    RelayProcess relay(port);
    std::vector<std::vector<int>> outgoing;
    outgoing.resize(size_t(clients));
    std::vector<int> inboxes;
    for (int c = 0; c < clients; ++c) {
      int fd = connectTo(port, loopback(c).c_str());
      outgoing[size_t(c)].push_back(fd);
      inboxes.push_back(fd);
    }
    waitRegistered(inboxes.back(), inboxes.front());
    const double cpuBefore = relay.cpuSeconds();
    Result result = runLoad(outgoing, inboxes, perFrame);
    state.counters["server_cpu_share"] = (relay.cpuSeconds() - cpuBefore) / result.seconds;
    state.counters["server_peak_MiB"] = double(relay.peakMemory()) / (1 << 20);
    for (int fd : inboxes) close(fd);
    report(state, result);
  }
}

// Baseline: every pair of clients shares one direct loopback connection.
void BM_Direct(benchmark::State& state) {
  const int clients = int(state.range(0));
  const int perFrame = int(state.range(1));
  for (auto _ : state) {
    uint16_t port;
    int listener = listenLoopback(port);
    std::vector<std::vector<int>> outgoing;
    outgoing.resize(size_t(clients));
    std::vector<int> inboxes;
    for (int a = 0; a < clients; ++a) {
      for (int b = a + 1; b < clients; ++b) {
        int from = connectTo(port, loopback(a).c_str());
        int to = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        noDelay(to);
        outgoing[size_t(a)].push_back(from);
        outgoing[size_t(b)].push_back(to);
        inboxes.push_back(from);
        inboxes.push_back(to);
      }
    }
    Result result = runLoad(outgoing, inboxes, perFrame);
    for (int fd : inboxes) close(fd);
    close(listener);
    report(state, result);
  }
}

void growth(benchmark::internal::Benchmark* b) {
  for (int clients : {2, 4, 8, 16})
    for (int perFrame : {10, 100}) b->Args({clients, perFrame});
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK(BM_Direct)->Apply(growth);
BENCHMARK(BM_Relay)->Apply(growth);

}  // namespace

BENCHMARK_MAIN();
