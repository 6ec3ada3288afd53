// yab over Winsock 2. The library starts Winsock on first use and stops it at
// the end; sockets are non-blocking after the connect, so receives never block.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdio>

#include "yab/platform.h"
#include "yab/yab.h"

namespace yab {
namespace {

using Clock = std::chrono::steady_clock;

// Converts the deadline into milliseconds for select, clamped at zero so a passed deadline polls
// once instead of going negative.
int remainingMs(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// FormatMessageA allocates the text itself, so it is freed with LocalFree; trailing CR, LF, spaces
// and periods are trimmed so the message can sit inside a longer one, and an unknown code falls
// back to "socket error" plus the number.
std::string reason(int code) {
  char* text = nullptr;
  DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text ? std::string(text, length) : std::string();
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "socket error " + std::to_string(code) : message;
}

// Waits until the socket can be written (connected) or failed, until the
// deadline; false on timeout.
bool waitWritable(SOCKET s, Clock::time_point deadline, bool& failed) {
  fd_set write, error;
  FD_ZERO(&write);
  FD_ZERO(&error);
  FD_SET(s, &write);
  FD_SET(s, &error);
  int ms = remainingMs(deadline);
  // Splits milliseconds into select's seconds and microseconds, so 2500 becomes 2 seconds and
  // 500000 microseconds.
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  // Winsock ignores select's first argument; a failed non-blocking connect is signalled in the
  // except set and a successful one in the write set.
  int n = ::select(0, nullptr, &write, &error, &limit);
  failed = n > 0 && FD_ISSET(s, &error);
  return n > 0;
}

SOCKET connectOne(const addrinfo& a, Clock::time_point deadline, std::string& error) {
  SOCKET s = ::socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    error = reason(::WSAGetLastError());
    return INVALID_SOCKET;
  }
  // Winsock sockets are not inherited by started programs unless asked.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  char host[NI_MAXHOST];
  if (::getnameinfo(a.ai_addr, socklen_t(a.ai_addrlen), host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) == 0 &&
      isLoopbackHost(host)) {
    // Set before connecting, so the window offered never exceeds it.
    int bytes = int(YAB_LOOPBACK_RECEIVE_BUFFER);
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
  }
  // Made non-blocking before connect so it returns WSAEWOULDBLOCK at once and the wait below
  // enforces the deadline; the mode stays on afterwards for send and receive.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (::connect(s, a.ai_addr, int(a.ai_addrlen)) != 0) {
    int code = ::WSAGetLastError();
    if (code != WSAEWOULDBLOCK) {
      error = reason(code);
      ::closesocket(s);
      return INVALID_SOCKET;
    }
    bool failed = false;
    if (!waitWritable(s, deadline, failed)) {
      error = "timed out";
      ::closesocket(s);
      return INVALID_SOCKET;
    }
    int status = 0;
    int size = sizeof status;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status), &size) != 0)
      status = ::WSAGetLastError();
    // If the except set fired but SO_ERROR reads zero, a refusal is reported instead of returning
    // a socket whose connect failed.
    if (failed && status == 0) status = WSAECONNREFUSED;
    if (status != 0) {
      error = reason(status);
      ::closesocket(s);
      return INVALID_SOCKET;
    }
  }
  // Disables Nagle so small writes leave at once; a failure here is ignored and keeps default
  // batching.
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return s;
}

}  // namespace

bool platformStart(std::string& error) {
  WSADATA data;
  // Requests Winsock 2.2; WSAStartup returns its error code directly rather than through
  // WSAGetLastError.
  int code = ::WSAStartup(MAKEWORD(2, 2), &data);
  if (code != 0) {
    error = "couldn't start Winsock: " + reason(code);
    return false;
  }
  return true;
}

// Each successful platformStart needs a matching call here; Winsock counts them and releases
// itself on the last.
void platformStop() { ::WSACleanup(); }

NativeSocket platformConnect(const char* host, uint16_t port, int timeoutMs, std::string& error) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo* found = nullptr;
  int status = ::getaddrinfo(host, service, &hints, &found);
  if (status != 0) {
    // getaddrinfo on Windows fails with Winsock error codes, so reason can describe them.
    error = reason(status);
    return INVALID_SOCKET_VALUE;
  }
  SOCKET s = INVALID_SOCKET;
  // Addresses are tried in order and each failure overwrites error; "no address" survives only
  // when nothing was tried, as with an empty list or a timeoutMs of zero or less.
  error = "no address";
  for (addrinfo* a = found; a != nullptr && s == INVALID_SOCKET && remainingMs(deadline) > 0;
       a = a->ai_next)
    s = connectOne(*a, deadline, error);
  ::freeaddrinfo(found);
  return s == INVALID_SOCKET ? INVALID_SOCKET_VALUE : static_cast<NativeSocket>(s);
}

int64_t platformSendSome(NativeSocket handle, const uint8_t* data, uint64_t length,
                         std::string& error) {
  SOCKET s = static_cast<SOCKET>(handle);
  // Caps each call at 0x40000000 bytes so the length fits the int that send takes; a short count
  // means the caller must resend the rest.
  int size = length < 0x40000000u ? int(length) : 0x40000000;
  int n = ::send(s, reinterpret_cast<const char*>(data), size, 0);
  if (n >= 0) return n;
  int code = ::WSAGetLastError();
  // A full send buffer returns zero so the caller retries later, the same result as a zero-byte
  // send.
  if (code == WSAEWOULDBLOCK) return 0;
  error = reason(code);
  return -1;
}

void platformShutdown(NativeSocket handle) { ::shutdown(static_cast<SOCKET>(handle), SD_BOTH); }

int64_t platformReceive(NativeSocket handle, uint8_t* buffer, uint64_t length, std::string& error) {
  SOCKET s = static_cast<SOCKET>(handle);
  // The same cap as sending keeps the length within recv's int parameter.
  int size = length < 0x40000000u ? int(length) : 0x40000000;
  int n = ::recv(s, reinterpret_cast<char*>(buffer), size, 0);
  if (n > 0) return n;
  // An orderly close from the peer becomes an error, keeping zero free to mean no data is ready
  // yet.
  if (n == 0) {
    error = "connection closed by peer";
    return -1;
  }
  int code = ::WSAGetLastError();
  if (code == WSAEWOULDBLOCK) return 0;
  error = reason(code);
  return -1;
}

void platformClose(NativeSocket handle) {
  // Only INVALID_SOCKET_VALUE is skipped, so a failed connect's result is never passed to
  // closesocket.
  if (handle != INVALID_SOCKET_VALUE) ::closesocket(static_cast<SOCKET>(handle));
}

}  // namespace yab
