// yab over POSIX sockets. Sends use MSG_NOSIGNAL so a closed peer never raises
// SIGPIPE; sends and receives use MSG_DONTWAIT and never block.
#include "yab/platform.h"
#include "yab/yab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

namespace yab {
namespace {

using Clock = std::chrono::steady_clock;

// Turns the deadline into poll's millisecond timeout, clamped at zero so a passed deadline gives
// one immediate check instead of a negative, unbounded wait.
int remainingMs(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events until the deadline; false on timeout or poll failure.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // Each pass recomputes the remaining time, so a retry after EINTR still ends at the original
    // deadline instead of restarting the full wait.
    int n = ::poll(&p, 1, remainingMs(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

int connectOne(const addrinfo& a, Clock::time_point deadline, std::string& error) {
  // The socket is non-blocking from creation, so connect returns at once and waitFor enforces the
  // deadline; SOCK_CLOEXEC keeps it out of programs started with exec.
  int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  char host[NI_MAXHOST];
  // NI_NUMERICHOST renders the address as digits without a reverse lookup, so the loopback test
  // sees the literal address.
  if (::getnameinfo(a.ai_addr, a.ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0 &&
      isLoopbackHost(host)) {
    // Set before connecting, so the window offered never exceeds it. Linux
    // doubles what it is given, for its own bookkeeping.
    int bytes = int(YAB_LOOPBACK_RECEIVE_BUFFER / 2);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    // EINTR is handled like EINPROGRESS because the attempt carries on in the background; both are
    // settled by waiting for writability.
    if (errno != EINPROGRESS && errno != EINTR) {
      error = std::strerror(errno);
      ::close(fd);
      return -1;
    }
    if (!waitFor(fd, POLLOUT, deadline)) {
      error = "timed out";
      ::close(fd);
      return -1;
    }
    int status = 0;
    socklen_t size = sizeof status;
    // Writability only says the attempt finished; SO_ERROR holds its outcome, such as a refusal,
    // and a failing getsockopt reports its own errno instead.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0) status = errno;
    if (status != 0) {
      error = std::strerror(status);
      ::close(fd);
      return -1;
    }
  }
  // Disables Nagle so small writes leave at once; the result is not checked, and a failure only
  // leaves default batching in place.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

// POSIX sockets need no library setup, so start always succeeds and stop does nothing.
bool platformStart(std::string&) { return true; }
void platformStop() {}

NativeSocket platformConnect(const char* host, uint16_t port, int timeoutMs, std::string& error) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[8];
  // Eight bytes hold the longest port, 65535, plus the terminator; AI_NUMERICSERV makes
  // getaddrinfo read it as a number, not a service name.
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo* found = nullptr;
  int status = ::getaddrinfo(host, service, &hints, &found);
  if (status != 0) {
    error = ::gai_strerror(status);
    return INVALID_SOCKET_VALUE;
  }
  int fd = -1;
  // Addresses are tried in order and each failure overwrites error, so the caller sees the last
  // one; "no address" survives only when nothing was tried, as with an empty list or a timeoutMs
  // of zero or less.
  error = "no address";
  for (addrinfo* a = found; a != nullptr && fd < 0 && remainingMs(deadline) > 0; a = a->ai_next)
    fd = connectOne(*a, deadline, error);
  ::freeaddrinfo(found);
  return fd < 0 ? INVALID_SOCKET_VALUE : fd;
}

int64_t platformSendSome(NativeSocket s, const uint8_t* data, uint64_t length, std::string& error) {
  int fd = static_cast<int>(s);
  // Capping at SSIZE_MAX keeps the count representable in send's ssize_t result.
  std::size_t size = length < static_cast<uint64_t>(SSIZE_MAX)
                         ? static_cast<std::size_t>(length)
                         : static_cast<std::size_t>(SSIZE_MAX);
  for (;;) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A short count is normal and the caller must resend the rest; zero means the buffer is full
    // or length was zero, not an error.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = std::strerror(errno);
    return -1;
  }
}

void platformShutdown(NativeSocket s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }

int64_t platformReceive(NativeSocket s, uint8_t* buffer, uint64_t length, std::string& error) {
  int fd = static_cast<int>(s);
  std::size_t size = length < static_cast<uint64_t>(SSIZE_MAX)
                         ? static_cast<std::size_t>(length)
                         : static_cast<std::size_t>(SSIZE_MAX);
  for (;;) {
    ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
    // An orderly close from the peer becomes an error, so zero stays free to mean no data is ready
    // yet.
    if (n > 0) return n;
    if (n == 0) {
      error = "connection closed by peer";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = std::strerror(errno);
    return -1;
  }
}

void platformClose(NativeSocket s) {
  // Negative handles are skipped so close is never called on them.
  if (s >= 0) ::close(static_cast<int>(s));
}

}  // namespace yab
