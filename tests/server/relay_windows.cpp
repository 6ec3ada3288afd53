// The Windows relay server under Wine, on loopback: started the way the
// launcher starts it, it starts the host's client beside itself with the same
// arguments and "127.0.0.1", and relays mails between yab connections; when
// the host's client ends and its connection stays open, the session ends all
// the same. Whatever a test started is ended, and its folder removed, however
// it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "qel/online/mailheader.h"
#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "server/server.h"
#include "tests/support/started_programs_windows.h"
#include "tests/support/stub_record.h"
#include "yab/yab.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

int32_t connectWithin(uint16_t port, std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    int32_t handle = YAB_createTCPClient("127.0.0.1", port);
    if (handle > 0 || Clock::now() > deadline) return handle;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Exactly `count` bytes within five seconds, or what came until then.
std::vector<uint8_t> receive(int32_t handle, size_t count) {
  std::vector<uint8_t> bytes(count);
  size_t got = 0;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (got < count && Clock::now() < deadline) {
    int64_t n = YAB_receive(handle, bytes.data() + got, count - got);
    if (n < 0) break;
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    got += size_t(n);
  }
  bytes.resize(got);
  return bytes;
}

// A new folder `name` holding qel-server.exe with `hostClient` beside it as
// the host's qel.exe.
fs::path serverFolder(const char* name, const char* hostClient) {
  fs::path folder = fs::current_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(QEL_SERVER_PROGRAM, folder / "qel-server.exe");
  fs::copy_file(hostClient, folder / "qel.exe");
  return folder;
}

// The server of the folder, started as "Host" on `port`; null with `error`.
HANDLE startServer(const fs::path& folder, uint16_t port, std::string& error) {
  return qel::startup::startWatchedProgram(
      {qel::startup::utf8((folder / "qel-server.exe").wstring()), "Host", std::to_string(port)},
      error);
}

// Waits up to `limit` for the server to end; its exit code then. The handle
// is closed.
std::optional<DWORD> exitCodeWithin(HANDLE server, DWORD limit) {
  const bool ended = ::WaitForSingleObject(server, limit) == WAIT_OBJECT_0;
  DWORD code = 0;
  ::GetExitCodeProcess(server, &code);
  ::CloseHandle(server);
  return ended ? std::optional<DWORD>(code) : std::nullopt;
}

std::string serverLog(const fs::path& folder) {
  std::ifstream log(folder / ".qel" / "qel-server.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

TEST(RelayServer, StartsTheHostsClientAndRelaysOnLoopback) {
  const fs::path folder = serverFolder("relay host", QEL_ARGV_STUB);
  qeltest::StartedPrograms started({folder});
  // The host's client plays on until the test is done.
  std::ofstream(folder / "qel.exe.stay").put('x');
  uint16_t port = uint16_t(20000 + ::GetCurrentProcessId() % 20000);
  std::string handleName = "Big \"Bob\"; ノル";

  std::string error;
  std::string server = qel::startup::utf8((folder / "qel-server.exe").wstring());
  ASSERT_TRUE(qel::startup::startProgram({server, handleName, std::to_string(port)}, error))
      << error;

  // The host's client: the server's own name without "-server", the same
  // arguments, and the loopback address, seen alike by both splitters.
  auto shell = qeltest::readStubRecord(folder / "qel.exe.shell");
  ASSERT_TRUE(shell);
  ASSERT_EQ(shell->size(), 4u);
  EXPECT_TRUE((*shell)[0].ends_with("\\relay host\\qel.exe")) << (*shell)[0];
  EXPECT_EQ((*shell)[1], handleName);
  EXPECT_EQ((*shell)[2], std::to_string(port));
  EXPECT_EQ((*shell)[3], "127.0.0.1");
  EXPECT_EQ(qeltest::readStubRecord(folder / "qel.exe.crt"), shell);

  ASSERT_EQ(YAB_initialize(), 0);
  int32_t head = connectWithin(port, std::chrono::seconds(10));
  ASSERT_GT(head, 0) << YAB_lastError();
  // The head must be registered before the guest connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int32_t guest = connectWithin(port, std::chrono::seconds(5));
  ASSERT_GT(guest, 0) << YAB_lastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::vector<uint8_t> info;
  qel::appendTextMail(info, qel::MailType::playerInfo, "name\tBob\n");
  ASSERT_EQ(YAB_send(guest, info.data(), info.size()), int64_t(info.size()));
  std::vector<uint8_t> relayed = receive(head, info.size());
  ASSERT_EQ(relayed.size(), info.size());
  qel::MailHeader header = qel::MailHeader::read(relayed.data());
  EXPECT_EQ(header.from, 2u);
  EXPECT_EQ(header.type, uint16_t(qel::MailType::playerInfo));
  EXPECT_TRUE(std::equal(info.begin() + 8, info.end(), relayed.begin() + 8));

  // The guest leaves: the head gets its quit mail.
  YAB_close(guest);
  std::vector<uint8_t> quit = receive(head, qel::MailHeader::SIZE);
  ASSERT_EQ(quit.size(), qel::MailHeader::SIZE);
  header = qel::MailHeader::read(quit.data());
  EXPECT_EQ(header.from, 2u);
  EXPECT_EQ(header.type, uint16_t(qel::MailType::quit));
  EXPECT_EQ(header.length, 0u);

  // The head leaves and the server ends.
  YAB_close(head);
  YAB_quit();
  fs::remove(folder / "qel.exe.stay");
}

// A host's client that cannot start ends before it connects: the server,
// with nobody to serve, ends within a few seconds with status 1, and its log
// says why.
TEST(RelayServer, EndsFailingWhenTheHostsClientEndsBeforeConnecting) {
  const fs::path folder = serverFolder("relay no host", QEL_ARGV_STUB);
  qeltest::StartedPrograms started({folder});
  std::string error;
  HANDLE server =
      startServer(folder, uint16_t(20000 + (::GetCurrentProcessId() + 2) % 20000), error);
  ASSERT_NE(server, nullptr) << error;
  EXPECT_EQ(exitCodeWithin(server, 10000), std::optional<DWORD>(1))
      << "the server did not end failing after its host's client ended";
  const std::string logged = serverLog(folder);
  EXPECT_NE(logged.find("qel-server: session ended: the host's client ended before it "
                        "connected\r\n"),
            std::string::npos)
      << logged;
}

// Guests that quit as the game does, closing their connection with the
// host's mails still unread (which resets it), are logged as having left,
// not as failed connections, whichever of the server's reads and sends
// meets the reset first.
TEST(RelayServer, AGuestThatClosesWithMailsUnreadIsLoggedAsLeaving) {
  const fs::path folder = serverFolder("relay guests quit", QEL_ARGV_STUB);
  std::ofstream(folder / "qel.exe.stay").put('x');
  qeltest::StartedPrograms started({folder});
  const uint16_t port = uint16_t(20000 + (::GetCurrentProcessId() + 3) % 20000);
  std::string error;
  HANDLE server = startServer(folder, port, error);
  ASSERT_NE(server, nullptr) << error;
  ASSERT_EQ(YAB_initialize(), 0);
  int32_t head = connectWithin(port, std::chrono::seconds(10));
  ASSERT_GT(head, 0) << YAB_lastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<uint8_t> state;
  qel::appendTextMail(state, qel::MailType::playerState, std::string(64, 's'));
  constexpr int GUESTS = 7;
  for (int i = 0; i < GUESTS; ++i) {
    int32_t guest = connectWithin(port, std::chrono::seconds(5));
    ASSERT_GT(guest, 0) << YAB_lastError();
    // The head streams as a host does; the guest reads nothing, then quits.
    for (int frame = 0; frame < 30; ++frame) {
      YAB_send(head, state.data(), state.size());
      YAB_flush(head);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    YAB_close(guest);
    for (int frame = 0; frame < 30; ++frame) {
      YAB_send(head, state.data(), state.size());
      YAB_flush(head);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  YAB_close(head);
  YAB_quit();
  fs::remove(folder / "qel.exe.stay");
  EXPECT_EQ(exitCodeWithin(server, 30000), std::optional<DWORD>(0));
  const std::string logged = serverLog(folder);
  EXPECT_EQ(logged.find("its connection failed"), std::string::npos) << logged;
  // Each guest's line, and the head's.
  size_t left = 0;
  std::istringstream lines(logged);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("qel-server: client ") && line.ends_with(" left\r")) ++left;
  EXPECT_EQ(left, size_t(GUESTS + 1)) << logged;
}

// The host's client connects as the head, then ends while a program of its
// own keeps its connection open, as Wine can keep the sockets of a killed
// program open for good: no close ever reaches the server, which still ends
// the session soon after the client it started has ended, saying why.
TEST(RelayServer, EndsTheSessionWhenTheHostsClientEndsButItsConnectionStaysOpen) {
  const fs::path folder = serverFolder("relay kept", QEL_HOST_STUB);
  qeltest::StartedPrograms started({folder});
  std::string error;
  HANDLE server =
      startServer(folder, uint16_t(20000 + (::GetCurrentProcessId() + 1) % 20000), error);
  ASSERT_NE(server, nullptr) << error;
  const auto connectBy = Clock::now() + std::chrono::seconds(120);
  while (!fs::exists(folder / "qel.exe.connected") && Clock::now() < connectBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(folder / "qel.exe.connected")) << "the host's client never connected";
  // Long enough connected to be the host's client's own connection.
  std::this_thread::sleep_for(server::HOST_HEAD_AGE + std::chrono::seconds(1));
  std::ofstream(folder / "qel.exe.end").put('x');

  EXPECT_EQ(exitCodeWithin(server, 60000), std::optional<DWORD>(0))
      << "the server did not end well a minute after its host's client ended";
  // The connection was still open: the program that keeps it still runs.
  EXPECT_FALSE(qeltest::startedProcesses().empty()) << "the connection's keeper ended";
  const std::string logged = serverLog(folder);
  // The head's line names it (id and address), then says why it left.
  EXPECT_NE(logged.find(" left: the host's client ended, but its connection was never "
                        "closed\r\nqel-server: session ended: the host's client left\r\n"),
            std::string::npos)
      << logged;
}

}  // namespace
