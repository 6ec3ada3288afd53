// A socket double for the session's tests: what the session sends is
// recorded, what it receives comes from scripted chunks (one chunk, or as
// much of it as fits, per receive), and a receive may be scripted to report
// a broken connection or a count larger than the buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "qel/online/mailheader.h"
#include "wux/system/socket.h"

namespace onlinetest {

class FakeSocket : public wux::system::Socket {
 public:
  // What a scripted receive reports instead of bytes.
  static constexpr int64_t CLOSED = -1;

  struct Chunk {
    std::vector<uint8_t> bytes;
    int64_t report = 0;  // used when bytes is empty: CLOSED or a bogus count
  };

  int64_t receive(std::span<uint8_t> buffer) override {
    ++receives;
    if (inbox.empty()) return 0;
    Chunk& chunk = inbox.front();
    if (chunk.bytes.empty()) {
      int64_t report = chunk.report;
      inbox.pop_front();
      return report;
    }
    size_t count = std::min(buffer.size(), chunk.bytes.size());
    std::copy_n(chunk.bytes.begin(), count, buffer.begin());
    chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + long(count));
    if (chunk.bytes.empty()) inbox.pop_front();
    return int64_t(count);
  }

  int64_t send(std::span<const uint8_t> bytes) override {
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    ++sends;
    return int64_t(bytes.size());
  }

  void deliver(std::vector<uint8_t> bytes) { inbox.push_back({std::move(bytes), 0}); }
  void report(int64_t value) { inbox.push_back({{}, value}); }

  std::deque<Chunk> inbox;
  std::vector<uint8_t> sent;
  int receives = 0;
  int sends = 0;
};

// The mails of a byte stream, in order (a cut tail is left out).
struct SentMail {
  qel::MailHeader header;
  std::vector<uint8_t> body;
};
inline std::vector<SentMail> mailsOf(const std::vector<uint8_t>& stream) {
  std::vector<SentMail> mails;
  size_t at = 0;
  while (stream.size() - at >= qel::MailHeader::SIZE) {
    qel::MailHeader header = qel::MailHeader::read(stream.data() + at);
    if (stream.size() - at < header.mailSize()) break;
    mails.push_back(
        {header, {stream.begin() + long(at + 8), stream.begin() + long(at + header.mailSize())}});
    at += header.mailSize();
  }
  return mails;
}

// One mail's wire bytes, written independently of the code under test.
inline std::vector<uint8_t> wire(uint16_t type, std::vector<uint8_t> body, uint32_t from) {
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(from >> (8 * i));
  bytes[4] = uint8_t(type);
  bytes[5] = uint8_t(type >> 8);
  bytes[6] = uint8_t(body.size());
  bytes[7] = uint8_t(body.size() >> 8);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}
inline std::vector<uint8_t> textBody(std::string_view text) {
  std::vector<uint8_t> body(text.begin(), text.end());
  body.resize((body.size() + 7) / 8 * 8, 0);
  return body;
}

}  // namespace onlinetest
