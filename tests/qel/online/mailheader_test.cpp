/*
 * Tests the mail framing: the 8-byte little-endian header of from, type and length, appending
 * binary and text mails to a byte vector, and MailBuffer, which gathers received bytes and hands
 * out only complete mails. Sample mails are encoded into one stream with appendMail. That stream
 * is then fed in each chunk pattern of SPLITS, either through opApply, which visits and consumes
 * mails, or through lock and unlock, which look at one mail and then drop it. Each pass checks the
 * order and bytes of the mails and the bytes left over. Further tests cover incomplete mails, the
 * largest body the buffer holds, a guard placed after the buffer, text padding to eight bytes, and
 * refusal of bodies that are too long.
 */
#include "qel/online/mailheader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qel::MailBuffer;
using qel::MailHeader;
using qel::MailType;
using qel::MailView;

// A plain value with a defaulted ==, so vectors of seen and expected mails compare field by field,
// body bytes included.
struct Mail {
  uint32_t from;
  uint16_t type;
  std::vector<uint8_t> body;
  bool operator==(const Mail&) const = default;
};

// Copies the characters as raw bytes, with no terminator and no padding.
std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A stream of every body kind: binary, empty, padded text, and an odd length
// nobody sends but the server still relays.
std::vector<Mail> sampleMails() {
  // Each byte is i*7+1 cut to 8 bits, so index 37 gives 260, which becomes 4; the body is not one
  // repeated value, and a shifted byte shows.
  std::vector<uint8_t> state(72);
  for (size_t i = 0; i < state.size(); ++i) state[i] = uint8_t(i * 7 + 1);
  std::vector<uint8_t> damage(24, 0xab);
  std::vector<uint8_t> text = bytesOf("id.enemy 12");
  // Eleven characters padded with zeros to 16 bytes, the length appendTextMail would send.
  text.resize(16, 0);
  // The last mail sets the top bit of the 32-bit from field, and {9, 42, {1, 2, 3}} has a body
  // whose length is not a multiple of eight.
  return {
      {0, 6, state},
      {0, 8, {}},
      {0, 5, text},
      {3, 1, {}},
      {0, 3, damage},
      {9, 42, {1, 2, 3}},
      {0x80000000u, 4, state},
  };
}

// Built with appendMail from the code under test, unlike wire in fake_socket.h.
std::vector<uint8_t> streamOf(const std::vector<Mail>& mails) {
  std::vector<uint8_t> out;
  for (const Mail& mail : mails) qel::appendMail(out, MailType(mail.type), mail.body, mail.from);
  return out;
}

// Copies the body out, so the recorded mail keeps its bytes after the buffer consumes or moves
// them.
Mail mailOf(MailView view) {
  MailHeader header = view.header();
  return {header.from, header.type, {view.body().begin(), view.body().end()}};
}

// Chunk patterns: each cuts the stream into reads of these sizes, repeating.
struct Split {
  const char* name;
  std::vector<size_t> chunks;
};

// The stream of sampleMails is 243 bytes, so one chunk of 1u << 20 feeds it whole, and {8, 72, 8,
// 1} matches the first mail's header and 72-byte body before its later cuts fall inside mails.
const Split SPLITS[] = {
    {"whole stream at once", {1u << 20}}, {"byte by byte", {1}},
    {"inside every header", {3, 5, 2}},   {"header then body", {8, 72, 8, 1}},
    {"uneven", {13, 1, 100, 7, 29}},
};

// The reads of `split` over `stream`: calls read(chunk) for each in order.
template <class Read>
void forEachRead(const Split& split, const std::vector<uint8_t>& stream, Read read) {
  // The pattern index i wraps with a modulo, and the last read is clipped to what remains; for
  // "uneven" the reads are 13, 1, 100, 7 and 29, which make 150, then 13 and 1, which make 164,
  // and then 79 instead of 100, which ends at 243.
  for (size_t i = 0, fed = 0; fed < stream.size(); ++i) {
    size_t n = std::min(split.chunks[i % split.chunks.size()], stream.size() - fed);
    read(std::span<const uint8_t>(stream.data() + fed, n));
    fed += n;
  }
}

// Feeds the stream chunk by chunk through opApply and checks that each mail is
// handled exactly when its last byte has arrived, in order, with its bytes.
TEST(MailBuffer, OpApplyHandlesEveryMailOnceWhenComplete) {
  std::vector<Mail> mails = sampleMails();
  std::vector<uint8_t> stream = streamOf(mails);
  std::vector<size_t> ends;
  size_t end = 0;
  // Cumulative end offsets of the mails: 80, 88, 112, 120, 152, 163 and 243.
  for (const Mail& mail : mails) ends.push_back(end += MailHeader::SIZE + mail.body.size());

  for (const Split& split : SPLITS) {
    SCOPED_TRACE(split.name);
    // Kept on the heap, as in every test here, so the MAIL_BUFFER_SIZE-byte array is not on the
    // stack.
    auto buffer = std::make_unique<MailBuffer>();
    std::vector<Mail> seen;
    size_t fed = 0;
    forEachRead(split, stream, [&](std::span<const uint8_t> chunk) {
      // The whole chunk is taken, because opApply runs after each read and leaves at most one
      // incomplete mail behind.
      ASSERT_EQ(buffer->add(chunk), chunk.size());
      fed += chunk.size();
      // The visitor returns 0 to go on, so opApply also returns 0.
      EXPECT_EQ(buffer->opApply([&](MailView mail) {
        seen.push_back(mailOf(mail));
        return 0;
      }),
                0);
      // The number of mails whose last byte has arrived; after 100 bytes, the ends 80 and 88
      // count, so two mails are done, 88 bytes are consumed and size is 12.
      size_t complete =
          size_t(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= fed; }));
      ASSERT_EQ(seen.size(), complete) << "after " << fed << " bytes";
      size_t consumed = complete ? ends[complete - 1] : 0;
      ASSERT_EQ(buffer->size, fed - consumed);
      // Compaction: the incomplete tail now starts at data[0].
      ASSERT_EQ(0, std::memcmp(buffer->data, stream.data() + consumed, buffer->size));
    });
    EXPECT_EQ(seen, mails);
    EXPECT_EQ(buffer->size, 0u);
  }
}

// The client's path: lock looks without consuming, unlock drops one mail.
TEST(MailBuffer, LockAndUnlockReadTheSameMails) {
  std::vector<Mail> mails = sampleMails();
  std::vector<uint8_t> stream = streamOf(mails);
  for (const Split& split : SPLITS) {
    SCOPED_TRACE(split.name);
    auto buffer = std::make_unique<MailBuffer>();
    std::vector<Mail> seen;
    forEachRead(split, stream, [&](std::span<const uint8_t> chunk) {
      // Receive straight into the free end, as the client does.
      std::memcpy(buffer->freeSpace().data(), chunk.data(), chunk.size());
      buffer->commit(chunk.size());
      MailHeader header;
      std::span<const uint8_t> body;
      // lock reports false once no complete mail is buffered, which ends the loop for this chunk.
      while (buffer->lock(header, body)) {
        // Locking twice shows the same mail: nothing is consumed yet.
        MailHeader again;
        std::span<const uint8_t> sameBody;
        // A second lock returns the same body pointer, so lock does not advance.
        ASSERT_TRUE(buffer->lock(again, sameBody));
        ASSERT_EQ(sameBody.data(), body.data());
        seen.push_back({header.from, header.type, {body.begin(), body.end()}});
        // unlock drops exactly the mail that lock showed.
        buffer->unlock();
      }
      // After the failed lock that ends the loop, the header is all zero and the body is empty.
      EXPECT_EQ(header.from, 0u);
      EXPECT_EQ(header.type, 0);
      EXPECT_EQ(header.length, 0);
      EXPECT_TRUE(body.empty());
    });
    EXPECT_EQ(seen, mails);
    EXPECT_EQ(buffer->size, 0u);
  }
}

TEST(MailBuffer, VisitorStoppingOnTheSecondMailLeavesItFirst) {
  std::vector<Mail> three = {{0, 2, bytesOf("12345678")}, {0, 4, {9, 9}}, {0, 8, {}}};
  std::vector<uint8_t> stream = streamOf(three);
  auto buffer = std::make_unique<MailBuffer>();
  buffer->add(stream);
  int calls = 0;
  // The first mail gets 0 and is consumed; the second gets 7, which stops opApply and is returned,
  // and that mail stays buffered with its from changed to 4.
  int result = buffer->opApply([&](MailView mail) {
    if (++calls < 2) return 0;
    // The change made in place stays with the unconsumed mail.
    MailHeader header = mail.header();
    header.from = 4;
    mail.setHeader(header);
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 2);

  std::vector<Mail> rest;
  EXPECT_EQ(buffer->opApply([&](MailView mail) {
    rest.push_back(mailOf(mail));
    return 0;
  }),
            0);
  std::vector<Mail> expected = {{4, 4, {9, 9}}, {0, 8, {}}};
  EXPECT_EQ(rest, expected);
}

TEST(MailBuffer, IncompleteMailsAreNotHanded) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Little-endian header: from 0, type 2, length 9.
  std::vector<uint8_t> header9 = {0, 0, 0, 0, 2, 0, 9, 0};
  std::vector<uint8_t> oneShort = header9;
  // 8 header bytes plus 8 body bytes, one fewer than the 9 announced.
  oneShort.resize(8 + 8, 'x');
  const Case cases[] = {
      {"nothing", {}},
      {"seven header bytes", {1, 2, 3, 4, 5, 6, 7}},
      {"header alone of a 9-byte body", header9},
      {"body one byte short", oneShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffer = std::make_unique<MailBuffer>();
    buffer->add(c.bytes);
    // The header is pre-set to ones and body points at the input, so the checks show that a failed
    // lock overwrites both.
    MailHeader header{1, 1, 1};
    std::span<const uint8_t> body = c.bytes;
    EXPECT_FALSE(buffer->lock(header, body));
    // The OR is zero only when all three fields are zero.
    EXPECT_EQ(header.from | header.type | header.length, 0u);
    EXPECT_TRUE(body.empty());
    // unlock with no mail complete must leave every byte in place.
    buffer->unlock();
    EXPECT_EQ(buffer->size, c.bytes.size());
    // The visitor would return 1, but opApply returns 0 because it is never called.
    EXPECT_EQ(buffer->opApply([](MailView) { return 1; }), 0);
    EXPECT_EQ(buffer->size, c.bytes.size());
  }
}

// A peer can announce up to 65535 body bytes; the buffer holds 65528.
TEST(MailBuffer, LargestMailFitsAndLongerOnesAreReported) {
  struct Case {
    uint16_t length;
    bool oversized;
  };
  // 65528 is the largest body that fits; 65529 is one over, and 65535 is the most a 16-bit length
  // can announce.
  const Case cases[] = {{0, false}, {65528, false}, {65529, true}, {65535, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    auto buffer = std::make_unique<MailBuffer>();
    uint8_t header[8];
    MailHeader{0, 6, c.length}.write(header);
    buffer->add(header);
    // The header alone is enough to tell, before any body byte has arrived.
    EXPECT_EQ(buffer->hasOversizedMail(), c.oversized);
    // An oversized mail can never complete, so no body is fed.
    if (c.oversized) continue;
    std::vector<uint8_t> body(c.length, 0x5a);
    EXPECT_EQ(buffer->add(body), body.size());
    size_t bodySize = 0;
    buffer->opApply([&](MailView mail) {
      bodySize = mail.body().size();
      return 0;
    });
    EXPECT_EQ(bodySize, c.length);
  }
}

// The field behind `data` is `size`: a write past the array would change it.
TEST(MailBuffer, AddNeverWritesPastTheBuffer) {
  struct Guarded {
    MailBuffer buffer;
    uint8_t guard[64];
  };
  auto g = std::make_unique<Guarded>();
  std::memset(g->guard, 0xcc, sizeof g->guard);
  uint8_t header[8];
  // A length of 65535 keeps the buffer expecting body bytes until it is full.
  MailHeader{0, 6, 65535}.write(header);
  g->buffer.add(header);
  std::vector<uint8_t> chunk(1024, 0x11);
  size_t taken = 8;
  // 70 chunks of 1024 offer 71680 bytes, more than the buffer holds, so add must stop at its
  // capacity.
  for (int i = 0; i < 70; ++i) taken += g->buffer.add(chunk);
  EXPECT_EQ(taken, qel::MAIL_BUFFER_SIZE);
  EXPECT_EQ(g->buffer.size, qel::MAIL_BUFFER_SIZE);
  // A full buffer takes nothing.
  EXPECT_EQ(g->buffer.add(chunk), 0u);
  // A commit beyond the capacity leaves size at MAIL_BUFFER_SIZE.
  g->buffer.commit(100);
  EXPECT_EQ(g->buffer.size, qel::MAIL_BUFFER_SIZE);
  EXPECT_TRUE(g->buffer.freeSpace().empty());
  for (uint8_t b : g->guard) ASSERT_EQ(b, 0xcc);
}

TEST(MailText, PaddedToAMultipleOfEightAndTrimmedBack) {
  struct Case {
    std::string text;
    uint16_t sentLength;
  };
  // Lengths round up to a multiple of eight: 0 stays 0, 11 and 13 become 16, 16 stays 16, and 17
  // becomes 24.
  const Case cases[] = {
      {"", 0},
      {"id.enemy 12", 16},
      {"bgm 3\r\nname x", 16},  // 13 bytes
      {"location base", 16},
      {"0123456789abcdef", 16},
      {"0123456789abcdef0", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> mail;
    qel::appendTextMail(mail, MailType::playerInfo, c.text);
    ASSERT_EQ(mail.size(), 8u + c.sentLength);
    MailHeader header = MailHeader::read(mail.data());
    EXPECT_EQ(header.from, 0u);
    // MailType::playerInfo is type 2 on the wire.
    EXPECT_EQ(header.type, 2);
    EXPECT_EQ(header.length, c.sentLength);
    EXPECT_EQ(std::string(mail.begin() + 8, mail.begin() + 8 + c.text.size()), c.text);
    EXPECT_TRUE(std::all_of(mail.begin() + 8 + c.text.size(), mail.end(),
                            [](uint8_t b) { return b == 0; }));

    auto buffer = std::make_unique<MailBuffer>();
    buffer->add(mail);
    std::span<const uint8_t> body;
    ASSERT_TRUE(buffer->lock(header, body));
    // textOfBody trims the zero padding back off, giving the text as it was passed in.
    EXPECT_EQ(qel::textOfBody(body), c.text);
  }
}

TEST(MailHeader, WireBytesAreLittleEndian) {
  uint8_t bytes[8];
  // Distinct bytes expose the order: from gives 1, 2, 3, 4, type gives 5, 6, and length gives 7,
  // 8.
  MailHeader{0x04030201u, 0x0605, 0x0807}.write(bytes);
  const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
  MailHeader back = MailHeader::read(expected);
  EXPECT_EQ(back.from, 0x04030201u);
  EXPECT_EQ(back.type, 0x0605);
  EXPECT_EQ(back.length, 0x0807);
}

// Cutting the length to 16 bits would send a mail that says less than it holds.
TEST(MailHeader, BodiesTooLongForTheBufferAreRefused) {
  // The leading 0xee shows that appendMail appends after existing bytes.
  std::vector<uint8_t> out = {0xee};
  std::vector<uint8_t> fits(qel::MAX_MAIL_BODY);
  qel::appendMail(out, MailType::enemyCreate, fits);
  // An 8-byte header plus a MAX_MAIL_BODY body make exactly MAIL_BUFFER_SIZE bytes.
  EXPECT_EQ(out.size(), 1 + qel::MAIL_BUFFER_SIZE);

  std::vector<uint8_t> tooLong(qel::MAX_MAIL_BODY + 1);
  EXPECT_THROW(qel::appendMail(out, MailType::enemyCreate, tooLong), std::length_error);
  std::string text(qel::MAX_MAIL_BODY + 1, 'x');
  EXPECT_THROW(qel::appendTextMail(out, MailType::enemyCreate, text), std::length_error);
  // Neither refused call appended any bytes.
  EXPECT_EQ(out.size(), 1 + qel::MAIL_BUFFER_SIZE);
}

}  // namespace
