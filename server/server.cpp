#include "server/server.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "qel/startup/startup.h"
#include "qel_version.h"

namespace server {

using qel::MailHeader;
using qel::MailType;
using qel::MailView;

namespace {

constexpr const char* USAGE =
    "usage: qel-server HANDLE PORT\n"
    "  hosts an online session: listens on TCP port PORT and starts the host's\n"
    "  client qel beside this program as HANDLE\n"
    "       qel-server --version\n";

}  // namespace

uint32_t parsePort(std::string_view text) {
  // Unsigned arithmetic wraps instead of overflowing; the low 16 bits are
  // the same as those of the exact value.
  uint32_t value = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') value = value * 10 + uint32_t(c - '0');
  return value;
}

bool SendQueue::push(std::span<const uint8_t> bytes) {
  if (size_ + bytes.size() > SEND_QUEUE_LIMIT) return false;
  while (!bytes.empty()) {
    const size_t end = start_ + size_;
    if (end == blocks_.size() * QUEUE_BLOCK)
      blocks_.push_back(spare_ ? std::move(spare_) : Block(new uint8_t[QUEUE_BLOCK]));
    const size_t offset = end % QUEUE_BLOCK;
    const size_t count = std::min(bytes.size(), QUEUE_BLOCK - offset);
    std::copy_n(bytes.begin(), count, blocks_.back().get() + offset);
    size_ += count;
    bytes = bytes.subspan(count);
  }
  return true;
}

void SendQueue::pop(size_t count) {
  count = std::min(count, size_);
  size_ -= count;
  start_ += count;
  // A block is given back once all its bytes are taken; an empty queue
  // starts again at the beginning of the block it keeps.
  while (!blocks_.empty() && (start_ >= QUEUE_BLOCK || size_ == 0)) {
    if (size_ == 0 && blocks_.size() == 1) {
      start_ = 0;
      break;
    }
    spare_ = std::move(blocks_.front());
    blocks_.pop_front();
    start_ = start_ >= QUEUE_BLOCK ? start_ - QUEUE_BLOCK : 0;
  }
}

void Clients::send(Item& to, std::span<const uint8_t> bytes) {
  if (to.left) return;
  if (to.outgoing.empty()) {
    to.lastDrained = std::chrono::steady_clock::now();
    to.drained = 0;
  }
  // Never full here: roomFor holds back every sender whose next read could
  // fill a queue, QUEUE_RESERVE takes the server's own quit mails, and a
  // newcomer's replay goes into its empty queue. Should it ever be, the mail
  // cannot be dropped without breaking the order, so the client is cut off.
  if (!to.outgoing.push(bytes)) to.left = true;
}

void Clients::drained(Item& to, size_t bytes, std::chrono::steady_clock::time_point now) {
  to.outgoing.pop(bytes);
  to.drained += bytes;
  if (to.drained >= STALL_PROGRESS || to.outgoing.empty()) {
    to.lastDrained = now;
    to.drained = 0;
  }
}

void SendRate::advance(Clock::time_point now, bool frozen) {
  if (now > last_ && !frozen)
    value_ *= std::exp(-std::chrono::duration<double>(now - last_).count() /
                       std::chrono::duration<double>(RATE_TIME).count());
  last_ = now;
}

bool ReadShare::allows(Clock::time_point now) {
  if (now > last_) {
    bytes_ = std::min(SHARE_BURST,
                      bytes_ + std::chrono::duration<double>(now - last_).count() * SHARE_RATE);
    last_ = now;
  }
  return bytes_ >= double(RECEIVE_LIMIT);
}

std::chrono::milliseconds ReadShare::untilAllowed() const {
  const double missing = double(RECEIVE_LIMIT) - bytes_;
  if (missing <= 0) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(int64_t(std::ceil(missing * 1000.0 / SHARE_RATE)));
}

void Clients::dropStalled(std::chrono::steady_clock::time_point now) {
  for (const auto& item : items) {
    if (item->left) continue;
    if (!item->outgoing.empty() && now - item->lastDrained >= STALL_TIME) item->left = true;
    if (item->buffer.size > 0 && now - item->partialSince >= MAIL_TIME) item->left = true;
  }
}

Clients::Item* Clients::add(SocketHandle socket, std::chrono::steady_clock::time_point now) {
  uint32_t used = 0;
  for (const auto& item : items) used |= item->id;
  if (used == ~0u) return nullptr;
  auto item = std::make_unique<Item>();
  item->socket = socket;
  item->id = ~used & (used + 1);  // the lowest clear bit
  item->share = ReadShare(now);
  item->lastMail = now;
  for (const auto& other : items)
    if (!other->lastInfo.empty()) send(*item, other->lastInfo);
  for (const auto& block : replay) send(*item, block);
  if (!lastMusic.empty()) send(*item, lastMusic);
  items.push_back(std::move(item));
  return items.back().get();
}

Clients::Item* Clients::displaceable(std::chrono::steady_clock::time_point now) const {
  Item* oldest = nullptr;
  for (size_t i = 1; i < items.size(); ++i) {
    Item& item = *items[i];
    if (item.left || now - item.lastMail < IDLE_GRACE) continue;
    if (oldest == nullptr || item.lastMail < oldest->lastMail) oldest = &item;
  }
  return oldest;
}

bool Clients::roomFor(const Item& sender) const {
  // A read completes at most the buffered bytes and the received ones.
  const size_t most = std::min(qel::MAIL_BUFFER_SIZE, sender.buffer.size + RECEIVE_LIMIT);
  for (const auto& item : items)
    if (item.get() != &sender && !item->left && item->outgoing.room() < QUEUE_RESERVE + most)
      return false;
  return true;
}

void Clients::holdBack(std::chrono::steady_clock::time_point now) {
  for (const auto& item : items) {
    item->rate.advance(now, !item->offered);
    item->held = false;
  }
  std::array<Item*, MAX_CLIENTS> senders;
  for (const auto& receiver : items) {
    if (receiver->left) continue;
    const size_t queued = receiver->outgoing.size();
    if (queued > HOLD_LEVEL) receiver->backedUp = true;
    if (queued <= HOLD_LEVEL / 2) receiver->backedUp = false;
    // A queue that a read could fill holds back every sender (the exact test
    // is roomFor, just before each read) until its client takes its mails or
    // is cut off for taking none.
    const size_t kept = QUEUE_RESERVE + 2 * qel::MAIL_BUFFER_SIZE;
    const size_t room = receiver->outgoing.room();
    const bool full = room < kept;
    if (!receiver->backedUp && !full) continue;
    // The senders let through send no more than UNHELD_RATE together and,
    // once the queue is tight, no more than its room takes until the end of
    // the receiver's stall time, should it take nothing more: the lightest
    // senders' mails fit until then, so one that stops for a while is not cut
    // off before it.
    double limit = UNHELD_RATE;
    if (room < kept + TIGHT_ROOM) {
      const double timeLeft =
          std::chrono::duration<double>(receiver->lastDrained + STALL_TIME - now).count();
      limit = std::min(limit, double(full ? 0 : room - kept) / std::max(timeLeft, 0.001));
    }
    size_t count = 0;
    double unheld = 0;
    for (const auto& sender : items) {
      if (sender == receiver || sender->left) continue;
      if (full) sender->held = true;
      senders[count++] = sender.get();
      unheld += sender->rate.value();
    }
    std::sort(senders.begin(), senders.begin() + long(count),
              [](const Item* a, const Item* b) { return a->rate.value() > b->rate.value(); });
    for (size_t i = 0; i < count && unheld > limit; ++i) {
      senders[i]->held = true;
      unheld -= senders[i]->rate.value();
    }
  }
  // Time spent held back is the server's, not the sender's.
  for (const auto& item : items)
    if (item->held) item->partialSince = now;
}

void Clients::relay(Item& sender, MailView mail) {
  MailHeader header = mail.header();
  header.from = sender.id;
  mail.setHeader(header);
  std::span<const uint8_t> bytes = mail.bytes();
  switch (MailType(header.type)) {
    case MailType::playerInfo: sender.lastInfo.assign(bytes.begin(), bytes.end()); break;
    case MailType::enemyCreate:
      if (replayBytes + bytes.size() <= REPLAY_LIMIT) {
        replay.emplace_back(bytes.begin(), bytes.end());
        replayBytes += bytes.size();
      }
      break;
    case MailType::enemyClear:
      replay.clear();
      replayBytes = 0;
      break;
    case MailType::bgm:
      if (&sender == items.front().get()) lastMusic.assign(bytes.begin(), bytes.end());
      break;
    default: break;
  }
  for (const auto& item : items)
    if (item.get() != &sender) send(*item, bytes);
}

int relayVisitor(Clients& clients, Clients::Item& sender, MailView mail) {
  MailHeader header = mail.header();
  if (MailType(header.type) == MailType::damage) {
    header.from = sender.id;
    mail.setHeader(header);
    if (!clients.items.empty()) clients.send(*clients.items.front(), mail.bytes());
  } else {
    clients.relay(sender, mail);
  }
  return 0;
}

long receiveMail(SocketHandle socket, std::span<uint8_t> buffer) {
  return receiveSome(socket, buffer.first(std::min(buffer.size(), RECEIVE_LIMIT)));
}

ProgramHandle startClient(std::span<char* const> args) {
  // Only the program's own name is rewritten: qel-server[.exe] becomes qel[.exe].
  constexpr std::string_view SERVER = "-server";
  const std::string_view suffix = qel::startup::PROGRAM_SUFFIX;
  std::string self = ownProgramPath(args.empty() ? nullptr : args[0]);
  std::string_view stem = self;
  if (!stem.ends_with(suffix)) throw std::runtime_error("qel-server: couldn't create command");
  stem.remove_suffix(suffix.size());
  if (!stem.ends_with(SERVER)) throw std::runtime_error("qel-server: couldn't create command");
  stem.remove_suffix(SERVER.size());
  std::vector<std::string> command;
  command.push_back(std::string(stem) + std::string(suffix));
  for (size_t i = 1; i < args.size(); ++i) command.emplace_back(args[i]);
  command.emplace_back("127.0.0.1");
  const ProgramHandle client = startProgram(command);
  if (client == NO_PROGRAM)
    std::fprintf(stderr,
                 "qel-server: couldn't start the host's client %s; serving whoever connects\n",
                 command[0].c_str());
  return client;
}

namespace {

// The sockets of one serve call, shut down however it ends.
struct Session {
  SocketHandle listener = NO_SOCKET;
  Clients clients;

  ~Session() {
    for (const auto& item : clients.items) {
      if (item->socket == NO_SOCKET) continue;
      // Last chance for queued mails (the head's quit mail among them).
      if (!item->left) sendSome(item->socket, item->outgoing.pending());
      shutdownSocket(item->socket);
    }
    if (listener != NO_SOCKET) closeSocket(listener);
  }

  void flush() {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& item : clients.items) {
      // Piece by piece, as long as the socket takes whole pieces.
      while (!item->left && !item->outgoing.empty()) {
        const std::span<const uint8_t> pending = item->outgoing.pending();
        long sent = sendSome(item->socket, pending);
        if (sent < 0) item->left = true;
        if (sent <= 0) break;
        clients.drained(*item, size_t(sent), now);
        if (size_t(sent) < pending.size()) break;
      }
    }
  }

  // Turns every left client into a quit mail for the others and drops it.
  // Returns true when the head client was among them.
  bool dropLeft() {
    bool headLeft = false;
    auto& items = clients.items;
    while (std::any_of(items.begin(), items.end(), [](const auto& item) { return item->left; })) {
      bool connectedBefore = false;
      // Index loop: a quit mail may cut off a later client, handled in this sweep.
      for (size_t i = 0; i < items.size(); ++i) {
        Clients::Item& item = *items[i];
        if (!item.left) {
          connectedBefore = true;
          continue;
        }
        if (item.socket == NO_SOCKET) continue;
        if (!connectedBefore) headLeft = true;
        uint8_t quit[MailHeader::SIZE];
        MailHeader{0, uint16_t(MailType::quit), 0}.write(quit);
        clients.relay(item, MailView(quit));
        closeSocket(item.socket);
        item.socket = NO_SOCKET;
      }
      std::erase_if(items, [](const auto& item) { return item->socket == NO_SOCKET; });
      flush();
    }
    return headLeft;
  }
};

}  // namespace

void serve(std::span<char* const> args, uint16_t port) {
  Session session;
  session.listener = listenTcp(port);
  // The port text is read digit by digit and wraps, so say what it became.
  std::fprintf(stderr, "qel-server: listening on TCP port %u\n",
               unsigned(localPort(session.listener)));
  Clients& clients = session.clients;
  ProgramHandle host = startClient(args);
  // When the head connected; when it counts as left if its connection is
  // still open (the host's client ended without the system closing it).
  std::optional<std::chrono::steady_clock::time_point> headSince, headDue;

  std::vector<WaitEntry> waits;
  uint8_t received[RECEIVE_LIMIT];
  // A newcomer accepted in place of an idle connection, until that one is gone.
  SocketHandle waiting = NO_SOCKET;
  for (bool running = true; running;) {
    // A sender beyond its share, or held back by a backed-up receiver, is not
    // read (its mails wait in its own connection); the others are.
    const auto now = std::chrono::steady_clock::now();
    clients.holdBack(now);
    int timeout = -1;
    auto wakeWithin = [&](int64_t milliseconds) {
      const int wait = int(std::clamp<int64_t>(milliseconds, 1, STALL_CHECK_MS));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    waits.clear();
    waits.push_back({session.listener, true, false});
    for (const auto& item : clients.items) {
      const bool allowed = !item->held && item->share.allows(now);
      item->offered = !item->held;
      waits.push_back({item->socket, allowed, !item->outgoing.empty()});
      // Queues that may stall and mails that may stay incomplete are looked at
      // again; a sender beyond its share is read once it allows a receive.
      if (!item->outgoing.empty() || item->buffer.size > 0) wakeWithin(STALL_CHECK_MS);
      if (!item->held && !allowed) wakeWithin(item->share.untilAllowed().count());
    }
    if (host != NO_PROGRAM || headDue)
      timeout = timeout < 0 ? PROGRAM_CHECK_MS : std::min(timeout, PROGRAM_CHECK_MS);
    if (!waitForSockets(waits, timeout)) break;

    if (waits[0].readable) {
      SocketHandle socket = acceptClient(session.listener);
      if (socket != NO_SOCKET && clients.items.size() == MAX_CLIENTS) {
        // Every id is taken: the newcomer takes the place of the longest idle
        // connection once that one has left, or is closed at once when none
        // has been idle long enough.
        if (Clients::Item* idle = clients.displaceable(std::chrono::steady_clock::now())) {
          idle->left = true;
          waiting = socket;
          socket = NO_SOCKET;
        }
      }
      if (socket != NO_SOCKET && clients.add(socket) == nullptr) closeSocket(socket);
      if (!headSince && !clients.items.empty()) headSince = std::chrono::steady_clock::now();
    }

    // Only the clients that were waited on; one accepted just now comes after
    // them. A held-back client is reported only when it hung up or failed:
    // that is read at once.
    for (size_t i = 0; i + 1 < waits.size(); ++i) {
      Clients::Item& item = *clients.items[i];
      if (!waits[i + 1].readable || item.left) continue;
      if (!clients.roomFor(item)) {
        item.offered = false;
        continue;
      }
      size_t room = qel::MAIL_BUFFER_SIZE - item.buffer.size;
      long count = receiveMail(item.socket, {received, std::min(room, sizeof received)});
      if (count < 0) continue;
      if (count == 0) {
        item.left = true;
        continue;
      }
      const auto readAt = std::chrono::steady_clock::now();
      item.share.spend(size_t(count));
      item.rate.add(size_t(count));
      const bool wasEmpty = item.buffer.size == 0;
      bool whole = false;
      item.buffer.add({received, size_t(count)});
      item.buffer.opApply([&](MailView mail) {
        whole = true;
        return relayVisitor(clients, item, mail);
      });
      if (whole) item.lastMail = readAt;
      if (item.buffer.size > 0 && (wasEmpty || whole)) item.partialSince = readAt;
      // A mail longer than the buffer can never complete: nothing behind it
      // could be read, so the connection ends here.
      if (item.buffer.hasOversizedMail()) item.left = true;
    }

    // The newcomer's place is free once the idle one's quit mail is out.
    bool headLeft = false;
    if (waiting != NO_SOCKET) {
      headLeft = session.dropLeft();
      if (clients.add(waiting) == nullptr) closeSocket(waiting);
      waiting = NO_SOCKET;
    }

    const auto later = std::chrono::steady_clock::now();
    if (host != NO_PROGRAM && programEnded(host)) {
      host = NO_PROGRAM;
      if (headSince && later - *headSince >= HOST_HEAD_AGE) headDue = later + CLOSE_GRACE;
    }
    if (headDue && later >= *headDue && !clients.items.empty() && !clients.items.front()->left) {
      std::fprintf(stderr,
                   "qel-server: the host's client ended, but its connection was never closed\n");
      clients.items.front()->left = true;
    }

    session.flush();
    clients.dropStalled(later);
    if (session.dropLeft() || headLeft) {
      // The one line a host who left by accident, or a guest's operator, reads.
      std::fprintf(stderr, "qel-server: session ended: the host's client left\n");
      running = false;
    }
  }
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("qel-server %s\n", QEL_VERSION);
    return 0;
  }
  if (argc < 3) {
    std::fputs(USAGE, stderr);
    return 0;
  }
  try {
    uint16_t port = uint16_t(parsePort(argv[2]));
    serve({argv, size_t(argc)}, port);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
}

}  // namespace server
