// The far end of loopback tests: a listener on 127.0.0.1 at a port the system
// picks, written with plain POSIX sockets so it shares no code with the layer
// under test. Every wait is bounded by a deadline.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace loopback {

class Listener {
 public:
  // receiveBuffer > 0 shrinks the accepted sockets' receive buffer, so a
  // burst fills it and the sender has to wait. `address` (host order) is the
  // one it listens on.
  explicit Listener(int receiveBuffer = 0, uint32_t address = INADDR_LOOPBACK) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("loopback listener");
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The next connection, or -1 after timeoutMs.
  int accept(int timeoutMs = 5000) const {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }

  int fd = -1;
  uint16_t port = 0;
};

// A port on which nothing listens (it was just bound and released).
inline uint16_t closedPort() {
  Listener l;
  return l.port;
}

// True when fd becomes readable within timeoutMs.
inline bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

// Reads exactly `size` bytes within the time limit; false on EOF or timeout.
inline bool readExactly(int fd, void* buffer, std::size_t size, int timeoutMs = 5000) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    if (!readable(fd, timeoutMs)) return false;
    ssize_t n = ::recv(fd, at, size, 0);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace loopback
