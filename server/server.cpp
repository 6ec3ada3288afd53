#include "server/server.h"

#include <algorithm>
#include <array>
#include <bit>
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

std::string hostText(uint32_t host) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(host >> 24),
                unsigned((host >> 16) & 255), unsigned((host >> 8) & 255), unsigned(host & 255));
  return text;
}

std::string addressText(const PeerAddress& peer) {
  return hostText(peer.host) + ":" + std::to_string(peer.port);
}

std::string handleOf(std::span<const uint8_t> body) {
  constexpr std::string_view KEY = "name_player ";
  constexpr size_t MOST = 64;
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of(std::string_view("\r\n\0", 3), at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(KEY)) {
      std::string handle(line.substr(KEY.size(), MOST));
      // Never half a UTF-8 character at the cut.
      if (line.size() - KEY.size() > MOST) {
        size_t last = handle.size();
        while (last > 0 && (uint8_t(handle[last - 1]) & 0xc0) == 0x80) --last;
        const uint8_t lead = last > 0 ? uint8_t(handle[last - 1]) : 0;
        const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        if (last > 0 && handle.size() - (last - 1) < length) handle.resize(last - 1);
      }
      for (char& c : handle)
        if (uint8_t(c) < 0x20 || c == 0x7f) c = '?';
      return handle;
    }
    at = end + 1;
  }
  return {};
}

void SendQueue::push(std::span<const uint8_t> bytes) {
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
}

void SendQueue::peek(uint8_t* out, size_t count) const {
  count = std::min(count, size_);
  size_t offset = start_;
  for (size_t block = 0; count > 0; ++block, offset = 0) {
    const size_t piece = std::min(count, QUEUE_BLOCK - offset);
    out = std::copy_n(blocks_[block].get() + offset, piece, out);
    count -= piece;
  }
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

void Outbox::push(size_t slot, std::span<const uint8_t> mail) {
  queues_[slot].push(mail);
  owed_ += mail.size();
  waiting_ |= 1u << slot;
}

std::span<const uint8_t> Outbox::pending() {
  // The wire is refilled once the socket has taken all of it, so that what
  // waits behind the socket is never more than a turn or so.
  if (wireStart_ == wire_.size()) {
    wire_.clear();
    wireStart_ = 0;
    // The replay first, whole.
    while (!first_.empty() && wire_.size() < TURN_BYTES) {
      const std::span<const uint8_t> piece = first_.pending();
      wire_.insert(wire_.end(), piece.begin(), piece.end());
      first_.pop(piece.size());
    }
    while (first_.empty() && waiting_ != 0 && wire_.size() < TURN_BYTES) {
      if (turnLeft_ == 0 || queues_[turn_].empty()) {
        // The next sender with mails, after the one whose turn ended.
        const uint32_t after = uint32_t(uint64_t(waiting_) >> (turn_ + 1) << (turn_ + 1));
        turn_ = size_t(std::countr_zero(after != 0 ? after : waiting_));
        turnLeft_ = TURN_BYTES;
      }
      SendQueue& queue = queues_[turn_];
      uint8_t header[qel::MailHeader::SIZE];
      queue.peek(header, sizeof header);
      const size_t size = qel::MailHeader::read(header).mailSize();
      // A turn gives at least one whole mail, and no more than TURN_BYTES.
      if (size > turnLeft_ && turnLeft_ < TURN_BYTES) {
        turnLeft_ = 0;
        continue;
      }
      const size_t at = wire_.size();
      wire_.resize(at + size);
      queue.peek(wire_.data() + at, size);
      queue.pop(size);
      owed_ -= size;
      turnLeft_ -= std::min(turnLeft_, size);
      if (queue.empty()) {
        waiting_ &= ~(1u << turn_);
        turnLeft_ = 0;
      }
    }
  }
  return {wire_.data() + wireStart_, wire_.size() - wireStart_};
}

void Outbox::pop(size_t count) { wireStart_ = std::min(wire_.size(), wireStart_ + count); }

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

void Intake::advance(Clock::time_point now) {
  const int64_t slot =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) / SLOT;
  for (int64_t i = std::max(last_ + 1, slot - int64_t(slots_.size()) + 1); i <= slot; ++i)
    slots_[size_t(i) % slots_.size()] = 0;
  last_ = std::max(last_, slot);
}

void Intake::take(Clock::time_point now, size_t bytes) {
  advance(now);
  slots_[size_t(last_) % slots_.size()] += bytes;
}

bool Intake::keepsUp(Clock::time_point now, Clock::time_point since) {
  advance(now);
  // Over the whole pace time too: a receiver that took all it was sent, so
  // that its queue emptied just before it paused, keeps up as long as one
  // that was always a little behind.
  return tookPace(now, since) || tookPace(now, now - PACE_TIME);
}

bool Intake::tookPace(Clock::time_point now, Clock::time_point since) const {
  // A slot at least: a backlog just begun is judged by what the slot took
  // before it, never taken on trust. The slots that cover the span, the
  // current one (begun) among them, and the time they cover.
  const auto span = std::clamp<Clock::duration>(now - since, SLOT, PACE_TIME - SLOT);
  const Clock::duration intoCurrent = now.time_since_epoch() % SLOT;
  const size_t before =
      size_t((std::max(span - intoCurrent, Clock::duration(0)) + SLOT - Clock::duration(1)) / SLOT);
  size_t taken = 0;
  for (size_t i = 0; i <= before; ++i) taken += slots_[size_t(last_ - int64_t(i)) % slots_.size()];
  const auto covered = intoCurrent + SLOT * int64_t(before);
  return double(taken) >= PACE_RATE * std::chrono::duration<double>(covered).count();
}

bool RepeatedLines::admit(Kind kind, uint32_t host, Clock::time_point now) {
  sumUp(now);
  for (Run& run : runs_)
    if (run.kind == kind && run.host == host) {
      if (run.printed < REPEAT_LINES) return ++run.printed, true;
      return ++run.counted, false;
    }
  runs_.push_back({kind, host, now, 1, 0});
  return true;
}

void RepeatedLines::sumUp(Clock::time_point now, bool all) {
  std::erase_if(runs_, [&](const Run& run) {
    if (!all && now - run.since < REPEAT_TIME) return false;
    if (run.counted > 0) {
      const std::string host = hostText(run.host);
      const unsigned seconds = unsigned(REPEAT_TIME.count() / 1000);
      const char* plural = run.counted == 1 ? "" : "s";
      if (run.kind == cutOff)
        std::fprintf(stderr, "qel-server: %zu more client%s at %s cut off within %u s\n",
                     run.counted, plural, host.c_str(), seconds);
      else
        std::fprintf(stderr, "qel-server: refused %zu more connection%s from %s within %u s\n",
                     run.counted, plural, host.c_str(), seconds);
    }
    return true;
  });
}

std::optional<Clock::time_point> RepeatedLines::nextDue() const {
  std::optional<Clock::time_point> due;
  for (const Run& run : runs_)
    if (run.counted > 0 && (!due || run.since + REPEAT_TIME < *due)) due = run.since + REPEAT_TIME;
  return due;
}

size_t Clients::Item::slot() const { return size_t(std::countr_zero(id)); }

void Clients::leave(Item& item, const char* what, const std::string& why) {
  if (item.left) return;
  item.left = true;
  std::string who = item.handle.empty() ? std::string() : " (" + item.handle + ")";
  std::fprintf(stderr, "qel-server: client %zu at %s%s %s%s%s\n", item.number(),
               item.address.c_str(), who.c_str(), what, why.empty() ? "" : ": ", why.c_str());
}

void Clients::cutOff(Item& item, const std::string& why, Clock::time_point now) {
  if (item.left) return;
  item.cutOff = true;
  if (repeats.admit(RepeatedLines::cutOff, item.peer.host, now))
    leave(item, "cut off", why);
  else
    item.left = true;
}

void Clients::send(Item& to, const Item& sender, std::span<const uint8_t> mail) {
  if (to.left) return;
  if (to.outbox.empty()) to.backlogSince = Clock::now();
  to.outbox.push(sender.slot(), mail);
  if (to.outbox.owed() > BACKLOG_LIMIT) {
    cutOff(to, "it was owed more than " + std::to_string(BACKLOG_LIMIT >> 10) +
                   " KiB, taking less than " + std::to_string(size_t(PACE_RATE) >> 10) +
                   " KiB a second");
    to.outbox = Outbox();
  }
}

void Clients::boundTotal() {
  for (;;) {
    size_t total = 0;
    Item* most = nullptr;
    for (const auto& item : items) {
      if (item->left) continue;
      total += item->outbox.owed();
      if (most == nullptr || item->outbox.owed() > most->outbox.owed()) most = item.get();
    }
    if (total <= TOTAL_BACKLOG_LIMIT || most == nullptr) return;
    cutOff(*most, "it was owed the most (" + std::to_string(most->outbox.owed() >> 10) +
                      " KiB) when all were owed more than " +
                      std::to_string(TOTAL_BACKLOG_LIMIT >> 10) + " KiB together");
    most->outbox = Outbox();
  }
}

void Clients::drained(Item& to, size_t bytes, Clock::time_point now) {
  to.outbox.pop(bytes);
  to.intake.take(now, bytes);
  to.taken += bytes;
}

void Clients::dropStalled(Clock::time_point now) {
  for (const auto& item : items)
    if (!item->left && item->buffer.size > 0 && now - item->partialSince >= MAIL_TIME)
      cutOff(
          *item,
          "a mail of it stayed incomplete for " + std::to_string(MAIL_TIME.count() / 1000) + " s",
          now);
}

Clients::Item* Clients::add(SocketHandle socket, PeerAddress peer, Clock::time_point now) {
  uint32_t used = 0;
  for (const auto& item : items) used |= item->id;
  if (used == ~0u) return nullptr;
  auto item = std::make_unique<Item>();
  item->socket = socket;
  item->id = ~used & (used + 1);  // the lowest clear bit
  item->peer = peer;
  item->address = addressText(peer);
  item->share = ReadShare(now);
  item->lastMail = now;
  item->backlogSince = now;
  for (const auto& other : items)
    if (!other->lastInfo.empty()) item->outbox.pushFirst(other->lastInfo);
  for (const auto& block : replay) item->outbox.pushFirst(block);
  if (!lastMusic.empty()) item->outbox.pushFirst(lastMusic);
  items.push_back(std::move(item));
  return items.back().get();
}

size_t Clients::placesOf(uint32_t host) const {
  return size_t(std::count_if(items.begin(), items.end(), [host](const auto& item) {
    return !item->left && item->peer.host == host;
  }));
}

Clients::Item* Clients::displaceable() const {
  Item* chosen = nullptr;
  size_t chosenPlaces = 0;
  for (size_t i = 1; i < items.size(); ++i) {
    Item& item = *items[i];
    if (item.left || item.player()) continue;
    const size_t places = placesOf(item.peer.host);
    if (chosen == nullptr || places > chosenPlaces ||
        (places == chosenPlaces && item.lastMail < chosen->lastMail)) {
      chosen = &item;
      chosenPlaces = places;
    }
  }
  return chosen;
}

void Clients::holdBack(Clock::time_point now) {
  std::array<bool, MAX_CLIENTS> keepsUp{};
  for (size_t i = 0; i < items.size(); ++i) {
    Item& receiver = *items[i];
    keepsUp[i] = !receiver.left && !receiver.outbox.empty() &&
                 receiver.intake.keepsUp(now, receiver.backlogSince);
  }
  for (const auto& sender : items) {
    // A read completes at most the buffered bytes and the received ones.
    const size_t most = std::min(qel::MAIL_BUFFER_SIZE, sender->buffer.size + RECEIVE_LIMIT);
    sender->held = false;
    for (size_t i = 0; i < items.size() && !sender->held; ++i)
      sender->held = keepsUp[i] && items[i] != sender &&
                     items[i]->outbox.queued(sender->slot()) + most > HOLD_BYTES;
    // Time spent held back is the server's, not the sender's.
    if (sender->held) sender->partialSince = now;
  }
}

void Clients::relay(Item& sender, MailView mail) {
  MailHeader header = mail.header();
  header.from = sender.id;
  mail.setHeader(header);
  std::span<const uint8_t> bytes = mail.bytes();
  switch (MailType(header.type)) {
    case MailType::playerInfo: {
      const bool joined = sender.lastInfo.empty();
      sender.lastInfo.assign(bytes.begin(), bytes.end());
      sender.handle = handleOf(bytes.subspan(MailHeader::SIZE));
      if (joined && sender.handle.empty())
        std::fprintf(stderr, "qel-server: client %zu at %s joined with an empty handle name\n",
                     sender.number(), sender.address.c_str());
      else if (joined)
        std::fprintf(stderr, "qel-server: client %zu at %s joined as %s\n", sender.number(),
                     sender.address.c_str(), sender.handle.c_str());
      break;
    }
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
    if (item.get() != &sender) send(*item, sender, bytes);
}

int relayVisitor(Clients& clients, Clients::Item& sender, MailView mail) {
  MailHeader header = mail.header();
  if (MailType(header.type) == MailType::damage) {
    header.from = sender.id;
    mail.setHeader(header);
    if (!clients.items.empty()) clients.send(*clients.items.front(), sender, mail.bytes());
  } else {
    clients.relay(sender, mail);
  }
  clients.boundTotal();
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
  if (!stem.ends_with(suffix)) throw std::runtime_error("couldn't create command");
  stem.remove_suffix(suffix.size());
  if (!stem.ends_with(SERVER)) throw std::runtime_error("couldn't create command");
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

// One serve call: its sockets, shut down however it ends, and the phases of
// each pass of its loop.
class Session {
 public:
  Session(std::span<char* const> args, uint16_t port) {
    listener_ = listenTcp(port);
    // The port text is read digit by digit and wraps, so say what it became.
    std::fprintf(stderr, "qel-server: listening on TCP port %u\n", unsigned(localPort(listener_)));
    host_ = startClient(args);
  }

  ~Session() {
    for (const auto& item : clients_.items) {
      if (item->socket == NO_SOCKET) continue;
      // Last chance for queued mails (the head's quit mail among them).
      if (!item->left) sendSome(item->socket, item->outbox.pending());
      shutdownSocket(item->socket);
    }
    if (newcomer_ != NO_SOCKET) closeSocket(newcomer_);
    if (listener_ != NO_SOCKET) closeSocket(listener_);
  }

  // One pass; false once the session has ended.
  bool pass() {
    if (!wait()) return false;
    if (waits_[0].readable) accept();
    read();
    forward();
    // The newcomer's place is free once the displaced one's quit mail is out.
    if (newcomer_ != NO_SOCKET) {
      dropLeft();
      if (clients_.add(newcomer_, newcomerPeer_) == nullptr) closeSocket(newcomer_);
      newcomer_ = NO_SOCKET;
    }
    if (!watchHostProgram()) return false;
    write();
    const auto now = Clock::now();
    clients_.dropStalled(now);
    dropLeft();
    if (headGone_) {
      clients_.repeats.sumUp(now, true);
      // The one line a host who left by accident, or a guest's operator, reads.
      std::fprintf(stderr, "qel-server: session ended: the host's client %s\n",
                   *headGone_ ? "was cut off" : "left");
      return false;
    }
    clients_.repeats.sumUp(now);
    return true;
  }

  // The program's exit status once the session has ended.
  int status() const { return status_; }

 private:
  // Decides who is held back, then waits for the sockets: a sender beyond its
  // share or held back is not read (its mails wait in its own connection).
  // False when a signal interrupted the wait.
  bool wait() {
    const auto now = Clock::now();
    clients_.holdBack(now);
    int timeout = -1;
    auto wakeWithin = [&](int64_t milliseconds) {
      const int wait = int(std::clamp<int64_t>(milliseconds, 1, CHECK_MS));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    waits_.clear();
    waits_.push_back({listener_, true, false});
    for (const auto& item : clients_.items) {
      const bool allowed = !item->held && item->share.allows(now);
      waits_.push_back({item->socket, allowed, !item->outbox.empty()});
      // Receivers' paces and incomplete mails are clocked; a sender beyond its
      // share is read once it allows a receive.
      if (!item->outbox.empty() || item->buffer.size > 0 || item->held) wakeWithin(CHECK_MS);
      if (!item->held && !allowed) wakeWithin(item->share.untilAllowed().count());
    }
    if (host_ != NO_PROGRAM || headDue_) wakeWithin(PROGRAM_CHECK_MS);
    if (const auto due = clients_.repeats.nextDue())
      wakeWithin(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    return waitForSockets(waits_, timeout);
  }

  // Takes one newcomer: a free place, or the place of a connection that never
  // became a player, or none.
  void accept() {
    PeerAddress peer;
    SocketHandle socket = acceptClient(listener_, peer);
    if (socket == NO_SOCKET) return;
    const size_t held = clients_.placesOf(peer.host);
    // Says why, unless the address was refused too often of late.
    auto refuse = [&](const char* why) {
      if (clients_.repeats.admit(RepeatedLines::refused, peer.host, Clock::now()))
        std::fprintf(stderr, "qel-server: refused a connection from %s: %s\n",
                     addressText(peer).c_str(), why);
      closeSocket(socket);
    };
    if (newcomer_ != NO_SOCKET) return refuse("another newcomer is taking a place");
    if (held >= ADDRESS_PLACES) return refuse("its address holds as many places as one may");
    if (clients_.items.size() == MAX_CLIENTS) {
      Clients::Item* idle = clients_.displaceable();
      if (idle == nullptr) return refuse("every place is a player's");
      clients_.leave(*idle, "gave its place to a newcomer",
                     "it never played, and its address holds " +
                         std::to_string(clients_.placesOf(idle->peer.host)) + " places");
      newcomer_ = socket;
      newcomerPeer_ = peer;
      return;
    }
    clients_.add(socket, peer);
    if (!headSince_) headSince_ = Clock::now();
  }

  // One receive from each client waited on that has something to read.
  void read() {
    // Only the clients that were waited on; one accepted just now comes after
    // them. A held-back client is reported only when it hung up or failed:
    // that is read at once.
    for (size_t i = 0; i + 1 < waits_.size(); ++i) {
      Clients::Item& item = *clients_.items[i];
      item.fresh = 0;
      if (!waits_[i + 1].readable || item.left) continue;
      const size_t room = qel::MAIL_BUFFER_SIZE - item.buffer.size;
      const long count = receiveMail(item.socket, {received_, std::min(room, sizeof received_)});
      if (count < 0) continue;
      if (count == 0) {
        clients_.leave(item, "left");
        continue;
      }
      item.share.spend(size_t(count));
      item.buffer.add({received_, size_t(count)});
      item.fresh = size_t(count);
    }
  }

  // Every mail completed by this pass's reads goes to its receivers' queues.
  void forward() {
    const auto now = Clock::now();
    for (size_t i = 0; i < clients_.items.size(); ++i) {
      Clients::Item& item = *clients_.items[i];
      if (item.fresh == 0 || item.left) continue;
      const bool wasEmpty = item.buffer.size == item.fresh;
      bool whole = false;
      item.buffer.opApply([&](MailView mail) {
        whole = true;
        return relayVisitor(clients_, item, mail);
      });
      if (whole) item.lastMail = now;
      if (item.buffer.size > 0 && (wasEmpty || whole)) item.partialSince = now;
      // A mail longer than the buffer can never complete: nothing behind it
      // could be read, so the connection ends here.
      if (item.buffer.hasOversizedMail()) clients_.cutOff(item, "its mail is too long", now);
      item.fresh = 0;
    }
  }

  // Hands each socket what it takes of its outbox.
  void write() {
    const auto now = Clock::now();
    for (const auto& item : clients_.items) {
      // Piece by piece, as long as the socket takes whole pieces.
      while (!item->left && !item->outbox.empty()) {
        const std::span<const uint8_t> pending = item->outbox.pending();
        const long sent = sendSome(item->socket, pending);
        if (sent == SEND_CLOSED) clients_.leave(*item, "left");
        if (sent < 0) clients_.leave(*item, "left", "its connection failed");
        if (sent <= 0) break;
        clients_.drained(*item, size_t(sent), now);
        if (size_t(sent) < pending.size()) break;
      }
    }
  }

  // The host's client that this server started: once it has ended, its
  // connection counts as left CLOSE_GRACE later even if never closed. One
  // that ended before any connection came (it could not start: a bad port,
  // a missing file) leaves nobody to serve: false, and the session ends
  // with a failure, giving the port back for the next try.
  bool watchHostProgram() {
    const auto now = Clock::now();
    if (host_ != NO_PROGRAM && programEnded(host_)) {
      host_ = NO_PROGRAM;
      if (!headSince_) {
        std::fprintf(stderr,
                     "qel-server: session ended: the host's client ended before it connected\n");
        status_ = 1;
        return false;
      }
      if (now - *headSince_ >= HOST_HEAD_AGE) headDue_ = now + CLOSE_GRACE;
    }
    auto& items = clients_.items;
    if (headDue_ && now >= *headDue_ && !items.empty() && !items.front()->left)
      clients_.leave(*items.front(), "left",
                     "the host's client ended, but its connection was never closed");
    return true;
  }

  // Turns every left client into a quit mail for the others and drops it;
  // notes when the head client was among them, and how it went.
  void dropLeft() {
    auto& items = clients_.items;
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
        if (!connectedBefore && !headGone_) headGone_ = item.cutOff;
        uint8_t quit[MailHeader::SIZE];
        MailHeader{0, uint16_t(MailType::quit), 0}.write(quit);
        clients_.relay(item, MailView(quit));
        closeSocket(item.socket);
        item.socket = NO_SOCKET;
      }
      std::erase_if(items, [](const auto& item) { return item->socket == NO_SOCKET; });
      write();
    }
  }

  SocketHandle listener_ = NO_SOCKET;
  Clients clients_;
  int status_ = 0;
  ProgramHandle host_ = NO_PROGRAM;
  // When the head connected; when it counts as left if its connection is
  // still open (the host's client ended without the system closing it).
  std::optional<Clock::time_point> headSince_, headDue_;
  // Once the head client is gone: whether the server cut it off.
  std::optional<bool> headGone_;
  std::vector<WaitEntry> waits_;
  uint8_t received_[RECEIVE_LIMIT];
  // A newcomer accepted in place of a displaced connection, until that one is gone.
  SocketHandle newcomer_ = NO_SOCKET;
  PeerAddress newcomerPeer_;
};

}  // namespace

int serve(std::span<char* const> args, uint16_t port) {
  Session session(args, port);
  while (session.pass()) {}
  return session.status();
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
    return serve({argv, size_t(argc)}, port);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
}

}  // namespace server
