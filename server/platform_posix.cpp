#include "server/platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace server {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

SocketHandle listenTcp(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) fail("couldn't create the listening socket");
  // Lets a restarted server take the port while old connections linger in
  // TIME_WAIT; a live listener on the port still makes bind fail.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    fail("couldn't bind port " + std::to_string(port));
  }
  if (::listen(fd, 8) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    fail("couldn't listen on port " + std::to_string(port));
  }
  return fd;
}

uint16_t localPort(SocketHandle socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fail("couldn't read the listening port");
  return ntohs(address.sin_port);
}

SocketHandle acceptClient(SocketHandle listener, PeerAddress& peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                     SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    switch (errno) {
      // The connection is gone or was never there: not the server's failure.
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      case EWOULDBLOCK:
#endif
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
      case EPERM:
      case ENETDOWN:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case ENONET:
      case EHOSTUNREACH:
      case EOPNOTSUPP:
      case ENETUNREACH: return NO_SOCKET;
      default: fail("couldn't accept a connection");
    }
  }
  peer = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
  // Mails are small and must arrive within a frame.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int unsent = UNSENT_LIMIT;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
  return fd;
}

long receiveSome(SocketHandle socket, std::span<uint8_t> into) {
  ssize_t n = ::recv(socket, into.data(), into.size(), 0);
  if (n > 0) return long(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
  return 0;
}

long sendSome(SocketHandle socket, std::span<const uint8_t> bytes) {
  ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return long(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  if (errno == ECONNRESET || errno == EPIPE) return SEND_CLOSED;
  return -1;
}

void closeSocket(SocketHandle socket) { ::close(int(socket)); }

void shutdownSocket(SocketHandle socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

bool waitForSockets(std::span<WaitEntry> entries, int timeoutMs) {
  // Reused between waits: the loop allocates nothing once the client count settles.
  static std::vector<pollfd> polls;
  polls.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    short events = short((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
    // A socket waited on for nothing is left out: a hang-up would still wake
    // the wait at once, over and over.
    polls[i] = {events != 0 ? int(entries[i].socket) : -1, events, 0};
  }
  int ready = ::poll(polls.data(), nfds_t(polls.size()), timeoutMs < 0 ? -1 : timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return false;
    fail("couldn't wait for the sockets");
  }
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].readable = (polls[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  return true;
}

std::string ownProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  return argv0 ? argv0 : "";
}

ProgramHandle startProgram(const std::vector<std::string>& args) {
  if (args.empty()) return NO_PROGRAM;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // A session of its own, away from the server's terminal: Ctrl+C there, or
  // the terminal closed, ends the server, never the host's game, which is
  // told the session ended and plays on. Signals the server ignores or
  // blocks are the game's to handle as usual.
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return NO_PROGRAM;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  // Our sockets are all close-on-exec, so the client inherits none of them.
  const int failed = ::posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) return NO_PROGRAM;
  return pid;
}

bool programEnded(ProgramHandle program) {
  int status = 0;
  return ::waitpid(pid_t(program), &status, WNOHANG) == pid_t(program);
}

}  // namespace server
