// yab's portable half: the handle table, the send queues and argument
// checks. Handles carry a generation so that a closed handle never reaches a
// later connection that reuses its slot.
#include "yab/yab.h"
#include "yab/platform.h"

#include <cctype>
#include <string>
#include <vector>

namespace yab {

bool isLoopbackHost(std::string_view host) {
  std::string lower(host);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string_view text = lower;
  if (text.starts_with("::ffff:")) text.remove_prefix(7);
  return text.starts_with("127.") || text == "::1";
}

namespace {

// A handle keeps index+1 in its low 10 bits (1 to 1023) and the generation above them. With the
// generation capped at 2^21-1, the shift stays within a positive int32.
constexpr int INDEX_BITS = 10;
constexpr int32_t MAX_SLOTS = (1 << INDEX_BITS) - 1;
constexpr int32_t GENERATION_LIMIT = (1 << (31 - INDEX_BITS)) - 1;

struct Slot {
  NativeSocket socket = INVALID_SOCKET_VALUE;
  int32_t generation = 1;
  bool broken = false;  // a send failed or overflowed: the stream is no longer whole
  // Bytes accepted but not yet taken by the system, from queueStart on.
  std::vector<uint8_t> queue;
  std::size_t queueStart = 0;

  std::size_t queued() const { return queue.size() - queueStart; }
};

struct Library {
  bool started = false;
  std::vector<Slot> slots;
  std::string lastError;
};

Library& library() {
  static Library instance;
  return instance;
}

// Handle 3075 decodes as 3075 & 1023 = 3, so index 2, and 3075 >> 10 = 3, so generation 3. A
// handle from a closed slot fails on its generation or on the invalid socket.
Slot* find(int32_t handle) {
  if (handle <= 0) return nullptr;
  int32_t index = (handle & MAX_SLOTS) - 1;
  int32_t generation = handle >> INDEX_BITS;
  auto& slots = library().slots;
  if (index < 0 || index >= static_cast<int32_t>(slots.size())) return nullptr;
  Slot& slot = slots[static_cast<std::size_t>(index)];
  if (slot.socket == INVALID_SOCKET_VALUE || slot.generation != generation) return nullptr;
  return &slot;
}

// Bumping the generation makes every handle already given out for this slot fail in find. After
// GENERATION_LIMIT it wraps back to 1.
void release(Slot& slot) {
  platformClose(slot.socket);
  slot.socket = INVALID_SOCKET_VALUE;
  slot.broken = false;
  slot.queue.clear();
  slot.queue.shrink_to_fit();
  slot.queueStart = 0;
  slot.generation = slot.generation >= GENERATION_LIMIT ? 1 : slot.generation + 1;
}

// The socket stays open and the slot stays taken until YAB_close. Until then every call on the
// handle returns -1 through the broken flag.
void breakConnection(Slot& slot) {
  platformShutdown(slot.socket);
  slot.broken = true;
  slot.queue.clear();
  slot.queueStart = 0;
}

// Hands the system as much of the queue as it takes; false when broken.
bool flushQueue(Slot& slot) {
  // It stops when the system takes 0 bytes (buffer full) and leaves the rest queued for a later
  // call.
  while (slot.queued() > 0) {
    int64_t n = platformSendSome(slot.socket, slot.queue.data() + slot.queueStart, slot.queued(),
                                 library().lastError);
    if (n < 0) {
      breakConnection(slot);
      return false;
    }
    if (n == 0) break;
    slot.queueStart += static_cast<std::size_t>(n);
  }
  // Resetting an empty queue lets the next YAB_send write straight to the socket.
  if (slot.queued() == 0) {
    slot.queue.clear();
    slot.queueStart = 0;
  }
  return true;
}

}  // namespace
}  // namespace yab

using namespace yab;

// Repeated calls succeed once the library is started.
extern "C" int32_t YAB_initialize(void) {
  Library& lib = library();
  if (lib.started) return 0;
  if (!platformStart(lib.lastError)) return -1;
  lib.started = true;
  return 0;
}

// Slots are kept with their bumped generations, so old handles stay invalid after a restart.
extern "C" void YAB_quit(void) {
  Library& lib = library();
  for (Slot& slot : lib.slots)
    if (slot.socket != INVALID_SOCKET_VALUE) release(slot);
  if (lib.started) platformStop();
  lib.started = false;
}

extern "C" int32_t YAB_createTCPClient(const char* host, uint16_t port) {
  Library& lib = library();
  if (host == nullptr || *host == '\0') {
    lib.lastError = "no host given";
    return -1;
  }
  if (!lib.started && YAB_initialize() != 0) return -1;
  // The first free slot is reused. At most 1023 slots can exist, since the index must fit the
  // 10-bit field.
  std::size_t index = 0;
  while (index < lib.slots.size() && lib.slots[index].socket != INVALID_SOCKET_VALUE) ++index;
  if (index >= static_cast<std::size_t>(MAX_SLOTS)) {
    lib.lastError = "too many connections";
    return -1;
  }
  NativeSocket socket = platformConnect(host, port, YAB_CONNECT_TIMEOUT_MS, lib.lastError);
  if (socket == INVALID_SOCKET_VALUE) return -1;
  // A slot is added only after the connection succeeds, so a failed connect leaves the table
  // unchanged.
  if (index == lib.slots.size()) lib.slots.emplace_back();
  Slot& slot = lib.slots[index];
  slot.socket = socket;
  slot.broken = false;
  return slot.generation << INDEX_BITS | static_cast<int32_t>(index + 1);
}

extern "C" int64_t YAB_send(int32_t handle, const void* data, uint64_t length) {
  Slot* slot = find(handle);
  if (slot == nullptr || slot->broken) return -1;
  // A zero length succeeds even with null data.
  if (length == 0) return 0;
  if (data == nullptr) return -1;
  if (!flushQueue(*slot)) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint64_t rest = length;
  // Data goes to the socket directly only when nothing is queued, so bytes never overtake older
  // queued ones.
  if (slot->queued() == 0) {
    int64_t n = platformSendSome(slot->socket, bytes, length, library().lastError);
    if (n < 0) {
      breakConnection(*slot);
      return -1;
    }
    bytes += n;
    rest -= static_cast<uint64_t>(n);
  }
  if (rest > 0) {
    // queued() never exceeds the limit, so the subtraction cannot wrap. For example, with 3 MiB
    // queued, 2 MiB more exceeds the 4 MiB limit and breaks the connection.
    if (rest > YAB_SEND_QUEUE_LIMIT - slot->queued()) {
      library().lastError = "send queue overflow: the peer stopped reading";
      breakConnection(*slot);
      return -1;
    }
    // Compaction happens only when the sent front is at least as large as what remains, which
    // keeps the cost of moving bytes bounded by the bytes already sent.
    if (slot->queueStart > 0 && slot->queueStart >= slot->queued()) {
      // Drop the sent front before growing, so the queue stays near its limit.
      slot->queue.erase(slot->queue.begin(),
                        slot->queue.begin() + static_cast<std::ptrdiff_t>(slot->queueStart));
      slot->queueStart = 0;
    }
    slot->queue.insert(slot->queue.end(), bytes, bytes + rest);
  }
  // The full length is reported whether the bytes went out or were queued.
  return static_cast<int64_t>(length);
}

extern "C" int64_t YAB_flush(int32_t handle) {
  Slot* slot = find(handle);
  if (slot == nullptr || slot->broken) return -1;
  if (!flushQueue(*slot)) return -1;
  return static_cast<int64_t>(slot->queued());
}

extern "C" int64_t YAB_receive(int32_t handle, void* buffer, uint64_t length) {
  Slot* slot = find(handle);
  if (slot == nullptr || slot->broken) return -1;
  if (!flushQueue(*slot)) return -1;
  if (length == 0) return 0;
  if (buffer == nullptr) return -1;
  return platformReceive(slot->socket, static_cast<uint8_t*>(buffer), length, library().lastError);
}

// A queue the system does not take at once is dropped when the socket closes.
extern "C" void YAB_close(int32_t handle) {
  if (Slot* slot = find(handle)) {
    if (!slot->broken) flushQueue(*slot);
    release(*slot);
  }
}

// The pointer stays valid only until the next call that sets an error.
extern "C" const char* YAB_lastError(void) { return library().lastError.c_str(); }
