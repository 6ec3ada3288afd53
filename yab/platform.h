// The seam between yab's portable handle table and one platform's sockets:
// yab_posix.cpp implements it over POSIX; a Windows file can sit beside it.
// Internal to the library. Failures return false or a negative value and put
// the reason in `error`; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yab {

using NativeSocket = std::intptr_t;
constexpr NativeSocket INVALID_SOCKET_VALUE = -1;

bool platformStart(std::string& error);

// Whether an address, as digits the way getnameinfo writes it with
// NI_NUMERICHOST ("127.0.0.1", "::1", "::ffff:127.0.0.1"), is this machine's
// loopback: 127.0.0.0/8, ::1, or one of those IPv4 addresses mapped to IPv6.
bool isLoopbackHost(std::string_view host);
void platformStop();

// Resolves and connects within timeoutMs, then makes the socket non-blocking
// with TCP_NODELAY.
NativeSocket platformConnect(const char* host, uint16_t port, int timeoutMs, std::string& error);

// Sends what the system takes now without waiting: the count (0 when its
// buffer is full), or < 0 when the connection broke.
int64_t platformSendSome(NativeSocket s, const uint8_t* data, uint64_t length, std::string& error);

// Ends both directions, so a peer never reads on after a cut message.
void platformShutdown(NativeSocket s);

// > 0 bytes read, 0 nothing waiting, < 0 closed or broken.
int64_t platformReceive(NativeSocket s, uint8_t* buffer, uint64_t length, std::string& error);

void platformClose(NativeSocket s);

}  // namespace yab
