/*
 * Implements the client side of a session. start connects through the wux socket, the two enter
 * overloads install a RemoteUpdater task in a scene, and the send functions frame outgoing mails,
 * with per-frame states built in a fixed preassembled array. Incoming bytes reach the updater
 * through readFromSocket, and a failed receive ends the session through closeConnection. Once the
 * socket is reset, every later send and read does nothing. Peer and enemy records are looked up
 * and created lazily by id, and RemoteStates is the ring buffer those records share with the
 * mirrored animators.
 */
#include "qel/online/remote.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <exception>
#include <optional>

#include "qel/core/notices.h"
#include "qel/enemies/enemytable.h"
#include "qel/online/reception.h"
#include "qel/players/remoteplayer.h"
#include "qel/starters/messagequeue.h"
#include "qel/state/scenefighters.h"
#include "wux/system/scene.h"
#include "wux/system/socket.h"
#include "wux/text/tree.h"

namespace qel {

namespace {

// Little-endian 32-bit write and read, the same whatever the machine's byte order.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// The first `limit` bytes of text, without a character cut in two.
std::string_view cutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

// Knockback fills offsets 0 to 11, freeze time 12, amount 16 and target id 20; floats travel as
// their bit patterns.
void RemoteDamage::encode(std::span<uint8_t, SIZE> out) const {
  uint8_t* p = out.data();
  put32(p, std::bit_cast<uint32_t>(knockback.x));
  put32(p + 4, std::bit_cast<uint32_t>(knockback.y));
  put32(p + 8, std::bit_cast<uint32_t>(knockback.z));
  put32(p + 12, std::bit_cast<uint32_t>(freezeTime));
  put32(p + 16, uint32_t(amount));
  put32(p + 20, uint32_t(targetId));
}

// Checks nothing; Mail::initialize range-checks the result.
RemoteDamage RemoteDamage::decode(std::span<const uint8_t, SIZE> in) {
  const uint8_t* p = in.data();
  RemoteDamage d;
  d.knockback = Vector3(std::bit_cast<float>(get32(p)), std::bit_cast<float>(get32(p + 4)),
                        std::bit_cast<float>(get32(p + 8)));
  d.freezeTime = std::bit_cast<float>(get32(p + 12));
  d.amount = int32_t(get32(p + 16));
  d.targetId = int32_t(get32(p + 20));
  return d;
}

void RemoteStates::addState(const RemoteState& state) {
  // Writes at the tail of the ring; e.g. head 62 and count 3 write slot 1.
  if (count < CAPACITY) {
    ring[(head + count) % CAPACITY] = state;
    ++count;
  }
  // A buffer that is waiting keeps waiting until REFILL states are queued.
  if (buffering) buffering = count < REFILL;
}

// The pointer is into the ring, so addState can overwrite its slot once it wraps. Running dry
// turns buffering on, and more is true when BACKLOG or more states remain after the pop.
RemoteState* RemoteStates::getRemoteState(bool& more) {
  more = false;
  if (buffering) return nullptr;
  if (count == 0) {
    buffering = true;
    return nullptr;
  }
  RemoteState* state = &ring[head];
  head = (head + 1) % CAPACITY;
  --count;
  more = count >= BACKLOG;
  return state;
}

// Buffering stays off, so the next state plays at once.
void RemoteStates::clear() {
  head = 0;
  count = 0;
  buffering = false;
}

// Fills the four hooks the players and enemies layers serve; createMessageFrame, isFlagItem and
// sessionEnded stay empty.
RemoteHooks defaultRemoteHooks() {
  RemoteHooks hooks;
  hooks.createRemotePlayer = [](SceneFighters* fighters, std::string_view character,
                                std::string_view weapon, std::string_view ring) -> Animator* {
    std::optional<RemotePlayerSource> source =
        remotePlayerSource(fighters, character, weapon, ring);
    return source ? createRemotePlayer(&*source) : nullptr;
  };
  hooks.createRemotePlayerName = [](std::string_view handle, Animator* avatar) {
    return createRemotePlayerName(std::string(handle), avatar);
  };
  hooks.isEnemyKind = [](std::string_view kind) { return isEnemyKind(kind); };
  // Copies the network fields into a full EnemySource for the enemy layer to build.
  hooks.createEnemy = [](const RemoteEnemySource& remote, SceneFighters* fighters) {
    EnemySource source;
    source.id = remote.id;
    source.rank = remote.rank;
    source.name = remote.name;
    source.flag = remote.flag;
    return source.create(fighters);
  };
  return hooks;
}

// Goes byte by byte: the replaced characters are ASCII, and UTF-8 multibyte sequences contain no
// ASCII bytes, so they pass unchanged.
std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '$')
      out += "\xEF\xBC\x84";  // U+FF04 FULLWIDTH DOLLAR SIGN
    else if (c == ';')
      out += "\xEF\xBC\x9B";  // U+FF1B FULLWIDTH SEMICOLON
    else
      out += c;
  }
  return out;
}

Remote::Remote() = default;
Remote::~Remote() = default;

void Remote::start(std::string_view name, uint16_t serverPort, std::string_view host) {
  wux::system::Socket::initialize();
  port = serverPort;
  // The handle is cut at a character boundary; the host role depends only on the address string
  // equalling HOST_ADDRESS.
  handle = std::string(cutUtf8(name, MAX_HANDLE));
  isHost = host == HOST_ADDRESS;
  // Cleared so a later successful start shows no old notice.
  startFailure.clear();
  try {
    socket = std::make_unique<wux::system::Socket>(host, serverPort);
  } catch (const std::exception& error) {
    // The session goes on without a connection: it simply receives nothing.
    std::fprintf(stderr, "qel: %s\n", error.what());
    socket.reset();
    // Two lines, so that the longest address shown still fits a 640 wide window.
    startFailure = "サーバー " + escapeMarkup(cutUtf8(host, MAX_SHOWN_HOST)) + ":" +
                   std::to_string(serverPort) + " に\nつながらなかったので、ひとりで遊ぶよ";
  }
}

void Remote::stop() {
  socket.reset();
  wux::system::Socket::quit();
}

// The task's lambda owns the updater; fighters stays null, so handlers that need a scene do
// nothing.
Remote* Remote::enter(wux::system::Scene& scene) {
  auto updater = std::make_shared<RemoteUpdater>();
  updater->remote = this;
  scene.secondTasks.add([updater](int32_t state) { return updater->execute(state); }, 0);
  // The flag is set before the hook runs, so a hook that returns null still uses up the one
  // showing.
  if (!startFailure.empty() && !startFailureShown && hooks.createMessageFrame) {
    startFailureShown = true;
    if (Animator* frame = hooks.createMessageFrame(scene, startFailure)) {
      for (double& length : frame->timer.lengths) length = START_FAILURE_TIME;
      Animator::Starter starter;
      // At the top: the title's menu stands at the bottom.
      starter.position = Vector3(0.0f, 1.0f, 0.0f);
      starter.group = CollisionGroup::neutral;
      runMessageAnimator(frame, &starter);
    }
  }
  return this;
}

Remote* Remote::enter(SceneFighters& fighters, std::string_view location) {
  auto updater = std::make_shared<RemoteUpdater>();
  updater->remote = this;
  updater->fighters = &fighters;
  updater->location = std::string(location);
  // Avatars belong to the scene that built them; a new scene builds its own.
  for (auto& item : items) item->avatar = nullptr;
  fighters.online = true;
  RemoteUpdater* raw = updater.get();
  fighters.reloadHook = [raw] { raw->onReload(); };
  if (fighters.enemies) {
    // Only the host drives enemies and reports music changes; guests mirror both.
    fighters.enemies->drivesEnemies = isHost;
    if (isHost) fighters.enemies->musicSink = [this](Bgm bgm) { onBGMChange(bgm); };
  }
  // The task owns the updater; the reload hook lives in the same scene.
  fighters.players->scene->secondTasks.add(
      [updater](int32_t state) { return updater->execute(state); }, 0);
  // Announces this client at once, so peers learn its location.
  updater->onReload();
  if (!isHost)
    for (const auto& item : fighters.players->items)
      if (item.animator) item.animator->regist.invincibility = GUEST_INVINCIBILITY;
  return this;
}

// Id 1 is a single bit, so the host also passes the peer-id check.
Remote::Item* Remote::host() {
  for (auto& item : items)
    if (item->id == 1) return item.get();
  return nullptr;
}

// An unknown id appends a record, so every handler that calls this registers the sender.
Remote::Item* Remote::getItem(uint32_t id) {
  for (auto& item : items)
    if (item->id == id) return item.get();
  items.push_back(std::make_unique<Item>());
  items.back()->id = id;
  return items.back().get();
}

void Remote::removeItem(const Item* item) {
  uint32_t id = item->id;
  // Erasing frees the record, so item must not be used after this call.
  std::erase_if(items, [id](const auto& i) { return i->id == id; });
}

Remote::EnemyItem* Remote::getEnemyItem(uint16_t id) {
  // e.g. id 9 in a vector of 4 resizes it to 10, leaving slots 4 to 8 null.
  if (enemies.size() <= id) enemies.resize(size_t(id) + 1);
  if (!enemies[id]) enemies[id] = std::make_unique<EnemyItem>();
  return enemies[id].get();
}

void Remote::clearEnemyItems() {
  // The vector keeps its size; mirrors keep their buffers through their own shared_ptr.
  for (auto& enemy : enemies) enemy.reset();
}

void Remote::playHostBGM() { playBGM(hostBgm); }

void Remote::send(MailType type, std::string_view text) {
  // e.g. 13 bytes pad to 16; the padded size is what must fit MAX_MAIL_BODY.
  size_t padded = (text.size() + 7) / 8 * 8;
  if (padded > MAX_MAIL_BODY) {
    std::fprintf(stderr, "qel: a mail of type %d and %zu bytes is too long to send\n", int(type),
                 padded);
    return;
  }
  // mail_ is reused, so its capacity carries over between sends.
  mail_.clear();
  appendTextMail(mail_, type, text);
  // Without a socket the mail is built and then discarded.
  if (socket) socket->send(mail_);
}

void Remote::send(MailType type, std::span<const uint8_t> body) {
  if (body.size() > MAX_MAIL_BODY) {
    std::fprintf(stderr, "qel: a mail of type %d and %zu bytes is too long to send\n", int(type),
                 body.size());
    return;
  }
  mail_.clear();
  appendMail(mail_, type, body);
  if (socket) socket->send(mail_);
}

void Remote::attack(int32_t amount, Vector3 knockback, float freezeTime, int32_t targetId) {
  RemoteDamage damage{knockback, freezeTime, amount, targetId};
  std::array<uint8_t, RemoteDamage::SIZE> body;
  damage.encode(body);
  send(MailType::damage, body);
}

void Remote::onBGMChange(Bgm bgm) {
  wux::text::Tree tree;
  tree.set("bgm", int32_t(bgm));
  send(MailType::bgm, tree.toString());
}

// An empty body: the header alone is sent.
void Remote::enemyClear() { send(MailType::enemyClear, std::span<const uint8_t>()); }

void Remote::enemyCreate(const RemoteEnemySource& source) {
  wux::text::Tree tree;
  tree.set("id.enemy", source.id);
  tree.set("rank", source.rank);
  tree.set("name", source.name);
  // An empty flag is left out; the receiver then reads "" for it.
  if (!source.flag.empty()) tree.set("flag", source.flag);
  send(MailType::enemyCreate, tree.toString());
}

void Remote::enemyCreate(const EnemySource& source) {
  enemyCreate(RemoteEnemySource{source.id, source.rank, source.name, source.flag});
}

void Remote::enemyStart(Animator*) {}

void Remote::enemySleep(Animator* enemy) {
  // Only an enemy with a remote controller has a network id to send.
  if (!enemy->remote) return;
  wux::text::Tree tree;
  tree.set("id.enemy", enemy->remote->id);
  send(MailType::enemySleep, tree.toString());
}

void Remote::sendState(MailType type, const RemoteState& state) {
  // The header and body are written into the fixed array, so sending a state allocates nothing;
  // the sender field is written as 0.
  MailHeader{0, uint16_t(type), uint16_t(RemoteState::SIZE)}.write(stateMail_.data());
  encode(state, std::span<uint8_t, RemoteState::SIZE>(stateMail_.data() + MailHeader::SIZE,
                                                      RemoteState::SIZE));
  if (socket) socket->send(stateMail_);
}

void Remote::sendPlayerState(RemoteState* state) { sendState(MailType::playerState, *state); }

void Remote::sendEnemyState(RemoteState* state) { sendState(MailType::enemyState, *state); }

// A negative count ends the session; a count of zero or one larger than the span counts as nothing
// received.
std::span<uint8_t> Remote::readFromSocket(std::span<uint8_t> into) {
  if (into.empty() || !socket) return {};
  int64_t count = socket->receive(into);
  if (count < 0) {
    closeConnection("the relay server closed the connection");
    return {};
  }
  if (count == 0 || uint64_t(count) > into.size()) return {};
  return into.first(size_t(count));
}

void Remote::closeConnection(std::string_view reason) {
  // Returns at once once closed, so the notice and sessionEnded run once per connection.
  if (!socket) return;
  std::fprintf(stderr, "qel: online session ended: %.*s\n", int(reason.size()), reason.data());
  socket.reset();
  postNotice(std::string(SESSION_ENDED_NOTICE));
  if (hooks.sessionEnded) hooks.sessionEnded();
}

}  // namespace qel
