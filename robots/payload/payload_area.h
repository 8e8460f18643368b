// The user payload area of the coordinates pack polled from device 0: the modem hands over
// one queued record at a time (sender's radio address, record length N, then N bytes: the
// 16-bit type code and the body). Each record is logged, forwarded, kept in the payload
// monitor's history of its sender and given to the handler of the sending device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

// Values of a sender's history: 0 to 255 one received byte, 256 the end of a record.
constexpr uint16_t kHistoryRecordEnd = 256;
constexpr size_t kHistoryLimit = 9999;
constexpr int32_t kPayloadAreaCapacity = 127;

// The payload monitor's model: the history of every sender seen, the address shown, the
// Pause toggle and the memo text the window shows. Lives as long as the program.
class user_payload_monitor {
 public:
  struct entry {
    uint8_t address = 0;
    std::vector<uint16_t> values;
  };

  // Appends a record's n bytes and its end mark; once a sender's history has grown past
  // the limit, each new record pushes out as many of the oldest values.
  void append(uint8_t address, const uint8_t* bytes, int32_t n);
  const std::vector<uint16_t>* history(uint8_t address) const;

  // The window's refresh: the caption and the memo from the shown address's history.
  void refresh();
  // Clear: empties the memo and the shown address's history.
  void clear();
  // The selected device changed.
  void show_address(uint8_t address);
  // A record the window shows at once (visible, its address shown, n > 0): one line.
  void note_shown_record(uint8_t address, const uint8_t* bytes, int32_t n);

  std::string caption() const;
  uint8_t shown_address = 0;
  bool paused = false;
  bool visible = false;
  std::string memo;
  // Counts memo changes, so that a window redraws only when the text changed.
  uint64_t memo_version = 0;

 private:
  std::vector<entry> entries_;
};

user_payload_monitor& payload_monitor();

// Takes one area: area[0] the sender, area[1] N, area[2 .. N+1] the record; length is the
// filled length the pack gave. Dropped when the monitor is paused, length < 2, or the
// record does not fit (N + 1 not below length, or past the capacity).
void handle_user_payload_area(const uint8_t* area, int32_t capacity, int32_t length);

// A record's bytes as the monitor writes them: two upper-case hexadecimal digits and a
// blank per byte.
std::string payload_hex_line(const uint8_t* bytes, int32_t n);

}  // namespace vz
