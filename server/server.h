// server: the relay server qel-server that one player hosts for an online
// session. It listens on one TCP port, starts the hosting player's client,
// gives each connection a one-bit id and forwards every mail to the other
// clients with the sender's id stamped in. For newcomers it keeps each
// client's latest player info and the enemy-create mails since the last enemy
// clear; damage goes to the head (oldest) client alone; a closed connection
// becomes a quit mail; the server ends when the head client leaves. It reads
// nothing of a mail beyond its header, never blocks on a send (each client has
// a bounded queue), never lets one client's bytes crowd out the others', and
// reads or writes no file. Fair share: each sender may pass on SHARE_RATE
// bytes a second (in bursts of SHARE_BURST); one that sends more is not read
// until its share has grown back, so a flood waits in the flooder's own
// connection while the others are read as before. A client that reads slowly
// or not at all holds nobody back: its own queue grows, and it is cut off when
// the queue overflows or drains nothing for STALL_TIME. Each sender's mails
// reach every receiver in the order sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "qel/online/mailheader.h"
#include "server/platform.h"

namespace server {

constexpr size_t MAX_CLIENTS = 32;
// Bytes read from one client in one pass of the loop.
constexpr size_t RECEIVE_LIMIT = 1024;
// A client whose unsent bytes pass this has stopped reading; it is cut off.
// Large enough for a newcomer's whole replay (32 player infos and REPLAY_LIMIT)
// and for STALL_TIME of the heaviest game stream (a host with 100 enemies
// sends about 480 KB a second).
constexpr size_t SEND_QUEUE_LIMIT = 4u << 20;
// Each sender's share of the relay: bytes a second on average, about twice
// the heaviest game stream, and the most it may send at once.
constexpr double SHARE_RATE = 1 << 20;
constexpr double SHARE_BURST = 64 << 10;
// A client with bytes waiting that takes none for this long has stopped
// reading for good; it is cut off.
constexpr std::chrono::milliseconds STALL_TIME{4000};
// How often the wait wakes up to look for stalled clients while bytes wait.
constexpr int STALL_CHECK_MS = 100;
// Enemy-create mails kept for newcomers; later ones are still relayed, not kept.
constexpr size_t REPLAY_LIMIT = 1u << 20;

// The decimal digits of `text` in order, every other character skipped; the
// port is the low 16 bits of the result.
uint32_t parsePort(std::string_view text);

// Bytes accepted for one client that its socket has not taken yet.
class SendQueue {
 public:
  // False, queueing nothing, when the bytes would pass SEND_QUEUE_LIMIT.
  bool push(std::span<const uint8_t> bytes);
  std::span<const uint8_t> pending() const {
    return {bytes_.data() + start_, bytes_.size() - start_};
  }
  void pop(size_t count);
  bool empty() const { return start_ == bytes_.size(); }
  size_t size() const { return bytes_.size() - start_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
};

// The fair share of one sender: a bucket that fills at SHARE_RATE up to
// SHARE_BURST and empties by the bytes received. The sender may be read while
// the bucket holds a whole receive (RECEIVE_LIMIT bytes).
class ReadShare {
 public:
  using Clock = std::chrono::steady_clock;

  ReadShare() = default;
  explicit ReadShare(Clock::time_point now) : last_(now) {}
  // Fills the bucket up to `now`; true when a receive fits the share.
  bool allows(Clock::time_point now);
  void spend(size_t bytes) { bytes_ -= double(bytes); }
  // How long until a receive fits again (0 when it fits), rounded up.
  std::chrono::milliseconds untilAllowed() const;

 private:
  double bytes_ = SHARE_BURST;
  Clock::time_point last_{};
};

struct Clients {
  struct Item {
    qel::MailBuffer buffer;
    SocketHandle socket = NO_SOCKET;
    uint32_t id = 0;
    std::vector<uint8_t> lastInfo;
    SendQueue outgoing;
    // When the socket last took bytes of the queue, or the queue began to
    // fill: the start of a stall.
    std::chrono::steady_clock::time_point lastDrained;
    ReadShare share;
    // Closed, failed or cut off: gets nothing more and is dropped, with a quit
    // mail for the others, before the next wait.
    bool left = false;
  };

  std::vector<std::unique_ptr<Item>> items;  // connection order; the first is the head
  std::vector<std::vector<uint8_t>> replay;  // enemy-create mails as relayed
  size_t replayBytes = 0;

  // Gives the connection the lowest free id and queues its replay: the cached
  // player infos in client order, then the enemy-create mails. Null when all
  // 32 ids are taken; the caller then closes the connection.
  Item* add(SocketHandle socket);
  // Stamps the sender's id, updates the caches, and queues the mail for every
  // other client.
  void relay(Item& sender, qel::MailView mail);
  // Queues bytes for one client; a client whose queue overflows is left.
  void send(Item& to, std::span<const uint8_t> bytes);
  // Marks left every client whose queue has taken nothing since STALL_TIME
  // before `now`.
  void dropStalled(std::chrono::steady_clock::time_point now);
};

// Handles one complete mail of `sender`: damage goes to the head client only,
// everything else through Clients::relay. Always 0, so every mail is consumed.
int relayVisitor(Clients& clients, Clients::Item& sender, qel::MailView mail);

// One receive of at most RECEIVE_LIMIT bytes into `buffer`: the count, 0 when
// the client has left, -1 when nothing was waiting after all.
long receiveMail(SocketHandle socket, std::span<uint8_t> buffer);

// Starts the host's client: this program's path without its trailing
// "-server", with this program's arguments and "127.0.0.1" appended. Throws
// when the program name does not end in "-server"; says on standard error
// when the client could not be started.
bool startClient(std::span<char* const> args);

// Listens on `port` (printing the port on standard error), starts the host's
// client and relays until the head client leaves. Throws on the failures that end the server.
void serve(std::span<char* const> args, uint16_t port);

// The program: qel-server HANDLE PORT. With fewer arguments prints the usage
// on standard error and returns 0; "--version" prints the version.
int main(int argc, char** argv);

}  // namespace server
