// The client's one network connection: a TCP client to the relay server over
// the yab socket layer. Socket owns its connection handle and closes it when
// destroyed. A connection that cannot be made raises SocketError naming the
// host and port. Once made, no call blocks: receive gives a count, 0 when
// nothing waits, negative when the peer closed or the connection broke; send
// hands the whole block over at once, queueing what the system does not take
// for later calls (a queue that overflows breaks the connection). Bytes from
// the peer are untrusted; framing them is the caller's work. Game thread only.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wux::system {

class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Socket {
 public:
  // Readies the socket layer before the first socket.
  static void initialize();
  // Stops it after the last socket is gone.
  static void quit();

  // Connects; raises SocketError "couldn't connect to HOST:PORT: REASON".
  Socket(std::string_view host, uint16_t port);
  virtual ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Bytes placed in buffer; 0 when nothing waits; negative when closed.
  virtual int64_t receive(std::span<uint8_t> buffer);
  // Takes every byte in order and returns at once: the count, or negative
  // when the connection broke (then nothing more goes out).
  virtual int64_t send(std::span<const uint8_t> bytes);

  int32_t handle = -1;

 protected:
  // No connection: for test doubles that replace receive and send.
  Socket() = default;
};

}  // namespace wux::system
