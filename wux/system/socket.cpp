/*
 * Wraps one yab TCP client connection: the constructor connects or throws, the destructor closes
 * the handle, and receive and send hand spans straight to the layer.
 */
#include "wux/system/socket.h"

#include "yab/yab.h"

namespace wux::system {

void Socket::initialize() { YAB_initialize(); }

void Socket::quit() { YAB_quit(); }

Socket::Socket(std::string_view host, uint16_t port) {
  std::string name(host);
  handle = YAB_createTCPClient(name.c_str(), port);
  // A handle of zero or below from the layer means no connection was made.
  if (handle <= 0)
    throw SocketError("couldn't connect to " + name + ":" + std::to_string(port) + ": " +
                      YAB_lastError());
}

Socket::~Socket() { YAB_close(handle); }

int64_t Socket::receive(std::span<uint8_t> buffer) {
  return YAB_receive(handle, buffer.data(), buffer.size());
}

int64_t Socket::send(std::span<const uint8_t> bytes) {
  return YAB_send(handle, bytes.data(), bytes.size());
}

}  // namespace wux::system
