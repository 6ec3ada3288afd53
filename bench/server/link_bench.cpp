// What a flood costs a guest over a link, and the host's stream to everyone:
// qel-server runs in a network namespace of this benchmark's own with the
// host's client, a second guest and a flooder on its loopback; the link
// guest sits in a second namespace, joined to the first by two TUN devices
// whose packets a thread of this benchmark passes on, each way through a
// bottleneck (a rate and a drop-tail queue of 1000 packets, as a router
// has) and then half the round trip. The host streams 83 enemy states a
// frame (about 400 KB/s) for the whole run; the flooder sends as fast as the
// server takes it (its share, 1 MiB/s) from a third of the run to its end.
// Every client reads as the game client does, 64 KiB once a frame; the local
// one with the game's loopback receive buffer, the link one with the
// buffers the system grows. Reported: the delay of the host's mails from
// their due frame to the frame that read them (median, p99, max in ms) at
// each guest before the flood (from the third second: the link has grown its
// window) and during it, and the flood that reached the link guest (MiB/s).
//   BM_Link/RTT_MS/MBIT  (MBIT 0: no bottleneck)
// Needs root, /dev/net/tun and iproute2's ip; otherwise each case says so.
// QEL_BENCH_SECONDS sets the load (24 s by default).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/relay_clients.h"
#include "qel/online/mailheader.h"
#include "yab/yab.h"

extern char** environ;

namespace {

using namespace relaybench;
using qel::MailHeader;
using qel::MailType;

constexpr int HOST_STATES = 83;
constexpr const char* HOST_ADDRESS = "198.18.0.1";
constexpr const char* GUEST_ADDRESS = "198.18.0.2";
constexpr size_t LINK_QUEUE = 1000;  // packets

// Runs `ip` with these arguments; false when it fails.
bool ip(std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The two namespaces, "qel-link-<pid>-host" and "-guest", each with its
// loopback up and a TUN device "qeltun" addressed to the other's.
class LinkNamespaces {
 public:
  LinkNamespaces() {
    const std::string id = std::to_string(getpid());
    host_ = "qel-link-" + id + "-host";
    guest_ = "qel-link-" + id + "-guest";
    for (const auto& [name, mine, peer] : {std::tuple{host_, HOST_ADDRESS, GUEST_ADDRESS},
                                           std::tuple{guest_, GUEST_ADDRESS, HOST_ADDRESS}}) {
      if (!ip({"netns", "add", name})) {
        error_ = "couldn't make a network namespace (needs root and iproute2's ip)";
        return;
      }
      made_.push_back(name);
      if (!ip({"-n", name, "link", "set", "lo", "up"}) ||
          !ip({"-n", name, "tuntap", "add", "dev", "qeltun", "mode", "tun"}) ||
          !ip({"-n", name, "addr", "add", mine, "peer", peer, "dev", "qeltun"}) ||
          !ip({"-n", name, "link", "set", "qeltun", "up"})) {
        error_ = "couldn't make the TUN link (needs /dev/net/tun)";
        return;
      }
    }
  }
  ~LinkNamespaces() {
    for (const std::string& name : made_) ip({"netns", "delete", name});
  }
  const std::string& error() const { return error_; }
  const std::string& host() const { return host_; }
  const std::string& guest() const { return guest_; }

 private:
  std::string host_, guest_, error_;
  std::vector<std::string> made_;
};

// Runs `f` with the calling thread in namespace `name`, then back in its own.
template <class F>
auto inside(const std::string& name, F f) {
  const int own = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (own < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0)
    throw std::runtime_error("couldn't enter " + name);
  close(target);
  struct Back {
    int fd;
    ~Back() {
      setns(fd, CLONE_NEWNET);
      close(fd);
    }
  } back{own};
  return f();
}

int openTun() {
  const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
  ifreq request{};
  std::strncpy(request.ifr_name, "qeltun", IFNAMSIZ - 1);
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  if (fd < 0 || ioctl(fd, TUNSETIFF, &request) != 0) throw std::runtime_error("couldn't open TUN");
  return fd;
}

// Passes packets between the two TUN devices: each way a bottleneck of
// `bytesPerSecond` (none when 0) with a queue of LINK_QUEUE packets, then
// half the round trip.
void forward(int a, int b, double roundTrip, double bytesPerSecond, const std::atomic<bool>& stop) {
  struct Packet {
    Clock::time_point due;
    uint64_t order;
    int to;
    std::vector<uint8_t> bytes;
    bool operator>(const Packet& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };
  std::priority_queue<Packet, std::vector<Packet>, std::greater<>> wire;
  const auto half =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(roundTrip / 2));
  Clock::time_point freeAt[2] = {};
  std::deque<Clock::time_point> leaving[2];
  uint64_t order = 0;
  std::vector<uint8_t> buffer(65536);
  while (!stop) {
    int timeout = 5;
    if (!wire.empty())
      timeout = int(std::clamp<int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(wire.top().due - Clock::now()).count(), 0,
          5));
    pollfd polls[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    poll(polls, 2, timeout);
    for (int side = 0; side < 2; ++side) {
      const int from = side == 0 ? a : b;
      for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n <= 0) break;
        const auto now = Clock::now();
        auto& queued = leaving[side];
        while (!queued.empty() && queued.front() <= now) queued.pop_front();
        if (queued.size() >= LINK_QUEUE) continue;  // dropped at the bottleneck
        Clock::time_point leaves = now;
        if (bytesPerSecond > 0) {
          leaves = std::max(now, freeAt[side]) +
                   std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(double(n) / bytesPerSecond));
          freeAt[side] = leaves;
          queued.push_back(leaves);
        }
        wire.push({leaves + half, order++, side == 0 ? b : a,
                   std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
      }
    }
    const auto now = Clock::now();
    while (!wire.empty() && wire.top().due <= now) {
      (void)!write(wire.top().to, wire.top().bytes.data(), wire.top().bytes.size());
      wire.pop();
    }
  }
}

// The host's frames: HOST_STATES enemy states each, stamped with the time the
// frame was due, so a send that has to wait counts in the delay.
void hostFrames(int fd, Clock::time_point start, int frames) {
  const auto frameTime = std::chrono::nanoseconds(1'000'000'000 / FPS);
  std::vector<uint8_t> burst(HOST_STATES * (MailHeader::SIZE + STATE));
  for (int frame = 0; frame < frames; ++frame) {
    const Clock::time_point due = start + frameTime * frame;
    std::this_thread::sleep_until(due);
    const int64_t stamp = nanos(due);
    for (int m = 0; m < HOST_STATES; ++m) {
      uint8_t* mail = burst.data() + size_t(m) * (MailHeader::SIZE + STATE);
      MailHeader{0, uint16_t(MailType::enemyState), uint16_t(STATE)}.write(mail);
      std::memcpy(mail + 8, &stamp, sizeof stamp);
      std::memcpy(mail + 16, &HONEST, sizeof HONEST);
    }
    try {
      sendAll(fd, burst.data(), burst.size());
    } catch (const std::exception&) {
      return;
    }
  }
}

// Enemy states as fast as the socket takes them from `from` until `until`;
// all that arrives is read and dropped.
void flood(int fd, Clock::time_point from, Clock::time_point until) {
  std::vector<uint8_t> burst(512 * (MailHeader::SIZE + STATE), 0x5a);
  for (size_t at = 0; at < burst.size(); at += MailHeader::SIZE + STATE)
    MailHeader{0, uint16_t(MailType::enemyState), uint16_t(STATE)}.write(&burst[at]);
  size_t offset = 0;
  std::vector<uint8_t> scratch(1 << 16);
  while (Clock::now() < until) {
    const bool flooding = Clock::now() >= from;
    pollfd p{fd, short(POLLIN | (flooding ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 5) <= 0) continue;
    if ((p.revents & POLLIN) && recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT) == 0) return;
    if (p.revents & POLLOUT) {
      ssize_t n =
          send(fd, burst.data() + offset, burst.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) offset = (offset + size_t(n)) % burst.size();
    }
    if (p.revents & (POLLHUP | POLLERR)) return;
  }
}

struct Guest {
  int fd;
  std::vector<uint8_t> inbox{};
  std::vector<double> quiet{}, flooded{};  // ms
  size_t floodBytes = 0;
};

// Reads each guest as the game client does, once a frame, half a frame out
// of step with the host, until `end`.
void readGuests(std::vector<Guest>& guests, Clock::time_point start, Clock::time_point floodFrom,
                Clock::time_point floodTo, Clock::time_point end) {
  const auto frameTime = std::chrono::nanoseconds(1'000'000'000 / FPS);
  const int64_t quietFrom = nanos(start + std::chrono::seconds(3));
  std::vector<uint8_t> chunk(PACED_READ);
  for (auto frame = start + frameTime / 2; frame < end; frame += frameTime) {
    std::this_thread::sleep_until(frame);
    for (Guest& g : guests) {
      while (g.inbox.size() < PACED_READ) {
        ssize_t n = recv(g.fd, chunk.data(), PACED_READ - g.inbox.size(), MSG_DONTWAIT);
        if (n <= 0) break;
        g.inbox.insert(g.inbox.end(), chunk.begin(), chunk.begin() + n);
      }
      const int64_t now = nanos(Clock::now());
      size_t at = 0;
      while (g.inbox.size() - at >= MailHeader::SIZE) {
        const MailHeader header = MailHeader::read(&g.inbox[at]);
        if (g.inbox.size() - at < header.mailSize()) break;
        uint32_t mark = 0;
        if (header.length == STATE) std::memcpy(&mark, &g.inbox[at + 16], sizeof mark);
        if (mark == HONEST) {
          int64_t due;
          std::memcpy(&due, &g.inbox[at + 8], sizeof due);
          const double late = double(now - due) / 1e6;
          if (due >= nanos(floodFrom) && due < nanos(floodTo))
            g.flooded.push_back(late);
          else if (due >= quietFrom && due < nanos(floodFrom))
            g.quiet.push_back(late);
        } else if (header.type == uint16_t(MailType::enemyState)) {
          g.floodBytes += header.mailSize();
        }
        at += header.mailSize();
      }
      g.inbox.erase(g.inbox.begin(), g.inbox.begin() + long(at));
    }
  }
}

void figures(benchmark::State& state, const std::string& name, std::vector<double>& delays,
             bool withMax) {
  if (delays.empty()) return;
  std::sort(delays.begin(), delays.end());
  state.counters[name + "_median_ms"] = delays[delays.size() / 2];
  state.counters[name + "_p99_ms"] = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
  if (withMax) state.counters[name + "_max_ms"] = delays.back();
}

// Descriptors closed, and the link's thread stopped, however a run ends.
struct Run {
  std::vector<int> fds;
  std::atomic<bool> stop = false;
  std::thread link;
  ~Run() {
    stop = true;
    if (link.joinable()) link.join();
    for (int fd : fds) close(fd);
  }
  int keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
};

void measureLink(benchmark::State& state, const LinkNamespaces& spaces, double roundTrip,
                 double bytesPerSecond, double seconds) {
  // Ends after the run has closed the clients: the head's leaving ends it.
  std::optional<RelayProcess> relay;
  Run run;
  const int tunHost = run.keep(inside(spaces.host(), openTun));
  const int tunGuest = run.keep(inside(spaces.guest(), openTun));
  run.link =
      std::thread(forward, tunHost, tunGuest, roundTrip, bytesPerSecond, std::cref(run.stop));
  uint16_t port = 0;
  // The server and every client but the link guest in the host's namespace.
  int host = -1, local = -1;
  inside(spaces.host(), [&] {
    relay.emplace(port);
    const int game = int(YAB_LOOPBACK_RECEIVE_BUFFER / 2);
    host = run.keep(connectTo(port, "127.0.0.1", game));
    local = run.keep(connectTo(port, "127.0.0.1", game));
    return 0;
  });
  const int guest = run.keep(
      inside(spaces.guest(), [&] { return connectTo(port, GUEST_ADDRESS, 0, HOST_ADDRESS); }));
  const int flooder = run.keep(inside(spaces.host(), [&] { return connectTo(port, "127.0.0.2"); }));
  waitRegistered(flooder, host);

  const auto start = Clock::now() + std::chrono::milliseconds(50);
  const auto length =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto floodFrom = start + length / 3, floodTo = start + length;
  const int frames = int(seconds * FPS);
  // The host reads too, as its game does: what the others send it.
  std::vector<Guest> guests = {{local}, {guest}, {host}};
  std::thread sender(hostFrames, host, start, frames);
  std::thread flooding(flood, flooder, floodFrom, floodTo);
  readGuests(guests, start, floodFrom, floodTo, floodTo + std::chrono::seconds(2));
  sender.join();
  flooding.join();
  figures(state, "link_quiet", guests[1].quiet, false);
  figures(state, "link_flood", guests[1].flooded, true);
  figures(state, "local_quiet", guests[0].quiet, false);
  figures(state, "local_flood", guests[0].flooded, true);
  state.counters["link_flood_MiB_per_s"] =
      double(guests[1].floodBytes) / (1 << 20) / (seconds * 2 / 3);
  state.SetIterationTime(seconds);
}

void BM_Link(benchmark::State& state) {
  const double roundTrip = double(state.range(0)) / 1000;
  const double bytesPerSecond = double(state.range(1)) * 1e6 / 8;
  const double seconds = loadSeconds(24.0);
  for (auto _ : state) {
    LinkNamespaces spaces;
    if (!spaces.error().empty()) {
      state.SkipWithError(spaces.error().c_str());
      return;
    }
    try {
      measureLink(state, spaces, roundTrip, bytesPerSecond, seconds);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
}

BENCHMARK(BM_Link)
    ->Args({50, 10})
    ->Args({150, 10})
    ->Args({150, 20})
    ->Args({150, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
