/*
 * Builds and removes this test's two network namespaces by running iproute2's ip as a child
 * process. The constructor checks for root and an ip binary, deletes leftover "qel-<pid>-…"
 * namespaces whose process is gone, then adds the host and guest namespaces and links them with a
 * veth pair. Every step goes through ip(), which captures the child's output and, on failure, puts
 * its first line into error_. Any failure calls remove(), which deletes only the names recorded in
 * made_ and keeps the first error; the destructor calls it as well.
 */
#include "tests/qel/scenes/online/test_network.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

// Passed to posix_spawn so ip inherits this process's environment.
extern char** environ;

namespace qeltest {
namespace {

namespace fs = std::filesystem;

constexpr const char* NETNS_FOLDER = "/run/netns";
constexpr const char* PREFIX = "qel-";

// Returns the first executable of the four paths, or an empty string when none is executable.
std::string findIp() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// "qel-<pid>-host" or "qel-<pid>-guest": the pid, or 0 for other names.
pid_t ownerOf(const std::string& name) {
  if (!name.starts_with(PREFIX)) return 0;
  // The search starts after the four-character prefix: for "qel-123-host" the dash is at 7, the
  // pid text is "123" and the role is "host". A name like "qel-x-host" makes stol throw, which
  // yields 0.
  const size_t dash = name.find('-', 4);
  if (dash == std::string::npos) return 0;
  const std::string role = name.substr(dash + 1);
  if (role != "host" && role != "guest") return 0;
  try {
    return pid_t(std::stol(name.substr(4, dash - 4)));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string TestNetwork::namespaceFile(const std::string& name) {
  return std::string(NETNS_FOLDER) + "/" + name;
}

std::vector<std::string> TestNetwork::runInside(const std::string& name) const {
  return {ip_, "netns", "exec", name};
}

bool TestNetwork::ip(const std::vector<std::string>& args) {
  std::vector<std::string> all = {ip_};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  // O_CLOEXEC keeps the read end out of the child; dup2 gives the child fds 1 and 2 without that
  // flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error_ = "network namespaces can't be made: no pipe for ip's messages";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string said;
  int status = -1;
  if (failed == 0) {
    // ip answers at once; a hung one is ended after ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    for (;;) {
      char chunk[256];
      ssize_t n;
      while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) said.append(chunk, size_t(n));
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        said = "ip did not answer within 10 s";
        status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Drains whatever the child wrote between the last read and its exit.
    ssize_t n;
    char chunk[256];
    while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) said.append(chunk, size_t(n));
  }
  ::close(pipeEnds[0]);
  // Only exit status 0 counts; a spawn failure, signal death or timeout falls through to the
  // message.
  if (failed == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::string command;
  // Index 1 skips the binary's path, giving for example "ip netns add qel-42-host".
  for (size_t i = 1; i < all.size(); ++i) command += (i > 1 ? " " : "") + all[i];
  if (const size_t end = said.find('\n'); end != std::string::npos) said.resize(end);
  error_ = "network namespaces can't be made: `ip " + command + "` failed" +
           (said.empty() ? "" : ": " + said);
  return false;
}

TestNetwork::TestNetwork() {
  if (::geteuid() != 0) {
    error_ = "network namespaces can't be made: the test runs as uid " +
             std::to_string(::geteuid()) + ", not as root";
    return;
  }
  ip_ = findIp();
  if (ip_.empty()) {
    error_ =
        "network namespaces can't be made: iproute2's ip is not installed "
        "(scripts/install-deps.sh test installs it)";
    return;
  }
  // Namespaces of earlier test processes that were killed before removing theirs.
  std::error_code ignored;
  // The error_code overload makes a missing folder an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(NETNS_FOLDER, ignored)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = ownerOf(name);
    // Deletes only when kill reports ESRCH (no such process); EPERM means the owner still lives.
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) ip({"netns", "delete", name});
  }
  // A failed stale delete has set error_, but it must not mark the network unready.
  error_.clear();

  const std::string id = std::to_string(::getpid());
  host_ = PREFIX + id + "-host";
  guest_ = PREFIX + id + "-guest";
  for (const std::string& name : {host_, guest_}) {
    if (!ip({"netns", "add", name})) {
      remove();
      return;
    }
    // Recorded only after ip succeeds, so remove() never deletes a namespace it did not add.
    made_.push_back(name);
  }
  // One veth pair, one end in each namespace: nothing is added outside them.
  const bool linked =
      ip({"-n", host_, "link", "add", "qelhost", "type", "veth", "peer", "name", "qelguest",
          "netns", guest_}) &&
      ip({"-n", host_, "addr", "add", std::string(HOST_ADDRESS) + "/24", "dev", "qelhost"}) &&
      ip({"-n", guest_, "addr", "add", std::string(GUEST_ADDRESS) + "/24", "dev", "qelguest"}) &&
      ip({"-n", host_, "link", "set", "lo", "up"}) &&
      ip({"-n", guest_, "link", "set", "lo", "up"}) &&
      ip({"-n", host_, "link", "set", "qelhost", "up"}) &&
      ip({"-n", guest_, "link", "set", "qelguest", "up"});
  if (!linked) remove();
}

TestNetwork::~TestNetwork() { remove(); }

void TestNetwork::remove() {
  // Keeps the first failure as the reason; deleting a namespace also ends its veth end.
  const std::string reason = error_;
  // Each delete that fails overwrites error_, which the next line restores.
  for (const std::string& name : made_) ip({"netns", "delete", name});
  made_.clear();
  error_ = reason;
}

}  // namespace qeltest
