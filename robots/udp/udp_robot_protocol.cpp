/*
 * Turns program bytes and source lines into datagrams and reads the robot's datagrams back, with
 * no socket and no state of its own. Builders start from a zero-filled buffer that already holds
 * the code and then write their fields at fixed offsets. Readers check size and code first and
 * return nothing for a datagram they don't accept.
 */
#include "robots/udp/udp_robot_protocol.h"

#include <algorithm>

#include "base/util/bytes.h"
#include "wire/bytes.h"

namespace vz {

using namespace udp_robot_protocol;

namespace {

// Fields read through the view: bytes past the datagram's end count as zero, so that a
// short datagram never reads what an earlier, longer one left behind.
tessaro::byte_view view_of(std::span<const uint8_t> d) { return tessaro::byte_view(d.data(), d.size()); }

std::vector<uint8_t> with_code(uint16_t code, size_t size) {
  std::vector<uint8_t> d(size, 0);
  put_u16_le(d.data(), 0, code);
  return d;
}

}  // namespace

std::optional<uint16_t> udp_robot_code(std::span<const uint8_t> datagram) {
  if (datagram.size() < 2) return std::nullopt;
  return view_of(datagram).u16(0);
}

std::vector<uint8_t> udp_robot_announcement() { return with_code(kAnnounce, 2); }

std::vector<uint8_t> udp_robot_program_chunk(std::span<const uint8_t> program, uint32_t offset) {
  // Comparing first keeps the subtraction from wrapping; an offset at or past the end gives a bare
  // header. A 1200-byte program at offset 1024 gives 176 bytes in a 188-byte datagram.
  const size_t count = offset < program.size() ? std::min(kChunkBytes, program.size() - offset) : 0;
  std::vector<uint8_t> d = with_code(kProgramChunk, kChunkHeader + count);
  put_u16_le(d.data(), 2, uint32_t(count));
  put_u32_le(d.data(), 4, offset);
  put_u32_le(d.data(), 8, uint32_t(program.size()));
  if (count) std::copy_n(program.begin() + offset, count, d.begin() + kChunkHeader);
  return d;
}

std::optional<uint32_t> udp_robot_acknowledged(std::span<const uint8_t> datagram, uint16_t code) {
  // A datagram of 6 bytes holds just the low half of the value; the upper half then reads as zero.
  if (datagram.size() < kAckMinimum || udp_robot_code(datagram) != code) return std::nullopt;
  return view_of(datagram).u32(4);
}

udp_robot_lines_datagram udp_robot_lines_upload(const std::vector<std::string>& lines, size_t first) {
  udp_robot_lines_datagram out;
  out.bytes = with_code(kLinesUpload, kLinesHeader);
  size_t data = 0;
  // The limit is tested before a line is added, so the last line may pass it: 9-character lines
  // take 10 bytes each and stop after 52 lines, at 520. The first line is taken whatever its
  // length, so count is zero only when first is past the end.
  for (size_t i = first; i < lines.size() && data < kLinesDataLimit; ++i) {
    const size_t n = std::min(lines[i].size(), kMaxLineLength);
    out.bytes.push_back(uint8_t(n));
    out.bytes.insert(out.bytes.end(), lines[i].begin(), lines[i].begin() + std::ptrdiff_t(n));
    data += n + 1;
    ++out.count;
  }
  // These fields wait for the loop because they hold its totals.
  put_u16_le(out.bytes.data(), 2, uint32_t(data));
  put_u32_le(out.bytes.data(), 4, uint32_t(first));
  put_u32_le(out.bytes.data(), 8, uint32_t(out.count));
  return out;
}

std::vector<uint8_t> udp_robot_lines_request(uint32_t first) {
  std::vector<uint8_t> d = with_code(kLinesRequest, 8);
  put_u32_le(d.data(), 4, first);
  return d;
}

std::optional<udp_robot_lines_answer> udp_robot_parse_lines_answer(std::span<const uint8_t> datagram) {
  if (datagram.size() < kLinesAnswerMinimum || udp_robot_code(datagram) != kLinesAnswer) return std::nullopt;
  udp_robot_lines_answer a;
  const tessaro::byte_view v = view_of(datagram);
  const uint32_t count = v.u16(4);
  a.first = v.u32(6);
  a.total = v.u32(10);
  size_t at = kLinesAnswerHeader;
  for (uint32_t i = 0; i < count; ++i) {
    // A count larger than the lines present ends here, and the whole answer is dropped, including
    // the lines already read.
    if (at >= datagram.size()) return std::nullopt;
    const size_t n = datagram[at++];
    // The position is at most the size here, so the subtraction can't wrap: in a 20-byte datagram
    // with the position at 15, a length of 6 is refused.
    if (n > datagram.size() - at) return std::nullopt;
    std::string line;
    line.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      const char c = char(datagram[at + k]);
      if (c != '\r' && c != '\n') line.push_back(c);
    }
    a.lines.push_back(std::move(line));
    // Moves by the announced length, not by the length of the stored line, which may have lost
    // characters.
    at += n;
  }
  return a;
}

std::optional<std::string_view> udp_robot_text_line(std::span<const uint8_t> datagram) {
  if (datagram.size() < 3 || udp_robot_code(datagram) != kTextLine) return std::nullopt;
  const size_t n = datagram[2];
  // A 3-byte datagram has no byte 4, so the start is pulled back to its end and the text is empty.
  const size_t start = std::min<size_t>(4, datagram.size());
  const size_t length = std::min(n, datagram.size() - start);
  // The view points into the datagram's own bytes and is valid only as long as they are.
  return std::string_view(reinterpret_cast<const char*>(datagram.data()) + start, length);
}

}  // namespace vz
