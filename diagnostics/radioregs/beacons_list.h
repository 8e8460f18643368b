// The list of the beacons and mobile beacons present in the network, one line each with
// the radio address, firmware, device type and short CPU id, and the text file it is
// saved to in the logs folder.
#pragma once

#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

// "rovik N7,    8.47.42    , CPU ID= 0A0B0C": the kind and address padded to 12
// characters, then firmware and type padded to 22; never longer than 255 characters.
std::string beacons_list_line(const trobot_vodudoduz_parameters& d);
// The active beacons and mobile beacons of the radio addresses 0 .. 254 in address order;
// the units on ports of their own and every other kind of device are left out. None
// without a list.
std::vector<std::string> beacons_list_lines(trobots_list* list);

// "beacons_list_2026_12_15_000.txt": the date stamp and the save counter (three digits at
// least).
std::string beacons_list_file_name(const std::string& date_stamp, int counter);
// Writes the lines, one per line, replacing the file; false with the reason when it
// cannot be written.
bool write_text_lines(const std::string& path, const std::vector<std::string>& lines, std::string* error);

}  // namespace vz
