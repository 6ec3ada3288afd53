/*
 * Test clients and a server-process wrapper shared by the relay benchmarks. Sockets come from
 * connectTo, listenLoopback and unusedPort, and sendAll pushes whole buffers through them.
 * RelayProcess starts a copy of qel-server on a free port, can sample its memory and processor
 * time from /proc, and reaps it on destruction. waitRegistered runs after every client has
 * connected and before any load, so the timing starts once the server passes mail.
 */
#include "bench/server/relay_clients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "qel/online/mailheader.h"

extern char** environ;

namespace relaybench {

// An unset variable gives `fallback`; a set one is floored at 0.5 s, so text that atof reads as 0
// also gives 0.5.
double loadSeconds(double fallback) {
  const char* text = std::getenv("QEL_BENCH_SECONDS");
  return text ? std::max(0.5, std::atof(text)) : fallback;
}

void noDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Binding to `source` before connecting fixes the client's address, and the receive buffer is set
// before connect so it can shape the window offered in the handshake. A refused connect is retried
// up to 1000 times, 10 ms apart (about 10 s), while the server starts; a failed bind throws at
// once.
int connectTo(uint16_t port, const char* source, int receiveBuffer, const char* destination) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
      throw std::runtime_error(std::string("couldn't bind to ") + source);
    if (receiveBuffer > 0)
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, destination, &address.sin_addr);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      noDelay(fd);
      return fd;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("couldn't connect to port " + std::to_string(port));
}

namespace {

// A socket bound to a port the system picks on `host`, and that port.
int boundSocket(uint32_t host, uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  // Port 0 in `address` lets the system pick; getsockname then reads back the port it chose.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

uint16_t unusedPort() {
  uint16_t port = 0;
  // The socket is closed before returning, so the port is free but not held, and something else
  // may take it before the server binds.
  close(boundSocket(INADDR_ANY, port));
  return port;
}

int listenLoopback(uint16_t& port) {
  int fd = boundSocket(INADDR_LOOPBACK, port);
  listen(fd, 16);
  return fd;
}

void sendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return, so the caller gets an exception
    // rather than SIGPIPE.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    data += n;
    size -= size_t(n);
  }
}

// A zero-length bgm mail from `last` is one bare header; this returns only once `first` has read
// SIZE bytes, and throws if that connection closes first.
void waitRegistered(int last, int first) {
  uint8_t marker[qel::MailHeader::SIZE];
  qel::MailHeader{0, uint16_t(qel::MailType::bgm), 0}.write(marker);
  sendAll(last, marker, sizeof marker);
  uint8_t got[qel::MailHeader::SIZE];
  size_t have = 0;
  while (have < sizeof got) {
    ssize_t n = recv(first, got + have, sizeof got - have, 0);
    if (n <= 0) throw std::runtime_error("relay closed during start-up");
    have += size_t(n);
  }
}

RelayProcess::RelayProcess(uint16_t& port) {
  // `serial` keeps folders distinct when one process starts several servers.
  static int serial = 0;
  folder_ = std::filesystem::temp_directory_path() /
            ("qel-bench-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(folder_);
  std::filesystem::path program = folder_ / "qel-server";
  std::filesystem::copy_file(std::string(QEL_PROGRAM_DIR) + "/qel-server", program,
                             std::filesystem::copy_options::overwrite_existing);
  // A port no socket holds on any address (the server listens on every
  // one; the clients' own ports from 127.0.x.y take from the same range),
  // and another if the server could not bind it after all.
  std::string path = program.string();
  for (int attempt = 0;; ++attempt) {
    port = unusedPort();
    std::string portText = std::to_string(port), handle = "bench";
    char* argv[] = {path.data(), handle.data(), portText.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0)
      throw std::runtime_error("couldn't start " + path);
    int status = 0;
    bool exited = false;
    // Up to 50 checks 10 ms apart: a server still running after about 0.5 s is taken as bound; one
    // that exited gets a fresh port, at most 5 tries in all.
    for (int i = 0; i < 50 && !exited; ++i) {
      exited = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited) return;
    if (attempt == 4) throw std::runtime_error("the relay server would not start on a free port");
  }
}

RelayProcess::~RelayProcess() {
  // The server gets up to 2 s (200 × 10 ms) to exit by itself before SIGKILL.
  for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

size_t RelayProcess::peakMemory() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return size_t(std::atol(line.c_str() + 6)) * 1024;
  return 0;
}

double RelayProcess::cpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: state is the 3rd field,
  // utime and stime the 14th and 15th.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  // utime plus stime are in clock ticks; dividing by _SC_CLK_TCK (often 100) turns 250 ticks into
  // 2.5 s.
  return ticks / double(sysconf(_SC_CLK_TCK));
}

}  // namespace relaybench
