// The datagram envelope: how requests are wrapped and which answer datagrams count.
#include <gtest/gtest.h>

#include <vector>

#include "wire/udp_envelope.h"

using namespace tessaro;

namespace {

// Builds a datagram whose header may claim another length than its payload has. The envelope is
// built with the true size first, then bytes 2 and 3 are overwritten with the claimed length, low
// byte first: 290 (0x0122) is stored as 0x22, 0x01.
std::vector<uint8_t> answer_datagram(uint8_t kind, uint32_t index, std::vector<uint8_t> payload,
                                     size_t claimed) {
  std::vector<uint8_t> d(udp_envelope::kHeaderSize + payload.size());
  build_udp_envelope(kind, index, payload.data(), payload.size(), d.data());
  d[2] = uint8_t(claimed);
  d[3] = uint8_t(claimed >> 8);
  return d;
}

std::vector<uint8_t> answer_datagram(uint8_t kind, uint32_t index, std::vector<uint8_t> payload) {
  // The size is read before the call because the move into the by-value parameter could otherwise
  // empty the vector before its size is taken.
  const size_t n = payload.size();
  return answer_datagram(kind, index, std::move(payload), n);
}

}  // namespace

TEST(udp_envelope, request_datagram_layout_is_little_endian) {
  const uint8_t frame[] = {0xFF, 0x03, 0x01, 0xFE, 0x20, 0x00, 0xAB, 0xCD};
  uint8_t out[64];
  // 18 is the 10-byte header plus the 8 frame bytes. After the marker and kind come the length,
  // the index with its low byte first, and two zero bytes; the frame follows unchanged.
  ASSERT_EQ(build_udp_envelope(udp_envelope::kRequest, 0x01020304, frame, sizeof(frame), out), 18u);
  const std::vector<uint8_t> expected = {0xFF, 0x3B, 8, 0, 4, 3, 2, 1, 0, 0,
                                         0xFF, 0x03, 0x01, 0xFE, 0x20, 0x00, 0xAB, 0xCD};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 18), expected);
}

TEST(udp_envelope, only_a_complete_answer_to_the_request_in_flight_is_taken) {
  const uint32_t idx = 0x11223344;
  const std::vector<uint8_t> frame = {0xFF, 0x03, 2, 7, 8, 0x12, 0x34};
  std::vector<uint8_t> refusal = {0x05, 0x7F, 0, 0, 0, 0, 0x12, 0x34};
  // A 300-byte datagram arrives cut to the 255 bytes that the receive side keeps.
  std::vector<uint8_t> cut = answer_datagram(udp_envelope::kAnswer, idx, std::vector<uint8_t>(245, 1), 290);
  std::vector<uint8_t> not_marked = answer_datagram(udp_envelope::kAnswer, idx, frame);
  // Nothing but the first byte differs from the accepted "answer" row, so the marker alone decides
  // this case.
  not_marked[0] = 0xFE;

  struct c {
    const char* name;
    std::vector<uint8_t> datagram;
    udp_answer_kind kind;
    size_t payload_length;
  };
  // Length limits are pinned from both sides: 245 payload bytes are accepted, a claim of 246 is
  // oversize. That claim also exceeds the 245 bytes that arrived, so oversize wins over
  // incomplete, whereas 8 claimed with 7 present is ignored.
  const c cases[] = {
      {"answer", answer_datagram(udp_envelope::kAnswer, idx, frame), udp_answer_kind::answer, 7},
      {"second answer kind", answer_datagram(udp_envelope::kAnswerAlt, idx, frame), udp_answer_kind::answer, 7},
      {"request kind", answer_datagram(udp_envelope::kRequest, idx, frame), udp_answer_kind::ignore, 0},
      {"no marker", not_marked, udp_answer_kind::ignore, 0},
      {"older index", answer_datagram(udp_envelope::kAnswer, idx - 1, frame), udp_answer_kind::ignore, 0},
      {"header cut short", std::vector<uint8_t>{0xFF, 0x3C, 0, 0, 0x44, 0x33, 0x22, 0x11, 0},
       udp_answer_kind::ignore, 0},
      {"claims more than arrived", answer_datagram(udp_envelope::kAnswer, idx, frame, 8),
       udp_answer_kind::ignore, 0},
      {"empty answer", answer_datagram(udp_envelope::kAnswer, idx, {}), udp_answer_kind::answer, 0},
      {"refusal", answer_datagram(udp_envelope::kAnswer, idx, refusal), udp_answer_kind::refused, 0},
      {"refusal cut to one byte", answer_datagram(udp_envelope::kAnswer, idx, {0x05}, 8),
       udp_answer_kind::ignore, 0},
      {"largest answer", answer_datagram(udp_envelope::kAnswer, idx, std::vector<uint8_t>(245, 2)),
       udp_answer_kind::answer, 245},
      {"one byte too long", answer_datagram(udp_envelope::kAnswer, idx, std::vector<uint8_t>(245, 2), 246),
       udp_answer_kind::oversize, 0},
      {"cut datagram", cut, udp_answer_kind::oversize, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    udp_answer a = classify_udp_answer(k.datagram.data(), k.datagram.size(), idx);
    EXPECT_EQ(a.kind, k.kind);
    EXPECT_EQ(a.payload_length, k.payload_length);
    // An accepted payload must point into the datagram itself, just behind the header, so it is
    // usable no longer than the datagram's buffer.
    if (a.kind == udp_answer_kind::answer) {
      EXPECT_EQ(a.payload, k.datagram.data() + udp_envelope::kHeaderSize);
    }
  }
}
