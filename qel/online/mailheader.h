// qel.mailheader: the framing of online mails, shared by the client session
// and the relay server. A mail is an 8-byte little-endian header {from, type,
// length} followed by `length` body bytes; mails follow each other on one TCP
// stream with nothing between them. MailBuffer reassembles them in a fixed
// 64 KiB array inside its owner: it never allocates and never writes past that
// array, whatever the peer sends. It judges no type and no body; a mail that
// announces more than the buffer can hold is only reported (hasOversizedMail),
// the owner decides what to do with that peer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace qel {

// Mail types as they travel in MailHeader.type.
enum class MailType : uint16_t {
  quit = 1,
  playerInfo = 2,
  damage = 3,
  playerState = 4,
  enemyCreate = 5,
  enemyState = 6,
  enemySleep = 7,
  enemyClear = 8,
  bgm = 9,
};

struct MailHeader {
  static constexpr size_t SIZE = 8;

  uint32_t from = 0;
  uint16_t type = 0;
  uint16_t length = 0;

  // Decodes / encodes the 8 wire bytes at `bytes` (no alignment needed).
  static MailHeader read(const uint8_t* bytes);
  void write(uint8_t* bytes) const;

  size_t mailSize() const { return SIZE + length; }
};

// The largest mail a MailBuffer can hold, header included, and its body.
constexpr size_t MAIL_BUFFER_SIZE = 65536;
constexpr size_t MAX_MAIL_BODY = MAIL_BUFFER_SIZE - MailHeader::SIZE;

// A complete mail lying in a buffer: the header bytes, then the body. Changing
// the header through setHeader rewrites those bytes in place.
class MailView {
 public:
  explicit MailView(std::span<uint8_t> bytes) : bytes_(bytes) {}

  MailHeader header() const { return MailHeader::read(bytes_.data()); }
  void setHeader(const MailHeader& header) { header.write(bytes_.data()); }
  // Header and body together, 8 + length bytes.
  std::span<uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> body() const { return bytes_.subspan(MailHeader::SIZE); }

 private:
  std::span<uint8_t> bytes_;
};

struct MailBuffer {
  uint8_t data[MAIL_BUFFER_SIZE];
  uint32_t size = 0;

  // Appends as many of `bytes` as fit behind the valid bytes and returns how
  // many were taken; the rest is not written anywhere.
  size_t add(std::span<const uint8_t> bytes);

  // The free end of `data`, for receiving straight into the buffer; commit(n)
  // then counts n of those bytes as valid (n is clamped to the free space).
  std::span<uint8_t> freeSpace() { return {data + size, MAIL_BUFFER_SIZE - size}; }
  void commit(size_t count);

  // Walks the complete mails at the front in order, calling
  // visitor(MailView) -> int for each. 0 consumes the mail and goes on; any
  // other result stops at once and leaves that mail first in the buffer. Then
  // the unconsumed bytes move to the start. Returns the stopping result or 0.
  // The visitor must not add to this buffer.
  template <class Visitor>
  int opApply(Visitor&& visitor);

  // Copies the first mail's header and points `body` at its body when that
  // mail is complete; otherwise returns false with a zero header and an empty
  // body. The body stays valid until the next unlock, add or commit.
  bool lock(MailHeader& header, std::span<const uint8_t>& body) const;
  // Drops the first mail if it is complete; the next one starts at data[0].
  void unlock();

  // True when the first mail announces more bytes than the buffer can ever
  // hold: it can never complete and the stream behind it is lost.
  bool hasOversizedMail() const;

 private:
  // Removes the first `count` bytes, moving the rest to the front.
  void consume(size_t count);
};

template <class Visitor>
int MailBuffer::opApply(Visitor&& visitor) {
  size_t position = 0;
  // Compacts also when the visitor throws, so consumed mails stay consumed.
  struct Compact {
    MailBuffer* buffer;
    size_t* position;
    ~Compact() { buffer->consume(*position); }
  } compact{this, &position};
  while (size - position >= MailHeader::SIZE) {
    size_t total = MailHeader::read(data + position).mailSize();
    if (size - position < total) break;
    int result = visitor(MailView({data + position, total}));
    if (result != 0) return result;
    position += total;
  }
  return 0;
}

// Appends one mail {from, type, body.size()} and its body to `out`. A body
// longer than MAX_MAIL_BODY could never be received whole and throws
// std::length_error instead of being cut to 16 bits.
void appendMail(std::vector<uint8_t>& out, MailType type, std::span<const uint8_t> body,
                uint32_t from = 0);
// The same with a text body: the text and then zero bytes up to a multiple of 8.
void appendTextMail(std::vector<uint8_t>& out, MailType type, std::string_view text,
                    uint32_t from = 0);
// The text of a text body: the body without its trailing zero bytes.
std::string_view textOfBody(std::span<const uint8_t> body);

}  // namespace qel
