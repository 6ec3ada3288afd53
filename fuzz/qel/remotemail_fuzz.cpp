// Feeds a byte stream, as the relay server would deliver it, through the
// session's reception in a scene without fighters (a title or movie scene):
// reading in chunks, decoding each mail and applying it to the records. The
// first input byte chooses the chunk sizes. Whatever arrives, the records stay
// bounded: at most one per one-bit sender id, enemy records only for ids
// that arrived, and decoded values within their ranges.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "qel/online/reception.h"
#include "wux/system/socket.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Hands out the input in chunks of varying size, then reports nothing waiting.
class StreamSocket : public wux::system::Socket {
 public:
  StreamSocket(std::span<const uint8_t> stream, uint32_t seed) : stream_(stream), state_(seed) {}

  int64_t receive(std::span<uint8_t> buffer) override {
    if (at_ == stream_.size()) return 0;
    state_ = state_ * 1103515245u + 12345u;
    uint32_t r = state_ >> 8;
    size_t want = (r & 7) == 0 ? 1 + r % 70000 : 1 + r % 100;
    size_t n = std::min({want, stream_.size() - at_, buffer.size()});
    std::memcpy(buffer.data(), stream_.data() + at_, n);
    at_ += n;
    return int64_t(n);
  }
  int64_t send(std::span<const uint8_t> bytes) override { return int64_t(bytes.size()); }

 private:
  std::span<const uint8_t> stream_;
  size_t at_ = 0;
  uint32_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  auto remote = std::make_unique<qel::Remote>();
  remote->hooks.isEnemyKind = [](std::string_view kind) {
    return kind == "water_fairy" || kind == "kovrel";
  };
  remote->hooks.isFlagItem = [](std::string_view name) { return name == "iron_ore"; };
  remote->socket = std::make_unique<StreamSocket>(std::span<const uint8_t>(input + 1, size - 1),
                                                  uint32_t(input[0]) * 2654435761u);
  qel::RemoteUpdater updater;
  updater.remote = remote.get();
  // Frames until the stream is read (or the session ended on a bad length).
  for (size_t frame = 0; frame < size / 1024 + 4 && remote->socket; ++frame) {
    check(updater.execute(0) == 0);
    check(remote->buffer.size <= qel::MAIL_BUFFER_SIZE);
  }
  check(remote->items.size() <= 32);
  for (const auto& item : remote->items) {
    check(item->id != 0 && (item->id & (item->id - 1)) == 0);
    check(item->avatar == nullptr);
    check(item->states->count == 0);
  }
  check(remote->enemies.size() <= 65536);
  for (size_t id = 0; id < remote->enemies.size(); ++id) {
    const auto& enemy = remote->enemies[id];
    if (!enemy) continue;
    check(enemy->source.id == id);
    check(enemy->source.rank <= 255);
    check(enemy->source.name == "water_fairy" || enemy->source.name == "kovrel");
    check(enemy->source.flag.empty() || enemy->source.flag == "iron_ore" ||
          qel::isKnownEnemyFlag(enemy->source.flag, remote->hooks));
  }
  check(int32_t(remote->hostBgm) >= 0 && size_t(remote->hostBgm) < qel::BGM_PATH.size());
  return 0;
}
