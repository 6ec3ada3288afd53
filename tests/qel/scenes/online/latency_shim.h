// A slow link for the online tests: a userspace TCP relay that a client
// connects to instead of the server. Every byte it passes on, either way, is
// held back 80 ms ± 20 ms (drawn afresh for each read, never reordering the
// stream) and written out in pieces of 1 to 32 bytes, each its own write, so
// mails reach the other side cut at any byte. It listens and connects inside
// a network namespace when given one (its thread enters it), serves every
// connection until both sides have closed, and stops with the object or after
// its time limit. Test code only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace qeltest {

class LatencyShim {
 public:
  struct Link {
    std::chrono::milliseconds delay{80};
    std::chrono::milliseconds jitter{20};
    size_t largestPiece = 32;
  };

  // Listens on listenAddress (port chosen by the system) and relays each
  // connection to target:targetPort; inside the namespace file when it is
  // not empty. Throws when it cannot listen.
  LatencyShim(const std::string& namespaceFile, const std::string& listenAddress,
              const std::string& target, uint16_t targetPort, Link link,
              std::chrono::seconds limit);
  ~LatencyShim();
  LatencyShim(const LatencyShim&) = delete;
  LatencyShim& operator=(const LatencyShim&) = delete;

  uint16_t port() const { return port_; }
  // Connections relayed and the longest hold of a piece, for the report.
  int connections() const { return connections_; }
  std::chrono::microseconds longestHold() const {
    return std::chrono::microseconds(longestHoldUs_.load());
  }

 private:
  void run(int listener, const std::string& target, uint16_t targetPort);

  Link link_;
  std::chrono::seconds limit_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  std::atomic<int64_t> longestHoldUs_ = 0;
  std::thread thread_;
};

}  // namespace qeltest
