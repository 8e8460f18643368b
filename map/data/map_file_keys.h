// The device keys of the map project file, block by block in file order, with the comment
// and blank lines between them: the writer walks these tables and the readers take the
// same keys back. Internal to the map file's writer and reader.
#pragma once

#include <span>

namespace vz::map_keys {

enum kind : char {
  kInt = 'i',
  kBool = 'b',
  kFloat = 'f',
  kComment = 'c',  // key holds the comment's text
  kBlank = '_',
};

struct line {
  kind type;
  const char* key;
  int decimals = 0;
  bool read = true;  // the readers take it back
};

std::span<const line> radio_block();
// From "US_Mode_of_work" to the plateau levels: the ultrasonic keys proper.
std::span<const line> ultrasound_block();
// From "Rovik_Height" to "Rovik_show_location_before_remapping": written at the end of the
// ultrasonic block, read by the beacon readers.
std::span<const line> beacon_extra_block();
// The interface keys after "COMM_settings_available"; "Approach_control_beacon" is the
// last, for devices that are not modems.
std::span<const line> comm_block();
// The modem keys after its identity block ("Freeze_map" is the map's own).
std::span<const line> modem_block();

}  // namespace vz::map_keys
