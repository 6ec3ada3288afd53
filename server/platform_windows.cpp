// Winsock side of the relay server's platform layer; programs are started
// through the shared start-up services, with a command line that splits back
// into the same arguments.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "server/platform.h"

namespace server {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " +
                           qel::startup::systemMessage(unsigned(::WSAGetLastError())));
}

// Winsock must be started before the first socket and stays up until exit.
void startWinsock() {
  static const bool started = [] {
    WSADATA data;
    int code = ::WSAStartup(MAKEWORD(2, 2), &data);
    if (code != 0)
      throw std::runtime_error("couldn't start Winsock: " +
                               qel::startup::systemMessage(unsigned(code)));
    return true;
  }();
  (void)started;
}

SOCKET native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

void notInherited(SOCKET s) {
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

SocketHandle listenTcp(uint16_t port) {
  startWinsock();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) fail("couldn't create the listening socket");
  notInherited(s);
  // Windows lets a second server bind a port in use unless it is exclusive.
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = ::WSAGetLastError();
    ::closesocket(s);
    ::WSASetLastError(error);
    fail("couldn't bind port " + std::to_string(port));
  }
  if (::listen(s, 8) != 0) {
    int error = ::WSAGetLastError();
    ::closesocket(s);
    ::WSASetLastError(error);
    fail("couldn't listen on port " + std::to_string(port));
  }
  return static_cast<SocketHandle>(s);
}

uint16_t localPort(SocketHandle socket) {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fail("couldn't read the listening port");
  return ntohs(address.sin_port);
}

SocketHandle acceptClient(SocketHandle listener, PeerAddress& peer) {
  sockaddr_in address{};
  int length = sizeof address;
  SOCKET s = ::accept(native(listener), reinterpret_cast<sockaddr*>(&address), &length);
  if (s == INVALID_SOCKET) {
    switch (::WSAGetLastError()) {
      // The connection is gone or was never there: not the server's failure.
      case WSAEWOULDBLOCK:
      case WSAEINTR:
      case WSAECONNRESET:
      case WSAECONNABORTED:
      case WSAENETDOWN:
      case WSAEHOSTUNREACH:
      case WSAENETUNREACH: return NO_SOCKET;
      default: fail("couldn't accept a connection");
    }
  }
  notInherited(s);
  peer = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  // Mails are small and must arrive within a frame.
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<SocketHandle>(s);
}

long receiveSome(SocketHandle socket, std::span<uint8_t> into) {
  int size = into.size() < 0x40000000u ? int(into.size()) : 0x40000000;
  int n = ::recv(native(socket), reinterpret_cast<char*>(into.data()), size, 0);
  if (n > 0) return long(n);
  if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) return -1;
  return 0;
}

long sendSome(SocketHandle socket, std::span<const uint8_t> bytes) {
  int size = bytes.size() < 0x40000000u ? int(bytes.size()) : 0x40000000;
  int n = ::send(native(socket), reinterpret_cast<const char*>(bytes.data()), size, 0);
  if (n >= 0) return long(n);
  switch (::WSAGetLastError()) {
    case WSAEWOULDBLOCK: return 0;
    // The peer closed with mails unread, which resets the connection. A
    // later send finds the connection shut (the server shuts none of its
    // own while it sends): Wine reports that so where the system it runs
    // on has taken the reset.
    case WSAECONNRESET:
    case WSAESHUTDOWN: return SEND_CLOSED;
    default: return -1;
  }
}

void closeSocket(SocketHandle socket) { ::closesocket(native(socket)); }

void shutdownSocket(SocketHandle socket) {
  ::shutdown(native(socket), SD_BOTH);
  ::closesocket(native(socket));
}

bool waitForSockets(std::span<WaitEntry> entries, int timeoutMs) {
  // select, as the server never waits on more than 34 sockets (the listener,
  // 32 clients and one being refused), within Winsock's set of 64.
  fd_set read, write, error;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&error);
  for (const WaitEntry& entry : entries) {
    if (entry.wantRead) FD_SET(native(entry.socket), &read);
    FD_SET(native(entry.socket), &error);
    if (entry.wantWrite) FD_SET(native(entry.socket), &write);
  }
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  int ready = ::select(0, &read, &write, &error, timeoutMs < 0 ? nullptr : &limit);
  if (ready == SOCKET_ERROR) {
    if (::WSAGetLastError() == WSAEINTR) return false;
    fail("couldn't wait for the sockets");
  }
  for (WaitEntry& entry : entries)
    entry.readable =
        FD_ISSET(native(entry.socket), &read) || FD_ISSET(native(entry.socket), &error);
  return true;
}

std::string ownProgramPath(const char* argv0) {
  try {
    return qel::startup::executablePath();
  } catch (const std::exception&) {
    return argv0 ? argv0 : "";
  }
}

ProgramHandle startProgram(const std::vector<std::string>& args) {
  std::string error;
  // The host's client shares no console with the server: closing the
  // server's window ends the session for it as for a guest, and it plays on.
  void* process = qel::startup::startWatchedProgram(args, error, qel::startup::Console::none);
  return process != nullptr ? reinterpret_cast<ProgramHandle>(process) : NO_PROGRAM;
}

bool programEnded(ProgramHandle program) {
  HANDLE process = reinterpret_cast<HANDLE>(program);
  if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
  ::CloseHandle(process);
  return true;
}

}  // namespace server
