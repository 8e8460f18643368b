// The robot window's program files and the program's fingerprints: robot script files
// ("*.m", the first line may name the script after "@Name") beside the waypoint path
// files ("*.mpr"), both written and read whole by save_lines_at / load_lines_at; the list of named scripts of a
// folder; the checksum by which the window knows whether a robot already holds its
// waypoint program; the compiled script cut into device-file items; and the dead-reckoned
// preview of a program's motor moves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "robots/files/device_files.h"

namespace vz {

extern const char* const kRobotScriptExt;  // ".m"

// The chosen name with the kind's extension added when it holds no '.' in its last part.
std::string program_file_name(const std::string& chosen, const std::string& ext);

// The text after "@Name" in a script's first line, trimmed; empty when the line has none.
std::string script_display_name(const std::string& first_line);

struct robot_script_entry {
  std::string caption;  // " #01: Square"
  std::string path;
};
// Every "*.m" of the folder whose first line names it, in file-name order; unreadable files
// are skipped.
std::vector<robot_script_entry> scan_robot_scripts(const std::string& folder);

// CRC-16/MODBUS over 11 bytes per item (kind, the three values' low 16 bits, bytes 24 to
// 27); only the first 909 items count; an empty program gives 0.
uint16_t program_checksum(std::span<const tmove_program_item> items);

// The fields a robot keeps of an item: kind, values, start index, button, bytes 24 to 27.
bool same_robot_items(std::span<const tmove_program_item> a, std::span<const tmove_program_item> b);

// The compiled records as the lines of device file 9: chunks of 40 bytes, the last shorter.
constexpr size_t kScriptChunk = 40;
tdevice_file script_program_file(std::span<const uint8_t> records);

// The program's motor moves dead-reckoned from (0, 0) heading 0: a start point before the
// first move of kind 11 or 13, then one point per such move (kind, x, y rounded, button).
// distance_scale divides the tick counts of kind 11.
std::vector<tmove_program_item> odometry_preview_points(std::span<const tmove_program_item> items,
                                                        float distance_scale);

}  // namespace vz
