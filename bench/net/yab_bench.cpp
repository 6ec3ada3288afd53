// Loopback round trip of an 80-byte mail through yab (non-blocking, polled
// as the game polls), next to the same trip over a plain blocking POSIX
// socket in the same run. An echo thread with plain POSIX sockets answers
// both. Heap allocations per round trip are counted too.
#include "bench/counted_loop.h"
#include "tests/yab/loopback.h"
#include "yab/yab.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr std::size_t MAIL = 80;

// Accepts one connection and echoes it until the client closes.
class Echo {
 public:
  Echo()
      : thread([this] {
          int fd = listener.accept();
          if (fd < 0) return;
          uint8_t buffer[4096];
          while (loopback::readable(fd, 5000)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0 || ::send(fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
          }
          ::close(fd);
        }) {}
  ~Echo() { thread.join(); }
  loopback::Listener listener;
  std::thread thread;
};

void BM_RoundTrip_Yab(benchmark::State& state) {
  YAB_initialize();
  Echo echo;
  int32_t handle = YAB_createTCPClient("127.0.0.1", echo.listener.port);
  if (handle <= 0) {
    state.SkipWithError(YAB_lastError());
    return;
  }
  uint8_t mail[MAIL] = {1, 2, 3};
  uint8_t buffer[65536];
  bench::countedLoop(state, "allocs/trip", [&] {
    YAB_send(handle, mail, MAIL);
    std::size_t got = 0;
    while (got < MAIL) {
      int64_t n = YAB_receive(handle, buffer, sizeof buffer);
      if (n < 0) {
        state.SkipWithError("connection lost");  // the loop ends at its next turn
        return;
      }
      got += static_cast<std::size_t>(n);
    }
  });
  YAB_close(handle);
  YAB_quit();
}

void BM_RoundTrip_BlockingPosix(benchmark::State& state) {
  Echo echo;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(echo.listener.port);
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("connect");
    ::close(fd);
    return;
  }
  uint8_t mail[MAIL] = {1, 2, 3};
  uint8_t buffer[65536];
  for (auto _ : state) {
    ::send(fd, mail, MAIL, MSG_NOSIGNAL);
    std::size_t got = 0;
    while (got < MAIL) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        state.SkipWithError("connection lost");
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

BENCHMARK(BM_RoundTrip_BlockingPosix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip_Yab)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
