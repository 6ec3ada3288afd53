// The pieces the relay benchmarks share: a copy of qel-server run in a
// folder of its own (so it starts no client) on a free loopback port, plain
// loopback TCP clients, and the load length. Benchmarks only; every wait is
// bounded and the server is ended by its pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace relaybench {

using Clock = std::chrono::steady_clock;

// A game's frames a second, and the body of a player or enemy state.
constexpr int FPS = 60;
constexpr size_t STATE = 72;
// What a game client reads in one frame when it reads at a game's pace.
constexpr size_t PACED_READ = 64 << 10;
// Marks an honest mail's body after its due time.
constexpr uint32_t HONEST = 0x54534e48;

// Nanoseconds since the clock's epoch: an honest mail's due time as sent.
inline int64_t nanos(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// QEL_BENCH_SECONDS, at least half a second; `fallback` when unset.
double loadSeconds(double fallback = 10.0);

void noDelay(int fd);
// A blocking connection to `destination` (loopback unless told otherwise)
// with TCP_NODELAY, retried while the server starts, from the address
// `source` (the server lets one address hold only a few places; 127.0.0.x
// stand for other machines), its receive buffer set to `receiveBuffer` bytes
// before it connects when not 0 (as the game's socket layer does on
// loopback), the system's own otherwise.
int connectTo(uint16_t port, const char* source = "127.0.0.1", int receiveBuffer = 0,
              const char* destination = "127.0.0.1");
// A loopback listener on a port the system picks.
int listenLoopback(uint16_t& port);
// A port that no socket holds on any address just now.
uint16_t unusedPort();
// Sends every byte on a blocking socket; throws when the connection fails.
void sendAll(int fd, const uint8_t* data, size_t size);

// Waits until the server has registered every client: it accepts in
// connection order, so a mail of the last client reaching the first is enough.
// Sends an empty bgm mail from `last`; reads it on `first`.
void waitRegistered(int last, int first);

class RelayProcess {
 public:
  // Starts the copy on a free port, returned in `port`.
  explicit RelayProcess(uint16_t& port);
  // Waits a little for the server to end (its head client has left), then kills it.
  ~RelayProcess();
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  // The most memory the server has held so far (VmHWM), in bytes.
  size_t peakMemory() const;
  // The processor time the server has used so far, user and system, in seconds.
  double cpuSeconds() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace relaybench
