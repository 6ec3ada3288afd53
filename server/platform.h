// server platform layer: the operating-system services the relay server uses,
// and nothing else: one listening TCP socket, non-blocking client sockets, one
// wait on many sockets, and starting a program from an argument vector (never
// through a shell). One file per platform implements it (platform_posix.cpp,
// platform_windows.cpp).
// Failures that end the server throw std::runtime_error with a message naming
// what failed; whatever a peer can cause comes back as a return value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace server {

// A descriptor on POSIX, a SOCKET on Windows.
using SocketHandle = std::intptr_t;
constexpr SocketHandle NO_SOCKET = -1;

// Listens on every IPv4 address of the machine with a backlog of 8.
SocketHandle listenTcp(uint16_t port);
// The port a listening socket is bound to (the one the system chose for 0).
uint16_t localPort(SocketHandle socket);
// An IPv4 peer: address and port in host byte order.
struct PeerAddress {
  uint32_t host = 0;
  uint16_t port = 0;
};

// What the system may hold of a connection's outgoing bytes that it has not
// sent yet (a peer that reads slowly leaves them unsent): they go in the
// order written, whoever sent them, so the less it holds the sooner the
// server's own turns decide what goes next. Bytes on their way are not
// counted, so a long link is as fast as before. A couple of frames of the
// heaviest game stream. Where the system has no such limit, it is not set.
constexpr int UNSENT_LIMIT = 16 << 10;

// Accepts one waiting connection, non-blocking, with small writes sent at
// once and at most UNSENT_LIMIT bytes unsent, and says where it comes from.
// NO_SOCKET when the connection went away before it was taken.
SocketHandle acceptClient(SocketHandle listener, PeerAddress& peer);

// Received byte count; 0 when the peer closed or the connection failed; -1
// when nothing is waiting after all.
long receiveSome(SocketHandle socket, std::span<uint8_t> into);
// Bytes the socket took (0 when it takes nothing now); SEND_CLOSED when the
// peer closed the connection (a program that closes its connection with
// mails still unread resets it: a plain quit, as a receive sees it too); -1
// when the connection failed otherwise. Never blocks and never raises SIGPIPE.
constexpr long SEND_CLOSED = -2;
long sendSome(SocketHandle socket, std::span<const uint8_t> bytes);

void closeSocket(SocketHandle socket);
// Shuts the connection down in both directions, then closes it.
void shutdownSocket(SocketHandle socket);

struct WaitEntry {
  SocketHandle socket;
  bool wantRead;
  bool wantWrite;
  bool readable = false;  // also set when the peer closed or the socket failed
};
// Waits until some entry is ready, at most timeoutMs (negative: no limit).
// Returns false when a signal interrupted the wait.
bool waitForSockets(std::span<WaitEntry> entries, int timeoutMs);

// A program the server started, until it is seen to end: a process handle on
// Windows, a process id on POSIX.
using ProgramHandle = std::intptr_t;
constexpr ProgramHandle NO_PROGRAM = -1;

// The absolute path of the running program; `argv0` when it cannot be found.
std::string ownProgramPath(const char* argv0);
// Starts args[0] with the argument vector `args`, the server's environment and
// working folder, inheriting none of its sockets. NO_PROGRAM when it could not
// be started.
ProgramHandle startProgram(const std::vector<std::string>& args);
// True once the program has ended, without waiting; the handle is then given
// up (a POSIX child is reaped) and must not be asked about again.
bool programEnded(ProgramHandle program);

}  // namespace server
