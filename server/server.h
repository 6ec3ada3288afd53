// server: the relay server qel-server that one player hosts for an online
// session. It listens on one TCP port, starts the hosting player's client,
// gives each connection a one-bit id and forwards every mail to the other
// clients with the sender's id stamped in. For newcomers it keeps each
// client's latest player info, the enemy-create mails since the last enemy
// clear and the head's latest music mail; damage goes to the head (oldest)
// client alone; a closed connection becomes a quit mail; the server ends when
// the head client leaves. It reads nothing of a mail beyond its header, never
// blocks on a send, and reads or writes no file. Each sender's mails reach
// every receiver whole and in the order sent.
//
// Nobody's bytes crowd out the others':
// - Fair share: each sender may pass on SHARE_RATE bytes a second (in bursts
//   of SHARE_BURST); one that sends more is not read until its share has
//   grown back, so a flood waits in the flooder's own connection.
// - Back pressure: each receiver has a queue of at most SEND_QUEUE_LIMIT
//   bytes. When a queue backs up past HOLD_LEVEL, the server stops reading
//   the heaviest senders (by their recent rate) until the others together
//   send no more than UNHELD_RATE and, once less than TIGHT_ROOM is left,
//   no more than that room takes until the receiver's stall time is up
//   (should it take nothing more); it reads them again once the queue is
//   down to half of HOLD_LEVEL. A queue that a read could overflow holds back every sender.
//   So many senders flooding together slow themselves down, the lighter
//   senders' mails go on, and no queue ever overflows.
// - A receiver is cut off only for its own failure: mails wait for it and it
//   takes less than STALL_PROGRESS bytes of them in STALL_TIME. A client that
//   stops reading for less than that keeps its place, however much the
//   others send meanwhile.
//
// Nobody holds a place they do not use:
// - A mail that stays incomplete for MAIL_TIME closes its connection (time
//   the server itself does not read the sender does not count).
// - When all 32 ids are taken, a newcomer takes the place of the connection
//   that has sent no whole mail for the longest time, when that is at least
//   IDLE_GRACE (counted from its connection); never the head's place.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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
// The most bytes queued for one receiver. Large enough for a newcomer's whole
// replay (32 player infos, REPLAY_LIMIT and a music mail) and for about
// STALL_TIME of one sender's share, twice the heaviest game stream (a host
// with 100 enemies sends about 480 KB a second).
constexpr size_t SEND_QUEUE_LIMIT = 4u << 20;
// Room in every queue kept for the server's own quit mails: senders are not
// read into it.
constexpr size_t QUEUE_RESERVE = 64u << 10;
// A receiver's queue past this holds back the heaviest senders; at half of
// it they are read again.
constexpr size_t HOLD_LEVEL = 256u << 10;
// Each sender's share of the relay: bytes a second on average, about twice
// the heaviest game stream, and the most it may send at once.
constexpr double SHARE_RATE = 1 << 20;
constexpr double SHARE_BURST = 64 << 10;
// What the senders not held back may send together, bytes a second, while a
// receiver's queue is backed up: one and a half shares.
constexpr double UNHELD_RATE = 1.5 * SHARE_RATE;
// A queue with less room than this (besides the room a read and the server's
// own mails need) is tight: it lets in only what fits until its receiver's
// stall time is up.
constexpr size_t TIGHT_ROOM = 1u << 20;
// How far back a sender's rate looks (the time constant of its average).
constexpr std::chrono::milliseconds RATE_TIME{250};
// A client with bytes waiting that takes less than STALL_PROGRESS of them
// (and does not empty its queue) in STALL_TIME has stopped reading; it is cut
// off. A game client reads all that waits every frame.
constexpr std::chrono::milliseconds STALL_TIME{4000};
constexpr size_t STALL_PROGRESS = 64u << 10;
// A mail incomplete for this long closes its connection.
constexpr std::chrono::milliseconds MAIL_TIME{5000};
// A connection that has sent no whole mail for this long (since it connected
// or since its last one) gives its place to a newcomer when all are taken.
constexpr std::chrono::milliseconds IDLE_GRACE{10000};
// How often the wait wakes up to look for stalled clients while bytes wait.
constexpr int STALL_CHECK_MS = 100;
// Enemy-create mails kept for newcomers; later ones are still relayed, not kept.
constexpr size_t REPLAY_LIMIT = 1u << 20;
// The host's client that the server started is looked at this often until
// it ends. A head connected at least HOST_HEAD_AGE before that end is the
// host's client's connection: when the system has not reported it closed
// CLOSE_GRACE after the end (Wine can keep the sockets of a killed program
// open for good), the head is counted as left all the same.
constexpr int PROGRAM_CHECK_MS = 250;
constexpr std::chrono::milliseconds HOST_HEAD_AGE{5000};
constexpr std::chrono::milliseconds CLOSE_GRACE{2000};

// The decimal digits of `text` in order, every other character skipped; the
// port is the low 16 bits of the result.
uint32_t parsePort(std::string_view text);

// Bytes accepted for one client that its socket has not taken yet, at most
// SEND_QUEUE_LIMIT: a line of blocks of QUEUE_BLOCK bytes, taken as bytes
// arrive and given back as the socket takes them. Nothing queued is ever
// moved, and a queue touches new memory only as fast as bytes fill it: the
// queues of many clients that stop reading grow together without stalling
// the server on copies and fresh pages.
class SendQueue {
 public:
  static constexpr size_t QUEUE_BLOCK = 64u << 10;

  // False, queueing nothing, when the bytes would pass SEND_QUEUE_LIMIT.
  bool push(std::span<const uint8_t> bytes);
  // The oldest queued bytes that lie together: all of them, or those up to
  // the end of their block (the rest follow once these are popped).
  std::span<const uint8_t> pending() const {
    if (size_ == 0) return {};
    return {blocks_.front().get() + start_, std::min(size_, QUEUE_BLOCK - start_)};
  }
  void pop(size_t count);
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  size_t room() const { return SEND_QUEUE_LIMIT - size_; }

 private:
  using Block = std::unique_ptr<uint8_t[]>;
  // In order; the oldest byte is at start_ in the first. Blocks are left
  // uninitialised, so the system gives them memory only as they fill.
  std::deque<Block> blocks_;
  // The block given back last, kept so that a queue that fills and empties
  // within a block or two takes no memory from the system again.
  Block spare_;
  size_t start_ = 0;
  size_t size_ = 0;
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

// A recent rate, bytes a second: an average that forgets over RATE_TIME. A
// sender's counts the time it was not held back: frozen while it is, so a
// held flooder stays the heaviest instead of looking quiet.
class SendRate {
 public:
  using Clock = std::chrono::steady_clock;

  // Brings the average up to `now`; a frozen one keeps its value.
  void advance(Clock::time_point now, bool frozen);
  void add(size_t bytes) {
    value_ += double(bytes) / std::chrono::duration<double>(RATE_TIME).count();
  }
  double value() const { return value_; }

 private:
  double value_ = 0;
  Clock::time_point last_{};
};

struct Clients {
  struct Item {
    qel::MailBuffer buffer;
    SocketHandle socket = NO_SOCKET;
    uint32_t id = 0;
    std::vector<uint8_t> lastInfo;
    SendQueue outgoing;
    // When the queue began to fill, or the socket last emptied it or took
    // STALL_PROGRESS bytes of it (counted in `drained`): the start of a stall.
    std::chrono::steady_clock::time_point lastDrained;
    size_t drained = 0;
    ReadShare share;
    SendRate rate;
    // When it connected or last sent a whole mail.
    std::chrono::steady_clock::time_point lastMail;
    // Since when its buffer holds the incomplete mail it holds now.
    std::chrono::steady_clock::time_point partialSince;
    // Not read in this pass: a backed-up receiver holds it back.
    bool held = false;
    // Not held back in the last pass: its rate was open to change.
    bool offered = false;
    // Its queue is past HOLD_LEVEL and has not yet drained to half of it.
    bool backedUp = false;
    // Closed, failed or cut off: gets nothing more and is dropped, with a quit
    // mail for the others, before the next wait.
    bool left = false;
  };

  std::vector<std::unique_ptr<Item>> items;  // connection order; the first is the head
  std::vector<std::vector<uint8_t>> replay;  // enemy-create mails as relayed
  size_t replayBytes = 0;
  // The head's latest music mail as relayed: a guest that joins later plays
  // the host's music, not the silence of a track it never heard of.
  std::vector<uint8_t> lastMusic;

  // Gives the connection the lowest free id and queues its replay: the cached
  // player infos in client order, then the enemy-create mails, then the
  // head's latest music mail. Null when all 32 ids are taken.
  Item* add(SocketHandle socket,
            std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // The connection a newcomer takes the place of when all ids are taken: the
  // one, never the head, that has sent no whole mail for the longest time,
  // when that is at least IDLE_GRACE. Null when there is none.
  Item* displaceable(std::chrono::steady_clock::time_point now) const;
  // Decides which senders this pass holds back (Item::held) from the queues
  // of the receivers and the senders' rates.
  void holdBack(std::chrono::steady_clock::time_point now);
  // True when every receiver of `sender`'s mails has room, besides
  // QUEUE_RESERVE, for all that its next read could complete.
  bool roomFor(const Item& sender) const;
  // Counts bytes the socket of `to` took from its queue.
  void drained(Item& to, size_t bytes, std::chrono::steady_clock::time_point now);
  // Stamps the sender's id, updates the caches, and queues the mail for every
  // other client.
  void relay(Item& sender, qel::MailView mail);
  // Queues bytes for one client. Its queue never overflows (roomFor holds
  // the senders back first); should it all the same, the client is left.
  void send(Item& to, std::span<const uint8_t> bytes);
  // Marks left every client that has taken too little of its queue since
  // STALL_TIME before `now`, and every one whose incomplete mail has waited
  // MAIL_TIME.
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
// when the client could not be started (NO_PROGRAM).
ProgramHandle startClient(std::span<char* const> args);

// Listens on `port` (printing the port on standard error), starts the host's
// client and relays until the head client leaves (or, when its connection
// outlives the host's client, CLOSE_GRACE after that client ended). Throws on
// the failures that end the server.
void serve(std::span<char* const> args, uint16_t port);

// The program: qel-server HANDLE PORT. With fewer arguments prints the usage
// on standard error and returns 0; "--version" prints the version.
int main(int argc, char** argv);

}  // namespace server
