// Arbitrary datagrams as a robot on the Wi-Fi network might send them, read by every
// reader of the robot protocol, and the same bytes as a program and as source lines for
// the builders. Nothing is read past the datagram; what a reader gives back lies within
// it; a built chunk or lines datagram holds what it announces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "robots/udp/udp_robot_protocol.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

uint32_t u32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vz;
  using namespace vz::udp_robot_protocol;
  // An exact copy: the sanitizer sees any read past the datagram's last byte.
  const std::vector<uint8_t> datagram(data, data + size);
  const std::span<const uint8_t> d(datagram);

  check(udp_robot_code(d).has_value() == (size >= 2));
  if (const auto text = udp_robot_text_line(d)) {
    check(size >= 3);
    check(text->size() <= size_t(datagram[2]));
    check(text->empty() || (reinterpret_cast<const uint8_t*>(text->data()) >= datagram.data() + 4 &&
                            reinterpret_cast<const uint8_t*>(text->data()) + text->size() <= datagram.data() + size));
  }
  for (uint16_t code : {kChunkAck, kLinesAck})
    if (udp_robot_acknowledged(d, code)) check(size >= kAckMinimum);
  if (const auto answer = udp_robot_parse_lines_answer(d)) {
    size_t bytes = 0;
    for (const std::string& line : answer->lines) {
      check(line.find_first_of("\r\n") == std::string::npos);
      bytes += line.size() + 1;
    }
    check(size >= kLinesAnswerMinimum);
    check(answer->lines.empty() || kLinesAnswerHeader + bytes <= size);
  }

  // The same bytes as a program: the chunks join back into it.
  std::vector<uint8_t> joined;
  for (uint32_t offset = 0; offset < size; offset += kChunkBytes) {
    const std::vector<uint8_t> chunk = udp_robot_program_chunk(d, offset);
    check(chunk.size() <= kChunkHeader + kChunkBytes);
    check(u32(chunk, 8) == size && u32(chunk, 4) == offset);
    joined.insert(joined.end(), chunk.begin() + kChunkHeader, chunk.end());
  }
  check(joined == datagram);

  // And as source lines: every line goes out exactly once, in order.
  std::vector<std::string> lines(1);
  for (uint8_t b : datagram) {
    if (b == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(char(b));
  }
  size_t next = 0;
  while (next < lines.size()) {
    const udp_robot_lines_datagram out = udp_robot_lines_upload(lines, next);
    check(out.count > 0);
    check(u32(out.bytes, 4) == next && u32(out.bytes, 8) == out.count);
    size_t at = kLinesHeader;
    for (size_t i = 0; i < out.count; ++i) {
      const size_t n = out.bytes[at];
      check(lines[next + i].compare(0, n, std::string(out.bytes.begin() + at + 1, out.bytes.begin() + at + 1 + n)) == 0);
      at += n + 1;
    }
    check(at == out.bytes.size());
    next += out.count;
  }
  return 0;
}
