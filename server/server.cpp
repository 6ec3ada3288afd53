#include "server/server.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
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
  size_t queued = bytes_.size() - start_;
  if (queued + bytes.size() > SEND_QUEUE_LIMIT) return false;
  if (start_ > 0 && start_ >= queued) {
    // Drop the sent front before growing, so the vector stays near its limit.
    bytes_.erase(bytes_.begin(), bytes_.begin() + long(start_));
    start_ = 0;
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return true;
}

void SendQueue::pop(size_t count) {
  start_ += std::min(count, bytes_.size() - start_);
  if (start_ == bytes_.size()) {
    bytes_.clear();
    start_ = 0;
  }
}

void Clients::send(Item& to, std::span<const uint8_t> bytes) {
  if (to.left) return;
  if (to.outgoing.empty()) to.lastDrained = std::chrono::steady_clock::now();
  if (!to.outgoing.push(bytes)) to.left = true;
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
  for (const auto& item : items)
    if (!item->left && !item->outgoing.empty() && now - item->lastDrained >= STALL_TIME)
      item->left = true;
}

Clients::Item* Clients::add(SocketHandle socket) {
  uint32_t used = 0;
  for (const auto& item : items) used |= item->id;
  if (used == ~0u) return nullptr;
  auto item = std::make_unique<Item>();
  item->socket = socket;
  item->id = ~used & (used + 1);  // the lowest clear bit
  item->share = ReadShare(std::chrono::steady_clock::now());
  for (const auto& other : items)
    if (!other->lastInfo.empty()) send(*item, other->lastInfo);
  for (const auto& block : replay) send(*item, block);
  items.push_back(std::move(item));
  return items.back().get();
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

bool startClient(std::span<char* const> args) {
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
  if (startProgram(command)) return true;
  std::fprintf(stderr,
               "qel-server: couldn't start the host's client %s; serving whoever connects\n",
               command[0].c_str());
  return false;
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
    for (const auto& item : clients.items) {
      if (item->left || item->outgoing.empty()) continue;
      long sent = sendSome(item->socket, item->outgoing.pending());
      if (sent < 0) {
        item->left = true;
      } else if (sent > 0) {
        item->outgoing.pop(size_t(sent));
        item->lastDrained = std::chrono::steady_clock::now();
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
  startClient(args);

  std::vector<WaitEntry> waits;
  uint8_t received[RECEIVE_LIMIT];
  for (bool running = true; running;) {
    // A sender beyond its share is not read (its mails wait in its own
    // connection) until the share allows a receive again; the others are.
    const auto now = std::chrono::steady_clock::now();
    int timeout = -1;
    waits.clear();
    waits.push_back({session.listener, true, false});
    for (const auto& item : clients.items) {
      const bool allowed = item->share.allows(now);
      waits.push_back({item->socket, allowed, !item->outgoing.empty()});
      if (!item->outgoing.empty()) timeout = STALL_CHECK_MS;
      if (!allowed) {
        const int wait = int(std::max<int64_t>(1, item->share.untilAllowed().count()));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
      }
    }
    if (!waitForSockets(waits, timeout)) break;

    if (waits[0].readable) {
      SocketHandle socket = acceptClient(session.listener);
      // Beyond the 32nd a connection could never get an id: close it at once.
      if (socket != NO_SOCKET && clients.add(socket) == nullptr) closeSocket(socket);
    }

    // Only the clients that were waited on; one accepted just now comes after
    // them. A held-back client is reported only when it hung up or failed:
    // that is read at once.
    for (size_t i = 0; i + 1 < waits.size(); ++i) {
      Clients::Item& item = *clients.items[i];
      if (!waits[i + 1].readable || item.left) continue;
      size_t room = qel::MAIL_BUFFER_SIZE - item.buffer.size;
      long count = receiveMail(item.socket, {received, std::min(room, sizeof received)});
      if (count < 0) continue;
      if (count == 0) {
        item.left = true;
        continue;
      }
      item.share.spend(size_t(count));
      item.buffer.add({received, size_t(count)});
      item.buffer.opApply([&](MailView mail) { return relayVisitor(clients, item, mail); });
      // A mail longer than the buffer can never complete: nothing behind it
      // could be read, so the connection ends here.
      if (item.buffer.hasOversizedMail()) item.left = true;
    }

    session.flush();
    clients.dropStalled(std::chrono::steady_clock::now());
    if (session.dropLeft()) {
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
