// The socket layer over loopback, against a plain POSIX listener.
#include "tests/yab/loopback.h"
#include "yab/yab.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using loopback::Listener;

class Yab : public ::testing::Test {
 protected:
  void SetUp() override {
    // A SIGPIPE would end the test program: nothing here may raise one.
    std::signal(SIGPIPE, SIG_DFL);
    ASSERT_EQ(YAB_initialize(), 0);
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
    YAB_quit();
  }
  // Connects a client to the listener and accepts its far end.
  int32_t connect(const Listener& listener, const char* host = "127.0.0.1") {
    int32_t handle = YAB_createTCPClient(host, listener.port);
    EXPECT_GT(handle, 0) << YAB_lastError();
    peer = listener.accept();
    EXPECT_GE(peer, 0);
    return handle;
  }
  int peer = -1;
};

std::vector<uint8_t> pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST_F(Yab, EightyByteMailArrivesInOnePieceBothWays) {
  Listener listener;
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    int32_t handle = connect(listener, host);
    std::vector<uint8_t> mail = pattern(80);
    EXPECT_EQ(YAB_send(handle, mail.data(), mail.size()), 80);
    std::vector<uint8_t> got(80);
    ASSERT_TRUE(loopback::readExactly(peer, got.data(), got.size()));
    EXPECT_EQ(got, mail);

    ASSERT_EQ(::send(peer, mail.data(), mail.size(), 0), 80);
    std::vector<uint8_t> buffer(65536);
    int64_t n = 0;
    for (int i = 0; i < 500 && n == 0; ++i) {
      n = YAB_receive(handle, buffer.data(), buffer.size());
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(n, 80) << "the mail came in one receive";
    EXPECT_TRUE(std::equal(mail.begin(), mail.end(), buffer.begin()));
    YAB_close(handle);
    ::close(peer);
    peer = -1;
  }
}

TEST_F(Yab, MegabyteBurstToASlowReaderArrivesWholeAndInOrder) {
  Listener listener(4096);
  int32_t handle = connect(listener);
  const std::vector<uint8_t> burst = pattern(1 << 20);
  std::vector<uint8_t> got;
  got.reserve(burst.size());
  std::thread reader([&] {
    std::vector<uint8_t> chunk(4096);
    // Bounded: gives up after 2000 idle polls of 10 ms.
    for (int idle = 0; got.size() < burst.size() && idle < 2000;) {
      if (!loopback::readable(peer, 10)) {
        ++idle;
        continue;
      }
      ssize_t n = ::recv(peer, chunk.data(), chunk.size(), 0);
      if (n <= 0) break;
      got.insert(got.end(), chunk.begin(), chunk.begin() + n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_EQ(YAB_send(handle, burst.data(), burst.size()), static_cast<int64_t>(burst.size()));
  // What the system did not take waits in the queue; the game's frames flush it.
  for (int i = 0; i < 20000 && YAB_flush(handle) > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  reader.join();
  ASSERT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst) << "bytes reordered or changed";
}

// A peer that reads a little every 200 ms: each send returns at once, the
// queue goes out as the frames go on, and a peer that stops reading for good
// overflows the queue, which breaks the connection instead of holding the
// frame.
TEST_F(Yab, SendsNeverWaitForASlowReader) {
  constexpr std::size_t BLOCK = 16384;
  Listener listener(65536);
  int32_t handle = connect(listener);
  const std::vector<uint8_t> block = pattern(BLOCK);
  // While the peer reads nothing: blocks until the system's buffers are full
  // and the queue has begun, then a megabyte more. Every send is taken whole
  // at once (waiting for room would make them fail after a time).
  std::size_t blocks = 0;
  for (; blocks < 2048 && YAB_flush(handle) == 0; ++blocks)
    ASSERT_EQ(YAB_send(handle, block.data(), BLOCK), int64_t(BLOCK)) << "block " << blocks;
  ASSERT_GT(YAB_flush(handle), 0) << "the system took " << blocks << " blocks";
  for (int i = 0; i < 64; ++i, ++blocks)
    ASSERT_EQ(YAB_send(handle, block.data(), BLOCK), int64_t(BLOCK));
  const std::size_t total = blocks * BLOCK;
  // Some still waits (how much depends on how far the system grows its
  // buffers meanwhile, which each flush fills).
  EXPECT_GT(YAB_flush(handle), 0);

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> received{0};
  std::vector<uint8_t> got;
  got.reserve(total);
  std::thread reader([&] {
    std::vector<uint8_t> chunk(65536);
    while (!stop && got.size() < total) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // At most 256 KiB per wake-up.
      for (std::size_t taken = 0; taken < 4 * chunk.size() && loopback::readable(peer, 0);) {
        ssize_t n = ::recv(peer, chunk.data(), chunk.size(), 0);
        if (n <= 0) return;
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
        taken += std::size_t(n);
      }
      received = got.size();
    }
  });
  // The game's frames: one receive each (which flushes), bounded to 60 s.
  uint8_t buffer[64];
  for (int frame = 0; frame < 3600 && YAB_flush(handle) > 0; ++frame) {
    ASSERT_EQ(YAB_receive(handle, buffer, sizeof buffer), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(YAB_flush(handle), 0);
  for (int i = 0; i < 300 && received < total; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  reader.join();
  ASSERT_EQ(got.size(), total);
  for (std::size_t at = 0; at < total; at += BLOCK)
    ASSERT_TRUE(std::equal(block.begin(), block.end(), got.begin() + long(at)))
        << "bytes reordered or changed at " << at;

  // Now the peer stops reading: the queue fills up and the connection breaks.
  int64_t sent = 0;
  std::size_t taken = 0;
  for (int i = 0; i < 4096 && sent >= 0; ++i) {
    sent = YAB_send(handle, block.data(), BLOCK);
    if (sent > 0) taken += std::size_t(sent);
  }
  EXPECT_LT(sent, 0);
  EXPECT_GE(taken, std::size_t(YAB_SEND_QUEUE_LIMIT));
  EXPECT_LT(YAB_flush(handle), 0);
  EXPECT_LT(YAB_receive(handle, buffer, sizeof buffer), 0);
}

TEST_F(Yab, ClosedPeerIsReportedWithoutSigpipe) {
  Listener listener;
  int32_t handle = connect(listener);
  ::close(peer);
  peer = -1;
  uint8_t buffer[64];
  int64_t n = 0;
  for (int i = 0; i < 500 && n == 0; ++i) {
    n = YAB_receive(handle, buffer, sizeof buffer);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LT(n, 0) << "a closed peer is not 'nothing waiting'";
  // Writing into the dead connection: the first send may still be taken,
  // later ones fail; none raises SIGPIPE.
  std::vector<uint8_t> mail = pattern(80);
  int64_t sent = 0;
  for (int i = 0; i < 50 && sent >= 0; ++i) {
    sent = YAB_send(handle, mail.data(), mail.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LT(sent, 0);
  EXPECT_LT(YAB_receive(handle, buffer, sizeof buffer), 0);
}

TEST_F(Yab, NothingWaitingReturnsZeroWithoutBlocking) {
  Listener listener;
  int32_t handle = connect(listener);
  // Should a receive block, the far end closes after a while and the result
  // becomes negative instead of 0.
  std::promise<void> done;
  std::thread closer([fd = peer, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(3)) == std::future_status::timeout)
      ::shutdown(fd, SHUT_RDWR);
  });
  uint8_t buffer[64];
  int64_t results[3] = {YAB_receive(handle, buffer, sizeof buffer), YAB_receive(handle, buffer, 1),
                        YAB_receive(handle, buffer, 0)};
  done.set_value();
  closer.join();
  for (int64_t r : results) EXPECT_EQ(r, 0);
}

TEST_F(Yab, ConnectionsThatCannotBeMadeFail) {
  struct Case {
    const char* name;
    std::string host;
    uint16_t port;
  } cases[] = {
      {"closed port", "127.0.0.1", loopback::closedPort()},
      {"empty host", "", 80},
      // A name with an empty label is refused before any lookup leaves the
      // machine; a mistyped dotted address would go out to the name server.
      {"malformed name", "a..b", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(YAB_createTCPClient(c.host.c_str(), c.port), -1);
    EXPECT_STRNE(YAB_lastError(), "");
  }
  EXPECT_EQ(YAB_createTCPClient(nullptr, 80), -1);
}

TEST_F(Yab, InvalidAndStaleHandlesAreHarmless) {
  Listener listener;
  int32_t closed = connect(listener);
  ::close(peer);
  peer = -1;
  YAB_close(closed);
  // The slot of the closed handle goes to the next connection.
  int32_t live = connect(listener);
  uint8_t byte = 42;
  for (int32_t handle : {0, -1, 1, 12345, INT32_MAX, closed}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(YAB_send(handle, &byte, 1), -1);
    EXPECT_EQ(YAB_receive(handle, &byte, 1), -1);
    YAB_close(handle);
  }
  EXPECT_EQ(YAB_send(live, &byte, 1), 1) << "closing stale handles left the live one alone";
  uint8_t got = 0;
  ASSERT_TRUE(loopback::readExactly(peer, &got, 1));
  EXPECT_EQ(got, 42);
  EXPECT_EQ(YAB_send(live, nullptr, 5), -1);
  EXPECT_EQ(YAB_send(live, nullptr, 0), 0);
  YAB_close(live);
  EXPECT_EQ(YAB_send(live, &byte, 1), -1);
  EXPECT_FALSE(loopback::readable(peer, 0) && ::recv(peer, &got, 1, MSG_DONTWAIT) > 0);
}

// This machine's first IPv4 address that is not a loopback one, as text;
// empty when it has none.
std::string ownAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  for (ifaddrs* at = list; at != nullptr && found.empty(); at = at->ifa_next) {
    if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &address, text, sizeof text)) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

// What a connection takes from its far end without being read: the far end
// sends until the system takes nothing more for a while; what it sent less
// what still waits in its own send queue (not yet acknowledged) lies in the
// connection's receive buffer.
std::size_t heldUnread(int peer) {
  std::vector<uint8_t> block(4096, 0x5a);
  std::size_t sent = 0;
  for (int idle = 0; idle < 5;) {
    ssize_t n = ::send(peer, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      idle = 0;
    } else {
      ++idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  int waiting = 0;
  if (::ioctl(peer, SIOCOUTQ, &waiting) != 0) return sent;
  return sent - std::min(sent, static_cast<std::size_t>(waiting));
}

// What a plain socket connected to `address` takes unread from the far end:
// the system's own receive buffer.
std::size_t heldUnreadByAPlainSocket(const Listener& listener, const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(listener.port);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  std::size_t held = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    int peer = listener.accept();
    if (peer >= 0) held = heldUnread(peer);
    if (peer >= 0) ::close(peer);
  }
  ::close(fd);
  return held;
}

// A game reads its connection once a frame: a connection to this machine
// crosses no link, so a receive buffer beyond one frame's read would only
// make mails wait behind older ones. One over a link keeps the system's own,
// which must cover the link's round trip.
TEST_F(Yab, AConnectionToThisMachineHoldsAboutOneFramesReadUnread) {
  struct Case {
    std::string host;
    std::string address;  // what it resolves to
    uint32_t listen;      // host order
    bool loopback;
  };
  std::vector<Case> cases = {{"127.0.0.1", "127.0.0.1", INADDR_LOOPBACK, true},
                             {"localhost", "127.0.0.1", INADDR_LOOPBACK, true},
                             {"127.0.0.2", "127.0.0.2", INADDR_ANY, true}};
  if (const std::string own = ownAddress(); !own.empty())
    cases.push_back({own, own, INADDR_ANY, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Listener listener(0, c.listen);
    int32_t handle = connect(listener, c.host.c_str());
    const std::size_t held = heldUnread(peer);
    const std::size_t own = heldUnreadByAPlainSocket(listener, c.address);
    std::printf("%s: %zu bytes held unread, %zu by a plain socket\n", c.host.c_str(), held, own);
    if (c.loopback)
      EXPECT_LE(held, YAB_LOOPBACK_RECEIVE_BUFFER);
    else
      EXPECT_GE(held, own * 3 / 4);
    YAB_close(handle);
    ::close(peer);
    peer = -1;
  }
}

}  // namespace
