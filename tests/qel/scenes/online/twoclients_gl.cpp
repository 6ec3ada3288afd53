// Two game clients and the real relay server, each its own process, under
// the virtual X server (both windows on one display, sound through OpenAL
// Soft's null device), over each network of the table RUNS: one machine's
// loopback; two network hosts (namespaces of the test's own joined by a veth
// pair, the guest connecting to the host's address); and the same two hosts
// over a slow link (a userspace relay in the test holding every byte 80 ms ±
// 20 ms each way and passing it on in pieces of a few bytes); and loopback
// with a guest that joins late, once the host fights on its floor (it learns
// the players, the enemies and the music from the server). The relay server
// starts the host's client beside itself as it does for a player (here the
// scripted client of bot.cpp lies there as "qel"); the test starts the guest.
// Each client has its own HOME. Both play a new game down to the first floor;
// the guest sees the host's avatar and enemies and strikes one until it
// falls, the host sees its enemy's life drop to 0, the guest quits and the
// host shows the notice; then the host quits and the server ends with it.
// Apart from the two, the host alone: the relay server's terminal ends the
// server (SIGINT, SIGHUP to its process group), and the host's game plays on
// and saves at exit.
// No frame of either client may wait a frame's time asleep on its socket;
// the longest frame of each is reported. The clients report what they
// see to a file each; every wait here is bounded and a stuck run fails naming
// what is missing, with both reports.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qel/core/bgm.h"
#include "tests/qel/scenes/online/latency_shim.h"
#include "tests/qel/scenes/online/test_network.h"
#include "tests/server/net_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* HOST = "Host";
constexpr const char* GUEST = "ゲスト";
// Wall-time bounds of the phases (the clients bound themselves too).
constexpr int HOST_CONNECT_MS = 30'000;
constexpr int GUEST_RUN_MS = 430'000;
constexpr int HOST_END_MS = 30'000;
constexpr int HOST_FLOOR_MS = 180'000;
// A frame at 60 frames a second: no frame may wait on a socket longer.
constexpr double FRAME_MS = 1000.0 / 60.0;

enum class Network { loopback, twoHosts, slowLink };

struct OnlineRun {
  const char* name;  // names the reports and the screenshots
  Network network;
  bool lateGuest = false;  // the guest starts once the host's enemies are active
};

void PrintTo(const OnlineRun& run, std::ostream* out) { *out << run.name; }

const OnlineRun RUNS[] = {
    {"loopback", Network::loopback},
    {"twohosts", Network::twoHosts},
    {"slowlink", Network::slowLink},
    {"latejoin", Network::loopback, true},
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "key value" lines of a client's report.
struct Report {
  fs::path file;
  std::vector<std::pair<std::string, std::string>> lines;

  void read() {
    lines.clear();
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const size_t space = line.find(' ');
      if (space == std::string::npos)
        lines.emplace_back(line, "");
      else
        lines.emplace_back(line.substr(0, space), line.substr(space + 1));
    }
  }
  std::vector<std::string> all(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : lines)
      if (k == key) values.push_back(v);
    return values;
  }
  std::optional<std::string> first(const std::string& key) const {
    for (const auto& [k, v] : lines)
      if (k == key) return v;
    return std::nullopt;
  }
  bool has(const std::string& key, const std::string& value) const {
    for (const auto& [k, v] : lines)
      if (k == key && v == value) return true;
    return false;
  }
  // Waits until the report holds key (any value), re-reading it.
  bool waitFor(const std::string& key, int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      read();
      if (first(key)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return false;
  }
};

// The guest: a child process with its own HOME and report.
class GuestProcess {
 public:
  // `command`: the program and its arguments (or a launcher that runs it).
  GuestProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const fs::path& folder) {
    std::vector<std::string> all = command;
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder / "guest-stdout.txt").string();
    const std::string errors = (folder / "guest-stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) pid_ = -1;
  }
  ~GuestProcess() {
    if (pid_ > 0 && !exitCode_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  std::optional<int> waitExit(int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return exitCode_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// The environment of this process with some entries replaced.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [key, value] : set) replaced = replaced || entry.starts_with(key + "=");
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [key, value] : set) env.push_back(key + "=" + value);
  return env;
}

std::vector<std::string> shots(const OnlineRun& run) {
  std::vector<std::string> names;
  for (const char* shot : {"host_f1", "host_notice", "guest_f1", "guest_fall"})
    names.push_back(std::string("online_") + run.name + "_" + shot + ".png");
  return names;
}

// Servers started before the run gives up on finding a port of its own.
constexpr int PORT_ATTEMPTS = 5;

// Whether the server ended at once because its port was in use, rather than
// starting the host's client (whose report then says it is online).
bool portWasTaken(servertest::ServerProcess& server, Report& host) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(HOST_CONNECT_MS);
  do {
    if (server.waitExit(100))
      return server.errorOutput().find("couldn't bind port") != std::string::npos;
    host.read();
  } while (!host.first("online") && Clock::now() < deadline);
  return false;
}

// A host client that outlived its run is ended by the pid it reported.
void endLeftOverHost(Report& host) {
  host.read();
  if (auto pid = host.first("pid"); pid && !host.first("exit")) {
    const pid_t hostPid = pid_t(std::stol(*pid));
    if (hostPid > 1) ::kill(hostPid, SIGKILL);
  }
}

// The environment the runs change, put back afterwards.
class BotEnvironment {
 public:
  BotEnvironment() {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
  }
  ~BotEnvironment() {
    if (savedHome_)
      ::setenv("HOME", savedHome_->c_str(), 1);
    else
      ::unsetenv("HOME");
    for (const char* name : {"QEL_BOT_REPORT", "QEL_BOT_GUEST", "QEL_BOT_RUN", "QEL_BOT_PLAN"})
      ::unsetenv(name);
  }

 private:
  std::optional<std::string> savedHome_;
};

// The host's game alone, started by the relay server.
class HostsGame : public testing::Test {
 protected:
  void TearDown() override { endLeftOverHost(host); }

  BotEnvironment environment;
  Report host;
};

class TwoClients : public testing::TestWithParam<OnlineRun> {
 protected:
  void SetUp() override {
    const std::string run = GetParam().name;
    host.file = fs::path(QEL_TEST_BINARY_DIR) / ("online_" + run + "_host_report.txt");
    guest.file = fs::path(QEL_TEST_BINARY_DIR) / ("online_" + run + "_guest_report.txt");
    fs::remove(host.file);
    fs::remove(guest.file);
    for (const std::string& shot : shots(GetParam()))
      fs::remove(fs::path(QEL_TEST_BINARY_DIR) / shot);
  }
  void TearDown() override { endLeftOverHost(host); }
  std::string reports() {
    host.read();
    guest.read();
    return "\n--- host's report\n" + slurp(host.file) + "--- guest's report\n" + slurp(guest.file);
  }

  BotEnvironment environment;
  Report host, guest;
};

TEST_P(TwoClients, MeetOnTheFirstFloorFellTheHostsEnemyAndLeave) {
  const OnlineRun& run = GetParam();
  // Two hosts: the server (and the host's client it starts) in one namespace,
  // the guest in the other.
  std::optional<qeltest::TestNetwork> network;
  if (run.network != Network::loopback) {
    network.emplace();
    if (!network->ready()) FAIL() << network->error();
  }
  // The server's copy with the scripted client beside it as "qel": the
  // server starts it as the host, with the server's environment. The port
  // is free when it is picked, but on a busy machine (other runs of these
  // tests, other programs) a connection may take it before the server binds
  // it: a server that could not bind its port starts again on another.
  std::optional<servertest::ServerProcess> serverRun;
  uint16_t port = 0;
  for (int attempt = 1;; ++attempt) {
    serverRun.emplace("qel-server", true);
    if (network) serverRun->startThrough(network->runInside(network->hostName()));
    fs::create_directories(serverRun->folder() / "host-home");
    fs::create_directories(serverRun->folder() / "guest-home");
    ::setenv("HOME", (serverRun->folder() / "host-home").c_str(), 1);
    ::setenv("QEL_BOT_REPORT", host.file.c_str(), 1);
    ::setenv("QEL_BOT_GUEST", GUEST, 1);
    ::setenv("QEL_BOT_RUN", run.name, 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    port = servertest::freePort();
    serverRun->start({HOST, std::to_string(port)});
    if (attempt == PORT_ATTEMPTS || !portWasTaken(*serverRun, host)) break;
  }
  servertest::ServerProcess& server = *serverRun;
  const fs::path guestHome = server.folder() / "guest-home";

  // The host must be the server's first client: the guest starts once the
  // host has connected.
  ASSERT_TRUE(host.waitFor("online", HOST_CONNECT_MS))
      << "the host's client did not start" << reports() << "--- server's errors\n"
      << server.errorOutput();
  ASSERT_EQ(*host.first("online"), "host connected") << reports();

  // A late guest connects once the host is on its floor with its enemies
  // about: after the host's music and enemy mails went out.
  if (run.lateGuest) {
    ASSERT_TRUE(host.waitFor("enemies", HOST_FLOOR_MS))
        << "the host's enemies did not come" << reports();
  }

  // Where the guest connects: the server itself, or the slow link to it.
  std::string address = "localhost";
  uint16_t guestPort = port;
  std::optional<qeltest::LatencyShim> slowLink;
  if (network) address = qeltest::TestNetwork::HOST_ADDRESS;
  if (run.network == Network::slowLink) {
    slowLink.emplace(qeltest::TestNetwork::namespaceFile(network->hostName()),
                     qeltest::TestNetwork::HOST_ADDRESS, "127.0.0.1", port,
                     qeltest::LatencyShim::Link{}, std::chrono::seconds(GUEST_RUN_MS / 1000 + 60));
    guestPort = slowLink->port();
  }
  std::vector<std::string> guestCommand;
  if (network) guestCommand = network->runInside(network->guestName());
  guestCommand.push_back(QEL_STUB_CLIENT);
  for (const std::string& arg : {std::string(GUEST), std::to_string(guestPort), address})
    guestCommand.push_back(arg);
  GuestProcess guestRun(guestCommand,
                        environmentWith({{"HOME", guestHome.string()},
                                         {"QEL_BOT_REPORT", guest.file.string()},
                                         {"QEL_BOT_RUN", run.name},
                                         {"ALSOFT_DRIVERS", "null"}}),
                        server.folder());
  ASSERT_TRUE(guestRun.started());
  const std::optional<int> guestExit = guestRun.waitExit(GUEST_RUN_MS);
  ASSERT_TRUE(guestExit) << "the guest's run did not end within " << GUEST_RUN_MS / 1000 << " s"
                         << reports();
  EXPECT_EQ(*guestExit, 0) << reports() << "--- guest's errors\n"
                           << slurp(server.folder() / "guest-stderr.txt");

  ASSERT_TRUE(host.waitFor("exit", HOST_END_MS))
      << "the host's run did not end after the guest left" << reports();
  // The head client has left: the server ends.
  const std::optional<int> serverExit = server.waitExit(10'000);
  EXPECT_TRUE(serverExit) << "the relay server still runs after its host left";
  if (serverExit) {
    EXPECT_EQ(*serverExit, 0) << server.errorOutput();
  }
  const std::string context =
      reports() + "--- server's (and host's) errors\n" + server.errorOutput();

  // Both ran online, in the online window, down to the first floor.
  EXPECT_EQ(host.first("title"), "QEL(Online)") << context;
  EXPECT_EQ(guest.first("title"), "QEL(Online)") << context;
  EXPECT_EQ(guest.first("online"), "guest connected") << context;
  for (Report* r : {&host, &guest}) {
    std::vector<std::string> scenes = r->all("scene");
    // The opening movie may come between the title and the camp.
    std::erase(scenes, "title");
    EXPECT_EQ(scenes, (std::vector<std::string>{"base", "f1"})) << r->file << context;
  }

  // The guest sees the host's avatar with its name tag and the host's enemies.
  EXPECT_TRUE(guest.first("avatar")) << "the guest saw no avatar" << context;
  EXPECT_TRUE(guest.has("nametag", HOST)) << context;
  EXPECT_TRUE(guest.has("notice", std::string("(") + HOST + ")と合流したよ")) << context;
  EXPECT_TRUE(guest.first("mirror")) << "the guest saw no enemy of the host's" << context;
  // A guest's hit lowers the host enemy's life: seen on the host (with the
  // guest's avatar as the striker), and back on the guest through the host's
  // states.
  // The host's lines read "<enemy id> <life before> <after> <collision partner>".
  const std::vector<std::string> damaged = host.all("damaged");
  ASSERT_FALSE(damaged.empty()) << "no enemy of the host lost life" << context;
  EXPECT_TRUE(
      std::ranges::any_of(damaged, [](const std::string& d) { return d.ends_with(" avatar"); }))
      << "no loss came with the guest's avatar as the striker" << context;
  // The guest's: "<enemy id> <life> of <maximum>" once the enemy has left its floor.
  const std::optional<std::string> settled = guest.first("settled");
  ASSERT_TRUE(settled) << "the guest's enemy did not fall" << context;
  std::istringstream numbers(*settled);
  int enemyId = -1, life = -1, maximum = -1;
  std::string of;
  numbers >> enemyId >> life >> of >> maximum;
  EXPECT_LT(life, maximum) << "the guest's mirror does not show the host's loss" << context;
  bool hostCounted = false;
  for (const std::string& d : damaged)
    hostCounted = hostCounted || d.starts_with(std::to_string(enemyId) + " ");
  EXPECT_TRUE(hostCounted) << "the host's enemy " << enemyId << " lost no life" << context;
  // It fell: its life reached 0 on the host and on the guest, and the
  // host's departure mail took it off the guest's floor.
  EXPECT_TRUE(host.has("fell", std::to_string(enemyId))) << context;
  EXPECT_TRUE(guest.has("fell", std::to_string(enemyId))) << context;
  EXPECT_TRUE(guest.has("gone", std::to_string(enemyId))) << context;
  // The host's music reached the guest.
  EXPECT_EQ(guest.first("hostbgm"), std::to_string(int32_t(qel::Bgm::dungeon))) << context;
  // The host saw the guest too.
  EXPECT_TRUE(host.first("avatar")) << context;
  EXPECT_TRUE(host.has("nametag", GUEST)) << context;

  // The guest quit: the host says so.
  EXPECT_TRUE(guest.has("quit", "felled the host's enemy")) << context;
  EXPECT_TRUE(host.has("notice", std::string("(") + GUEST + ")がゲームをやめたよ")) << context;
  EXPECT_TRUE(host.has("quit", "the guest has left")) << context;
  EXPECT_EQ(host.first("exit"), "0") << context;
  EXPECT_EQ(guest.first("exit"), "0") << context;

  // The socket layer never holds a frame up: no frame waited a frame's time
  // in socket calls (a call that slept on its page faults slept on memory,
  // reported apart). The longest frames (drawing included) and the most
  // time a frame spent in socket calls, waiting or not, are reported.
  for (Report* r : {&host, &guest}) {
    const std::string role = r == &host ? "host" : "guest";
    const std::optional<std::string> wait = r->first("longest-socket-wait-ms");
    const std::optional<std::string> spent = r->first("longest-socket-time-ms");
    const std::optional<std::string> longest = r->first("longest-frame-ms");
    ASSERT_TRUE(wait && spent && longest) << context;
    EXPECT_LT(std::stod(*wait), FRAME_MS)
        << role << "; the call that slept longest on the socket: "
        << r->first("longest-socket-sleep").value_or("?") << context;
    std::printf(
        "%s run, %s: longest frame on the floor %s ms over %s frames; most time in socket "
        "calls in one frame %s ms, of it waiting %s ms\n",
        run.name, role.c_str(), longest->c_str(), r->first("frames").value_or("?").c_str(),
        spent->c_str(), wait->c_str());
    std::printf("%s run, %s: the call that slept longest on the socket: %s; on page faults: %s\n",
                run.name, role.c_str(), r->first("longest-socket-sleep").value_or("?").c_str(),
                r->first("longest-fault-sleep").value_or("?").c_str());
    RecordProperty(role + "_longest_frame_ms", *longest);
    RecordProperty(role + "_longest_socket_time_ms", *spent);
    RecordProperty(role + "_longest_socket_wait_ms", *wait);
  }
  if (slowLink) {
    // The guest's bytes went through the slow link, held as long as it says.
    EXPECT_EQ(slowLink->connections(), 1) << context;
    EXPECT_GE(slowLink->longestHold(), std::chrono::milliseconds(60)) << context;
    std::printf("slow link: longest hold of a piece %.1f ms\n",
                double(slowLink->longestHold().count()) / 1000.0);
  }

  // Saved for review.
  for (const std::string& shot : shots(run))
    EXPECT_TRUE(fs::exists(fs::path(QEL_TEST_BINARY_DIR) / shot)) << shot << context;
}

// The relay server's terminal ends it (Ctrl+C sends SIGINT to the server's
// process group, closing the terminal SIGHUP): the host's game the server
// started is not in that group, so it is told the session ended, plays on
// in the camp, and saves its game when it quits.
TEST_F(HostsGame, PlaysOnAndSavesWhenTheServersTerminalEndsTheServer) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"interrupt", SIGINT}, {"hangup", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string run = std::string("terminal_") + c.name;
    endLeftOverHost(host);
    host.file = fs::path(QEL_TEST_BINARY_DIR) / ("online_" + run + "_host_report.txt");
    fs::remove(host.file);
    const fs::path shot = fs::path(QEL_TEST_BINARY_DIR) / ("online_" + run + "_host_ended.png");
    fs::remove(shot);
    std::optional<servertest::ServerProcess> serverRun;
    for (int attempt = 1;; ++attempt) {
      serverRun.emplace("qel-server", true);
      fs::create_directories(serverRun->folder() / "host-home");
      ::setenv("HOME", (serverRun->folder() / "host-home").c_str(), 1);
      ::setenv("QEL_BOT_REPORT", host.file.c_str(), 1);
      ::setenv("QEL_BOT_RUN", run.c_str(), 1);
      ::setenv("QEL_BOT_PLAN", "camp", 1);
      ::setenv("ALSOFT_DRIVERS", "null", 1);
      serverRun->start({HOST, std::to_string(servertest::freePort())});
      if (attempt == PORT_ATTEMPTS || !portWasTaken(*serverRun, host)) break;
    }
    servertest::ServerProcess& server = *serverRun;
    auto context = [&] {
      return "\n--- host's report\n" + slurp(host.file) + "--- server's (and host's) errors\n" +
             server.errorOutput();
    };
    ASSERT_TRUE(host.waitFor("online", HOST_CONNECT_MS)) << context();
    ASSERT_EQ(*host.first("online"), "host connected") << context();
    ASSERT_TRUE(host.waitFor("camp", HOST_FLOOR_MS)) << "the host never stood in the camp"
                                                     << context();

    server.signalGroup(c.signal);
    EXPECT_EQ(server.waitExit(10'000), -c.signal) << context();
    ASSERT_TRUE(host.waitFor("exit", HOST_END_MS)) << "the host's game did not end" << context();
    // Told, and played on: not ended by the signal, nor by the session's end.
    EXPECT_TRUE(host.first("session-ended")) << context();
    EXPECT_EQ(host.first("session-ended").value_or("").find("Online"), std::string::npos)
        << "the window's title still says the game is online" << context();
    EXPECT_TRUE(host.has("quit", "played on after the session ended")) << context();
    EXPECT_EQ(host.first("exit"), "0") << context();
    EXPECT_TRUE(fs::exists(shot)) << context();
    // Saved at exit, with the time played.
    const std::string save = slurp(server.folder() / "host-home" / ".qel" / "save0.txt");
    const size_t at = save.find("\nplaytime ");
    ASSERT_NE(at, std::string::npos) << "no game saved: " << save << context();
    EXPECT_GT(std::stol(save.substr(at + 10)), 0) << save;
  }
}

INSTANTIATE_TEST_SUITE_P(Networks, TwoClients, testing::ValuesIn(RUNS),
                         [](const testing::TestParamInfo<OnlineRun>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
