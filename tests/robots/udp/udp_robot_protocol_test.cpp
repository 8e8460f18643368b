// The datagram builders and readers of the robot's UDP protocol, against hand-made bytes.
#include "robots/udp/udp_robot_protocol.h"

#include <gtest/gtest.h>

#include <numeric>

#include "base/util/bytes.h"
#include "tests/robots/udp/fake_robot.h"

namespace vz {
namespace {

using namespace udp_robot_protocol;
using testing_udp::bytes;
using testing_udp::lines_answer;

// Checks the byte layout that the robot protocol's builders produce and what its readers accept,
// without any socket. Builders are run on made-up programs and line lists, and their output is
// read back field by field at fixed offsets, low byte first. Readers get well-formed datagrams
// plus copies cut short or altered in one field, and must return either the decoded values or an
// empty result. An offset at or past the program's end still yields a datagram: a bare header with
// count 0.
TEST(udp_robot_protocol, program_chunks_carry_offset_count_and_total) {
  bytes program(1100);
  std::iota(program.begin(), program.end(), uint8_t(0));
  struct {
    uint32_t offset;
    size_t count;
  } cases[] = {{0, 512}, {512, 512}, {1024, 76}, {1100, 0}, {5000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const bytes d = udp_robot_program_chunk(program, c.offset);
    ASSERT_EQ(d.size(), kChunkHeader + c.count);
    EXPECT_EQ(get_u16_at(d.data(), 0), kProgramChunk);
    EXPECT_EQ(get_u16_at(d.data(), 2), c.count);
    EXPECT_EQ(get_u32_at(d.data(), 4), c.offset);
    EXPECT_EQ(get_u32_at(d.data(), 8), 1100u);
    EXPECT_TRUE(std::equal(d.begin() + kChunkHeader, d.end(), program.begin() + std::min<size_t>(c.offset, 1100)));
  }
}

// The limit is tested before a line is added, not after, so the data may exceed 512 bytes by part
// of the last line.
TEST(udp_robot_protocol, lines_datagram_takes_lines_while_its_data_is_under_512_bytes) {
  struct {
    const char* name;
    std::vector<size_t> lengths;
    size_t first;
    size_t count;
    // Each line costs its text plus one length byte: 10 + 20 + 30 + 3 = 63.
    size_t data;
  } cases[] = {
      {"all fit", {10, 20, 30}, 0, 3, 63},
      // 510 bytes so far is under 512: one more line goes in, and the datagram ends there.
      {"one more line past 511", {254, 254, 100, 5}, 0, 3, 255 + 255 + 101},
      {"exactly 512 stops", {255, 255, 0, 7}, 0, 2, 512},
      {"from the middle", {10, 20, 30}, 1, 2, 52},
      {"a line above 255 goes cut", {300}, 0, 1, 256},
      {"nothing left", {10}, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    // A different letter per line makes a swapped or repeated line show up in the text comparison.
    for (size_t n : c.lengths) lines.push_back(std::string(n, char('a' + lines.size())));
    const udp_robot_lines_datagram d = udp_robot_lines_upload(lines, c.first);
    EXPECT_EQ(d.count, c.count);
    ASSERT_EQ(d.bytes.size(), kLinesHeader + c.data);
    EXPECT_EQ(get_u16_at(d.bytes.data(), 0), kLinesUpload);
    EXPECT_EQ(get_u16_at(d.bytes.data(), 2), c.data);
    EXPECT_EQ(get_u32_at(d.bytes.data(), 4), c.first);
    EXPECT_EQ(get_u32_at(d.bytes.data(), 8), c.count);
    size_t at = kLinesHeader;
    for (size_t i = 0; i < d.count; ++i) {
      const std::string& line = lines[c.first + i];
      // The length has to fit one byte, so a line of 300 is sent as 255 characters and takes 256
      // bytes.
      const size_t n = std::min<size_t>(line.size(), 255);
      // Stops the case on a mismatch, since the position of every later line is computed from this
      // length.
      ASSERT_EQ(d.bytes[at], n);
      EXPECT_EQ(std::string(d.bytes.begin() + at + 1, d.bytes.begin() + at + 1 + n), line.substr(0, n));
      at += n + 1;
    }
  }
}

TEST(udp_robot_protocol, lines_answers_are_read_only_within_the_datagram) {
  const bytes good = lines_answer(4, 9, {"W(1,2,3)\r\n", "\rEND"});
  bytes count_past_end = lines_answer(4, 9, {"a", "b"});
  put_u16_le(count_past_end.data(), 4, 3);
  bytes length_past_end = lines_answer(4, 9, {"abcdef"});
  // Leaves a length byte of 6 with only four characters behind it.
  length_past_end.resize(length_past_end.size() - 2);
  // Twelve bytes: the total's upper half is not there and reads as zero.
  bytes twelve = lines_answer(7, 0x01020304, {});
  twelve.resize(12);
  bytes eleven = twelve;
  eleven.resize(11);
  bytes other_code = good;
  put_u16_le(other_code.data(), 0, kLinesAck);

  const auto a = udp_robot_parse_lines_answer(good);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, 4u);
  EXPECT_EQ(a->total, 9u);
  // Carriage returns and line feeds at either end of a line are not part of its text.
  EXPECT_EQ(a->lines, (std::vector<std::string>{"W(1,2,3)", "END"}));

  const auto t = udp_robot_parse_lines_answer(twelve);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->first, 7u);
  // Of 0x01020304 only the low bytes 04 03 survive the cut, giving 0x0304.
  EXPECT_EQ(t->total, 0x0304u);
  EXPECT_TRUE(t->lines.empty());

  for (const bytes* bad : {&count_past_end, &length_past_end, &eleven, &other_code})
    EXPECT_FALSE(udp_robot_parse_lines_answer(*bad));
}

TEST(udp_robot_protocol, acknowledgements_and_text_lines) {
  bytes ack(8, 0);
  put_u16_le(ack.data(), 0, kChunkAck);
  put_u32_le(ack.data(), 4, 0x00050400);
  EXPECT_EQ(udp_robot_acknowledged(ack, kChunkAck), 0x00050400u);
  EXPECT_FALSE(udp_robot_acknowledged(ack, kLinesAck));
  // Six bytes are taken; the offset's missing upper bytes are zero, whatever the buffer
  // held before.
  bytes six(ack.begin(), ack.begin() + 6);
  // The offset travels as 00 04 05 00; the first two bytes alone make 0x0400.
  EXPECT_EQ(udp_robot_acknowledged(six, kChunkAck), 0x0400u);
  EXPECT_FALSE(udp_robot_acknowledged(bytes(ack.begin(), ack.begin() + 5), kChunkAck));

  // Two code bytes, the length, one more byte, then the text from index 4.
  bytes text = {0x02, 0x01, 200, 0, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(udp_robot_text_line(text), "hello");  // the length byte runs past: cut at the end
  text[2] = 3;
  EXPECT_EQ(udp_robot_text_line(text), "hel");
  // An empty text is still a text line; without the length byte, as in the next check, there is no
  // result at all.
  EXPECT_EQ(udp_robot_text_line(bytes{0x02, 0x01, 9}), "");
  EXPECT_FALSE(udp_robot_text_line(bytes{0x02, 0x01}));
  EXPECT_FALSE(udp_robot_text_line(bytes{0x03, 0x01, 1, 0, 'x'}));
  EXPECT_EQ(udp_robot_code(bytes{0x09, 0x01}), kLinesAnswer);
  EXPECT_FALSE(udp_robot_code(bytes{0x09}));

  const bytes request = udp_robot_lines_request(17);
  ASSERT_EQ(request.size(), 8u);
  EXPECT_EQ(get_u16_at(request.data(), 0), kLinesRequest);
  EXPECT_EQ(get_u16_at(request.data(), 2), 0);
  EXPECT_EQ(get_u32_at(request.data(), 4), 17u);
  EXPECT_EQ(udp_robot_announcement(), (bytes{0x01, 0x01}));
}

}  // namespace
}  // namespace vz
