// server: the relay server qel-server that one player hosts for an online
// session. It listens on one TCP port, starts the hosting player's client,
// gives each connection a one-bit id and forwards every mail to the other
// clients with the sender's id stamped in. For newcomers it keeps each
// client's latest player info, the enemy-create mails since the last enemy
// clear and the head's latest music mail; damage goes to the head (oldest)
// client alone; a closed connection becomes a quit mail; the server ends when
// the head client leaves. It reads nothing of a mail beyond its header but
// the handle name in a player info (for its console), never blocks on a
// send, and reads or writes no file. Each sender's mails reach
// every receiver whole and in the order sent.
//
// Fairness, in seven rules (the constants below carry the numbers):
// 1. Share: each sender is read at most SHARE_RATE bytes a second (in bursts
//    of SHARE_BURST); what it sends beyond that waits in its own connection.
// 2. Turns: each receiver has one queue per sender, and its socket is fed
//    whole mails from those queues in turn, at most TURN_BYTES from each a
//    turn (a newcomer's replay goes first). A sender's backlog delays
//    another sender's mails by at most one turn.
// 3. Keeping up: a receiver keeps up when, since its mails began to wait
//    (over the last PACE_TIME at most) or over the whole PACE_TIME, it has
//    taken at least PACE_RATE bytes a second on average (over a quarter of a
//    second at least), more than the heaviest game stream. One whose queue
//    was empty and that stops taking is found out at once unless it took
//    that much over the whole PACE_TIME: a reader faster than its senders
//    keeps up through a pause as long as one that was always behind.
// 4. Hold: a sender is not read while its queue at a receiver that keeps up
//    could pass HOLD_BYTES with its next read: whoever sends more than such
//    a receiver's turns give it, with any number of connections, waits in
//    its own connections. A receiver that does not keep up holds back
//    nobody, so it never slows what the others get.
// 5. Bound: a receiver that is owed more than BACKLOG_LIMIT bytes is cut off,
//    and while all together are owed more than TOTAL_BACKLOG_LIMIT, the one
//    owed the most is. Only one that does not keep up gets there (one that
//    does is owed at most HOLD_BYTES by each of 31 senders). It is cut off
//    rather than given fewer states: the server reads no state mail's body,
//    and a guest that cannot take the host's stream could not play from what
//    is left of it.
// 6. A mail left incomplete for MAIL_TIME closes its connection (time the
//    server does not read its sender does not count).
// 7. Places: one source address holds at most ADDRESS_PLACES of the 32
//    places; beyond that its connections are closed at once. When every place
//    is taken, a newcomer takes the place of a connection that never became a
//    player (it sent no player info and took less than PLAYER_BYTES), from the
//    address holding the most places, the one silent the longest first;
//    never the head's place. When there is none, the newcomer is closed.
// Every cut-off, place given up and newcomer refused is one line on standard
// error (the client's place number, 1 to 32, its address, why), as are a
// player joining (with its handle name) and leaving, and the session's end
// (why the host's client is gone). Cut-offs and refusals that one address
// meets again and again (a client reconnecting each time) are summed up.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/online/mailheader.h"
#include "server/platform.h"

namespace server {

constexpr size_t MAX_CLIENTS = 32;
// Bytes read from one client in one pass of the loop.
constexpr size_t RECEIVE_LIMIT = 1024;
// Each sender's share of the relay, bytes a second, and the most it may send
// at once: about twice the heaviest game stream (a host with 100 enemies
// sends about 480 KB a second).
constexpr double SHARE_RATE = 1 << 20;
constexpr double SHARE_BURST = 64 << 10;
// The pace that counts as keeping up, bytes a second: a little more than the
// heaviest game stream, so a receiver that keeps up is never behind on a
// game's sender; well below what a game client takes (all that waits, every
// frame) even on a busy machine.
constexpr double PACE_RATE = 512 << 10;
// What one sender's queue gives a receiver's socket in one turn (at least a
// whole mail): small enough that eight flooders' turns take a game client
// a fraction of a frame to read, large enough to keep writes few.
constexpr size_t TURN_BYTES = 4u << 10;
// A sender's queue at a receiver that keeps up holds at most this much:
// eight frames of the heaviest game stream and room for the largest mail;
// 31 of them take half of BACKLOG_LIMIT.
constexpr size_t HOLD_BYTES = 64u << 10;
// The most a receiver may be owed before it is cut off: about eight seconds
// of the heaviest game stream, so a player whose game stalls a few seconds
// (a window dragged on Windows stops its loop) is kept.
constexpr size_t BACKLOG_LIMIT = 4u << 20;
// The most all receivers together may be owed: eight receivers at their
// bound. Honest play never comes near it (eight guests stalled at once for
// eight seconds under the heaviest stream), while connections that never
// read, however many, keep the server's memory within a small machine's means.
constexpr size_t TOTAL_BACKLOG_LIMIT = 8 * BACKLOG_LIMIT;
// How far back keeping up is judged: long enough for a client's long frame
// or a short stall on its link, short enough that a client that stopped is
// found out before its backlog does the others harm.
constexpr std::chrono::milliseconds PACE_TIME{4000};
// Places one source address may hold: several machines behind one router,
// but never more than a quarter of the places.
constexpr size_t ADDRESS_PLACES = 8;
// A connection that took this much of what it was sent reads it: more than
// the system's buffers hold for a connection that does not.
constexpr size_t PLAYER_BYTES = 1u << 20;
// A mail incomplete for this long closes its connection.
constexpr std::chrono::milliseconds MAIL_TIME{5000};
// How often the wait wakes up to look at the clocks while bytes wait.
constexpr int CHECK_MS = 100;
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

// Lines of one kind about one address's connections printed within
// REPEAT_TIME of the first: enough to see what happens to a few clients
// behind one router; the rest are counted and summed up in one line when the
// time has passed, so a client that reconnects as often as it is cut off
// fills no console (one was seen making 60 lines a second).
constexpr size_t REPEAT_LINES = 3;
constexpr std::chrono::milliseconds REPEAT_TIME{10000};

using Clock = std::chrono::steady_clock;

// The decimal digits of `text` in order, every other character skipped; the
// port is the low 16 bits of the result.
uint32_t parsePort(std::string_view text);

// "a.b.c.d" of an IPv4 address in host byte order.
std::string hostText(uint32_t host);
// "a.b.c.d:port" of a peer.
std::string addressText(const PeerAddress& peer);

// The handle name of a player-info body (its top-level "name_player" line),
// at most 64 bytes, with control characters shown as '?'; empty when absent.
std::string handleOf(std::span<const uint8_t> body);

// Bytes in order, in blocks of QUEUE_BLOCK bytes taken as bytes arrive and
// given back as they leave. Nothing queued is ever moved, and a queue touches
// new memory only as fast as bytes fill it.
class SendQueue {
 public:
  static constexpr size_t QUEUE_BLOCK = 16u << 10;

  void push(std::span<const uint8_t> bytes);
  // The oldest queued bytes that lie together: all of them, or those up to
  // the end of their block (the rest follow once these are popped).
  std::span<const uint8_t> pending() const {
    if (size_ == 0) return {};
    return {blocks_.front().get() + start_, std::min(size_, QUEUE_BLOCK - start_)};
  }
  // Copies the oldest `count` bytes (at most size()) to `out`, popping nothing.
  void peek(uint8_t* out, size_t count) const;
  void pop(size_t count);
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }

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

// What waits for one receiver: the server's own first mails (a newcomer's
// replay), then one queue per sender (by the sender's id bit) whose whole
// mails are handed to the socket in turns, TURN_BYTES from each.
class Outbox {
 public:
  // Queued before every sender's mails.
  void pushFirst(std::span<const uint8_t> mail) { first_.push(mail); }
  // One whole mail of the sender with id bit `slot`.
  void push(size_t slot, std::span<const uint8_t> mail);
  // Bytes for the socket, in whole mails but for the part of one that the
  // socket already took; empty when nothing waits.
  std::span<const uint8_t> pending();
  void pop(size_t count);
  size_t queued(size_t slot) const { return queues_[slot].size(); }
  // Bytes the senders' queues hold.
  size_t owed() const { return owed_; }
  bool empty() const { return owed_ == 0 && first_.empty() && wireStart_ == wire_.size(); }

 private:
  SendQueue first_;
  std::array<SendQueue, MAX_CLIENTS> queues_;
  size_t owed_ = 0;
  uint32_t waiting_ = 0;  // a bit per sender whose queue holds mails
  size_t turn_ = 0;       // the sender whose turn it is
  size_t turnLeft_ = 0;   // bytes its turn may still give
  // Whole mails taken from the queues, not yet all taken by the socket.
  std::vector<uint8_t> wire_;
  size_t wireStart_ = 0;
};

// The fair share of one sender: a bucket that fills at SHARE_RATE up to
// SHARE_BURST and empties by the bytes received. The sender may be read while
// the bucket holds a whole receive (RECEIVE_LIMIT bytes).
class ReadShare {
 public:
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

// What a receiver's socket took over the last PACE_TIME, in sixteen slots.
class Intake {
 public:
  static constexpr auto SLOT = PACE_TIME / 16;

  void take(Clock::time_point now, size_t bytes);
  // Whether it took at least PACE_RATE bytes a second since `since` (over a
  // slot at least and the last PACE_TIME at most, in whole slots but the
  // current one), or over the last PACE_TIME.
  bool keepsUp(Clock::time_point now, Clock::time_point since);

 private:
  void advance(Clock::time_point now);
  // Whether the slots, advanced to `now`, took PACE_RATE a second since `since`.
  bool tookPace(Clock::time_point now, Clock::time_point since) const;
  std::array<size_t, 16> slots_{};
  int64_t last_ = 0;  // the number of the latest slot since the clock's epoch
};

// The lines that one address's connections may repeat: at most REPEAT_LINES
// of a kind within REPEAT_TIME of the first are printed, the rest counted;
// once that time has passed, one line says how many more there were.
class RepeatedLines {
 public:
  enum Kind { cutOff, refused };
  // Whether to print the line of `kind` about a connection from `host`;
  // when not, it is counted.
  bool admit(Kind kind, uint32_t host, Clock::time_point now);
  // Prints the sums whose time has passed, or with `all` every sum.
  void sumUp(Clock::time_point now, bool all = false);
  // When the next sum is due; nothing while no line is counted.
  std::optional<Clock::time_point> nextDue() const;

 private:
  struct Run {
    Kind kind;
    uint32_t host;
    Clock::time_point since;  // when its first line was printed
    size_t printed;
    size_t counted;
  };
  std::vector<Run> runs_;
};

struct Clients {
  struct Item {
    qel::MailBuffer buffer;
    SocketHandle socket = NO_SOCKET;
    uint32_t id = 0;
    PeerAddress peer;
    std::string address;  // peer as text
    std::string handle;   // from its latest player info
    std::vector<uint8_t> lastInfo;
    Outbox outbox;
    // Since when mails wait for it (while its outbox is not empty).
    Clock::time_point backlogSince;
    Intake intake;
    size_t taken = 0;  // bytes its socket took in all
    ReadShare share;
    // When it connected or last sent a whole mail.
    Clock::time_point lastMail;
    // Since when its buffer holds the incomplete mail it holds now.
    Clock::time_point partialSince;
    // Bytes received in this pass, not yet forwarded.
    size_t fresh = 0;
    // Not read in this pass: a receiver that keeps up holds it back.
    bool held = false;
    // Closed, failed, cut off or displaced: gets nothing more and is
    // dropped, with a quit mail for the others, before the next wait.
    bool left = false;
    bool cutOff = false;  // left because the server cut it off

    size_t slot() const;
    // The place number players count: 1 for id 1 (the head), 2 for id 2,
    // 3 for id 4 ... 32 for id 2^31.
    size_t number() const { return slot() + 1; }
    // It sent a player info or reads what it is sent.
    bool player() const { return !lastInfo.empty() || taken >= PLAYER_BYTES; }
  };

  std::vector<std::unique_ptr<Item>> items;  // connection order; the first is the head
  std::vector<std::vector<uint8_t>> replay;  // enemy-create mails as relayed
  size_t replayBytes = 0;
  // The head's latest music mail as relayed: a guest that joins later plays
  // the host's music, not the silence of a track it never heard of.
  std::vector<uint8_t> lastMusic;
  RepeatedLines repeats;

  // Gives the connection the lowest free id and queues its replay first: the
  // cached player infos in client order, then the enemy-create mails, then
  // the head's latest music mail. Null when all 32 ids are taken.
  Item* add(SocketHandle socket, PeerAddress peer = {}, Clock::time_point now = Clock::now());
  // Places the connections from `host` hold.
  size_t placesOf(uint32_t host) const;
  // The connection a newcomer takes the place of when all are taken: never
  // the head nor a player; of the address holding the most places, the one
  // silent the longest. Null when there is none.
  Item* displaceable() const;
  // Marks the client left, saying on standard error what happened and why.
  void leave(Item& item, const char* what, const std::string& why = {});
  // Marks the client left as cut off by the server, saying why (or counting
  // the line when its address was cut off too often of late).
  void cutOff(Item& item, const std::string& why, Clock::time_point now = Clock::now());
  // Decides which senders this pass holds back (Item::held).
  void holdBack(Clock::time_point now);
  // Counts bytes the socket of `to` took from its outbox.
  void drained(Item& to, size_t bytes, Clock::time_point now);
  // Stamps the sender's id, updates the caches, and queues the mail for every
  // other client.
  void relay(Item& sender, qel::MailView mail);
  // Queues one of the sender's mails for one client; cuts the client off
  // when it is owed more than BACKLOG_LIMIT.
  void send(Item& to, const Item& sender, std::span<const uint8_t> mail);
  // While all clients together are owed more than TOTAL_BACKLOG_LIMIT, cuts
  // off the one owed the most (the first connected of equals).
  void boundTotal();
  // Marks left every client whose incomplete mail has waited MAIL_TIME.
  void dropStalled(Clock::time_point now);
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
// outlives the host's client, CLOSE_GRACE after that client ended). Each pass
// waits, then accepts, reads, forwards, writes and watches the host's
// program. Throws on the failures that end the server. Returns the program's
// exit status: 0, or 1 when the host's client ended before any connection
// came (said on standard error).
int serve(std::span<char* const> args, uint16_t port);

// The program: qel-server HANDLE PORT. With fewer arguments prints the usage
// on standard error and returns 0; "--version" prints the version.
int main(int argc, char** argv);

}  // namespace server
