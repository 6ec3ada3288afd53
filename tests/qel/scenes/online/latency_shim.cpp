/*
 * Relays TCP connections through a listening socket to a target address, holding each read for a
 * delay plus a random jitter and writing it on in small pieces, one send per piece. The
 * constructor starts a thread that may first enter a network namespace, then listens on a
 * system-chosen port and hands that port back through a promise before it runs the relay loop. The
 * loop polls the listener and every pair's sockets. Reads become queued pieces with a due time,
 * and due pieces are written until a pair fails or both its sides have ended. The loop stops on
 * stop_ or when the time limit has passed.
 */
#include "tests/qel/scenes/online/latency_shim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace qeltest {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side and not yet written to the other, beyond which
// that side is not read until the other has taken some.
constexpr size_t HELD_LIMIT = 4u << 20;

// One slice of a single read, at most 64 bytes, with the time it was read and the time it may be
// written; sent counts bytes already written, so a partial send resumes where it stopped.
struct Piece {
  Clock::time_point arrived;
  Clock::time_point due;
  std::array<uint8_t, 64> bytes;
  size_t size = 0;
  size_t sent = 0;
};

// One way through a pair; held counts queued bytes not yet written, including the unsent rest of a
// partly sent piece, and lastDue is the due time of the latest read.
struct Direction {
  int from = -1;
  int to = -1;
  std::deque<Piece> pieces;
  size_t held = 0;
  Clock::time_point lastDue{};
  bool fromClosed = false;
  bool shut = false;     // the other side was told the stream has ended
  bool blocked = false;  // the other side took nothing at the last write
};

// up carries client to server, down carries server to client; each holds the same two sockets with
// from and to swapped.
struct Pair {
  Direction up, down;
  bool failed = false;
};

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

sockaddr_in addressOf(const std::string& host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    throw std::runtime_error("latency shim: not an IPv4 address: " + host);
  return address;
}

}  // namespace

LatencyShim::LatencyShim(const std::string& namespaceFile, const std::string& listenAddress,
                         const std::string& target, uint16_t targetPort, Link link,
                         std::chrono::seconds limit)
    : link_(link), limit_(limit) {
  // A zero size becomes 1, so the size draw in run has a valid range, and anything above 64
  // becomes 64, so a piece's memcpy fits its array.
  link_.largestPiece = std::clamp<size_t>(link_.largestPiece, 1, sizeof(Piece::bytes));
  std::promise<uint16_t> listening;
  std::future<uint16_t> port = listening.get_future();
  // The thread reports either its port or the exception it met through the promise; listening is
  // taken by reference, and the constructor outlives it by joining on failure.
  thread_ = std::thread([this, &listening, namespaceFile, listenAddress, target, targetPort] {
    int listener = -1;
    try {
      // Only this thread enters the namespace; sockets keep the namespace
      // they were made in.
      if (!namespaceFile.empty()) {
        const int ns = ::open(namespaceFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
          closeQuietly(ns);
          throw std::runtime_error("latency shim: couldn't enter " + namespaceFile + ": " +
                                   std::strerror(errno));
        }
        ::close(ns);
      }
      listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // Port 0 lets the system choose a free port, which getsockname then reads back.
      sockaddr_in address = addressOf(listenAddress, 0);
      if (listener < 0 ||
          ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(listener, 8) != 0)
        throw std::runtime_error("latency shim: couldn't listen on " + listenAddress + ": " +
                                 std::strerror(errno));
      socklen_t length = sizeof address;
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
      listening.set_value(ntohs(address.sin_port));
    } catch (...) {
      closeQuietly(listener);
      listening.set_exception(std::current_exception());
      return;
    }
    run(listener, target, targetPort);
  });
  try {
    // get rethrows a setup exception from the thread; on that or a 10 s timeout, the thread is
    // stopped and joined before rethrowing.
    if (port.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      throw std::runtime_error("latency shim: did not start listening");
    port_ = port.get();
  } catch (...) {
    stop_ = true;
    thread_.join();
    throw;
  }
}

LatencyShim::~LatencyShim() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LatencyShim::run(int listener, const std::string& target, uint16_t targetPort) {
  // A fixed seed gives the same run of jitter and piece sizes whenever reads arrive in the same
  // sizes.
  std::mt19937 random(44);
  // The bound is jitter's count times 1000, drawn as microseconds: a count of 5 gives holds of
  // delay-5000 µs to delay+5000 µs.
  std::uniform_int_distribution<int> jitter(-int(link_.jitter.count() * 1000),
                                            int(link_.jitter.count() * 1000));
  std::uniform_int_distribution<size_t> pieceSize(1, link_.largestPiece);
  const sockaddr_in targetAddress = addressOf(target, targetPort);
  std::vector<std::unique_ptr<Pair>> pairs;
  std::vector<pollfd> polls;
  std::vector<Direction*> owners;  // the direction each poll entry reads or writes
  uint8_t chunk[4096];
  const Clock::time_point end = Clock::now() + limit_;

  // Reads what one side has and schedules it for the other.
  auto take = [&](Pair& pair, Direction& d) {
    const ssize_t n = ::recv(d.from, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0) {
      d.fromClosed = true;
      return;
    }
    if (n < 0) {
      // A would-block or interrupted read leaves the pair alone; any other error marks it failed.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) pair.failed = true;
      return;
    }
    const Clock::time_point now = Clock::now();
    const auto hold = link_.delay + std::chrono::microseconds(jitter(random));
    // A stream keeps its order: nothing is due before what came earlier.
    const Clock::time_point due = std::max(d.lastDue, now + hold);
    for (size_t at = 0; at < size_t(n);) {
      Piece piece;
      piece.arrived = now;
      piece.due = due;
      // Example: 100 bytes with draws 40, 50 and 30 become pieces of 40, 50 and 10.
      piece.size = std::min(pieceSize(random), size_t(n) - at);
      std::memcpy(piece.bytes.data(), chunk + at, piece.size);
      at += piece.size;
      d.pieces.push_back(piece);
      d.held += piece.size;
    }
    d.lastDue = due;
  };
  // Writes every piece that is due, one write each.
  auto give = [&](Pair& pair, Direction& d) {
    d.blocked = false;
    const Clock::time_point now = Clock::now();
    while (!d.pieces.empty() && d.pieces.front().due <= now) {
      Piece& piece = d.pieces.front();
      const ssize_t n = ::send(d.to, piece.bytes.data() + piece.sent, piece.size - piece.sent,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
          d.blocked = true;
        else
          pair.failed = true;
        return;
      }
      piece.sent += size_t(n);
      d.held -= size_t(n);
      // The rest of the piece waits until poll reports the socket writable.
      if (piece.sent < piece.size) {
        d.blocked = true;
        return;
      }
      // The hold is measured from the read to this loop's start, and only for a piece that is
      // fully sent.
      const int64_t heldUs =
          std::chrono::duration_cast<std::chrono::microseconds>(now - piece.arrived).count();
      if (heldUs > longestHoldUs_) longestHoldUs_ = heldUs;
      d.pieces.pop_front();
    }
    // End of stream is passed on once, and only after every queued byte has gone out.
    if (d.pieces.empty() && d.fromClosed && !d.shut) {
      ::shutdown(d.to, SHUT_WR);
      d.shut = true;
    }
  };

  while (!stop_ && Clock::now() < end) {
    polls.clear();
    owners.clear();
    polls.push_back({listener, POLLIN, 0});
    owners.push_back(nullptr);
    // The poll waits at most 50 ms, or less if an unblocked direction's first piece falls due
    // sooner.
    int timeout = 50;
    const Clock::time_point now = Clock::now();
    for (auto& pair : pairs) {
      for (Direction* d : {&pair->up, &pair->down}) {
        // A direction holding HELD_LIMIT or more bytes is not read, which pushes back on the
        // sending side.
        if (!d->fromClosed && d->held < HELD_LIMIT) {
          polls.push_back({d->from, POLLIN, 0});
          owners.push_back(d);
        }
        // A blocked direction waits on writability rather than on a due time.
        if (d->blocked) {
          polls.push_back({d->to, POLLOUT, 0});
          owners.push_back(d);
        } else if (!d->pieces.empty()) {
          const auto wait =
              std::chrono::ceil<std::chrono::milliseconds>(d->pieces.front().due - now);
          timeout = std::clamp(int(wait.count()), 0, timeout);
        }
      }
    }
    if (::poll(polls.data(), polls.size(), timeout) < 0 && errno != EINTR) break;

    if (polls[0].revents & POLLIN) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client >= 0) {
        // The connect to the target blocks and the socket is made non-blocking only afterwards; if
        // the connect fails, the accepted client is dropped.
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&targetAddress),
                                     sizeof targetAddress) == 0) {
          ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
          int on = 1;
          ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          auto pair = std::make_unique<Pair>();
          pair->up.from = pair->down.to = client;
          pair->up.to = pair->down.from = server;
          pairs.push_back(std::move(pair));
          ++connections_;
        } else {
          closeQuietly(server);
          ::close(client);
        }
      }
    }
    for (size_t i = 1; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Direction* d = owners[i];
      Pair* pair = nullptr;
      for (auto& p : pairs)
        if (&p->up == d || &p->down == d) pair = p.get();
      if (pair == nullptr) continue;
      // A ready entry for the reading socket means data or end of stream; a ready entry for the
      // writing socket just clears blocked so that give tries again.
      if (polls[i].fd == d->from)
        take(*pair, *d);
      else
        d->blocked = false;
    }
    // Every pair is given a chance to write on each pass, so due pieces go out even when poll
    // reported no event.
    for (auto& pair : pairs) {
      give(*pair, pair->up);
      give(*pair, pair->down);
    }
    std::erase_if(pairs, [](const std::unique_ptr<Pair>& p) {
      // Closing up's two sockets closes down's as well, since they are the same two.
      const bool done = p->failed || (p->up.shut && p->down.shut);
      if (done) {
        ::close(p->up.from);
        ::close(p->up.to);
      }
      return done;
    });
  }
  // Pairs still open when the loop ends are closed here along with the listener.
  for (auto& pair : pairs) {
    ::close(pair->up.from);
    ::close(pair->up.to);
  }
  ::close(listener);
}

}  // namespace qeltest
