/*
 * Pins the bytes of the request frames and the verdicts on answers, working on buffers in memory
 * with no port. Requests start as templates, go through build_request_frame, and are compared with
 * a hand-written body to which framed adds the CRC; the returned length has to agree with what the
 * template announces. Answers take the opposite path: framed builds a valid one, the test spoils,
 * cuts or extends it, and the CRC check or the early-stop test for exceptions judges the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tessaro/transport/frame.h"
#include "wire/crc16.h"

using namespace tessaro;

namespace {

// The vector grows by two bytes first, because crc16_append writes the CRC behind the n bytes it
// covers.
std::vector<uint8_t> framed(std::vector<uint8_t> body) {
  size_t n = body.size();
  body.resize(n + 2);
  crc16_append(body.data(), n);
  return body;
}

}  // namespace

struct frame_case {
  const char* name;
  request_template t;
  uint8_t address;
  bool relay;
  std::vector<uint8_t> body;  // expected frame without its CRC
};

TEST(request_frame, each_kind_builds_its_exact_bytes) {
  uint8_t data[256];
  for (int i = 0; i < 256; ++i) data[i] = uint8_t(0xA0 + i);

  auto read_t = request_template::read(0x1234, 32, 2);
  read_t.byte4 = 2;
  // write_code 0 selects function code 0x11, while the template's own setting gives 0x10. The last
  // argument, 1, ends up in frame byte 4.
  auto write3 = request_template::write(0x0A10, 3, 1);
  write3.write_code = 0;
  auto write3_code1 = request_template::write(0x0A10, 3, 1);
  request_template rwd;
  rwd.kind = request_kind::read_with_data;
  rwd.reg = 0x5006;
  rwd.write_length = 2;
  auto raw_r = request_template::raw_read();
  auto raw_w = request_template::raw_write();
  raw_w.write_length = 3;

  // Registers go low byte first, 0x1234 as 34 12. Relay mode adds 0x20 to the function code of a
  // plain read or write, 03 to 23 and 10 to 30; the read with data and the raw kinds keep their
  // code, so both of their rows are the same.
  const std::vector<frame_case> cases = {
      {"read", read_t, 255, false, {0xFF, 0x03, 0x34, 0x12, 0x02, 0x00}},
      {"read relay", read_t, 255, true, {0xFF, 0x23, 0x34, 0x12, 0x02, 0x00}},
      {"write 0x11", write3, 7, false, {0x07, 0x11, 0x10, 0x0A, 0x01, 0x00, 0x03, 0xA0, 0xA1, 0xA2}},
      {"write 0x11 relay", write3, 7, true, {0x07, 0x31, 0x10, 0x0A, 0x01, 0x00, 0x03, 0xA0, 0xA1, 0xA2}},
      {"write 0x10", write3_code1, 7, false, {0x07, 0x10, 0x10, 0x0A, 0x01, 0x00, 0x03, 0xA0, 0xA1, 0xA2}},
      {"write 0x10 relay", write3_code1, 7, true, {0x07, 0x30, 0x10, 0x0A, 0x01, 0x00, 0x03, 0xA0, 0xA1, 0xA2}},
      {"read with data", rwd, 9, false, {0x09, 0x47, 0x06, 0x50, 0x02, 0xA0, 0xA1}},
      {"read with data relay", rwd, 9, true, {0x09, 0x47, 0x06, 0x50, 0x02, 0xA0, 0xA1}},
      {"raw read", raw_r, 255, false, {0xFF, 0x13, 0xA0, 0xA1, 0xA2, 0xA3}},
      {"raw read relay", raw_r, 255, true, {0xFF, 0x13, 0xA0, 0xA1, 0xA2, 0xA3}},
      {"raw write", raw_w, 4, false, {0x04, 0x20, 0xA0, 0xA1, 0xA2}},
      {"raw write relay", raw_w, 4, true, {0x04, 0x20, 0xA0, 0xA1, 0xA2}},
  };
  for (const auto& c : cases) {
    uint8_t out[kFrameBufferSize] = {};
    size_t n = build_request_frame(c.address, c.t, data, c.relay, out);
    std::vector<uint8_t> expected = framed(c.body);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), expected) << c.name;
    EXPECT_EQ(n, request_frame_length(c.t)) << c.name;
  }
  // The write of three bytes with the alternative code in relay mode is 12 bytes long.
  uint8_t out[kFrameBufferSize];
  // Ten body bytes and two of CRC.
  EXPECT_EQ(build_request_frame(7, write3, data, true, out), 12u);
}

TEST(request_frame, templates_announce_the_length_the_builder_makes) {
  uint8_t data[256] = {};
  uint8_t out[kFrameBufferSize];
  for (uint8_t n : {0, 1, 32, 128, 240}) {
    auto r = request_template::read(0x0001, n, 0);
    auto w = request_template::write(0x0001, n, 1);
    // A read frame stays at 8 bytes whatever it asks for; a write frame grows with its data, up to
    // 249 bytes for 240.
    EXPECT_EQ(build_request_frame(1, r, data, false, out), r.request_frame_length);
    EXPECT_EQ(build_request_frame(1, w, data, false, out), w.request_frame_length);
  }
  request_template bad;
  bad.kind = static_cast<request_kind>(9);
  // A kind outside the enumeration gives length 0 and no frame.
  EXPECT_EQ(build_request_frame(1, bad, data, false, out), 0u);
}

TEST(answer_check, good_bad_exception_and_short_answers) {
  auto good = framed({0xFF, 0x03, 0x02, 0x11, 0x22});
  auto c = check_answer_crc(good.data(), good.size(), good.size());
  EXPECT_TRUE(c.crc_good);
  EXPECT_FALSE(c.exception);
  EXPECT_EQ(c.used_length, good.size());

  auto spoiled = good;
  spoiled[3] ^= 1;
  EXPECT_FALSE(check_answer_crc(spoiled.data(), spoiled.size(), spoiled.size()).crc_good);

  // An exception answer is checked as 5 bytes whatever length was expected.
  auto exc = framed({0x05, 0x83, 0x02});
  // Padded past the expected 37 bytes; 0x83 is function code 3 with its high bit set, which marks
  // an exception.
  exc.resize(40, 0xEE);
  c = check_answer_crc(exc.data(), exc.size(), 37);
  EXPECT_EQ(c.used_length, 5u);
  EXPECT_TRUE(c.crc_good);
  EXPECT_TRUE(c.exception);
  EXPECT_EQ(c.exception_code, 2);

  // Checked over more bytes than arrived: the missing bytes count as zeros and fail.
  c = check_answer_crc(good.data(), 4, good.size());
  // Three of the seven bytes are missing, among them both CRC bytes.
  EXPECT_FALSE(c.crc_good);

  // Nothing at all arrived.
  c = check_answer_crc(nullptr, 0, 8);
  EXPECT_FALSE(c.crc_good);
  EXPECT_EQ(c.used_length, 8u);
}

TEST(answer_check, a_read_may_stop_only_at_a_whole_exception_with_a_good_crc) {
  const auto exc = framed({0x05, 0x83, 0x02});
  auto spoiled = exc;
  spoiled[4] ^= 1;
  auto followed = exc;
  followed.push_back(0x55);
  const auto plain = framed({0xFF, 0x03, 0x02, 0x11, 0x22});
  // A read answer with three data bytes is 8 long; its first 5 never end the read even
  // when they happen to hold a valid CRC of the first three.
  const auto plain_head = framed({0xFF, 0x03, 0x03});
  struct complete_case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t count;
    bool complete;
  };
  const complete_case cases[] = {
      {"whole exception", exc, 5, true},
      {"exception with bytes after it", followed, 6, true},
      {"first four bytes of it", exc, 4, false},
      {"spoiled CRC", spoiled, 5, false},
      {"a plain answer", plain, plain.size(), false},
      {"a plain answer's head", plain_head, 5, false},
      {"nothing", {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty vector's data() may be null, so a count of 0 must be settled before a byte is read.
    EXPECT_EQ(is_complete_exception(c.bytes.data(), c.count), c.complete);
  }
}
