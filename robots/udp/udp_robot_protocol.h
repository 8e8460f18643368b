// The datagrams a robot on the Wi-Fi network and the workstation exchange: the
// workstation's announcement, the robot's text lines and keep-alives, a compiled program
// sent in acknowledged chunks, the program's source lines sent and read back. All fields
// are little-endian and every datagram starts with its 16-bit code.
//
// The readers take the bytes that arrived and nothing more: a field the datagram is too
// short to hold reads as zero, and a line whose length runs past the end is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

namespace udp_robot_protocol {

constexpr uint16_t kAnnounce = 257;      // workstation -> robot: the code alone
constexpr uint16_t kTextLine = 258;      // robot -> workstation: byte 2 length, text from byte 4
constexpr uint16_t kKeepAlive = 259;     // robot -> workstation: the code alone
constexpr uint16_t kProgramChunk = 260;  // workstation -> robot
constexpr uint16_t kChunkAck = 261;      // robot -> workstation: offset at bytes 4..7
constexpr uint16_t kLinesUpload = 262;   // workstation -> robot
constexpr uint16_t kLinesAck = 263;      // robot -> workstation: first line index at bytes 4..7
constexpr uint16_t kLinesRequest = 264;  // workstation -> robot
constexpr uint16_t kLinesAnswer = 265;   // robot -> workstation

// The port a robot listens on and the one the workstation receives on.
constexpr uint16_t kRobotPort = 49999;

constexpr size_t kChunkBytes = 512;       // program bytes in one chunk at most
constexpr size_t kChunkHeader = 12;
constexpr size_t kLinesDataLimit = 512;   // a lines datagram takes lines while its data is below this
constexpr size_t kLinesHeader = 12;
constexpr size_t kLinesAnswerHeader = 14;
constexpr size_t kAckMinimum = 6;          // shortest acknowledgement taken
constexpr size_t kLinesAnswerMinimum = 12;  // shortest lines answer taken
constexpr size_t kMaxLineLength = 255;     // a line's length travels in one byte

}  // namespace udp_robot_protocol

// The datagram's code; nothing for less than two bytes.
std::optional<uint16_t> udp_robot_code(std::span<const uint8_t> datagram);

std::vector<uint8_t> udp_robot_announcement();

// The chunk of the program at the offset: min(512, size - offset) bytes, the offset and
// the program's whole length. Nothing past the program's end is sent.
std::vector<uint8_t> udp_robot_program_chunk(std::span<const uint8_t> program, uint32_t offset);

// The offset (261) or first line index (263) an acknowledgement of that code carries;
// nothing for another code or fewer than 6 bytes.
std::optional<uint32_t> udp_robot_acknowledged(std::span<const uint8_t> datagram, uint16_t code);

// One lines datagram from the line at first: lines are taken while the line data so far
// is under 512 bytes, each as its length byte and its characters (a line longer than 255
// characters goes cut to 255). count is how many lines it carries.
struct udp_robot_lines_datagram {
  std::vector<uint8_t> bytes;
  size_t count = 0;
};
udp_robot_lines_datagram udp_robot_lines_upload(const std::vector<std::string>& lines, size_t first);

// The request for the lines from first on.
std::vector<uint8_t> udp_robot_lines_request(uint32_t first);

// A lines answer: its first line index, the total the robot holds and its lines with
// carriage returns and line feeds taken out. Nothing when it is no lines answer, is
// shorter than 12 bytes, or announces more line bytes than it holds.
struct udp_robot_lines_answer {
  uint32_t first = 0;
  uint32_t total = 0;
  std::vector<std::string> lines;
};
std::optional<udp_robot_lines_answer> udp_robot_parse_lines_answer(std::span<const uint8_t> datagram);

// The text of a text line: the characters its length byte announces, cut at the end of
// the datagram. Nothing when it is no text line or lacks the length byte.
std::optional<std::string_view> udp_robot_text_line(std::span<const uint8_t> datagram);

}  // namespace vz
