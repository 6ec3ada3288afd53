/*
 * Encodes and decodes the little-endian header, reassembles received mails in MailBuffer's fixed
 * array and appends outgoing mails to a byte vector. add or freeSpace with commit fill the buffer,
 * lock reads the first complete mail, and unlock drops it through consume, which shifts the rest
 * to data[0]. The append functions write the header and then the body, and refuse bodies whose
 * length cannot fit the 16-bit field.
 */
#include "qel/online/mailheader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qel {

// Assembles each field least significant byte first. For example, bytes 4 and 5 holding 0x01 and
// 0x02 give type 0x0201.
MailHeader MailHeader::read(const uint8_t* bytes) {
  MailHeader header;
  header.from = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                uint32_t(bytes[3]) << 24;
  header.type = uint16_t(bytes[4] | bytes[5] << 8);
  header.length = uint16_t(bytes[6] | bytes[7] << 8);
  return header;
}

// The inverse of read, low byte first, so read of the written bytes gives back the same header.
void MailHeader::write(uint8_t* bytes) const {
  bytes[0] = uint8_t(from);
  bytes[1] = uint8_t(from >> 8);
  bytes[2] = uint8_t(from >> 16);
  bytes[3] = uint8_t(from >> 24);
  bytes[4] = uint8_t(type);
  bytes[5] = uint8_t(type >> 8);
  bytes[6] = uint8_t(length);
  bytes[7] = uint8_t(length >> 8);
}

size_t MailBuffer::add(std::span<const uint8_t> bytes) {
  // The count is clamped to the free space. With 65530 valid bytes and 10 offered, 6 are copied
  // and 6 is returned.
  size_t count = std::min(bytes.size(), MAIL_BUFFER_SIZE - size);
  // The copy is skipped when nothing fits or the span is empty.
  if (count > 0) std::memcpy(data + size, bytes.data(), count);
  size += uint32_t(count);
  return count;
}

void MailBuffer::commit(size_t count) {
  // Clamping keeps size at or below MAIL_BUFFER_SIZE even when count overstates what was received.
  size += uint32_t(std::min(count, MAIL_BUFFER_SIZE - size));
}

bool MailBuffer::lock(MailHeader& header, std::span<const uint8_t>& body) const {
  header = MailHeader{};
  body = {};
  // Fewer than 8 bytes: not even the length is known yet.
  if (size < MailHeader::SIZE) return false;
  MailHeader first = MailHeader::read(data);
  if (size < first.mailSize()) return false;
  header = first;
  // body points into data, so any later consume that moves bytes makes it stale.
  body = {data + MailHeader::SIZE, first.length};
  return true;
}

void MailBuffer::unlock() {
  // Does nothing while the first mail is incomplete, so an unlock after a failed lock drops
  // nothing.
  if (size < MailHeader::SIZE) return;
  size_t total = MailHeader::read(data).mailSize();
  if (size >= total) consume(total);
}

bool MailBuffer::hasOversizedMail() const {
  // mailSize reaches at most 8 + 65535, and it passes 65536 only for lengths above 65528.
  return size >= MailHeader::SIZE && MailHeader::read(data).mailSize() > MAIL_BUFFER_SIZE;
}

void MailBuffer::consume(size_t count) {
  if (count == 0) return;
  // memmove is used because the kept bytes overlap the place they move to.
  count = std::min<size_t>(count, size);
  std::memmove(data, data + count, size - count);
  size -= uint32_t(count);
}

void appendMail(std::vector<uint8_t>& out, MailType type, std::span<const uint8_t> body,
                uint32_t from) {
  // The check comes before any write, so out is unchanged when this throws.
  if (body.size() > MAX_MAIL_BODY)
    throw std::length_error("mail body of " + std::to_string(body.size()) +
                            " bytes is longer than " + std::to_string(MAX_MAIL_BODY));
  MailHeader header{from, uint16_t(type), uint16_t(body.size())};
  size_t start = out.size();
  out.resize(start + MailHeader::SIZE);
  header.write(out.data() + start);
  out.insert(out.end(), body.begin(), body.end());
}

void appendTextMail(std::vector<uint8_t>& out, MailType type, std::string_view text,
                    uint32_t from) {
  // Rounds up to a multiple of 8: 13 bytes become 16, while 0 and 16 stay as they are. The limit
  // is checked against this padded size.
  size_t padded = (text.size() + 7) / 8 * 8;
  if (padded > MAX_MAIL_BODY)
    throw std::length_error("mail text of " + std::to_string(text.size()) +
                            " bytes is longer than " + std::to_string(MAX_MAIL_BODY));
  MailHeader header{from, uint16_t(type), uint16_t(padded)};
  size_t start = out.size();
  out.resize(start + MailHeader::SIZE);
  header.write(out.data() + start);
  out.insert(out.end(), text.begin(), text.end());
  // Fills the gap between the text's end and the padded length with zeros.
  out.resize(start + MailHeader::SIZE + padded, 0);
}

std::string_view textOfBody(std::span<const uint8_t> body) {
  size_t end = body.size();
  while (end > 0 && body[end - 1] == 0) --end;
  return {reinterpret_cast<const char*>(body.data()), end};
}

}  // namespace qel
