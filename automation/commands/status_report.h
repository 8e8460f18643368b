// The "status" report: the bound unit and every present device, as a script reads it
// before it sends device commands; and the text helpers that build its fields, which other
// commands use as well.
#pragma once

#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;

std::string device_link_state_text(const trobot_vodudoduz_parameters& d);
std::string device_version_text(const trobot_vodudoduz_parameters& d);
std::string device_position_text(const trobot_vodudoduz_parameters& d);
std::string device_cpu_text(const trobot_vodudoduz_parameters& d);
std::string device_cpu_full_text(const trobot_vodudoduz_parameters& d);
std::string device_defaults_text(const trobot_vodudoduz_parameters& d);
std::string device_state_raw_text(const trobot_vodudoduz_parameters& d);

// The report's lines, the first without its time stamp.
std::vector<std::string> status_report_lines();
// Writes the report into the result file.
void status_report();

}  // namespace vz
