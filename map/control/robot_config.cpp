/*
 * Reads the text of a robot config file line by line into robot_config_values. Nothing counts
 * until the header line is found; after that, section headings decide whether an address belongs
 * to the master or the slave, and value_after turns the rest of a labelled line into a number. The
 * first bad number ends the reading with an error.
 */
#include "map/control/robot_config.h"

#include <charconv>

#include "base/settings/settings_readers.h"

namespace vz {

namespace {

// The text after the first skip characters, trimmed, as a whole number.
bool value_after(const std::string& line, size_t skip, int32_t& out) {
  const std::string text(trim_below_33(skip < line.size() ? std::string_view(line).substr(skip) : std::string_view()));
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, out);
  // Refuses empty text, a number too large for int32_t and trailing characters: "12" passes, "12a"
  // does not.
  return ec == std::errc() && end == last && first != last;
}

}  // namespace

// A missing header is no error: the result is true with out.found false, so callers must check
// both. On failure, out keeps the values read before the bad line.
bool read_robot_config(const std::string& text, robot_config_values& out, std::string& error) {
  out = {};
  int section = 0;
  size_t at = 0;
  int line_number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!out.found) {
      if (line.find("Kubrel-2 config file") != std::string::npos) {
        out.found = true;
        out.robot_name = "Kubrel-2";
      }
      continue;
    }
    // Values under this heading are passed over; without its own section number, an address there
    // would overwrite that of the rovik section before it.
    if (line.find("Odometry:") != std::string::npos) {
      section = 3;
      continue;
    }
    if (line.find("Master rovik:") != std::string::npos) {
      section = 1;
      continue;
    }
    if (line.find("Slave rovik:") != std::string::npos) {
      section = 2;
      continue;
    }
    bool ok = true;
    // The skip is the label's length counted from the start of the line, so the label must stand
    // first: "Address: 12" leaves " 12".
    if (line.find("Address:") != std::string::npos) {
      if (section == 1) ok = value_after(line, 8, out.master);
      if (section == 2) ok = value_after(line, 8, out.slave);
    }
    if (section == 1) {
      if (ok && line.find("Band:") != std::string::npos) ok = value_after(line, 5, out.band);
      if (ok && line.find("Profile:") != std::string::npos) ok = value_after(line, 8, out.profile);
      if (ok && line.find("Radio channr:") != std::string::npos) ok = value_after(line, 13, out.radio_channel);
      if (ok && line.find("Radio profile:") != std::string::npos) ok = value_after(line, 14, out.radio_profile);
    }
    // Counts from 1 and includes the lines before the header, so the number matches the line in
    // the file.
    if (!ok) {
      error = "invalid value at line " + std::to_string(line_number);
      return false;
    }
  }
  return true;
}

}  // namespace vz
