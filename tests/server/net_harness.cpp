/*
 * Runs a copy of the server in a fresh folder of its own and talks to it over TCP as test clients.
 * ServerProcess copies the program, and optionally the stub client as "qel", into a folder per
 * process and per instance, spawns it in its own process group with stdout and stderr sent to
 * files there, and learns its port by reading stderr; every console check rereads that file.
 * TestClient connects, optionally from a given source address, switches to non-blocking, and
 * gathers received bytes into an inbox that takeMail cuts into mails with 8-byte headers; receive,
 * poll, readSome, discardWaiting and closedWithin all share that inbox and the closed flag.
 */
#include "tests/server/net_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace servertest {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Little-endian header: bytes 0–3 sender, 4–5 type, 6–7 body length; e.g. type 4 with length 72
// gives 04 00 48 00 after the sender bytes, which is the layout takeMail parses.
std::vector<uint8_t> wireHeader(uint16_t type, uint16_t length, uint32_t from) {
  return {uint8_t(from), uint8_t(from >> 8), uint8_t(from >> 16), uint8_t(from >> 24),
          uint8_t(type), uint8_t(type >> 8), uint8_t(length),     uint8_t(length >> 8)};
}

std::vector<uint8_t> wire(uint16_t type, const std::vector<uint8_t>& body, uint32_t from) {
  std::vector<uint8_t> out = wireHeader(type, uint16_t(body.size()), from);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

uint16_t freePort() {
  // On every address, as the server listens: a port free on 127.0.0.1 can
  // be a client's own port on 127.0.0.2.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

ServerProcess::ServerProcess(const std::string& programName, bool withStubClient) {
  // The serial keeps the folders of several ServerProcess objects in one test process apart, and
  // the pid keeps parallel test processes apart.
  static int serial = 0;
  folder_ = fs::path(QEL_TEST_BINARY_DIR) / "run" /
            (std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // Cleared first so leftovers from an earlier run with the same pid and serial don't make
  // copy_file fail on an existing target.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  program_ = folder_ / programName;
  fs::copy_file(QEL_SERVER_PROGRAM, program_);
  if (withStubClient) fs::copy_file(QEL_STUB_CLIENT, folder_ / "qel");
}

ServerProcess::~ServerProcess() {
  // Only a server not yet reaped is killed: once exitCode_ is set, waitExit has collected it and
  // its pid may belong to another process.
  if (pid_ > 0 && !exitCode_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void ServerProcess::start(const std::vector<std::string>& args) {
  // Launcher words come first, so argv[0] given to posix_spawn is the launcher's first word when
  // there is one; posix_spawn does no PATH search, so it must be a path.
  std::vector<std::string> all = launcher_;
  all.push_back(program_.string());
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which must outlive the spawn call.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string errors = (folder_ / "stderr.txt").string();
  std::string output = (folder_ / "stdout.txt").string();
  // Both streams go to files in the folder, truncated on each start, which errorOutput and
  // standardOutput reread.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The working directory is the folder, so files the server makes by relative path land beside
  // its copy.
  posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
  // A process group of its own, as a shell starts a job: what a terminal
  // sends its job reaches the server's group, never the test.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 together with the flag makes the child's group id equal its pid, which
  // signalGroup's kill(-pid_) relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  int failed = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("couldn't start " + program_.string());
}

uint16_t ServerProcess::startOnFreePort() {
  // Port 0: the system picks a free port as the server binds it. A port
  // picked before the server starts may meanwhile become the local port of
  // any connection on the machine, and the server's bind then fails.
  start({"Mr.X", "0"});
  // The port is parsed only once the newline after it has been written, so a half-written number
  // is never read.
  const std::string marker = "qel-server: listening on TCP port ";
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  do {
    const std::string errors = errorOutput();
    const size_t at = errors.find(marker);
    if (at != std::string::npos && errors.find('\n', at) != std::string::npos)
      return uint16_t(std::stoul(errors.substr(at + marker.size())));
    // If the server exits before saying its port, waiting stops and the throw carries its console
    // text; the 5 ms wait also paces the loop.
    if (waitExit(5)) break;
  } while (Clock::now() < deadline);
  throw std::runtime_error("qel-server did not say its port: " + errorOutput());
}

void ServerProcess::signalGroup(int signal) {
  // A negative pid sends the signal to the whole group set up in start.
  if (pid_ > 0 && !exitCode_) ::kill(-pid_, signal);
}

std::optional<int> ServerProcess::waitExit(int milliseconds) {
  // Cached, so later calls never waitpid on a pid already reaped.
  if (exitCode_) return exitCode_;
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // A normal exit gives its code; death by a signal gives minus the signal number, so SIGKILL
      // gives -9.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return exitCode_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

namespace {

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string ServerProcess::errorOutput() const { return slurp(folder_ / "stderr.txt"); }

std::string ServerProcess::standardOutput() const { return slurp(folder_ / "stdout.txt"); }

// Rereads the whole file every 5 ms until the text appears or time runs out, checking at least
// once even for 0 ms.
bool ServerProcess::errorOutputShows(const std::string& text, int milliseconds) const {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    if (errorOutput().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (Clock::now() < deadline);
  return false;
}

void PrintTo(const Mail& mail, std::ostream* out) {
  *out << "from " << mail.from << ", type " << mail.type << ", " << mail.body.size() << " bytes";
  // At most the first 16 body bytes are shown in hex, then an ellipsis if there are more.
  static const char* const DIGITS = "0123456789abcdef";
  const size_t shown = std::min<size_t>(mail.body.size(), 16);
  for (size_t i = 0; i < shown; ++i)
    *out << (i == 0 ? ": " : " ") << DIGITS[mail.body[i] >> 4] << DIGITS[mail.body[i] & 15];
  if (shown < mail.body.size()) *out << " …";
}

TestClient::TestClient(uint16_t port, int receiveBuffer, const char* source) {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  // Connects are retried for up to ten seconds, covering a server not yet listening; a failed bind
  // to the source address returns at once without a socket.
  while (Clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connecting so the smaller buffer applies from the connection's start.
    if (receiveBuffer > 0)
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (source != nullptr) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd);
        return;
      }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      fd_ = fd;
      return;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestClient::~TestClient() { close(); }

TestClient::TestClient(TestClient&& other) noexcept
    : fd_(other.fd_),
      closed_(other.closed_),
      inbox_(std::move(other.inbox_)),
      start_(other.start_) {
  // The moved-from client gives up the socket so its destructor doesn't close it.
  other.fd_ = -1;
}

void TestClient::close(bool reset) {
  if (fd_ < 0) return;
  if (reset) {
    // Lingering on with zero time makes close send a reset instead of an orderly shutdown.
    linger option{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  }
  ::close(fd_);
  fd_ = -1;
}

size_t TestClient::sendSome(const uint8_t* bytes, size_t size) {
  // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; a full buffer and an error both come
  // back as 0.
  ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? size_t(n) : 0;
}

void TestClient::send(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (sent < bytes.size() && Clock::now() < deadline) {
    size_t n = sendSome(bytes.data() + sent, bytes.size() - sent);
    sent += n;
    // With no progress, waits up to 10 ms for room rather than spinning; after ten seconds short
    // of the end it throws.
    if (n == 0) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
  }
  if (sent < bytes.size()) throw std::runtime_error("test client couldn't send");
}

bool TestClient::readAvailable(int milliseconds) {
  pollfd p{fd_, POLLIN, 0};
  // A timeout returns false without touching closed_.
  if (::poll(&p, 1, milliseconds) <= 0) return false;
  uint8_t chunk[65536];
  bool any = false;
  // Bounded, so a flooding peer cannot keep the test inside one read.
  for (int i = 0; i < 64; ++i) {
    // At most 64 reads of 64 KiB per call, so one call takes in at most 4 MiB.
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      inbox_.insert(inbox_.end(), chunk, chunk + n);
      any = true;
      continue;
    }
    // recv returning 0 means the peer closed; any error other than would-block or interruption
    // also counts as closed.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
    return any;
  }
  return any;
}

std::optional<Mail> TestClient::takeMail() {
  const uint8_t* p = inbox_.data() + start_;
  size_t held = inbox_.size() - start_;
  // start_ marks the first unparsed byte, so taking a mail doesn't shift the buffer each time; a
  // partial header or body stays for the next read.
  if (held < 8) return std::nullopt;
  size_t length = size_t(p[6] | p[7] << 8);
  if (held < 8 + length) return std::nullopt;
  Mail mail;
  mail.from = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  mail.type = uint16_t(p[4] | p[5] << 8);
  mail.body.assign(p + 8, p + 8 + length);
  start_ += 8 + length;
  // Compacts when everything is consumed, or once more than 1 MiB has been consumed, keeping
  // memory bounded while mails keep arriving.
  if (start_ == inbox_.size() || start_ > (1u << 20)) {
    inbox_.erase(inbox_.begin(), inbox_.begin() + long(start_));
    start_ = 0;
  }
  return mail;
}

std::optional<Mail> TestClient::receive(int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (auto mail = takeMail()) return mail;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Mails already in the inbox are still returned after the peer closes; only then does a closed
    // client end the wait.
    if (left <= 0 || closed_) return std::nullopt;
    readAvailable(int(left));
  }
}

std::vector<Mail> TestClient::poll(int milliseconds) {
  std::vector<Mail> mails;
  if (!closed_) readAvailable(milliseconds);
  while (auto mail = takeMail()) mails.push_back(std::move(*mail));
  return mails;
}

std::vector<Mail> TestClient::readSome(size_t limit) {
  std::vector<Mail> mails;
  uint8_t chunk[65536];
  // limit caps the bytes taken from the socket, so the rest stays in the kernel and the sender's
  // side stays backed up.
  while (!closed_ && limit > 0) {
    ssize_t n = ::recv(fd_, chunk, std::min(limit, sizeof chunk), MSG_DONTWAIT);
    if (n > 0) {
      inbox_.insert(inbox_.end(), chunk, chunk + n);
      limit -= size_t(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
    break;
  }
  while (auto mail = takeMail()) mails.push_back(std::move(*mail));
  return mails;
}

void TestClient::discardWaiting() {
  // One buffer for all clients, since what is read is never looked at.
  static uint8_t chunk[65536];
  for (int i = 0; i < 64 && !closed_; ++i) {
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
    return;
  }
}

bool TestClient::closedWithin(int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!closed_ && Clock::now() < deadline) {
    readAvailable(10);
    // Emptied each round because only closing matters here, and a flooding peer would otherwise
    // grow the inbox without bound.
    inbox_.clear();
    start_ = 0;
  }
  return closed_;
}

}  // namespace servertest
