/*
 * Helpers for the device commands: they turn argument text into checked values, find a device
 * record by radio address, and mark changed rows for writing. Text that does not parse comes back
 * as -1 or an empty optional, and a failed lookup as null, so a caller has to test the result
 * before using it. The two lookups differ in the records they accept.
 */
#include "automation/commands/command_devices.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "automation/command_file/command_files.h"
#include "devices/links/device_links.h"
#include "base/settings/settings_writer.h"
#include "devices/params/parameter_row.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

command_rest split_at_first_blank(std::string_view line) {
  command_rest out;
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) {
    out.word = std::string(line);
    return out;
  }
  out.word = std::string(line.substr(0, blank));
  out.rest = trim_command_text(line.substr(blank + 1));
  out.has_blank = true;
  return out;
}

int64_t number_or_minus_one(std::string_view text) { return whole_number(text).value_or(-1); }

std::optional<double> decimal_number(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  // from_chars takes no leading '+', so it is stepped over. The whole text must then be used up:
  // "1,5" gives 1.5, while "1,234.5" becomes "1.234.5" and gives none.
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> radio_address_of(std::string_view text, bool device0_allowed) {
  const auto n = whole_number(text);
  // The range is tested before the narrowing to int32_t, so a huge number is refused and cannot
  // wrap into a valid address.
  if (!n || *n < (device0_allowed ? 0 : 1) || *n > 254) return std::nullopt;
  return int32_t(*n);
}

bool device_on_network(const trobot_vodudoduz_parameters& d) {
  return d.active || d.sleeping || d.version_known;
}

trobot_vodudoduz_parameters* device_by_radio_address(int32_t address) {
  trobots_list* list = robots_list();
  if (!list || address < 1) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    // Unlike find_active_device, this also matches sleeping devices and those whose version is
    // known, and it leaves out ext units.
    if (!found && !d.is_device0() && !is_ext_unit(&d) && d.radio_address == address && device_on_network(d))
      found = &d;
  });
  return found;
}

trobot_vodudoduz_parameters* find_active_device(int32_t address) {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && d.active && d.radio_address == address) found = &d;
  });
  return found;
}

bool device_list_has_devices() {
  trobots_list* list = robots_list();
  return list && list->device0() && list->device(1);
}

std::string name_of(const trobot_vodudoduz_parameters& d) { return device_display_name(&d); }

void mark_row_changed(tvodudoduz_parameter& row) {
  row.set_modified_as(true, true);
  row.mark_for_write();
}

std::string upper_ascii(std::string text) {
  // Only a..z change; other bytes, such as those of UTF-8 letters, stay as they are.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

void command_journal(const std::string& text) { journal(text); }

bool write_settings_now() { return write_settings_file(); }

std::string settings_not_written(const std::string& word) {
  return "ERROR " + word + ": global_params.ini could not be written - nothing changed";
}

}  // namespace vz
