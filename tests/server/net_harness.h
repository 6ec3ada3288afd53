// Test harness for the relay server: runs a copy of qel-server in a folder of
// its own (so no real game client ever sits beside it) and scripted TCP
// clients on loopback. Every wait is bounded; a server still running when its
// ServerProcess goes away is killed by its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servertest {

struct Mail {
  uint32_t from = 0;
  uint16_t type = 0;
  std::vector<uint8_t> body;
  bool operator==(const Mail&) const = default;
};

// "from 2, type 4, 72 bytes: 01 02 03 …" in failure messages.
void PrintTo(const Mail& mail, std::ostream* out);

// Wire bytes of one mail, written independently of the code under test.
std::vector<uint8_t> wire(uint16_t type, const std::vector<uint8_t>& body, uint32_t from = 0);
std::vector<uint8_t> wireHeader(uint16_t type, uint16_t length, uint32_t from = 0);
std::vector<uint8_t> bytesOf(const std::string& text);

// A port no socket holds on any address right now.
uint16_t freePort();

class ServerProcess {
 public:
  // Copies qel-server into a new folder under the name `programName`; with
  // `withStubClient` the stub client lies beside it as "qel".
  explicit ServerProcess(const std::string& programName = "qel-server",
                         bool withStubClient = false);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the copy with these arguments after the program name.
  void start(const std::vector<std::string>& args);
  // Later starts go through this command, which ends by running the program
  // in its own process (for example "ip netns exec NAME"): the pid stays the
  // server's.
  void startThrough(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }
  // Starts "qel-server Mr.X 0", on a port the system picks, and returns the
  // port the server says it listens on.
  uint16_t startOnFreePort();
  // Sends `signal` to the server's process group, as its terminal does with
  // Ctrl+C (SIGINT) or when it is closed (SIGHUP). The server is started in
  // a process group of its own, as a shell starts a job.
  void signalGroup(int signal);
  // Waits up to `milliseconds` for the process to end; its exit code, or
  // nothing when it still runs (or died by a signal: -signal).
  std::optional<int> waitExit(int milliseconds);
  std::string errorOutput() const;
  std::string standardOutput() const;
  // Waits up to `milliseconds` until the error output holds `text`.
  bool errorOutputShows(const std::string& text, int milliseconds) const;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& program() const { return program_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
  std::vector<std::string> launcher_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

class TestClient {
 public:
  // Connects to 127.0.0.1:port, retrying for a few seconds while the server
  // starts. `receiveBuffer` > 0 shrinks the socket's receive buffer first;
  // `source` is the loopback address the connection comes from (127.0.0.2 is
  // a stranger's machine to the server).
  explicit TestClient(uint16_t port, int receiveBuffer = 0, const char* source = nullptr);
  ~TestClient();
  TestClient(TestClient&& other) noexcept;
  TestClient(const TestClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all bytes, waiting at most a few seconds.
  void send(const std::vector<uint8_t>& bytes);
  // Sends what the socket takes now; returns the count (0 when full).
  size_t sendSome(const uint8_t* bytes, size_t size);
  // The next mail within `milliseconds`, or nothing.
  std::optional<Mail> receive(int milliseconds = 5000);
  // Reads what is waiting (up to `milliseconds` for the first bytes) and
  // returns every complete mail; sets closed() when the server closed.
  std::vector<Mail> poll(int milliseconds);
  // Reads at most `limit` bytes of what is waiting, without waiting, and
  // returns every complete mail; sets closed() when the server closed.
  std::vector<Mail> readSome(size_t limit);
  // Reads and drops what is waiting, at most a few MiB, without waiting;
  // sets closed() when the server closed.
  void discardWaiting();
  // True when the server closes the connection within `milliseconds`
  // (mails arriving meanwhile are dropped).
  bool closedWithin(int milliseconds);
  bool closed() const { return closed_; }
  // Closes normally, or with a reset (RST) when `reset`.
  void close(bool reset = false);
  int fd() const { return fd_; }

 private:
  bool readAvailable(int milliseconds);
  std::optional<Mail> takeMail();

  int fd_ = -1;
  bool closed_ = false;
  std::vector<uint8_t> inbox_;
  size_t start_ = 0;  // bytes of inbox_ already taken
};

}  // namespace servertest
