// How one misbehaving peer delays the honest mails of an online session
// through qel-server on loopback, with the quiet session as the baseline of
// the same run:
//   BM_Quiet        two honest clients, each sending ten 72-byte player
//                   states a frame at 60 Hz and reading what arrives at once;
//   BM_Flooding     the same two beside a third client that sends enemy
//                   states as fast as TCP takes them (and reads all it gets);
//   BM_StuckReader  a host streaming 100 enemy states a frame and a guest
//                   sending ten, beside a guest that stays connected but never
//                   reads until the server cuts it off;
//   BM_FourFlooders the two honest clients of BM_Quiet beside four flooders;
//   BM_FloodersNonReadersIdlers  the same beside four flooders, two clients
//                   that never read and twenty that connect and stay silent;
//   BM_PacedQuiet   a host and a guest reading as the game client does (at
//                   most 64 KiB once a frame, half a frame out of step with
//                   the senders, with its loopback receive buffer), each
//                   sending ten states a frame;
//   BM_PacedEightFloodersOneAddress, BM_PacedEightFloodersEightAddresses
//                   the same beside eight flooders from one address or
//                   from eight;
//   BM_PacedSystemBuffers*  the paced ones with the receive buffers the
//                   system grows, quiet and beside eight flooders.
// Each reports the honest mails' delay from the frame that was due to send
// them (median, p99 and max in ms; head_ the same for the mails reaching the
// head, the host), the share of them delivered, the flood that reached the
// honest clients (MiB/s), when the stuck reader was cut off (s) and the
// server's peak memory (MiB). Every client but the honest ones comes from a
// loopback address of its own unless told otherwise. QEL_BENCH_SECONDS sets
// the load (10 s by default; a case with non-readers runs at least 6 s).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/relay_clients.h"
#include "qel/online/mailheader.h"
#include "yab/yab.h"

namespace {

using namespace relaybench;
using qel::MailHeader;
using qel::MailType;

struct Honest {
  int fd;
  int perFrame;   // mails a frame
  MailType type;  // playerState for guests, enemyState for the host
  bool paced;     // reads PACED_READ once a frame, not all at once
};

struct Figures {
  std::vector<double> delays;      // ms
  std::vector<double> headDelays;  // ms, of the mails that reached the head
  size_t expected = 0;
  size_t floodBytes = 0;
  double seconds = 0;
  double cutOff = -1;  // s after the start when the stuck reader's quit mail came
};

// A game's frames of honest mails: each stamped with the time its frame was
// due, so a send that has to wait counts in the delay.
void sendFrames(const Honest& h, Clock::time_point start, int frames) {
  const auto frameTime = std::chrono::nanoseconds(1'000'000'000 / FPS);
  std::vector<uint8_t> burst(size_t(h.perFrame) * (MailHeader::SIZE + STATE));
  for (int frame = 0; frame < frames; ++frame) {
    const Clock::time_point due = start + frameTime * frame;
    std::this_thread::sleep_until(due);
    const int64_t stamp = nanos(due);
    for (int m = 0; m < h.perFrame; ++m) {
      uint8_t* mail = burst.data() + size_t(m) * (MailHeader::SIZE + STATE);
      MailHeader{0, uint16_t(h.type), uint16_t(STATE)}.write(mail);
      std::memcpy(mail + 8, &stamp, sizeof stamp);
      std::memcpy(mail + 16, &HONEST, sizeof HONEST);
      mail[20] = uint8_t(m);
    }
    try {
      sendAll(h.fd, burst.data(), burst.size());
    } catch (const std::exception&) {
      return;  // the server let this client wait past the send time limit
    }
  }
}

// Enemy states as fast as the socket takes them, whole mails in order; all
// that arrives is read and dropped.
void flood(int fd, const std::atomic<bool>& stop) {
  std::vector<uint8_t> burst(512 * (MailHeader::SIZE + STATE), 0x5a);
  for (size_t at = 0; at < burst.size(); at += MailHeader::SIZE + STATE)
    MailHeader{0, uint16_t(MailType::enemyState), uint16_t(STATE)}.write(&burst[at]);
  size_t offset = 0;
  uint8_t scratch[65536];
  while (!stop) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    if (p.revents & POLLIN) {
      if (recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) == 0) return;
    }
    if (p.revents & POLLOUT) {
      ssize_t n =
          send(fd, burst.data() + offset, burst.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
      if (n > 0) offset = (offset + size_t(n)) % burst.size();
    }
    if (p.revents & (POLLHUP | POLLERR)) return;
  }
}

// The honest clients send and read; the flooders flood beside them. One
// thread reads: a client that is not paced at once, so its mails are timed
// when they become readable; a paced one at the start of each frame.
Figures run(const std::vector<Honest>& honest, const std::vector<int>& flooders, double seconds) {
  Figures figures;
  const int frames = int(seconds * FPS);
  for (const Honest& h : honest)
    figures.expected += size_t(frames) * size_t(h.perFrame) * (honest.size() - 1);
  figures.delays.reserve(figures.expected);
  const auto start = Clock::now() + std::chrono::milliseconds(20);
  const auto drainEnd =
      start + std::chrono::nanoseconds(1'000'000'000 / FPS) * frames + std::chrono::seconds(3);
  std::atomic<bool> stop = false;
  std::vector<std::thread> threads;
  for (const Honest& h : honest) {
    // A send may wait for the server, but not without end.
    timeval limit{10, 0};
    setsockopt(h.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    threads.emplace_back(sendFrames, h, start, frames);
  }
  for (int flooder : flooders) threads.emplace_back(flood, flooder, std::cref(stop));

  std::vector<pollfd> polls;
  std::vector<std::vector<uint8_t>> inboxes(honest.size());
  for (const Honest& h : honest) polls.push_back({h.paced ? -1 : h.fd, POLLIN, 0});
  std::vector<uint8_t> chunk(PACED_READ);
  // Takes the whole mails of client i's inbox, timed at `arrived`.
  auto takeMails = [&](size_t i, Clock::time_point arrived) {
    std::vector<uint8_t>& bytes = inboxes[i];
    size_t at = 0;
    while (bytes.size() - at >= MailHeader::SIZE) {
      const MailHeader header = MailHeader::read(&bytes[at]);
      if (bytes.size() - at < header.mailSize()) break;
      uint32_t mark = 0;
      if (header.length == STATE) std::memcpy(&mark, &bytes[at + 16], sizeof mark);
      if (mark == HONEST) {
        int64_t due;
        std::memcpy(&due, &bytes[at + 8], sizeof due);
        figures.delays.push_back(double(nanos(arrived) - due) / 1e6);
        if (i == 0) figures.headDelays.push_back(figures.delays.back());
      } else if (header.type == uint16_t(MailType::enemyState)) {
        figures.floodBytes += header.mailSize();
      } else if (header.type == uint16_t(MailType::quit) && figures.cutOff < 0) {
        figures.cutOff = std::chrono::duration<double>(arrived - start).count();
      }
      at += header.mailSize();
    }
    bytes.erase(bytes.begin(), bytes.begin() + long(at));
  };
  // A paced client reads as the game client does once a frame: into its
  // mail buffer until that is full (PACED_READ, the incomplete mail left
  // from the last frame included) or nothing waits, then takes the mails.
  // Its frames begin half a frame after the senders' (two machines' frames
  // keep no step), so a mail waits half a frame for the read on average.
  const auto frameTime = std::chrono::nanoseconds(1'000'000'000 / FPS);
  const auto readStart = start + frameTime / 2;
  const bool anyPaced =
      std::any_of(honest.begin(), honest.end(), [](const Honest& h) { return h.paced; });
  auto frameOf = [&](Clock::time_point t) { return (t - readStart) / frameTime; };
  auto readFrame = frameOf(Clock::now()) - 1;
  while (figures.delays.size() < figures.expected && Clock::now() < drainEnd) {
    const auto now = Clock::now();
    if (anyPaced && frameOf(now) != readFrame) {
      readFrame = frameOf(now);
      for (size_t i = 0; i < honest.size(); ++i) {
        if (!honest[i].paced) continue;
        std::vector<uint8_t>& bytes = inboxes[i];
        while (bytes.size() < PACED_READ) {
          ssize_t n = recv(honest[i].fd, chunk.data(), PACED_READ - bytes.size(), MSG_DONTWAIT);
          if (n <= 0) break;
          bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
        }
        takeMails(i, Clock::now());
      }
    }
    int timeout = 50;
    if (anyPaced) {
      const auto untilFrame = readStart + frameTime * (readFrame + 1) - Clock::now();
      timeout = int(std::clamp<int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(untilFrame).count(), 0, 50));
    }
    if (poll(polls.data(), polls.size(), timeout) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || !(polls[i].revents & POLLIN)) continue;
      ssize_t n = recv(polls[i].fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
      if (n <= 0) continue;
      inboxes[i].insert(inboxes[i].end(), chunk.begin(), chunk.begin() + n);
      takeMails(i, Clock::now());
    }
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  for (std::thread& t : threads) t.join();
  return figures;
}

void report(benchmark::State& state, Figures& f, const RelayProcess& relay) {
  std::vector<double>& d = f.delays;
  state.counters["server_peak_MiB"] = double(relay.peakMemory()) / (1 << 20);
  if (d.empty()) {
    state.SkipWithError("no honest mail arrived");
    return;
  }
  std::sort(d.begin(), d.end());
  state.counters["median_ms"] = d[d.size() / 2];
  state.counters["p99_ms"] = d[std::min(d.size() - 1, d.size() * 99 / 100)];
  state.counters["max_ms"] = d.back();
  std::vector<double>& h = f.headDelays;
  if (!h.empty()) {
    std::sort(h.begin(), h.end());
    state.counters["head_median_ms"] = h[h.size() / 2];
    state.counters["head_p99_ms"] = h[std::min(h.size() - 1, h.size() * 99 / 100)];
  }
  state.counters["delivered"] = double(d.size()) / double(f.expected);
  state.counters["flood_MiB_per_s"] = double(f.floodBytes) / (1 << 20) / f.seconds;
  if (f.cutOff >= 0) state.counters["stuck_cut_off_s"] = f.cutOff;
  state.SetIterationTime(f.seconds);
}

struct Load {
  int perFrame;
  MailType type;
  bool paced = false;
  int receiveBuffer = 0;  // set before it connects when not 0 (the system's own otherwise)
};

// The clients beside the honest ones, connected after them in this order.
struct Others {
  int flooders = 0;
  int nonReaders = 0;               // connected, never read
  int idlers = 0;                   // connected, silent
  const char* floodFrom = nullptr;  // the flooders' one address, if one
};

// Connects the honest clients from 127.0.0.1 (the first is the head), then
// the others each from an address of its own, and waits until the server
// has registered them all.
std::vector<int> connectClients(uint16_t port, const std::vector<Load>& honest,
                                const Others& others) {
  std::vector<int> fds;
  for (const Load& load : honest) fds.push_back(connectTo(port, "127.0.0.1", load.receiveBuffer));
  const int count = others.flooders + others.nonReaders + others.idlers;
  for (int i = 0; i < count; ++i) {
    const std::string own = "127.0.3." + std::to_string(i + 1);
    const bool flooder = i < others.flooders;
    fds.push_back(connectTo(port, flooder && others.floodFrom ? others.floodFrom : own.c_str()));
  }
  waitRegistered(fds.back(), fds.front());
  return fds;
}

// Connects the honest clients (the first is the head), then the others, and
// runs the load.
void measure(benchmark::State& state, const std::vector<Load>& loads, Others others,
             double seconds) {
  for (auto _ : state) {
    uint16_t port;
    RelayProcess relay(port);
    std::vector<int> fds = connectClients(port, loads, others);
    std::vector<Honest> honest;
    for (size_t i = 0; i < loads.size(); ++i)
      honest.push_back({fds[i], loads[i].perFrame, loads[i].type, loads[i].paced});
    // The non-readers and idlers send only the start-up marker, if last.
    const auto firstFlooder = fds.begin() + long(loads.size());
    Figures f =
        run(honest, std::vector<int>(firstFlooder, firstFlooder + others.flooders), seconds);
    report(state, f, relay);
    for (int fd : fds) close(fd);
  }
}

const std::vector<Load> GUESTS = {{10, MailType::playerState}, {10, MailType::playerState}};

void BM_Quiet(benchmark::State& state) { measure(state, GUESTS, {}, loadSeconds()); }

void BM_Flooding(benchmark::State& state) { measure(state, GUESTS, {1, 0, 0}, loadSeconds()); }

void BM_StuckReader(benchmark::State& state) {
  measure(state, {{100, MailType::enemyState}, {10, MailType::playerState}}, {0, 1, 0},
          std::max(6.0, loadSeconds()));
}

void BM_FourFlooders(benchmark::State& state) { measure(state, GUESTS, {4, 0, 0}, loadSeconds()); }

void BM_FloodersNonReadersIdlers(benchmark::State& state) {
  measure(state, GUESTS, {4, 2, 20}, std::max(6.0, loadSeconds()));
}

// A host and a guest as the game client is: it reads at most 64 KiB once a
// frame, and its connection to the server's machine has the receive buffer
// the game's socket layer gives a loopback connection (Linux doubles what it
// is given).
constexpr int GAME_RECEIVE_BUFFER = int(YAB_LOOPBACK_RECEIVE_BUFFER / 2);
const std::vector<Load> PACED = {{10, MailType::enemyState, true, GAME_RECEIVE_BUFFER},
                                 {10, MailType::playerState, true, GAME_RECEIVE_BUFFER}};

void BM_PacedQuiet(benchmark::State& state) { measure(state, PACED, {}, loadSeconds()); }

void BM_PacedEightFloodersOneAddress(benchmark::State& state) {
  measure(state, PACED, {8, 0, 0, "127.0.0.2"}, loadSeconds());
}

void BM_PacedEightFloodersEightAddresses(benchmark::State& state) {
  measure(state, PACED, {8, 0, 0}, loadSeconds());
}

// The same clients with the receive buffers the system grows (as over a
// link): what waits there is read first, whoever sent it.
const std::vector<Load> PACED_SYSTEM = {{10, MailType::enemyState, true},
                                        {10, MailType::playerState, true}};

void BM_PacedSystemBuffersQuiet(benchmark::State& state) {
  measure(state, PACED_SYSTEM, {}, loadSeconds());
}

void BM_PacedSystemBuffersEightFlooders(benchmark::State& state) {
  measure(state, PACED_SYSTEM, {8, 0, 0}, loadSeconds());
}

BENCHMARK(BM_Quiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Flooding)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StuckReader)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FourFlooders)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodersNonReadersIdlers)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedQuiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedEightFloodersOneAddress)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedEightFloodersEightAddresses)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedSystemBuffersQuiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedSystemBuffersEightFlooders)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
