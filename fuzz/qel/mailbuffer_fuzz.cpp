// Feeds a byte stream in chunks of varying size through MailBuffer, both the
// server's way (add, opApply with a visitor that sometimes stops) and the
// client's way (receive into freeSpace, lock, unlock), and compares the mails
// with a plain parse of the whole stream. The first two input bytes choose
// the chunk sizes and the stops.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qel/online/mailheader.h"

namespace {

struct Seen {
  qel::MailHeader header;
  std::vector<uint8_t> body;
  bool operator==(const Seen& other) const {
    return header.from == other.header.from && header.type == other.header.type &&
           header.length == other.header.length && body == other.body;
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

// Every complete mail in order, up to the first that cannot complete.
std::vector<Seen> reference(const uint8_t* data, size_t size, bool& oversized) {
  std::vector<Seen> mails;
  size_t at = 0;
  oversized = false;
  while (size - at >= qel::MailHeader::SIZE) {
    qel::MailHeader header = qel::MailHeader::read(data + at);
    if (header.mailSize() > qel::MAIL_BUFFER_SIZE) {
      oversized = true;
      break;
    }
    if (size - at < header.mailSize()) break;
    mails.push_back({header, {data + at + 8, data + at + header.mailSize()}});
    at += header.mailSize();
  }
  return mails;
}

struct Chunks {
  uint32_t state;
  size_t next() {
    state = state * 1103515245u + 12345u;
    uint32_t r = state >> 8;
    // Mostly small reads, now and then a large one.
    return (r & 7) == 0 ? 1 + r % 70000 : 1 + r % 40;
  }
};

qel::MailBuffer serverSide;
qel::MailBuffer clientSide;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  if (inputSize < 2) return 0;
  uint32_t seed = uint32_t(input[0]) << 8 | input[1];
  const uint8_t* stream = input + 2;
  size_t size = inputSize - 2;
  bool oversized = false;
  std::vector<Seen> expected = reference(stream, size, oversized);

  // Server side: add, then opApply; the visitor stops now and then.
  serverSide.size = 0;
  std::vector<Seen> viaApply;
  Chunks chunks{seed};
  uint32_t stops = seed * 2654435761u;
  size_t fed = 0;
  while (fed < size) {
    size_t n = std::min(chunks.next(), size - fed);
    size_t before = serverSide.size;
    size_t taken = serverSide.add({stream + fed, n});
    check(taken == std::min(n, qel::MAIL_BUFFER_SIZE - before));
    check(serverSide.size == before + taken);
    fed += taken;
    for (;;) {
      int result = serverSide.opApply([&](qel::MailView mail) {
        check(mail.bytes().size() == mail.header().mailSize());
        stops = stops * 1103515245u + 12345u;
        if ((stops >> 16) % 5 == 0) return 1;
        viaApply.push_back({mail.header(), {mail.body().begin(), mail.body().end()}});
        return 0;
      });
      if (result == 0) break;
    }
    if (taken == 0) break;  // full after a walk: only a mail that can never complete does that
  }
  check(viaApply == expected);
  check(serverSide.hasOversizedMail() == oversized);

  // Client side: receive straight into the free end, then lock and unlock.
  clientSide.size = 0;
  std::vector<Seen> viaLock;
  chunks = Chunks{seed ^ 0x5a5a};
  fed = 0;
  while (fed < size) {
    std::span<uint8_t> room = clientSide.freeSpace();
    if (room.empty()) break;
    size_t n = std::min({chunks.next(), size - fed, room.size()});
    std::memcpy(room.data(), stream + fed, n);
    clientSide.commit(n);
    fed += n;
    qel::MailHeader header;
    std::span<const uint8_t> body;
    while (clientSide.lock(header, body)) {
      check(body.size() == header.length);
      viaLock.push_back({header, {body.begin(), body.end()}});
      clientSide.unlock();
    }
  }
  check(viaLock == expected);
  return 0;
}
