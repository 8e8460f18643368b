// The waypoint language: one movement item per text line, as the operator writes a robot's
// simple program ("F(100)", "P(2.5,3)", "W01(120,-40,0)", "dp(1000,1000,50,-50)", ...),
// read into movement items and written back. Reading says why a line was refused, so the
// robot window can point the operator at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/device_helpers/move_program_item.h"



namespace vz {

// The movement kinds of the language.
enum move_item_kind : uint8_t {
  kMoveForward = 0,
  kMoveBackward = 1,
  kMoveClockwise = 2,
  kMoveCounterclockwise = 3,
  kMovePause = 4,
  kMoveReturn = 5,
  kMovePoint = 6,  // the map's waypoint kind
  kMoveV = 7,
  kMoveG = 10,  // value1 = 1: run forever
  kMoveMotors = 11,
  kMoveAr = 13,
  kMoveEmpty = 255,
};

constexpr int32_t kPauseForever = 0x7FFF;
constexpr int32_t kAnyButton = 255;
// Motors command flags in value2 / value3.
constexpr int32_t kUsePidFlag = 0x8000, kStopSameTimeFlag = 0x8000;
// The tick counts travel as 23 bits: a low byte and 15 bits beside the flag.
constexpr int32_t kMaxMotorTicks = 0x7FFFFF;

// The item's fields under the language's names. The map's waypoint editor calls the same
// words x, y, z (whole centimetres) and link (the button index).
inline int32_t& value1(tmove_program_item& i) { return i.x; }
inline int32_t& value2(tmove_program_item& i) { return i.y; }
inline int32_t& value3(tmove_program_item& i) { return i.z; }
inline int32_t value1(const tmove_program_item& i) { return i.x; }
inline int32_t value2(const tmove_program_item& i) { return i.y; }
inline int32_t value3(const tmove_program_item& i) { return i.z; }
inline int32_t& button_index(tmove_program_item& i) { return i.link; }
inline int32_t button_index(const tmove_program_item& i) { return i.link; }
inline uint8_t& start_index(tmove_program_item& i) { return i.byte16; }
inline uint8_t& extra_flag(tmove_program_item& i) { return i.bytes24[0]; }
inline uint8_t& left_low(tmove_program_item& i) { return i.bytes24[1]; }
inline uint8_t& right_low(tmove_program_item& i) { return i.bytes24[2]; }
inline uint8_t left_low(const tmove_program_item& i) { return i.bytes24[1]; }
inline uint8_t right_low(const tmove_program_item& i) { return i.bytes24[2]; }

// The line an item was read from (at most 255 bytes, kept with its length byte).
std::string item_source(const tmove_program_item& item);
void set_item_source(tmove_program_item& item, std::string_view text);

// The text of an item of kinds 0-4, 7, 10, 11 and 13; "" for every other kind (return,
// point, empty), which get their lines elsewhere.
std::string waypoint_item_text(const tmove_program_item& item);
// A point's text: "W" + (index + 1), or "M" + (button + 1) for a button point, at least two
// digits, then "(x,y,z)".
std::string waypoint_point_text(const tmove_program_item& item, int32_t index);

// The robot window's two check boxes that a motors command line takes its flags from.
struct waypoint_read_options {
  bool use_pid = false;
  bool stop_same_time = false;
};

enum class waypoint_line_kind {
  item,         // the line is a movement item
  skipped,      // one character or less after trimming
  run_forever,  // the line "Run forever"
  invalid,
};

struct waypoint_line_reading {
  waypoint_line_kind kind = waypoint_line_kind::invalid;
  tmove_program_item item{};
  std::string reason;  // why an invalid line was refused
};

// Reads one line of the language; the line "Return" (any case) is the step back to the start.
waypoint_line_reading read_waypoint_line(std::string_view line, const waypoint_read_options& options = {});

// A whole program's text read line by line, stopping at the first line that does not read.
struct waypoint_program_reading {
  std::vector<tmove_program_item> items;  // those read before any failure
  bool run_forever = false;               // a "Run forever" line was met
  bool ok = true;
  int32_t failed_line = 0;  // 1-based
  std::string failed_text;  // the line as it stands
  std::string reason;
};

// Every item takes the start index in byte 16; a successful reading with "Run forever"
// anywhere in it ends with one kind-10 item (value1 = 1, button 0).
waypoint_program_reading read_waypoint_program(const std::vector<std::string>& lines, uint8_t start,
                                               const waypoint_read_options& options = {});

}  // namespace vz
