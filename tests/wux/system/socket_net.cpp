// Socket over loopback, against a plain POSIX listener.
#include "tests/yab/loopback.h"
#include "wux/system/socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>

namespace {

using wux::system::Socket;
using wux::system::SocketError;

// Each test sets the socket layer up before its body and tears it down afterwards, so every Socket
// the body makes is built after initialize and destroyed before quit.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { Socket::initialize(); }
  void TearDown() override { Socket::quit(); }
};

TEST_F(SocketTest, MailGoesOutInOneSendAndComesBack) {
  loopback::Listener listener;
  // Held in an optional so the test can destroy the Socket partway through with reset() and then
  // watch the close from the peer's side.
  std::optional<Socket> socket;
  socket.emplace("127.0.0.1", listener.port);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);

  // An 8-byte header and a 72-byte body, as the session frames a state.
  std::array<uint8_t, 80> mail{};
  // Bytes count down from 200 to 121, so each position holds a different value and any shift or
  // reordering shows up in the comparison.
  for (std::size_t i = 0; i < mail.size(); ++i) mail[i] = static_cast<uint8_t>(200 - i);
  EXPECT_EQ(socket->send(mail), 80);
  std::array<uint8_t, 80> got{};
  ASSERT_TRUE(loopback::readExactly(peer, got.data(), got.size()));
  EXPECT_EQ(got, mail);

  std::array<uint8_t, 4096> buffer{};
  // The test expects receive to return 0 at once when no data has arrived, rather than wait; the
  // loop below relies on that to poll.
  EXPECT_EQ(socket->receive(buffer), 0) << "nothing waits yet";
  ASSERT_EQ(::send(peer, mail.data(), mail.size(), 0), 80);
  int64_t n = 0;
  // Polls up to 500 times with a 2 ms sleep between tries, about one second in all, until the
  // peer's 80 bytes arrive.
  for (int i = 0; i < 500 && n == 0; ++i) {
    n = socket->receive(buffer);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(n, 80);
  EXPECT_TRUE(std::equal(mail.begin(), mail.end(), buffer.begin()));

  // Destroying the socket closes the connection: the far end reads its end.
  socket.reset();
  uint8_t byte = 0;
  ASSERT_TRUE(loopback::readable(peer, 5000));
  // A recv of 0 on a readable socket is the POSIX sign that the other side shut the connection in
  // order.
  EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
  ::close(peer);
}

TEST_F(SocketTest, AConnectionThatCannotBeMadeNamesHostAndPort) {
  uint16_t port = loopback::closedPort();
  try {
    Socket socket("127.0.0.1", port);
    FAIL() << "connected to a closed port";
  } catch (const SocketError& e) {
    std::string expected = "couldn't connect to 127.0.0.1:" + std::to_string(port) + ": ";
    // rfind with position 0 returns 0 only when the message starts with the prefix; the next check
    // requires some reason text after it.
    EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    EXPECT_GT(std::string(e.what()).size(), expected.size()) << "the reason follows";
  }
}

}  // namespace
