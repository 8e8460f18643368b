// The robot settings as device files: file 8 carries the motion settings, file 7 the
// range-sensor alarms, each as one line whose bytes the model's layout takes from the
// settings rows. A received line is checked whole (its length, the file's checksum, every
// value against its row's range) before any row takes a value, so a bad file changes no
// row; rows set from a file the device vouched for carry confirmation mark 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "robots/files/device_files.h"
#include "robots/payload/user_payload.h"

namespace vz {

struct trobot_settings_rows;
class tvodudoduz_parameter;

// The length of the model's line of the file, 0 when the model keeps no such file:
// file 8 32 (kubrel), 39 (q58), 51 (Kubrel-2); file 7 24 (q58), 29 (Kubrel-2).
size_t settings_line_length(device_file_id id, payload_class model);

// The line from the rows. False, with the first missing row's place, when a row the layout
// needs does not exist; the line is then left as it was.
bool encode_settings_line(device_file_id id, payload_class model, const trobot_settings_rows& rows,
                          std::vector<uint8_t>& line, std::string& error);

// Sets the rows from a received line (bytes past the layout are ignored; the Kubrel-2
// motion layout carries no stop distance, which becomes 0). False with the reason, and no
// row changed, when the line is shorter than the layout, a row is missing, or a value lies
// outside its row's range.
bool decode_settings_line(device_file_id id, payload_class model, trobot_settings_rows& rows,
                          std::span<const uint8_t> line, std::string& error);

// The file's one line from the rows, with its checksum; the file is untouched on failure.
bool fill_settings_file(tdevice_file& file, payload_class model, const trobot_settings_rows& rows,
                        std::string& error);

// A read file into the rows: refused whole unless it was read, its checksum is the one the
// device reported and its line decodes.
bool apply_settings_file(const tdevice_file& file, payload_class model, trobot_settings_rows& rows,
                         std::string& error);

// The rows a model's file carries (for clearing their modified marks once it is written).
std::vector<tvodudoduz_parameter*> settings_file_rows(device_file_id id, payload_class model,
                                                      const trobot_settings_rows& rows);

}  // namespace vz
