// What the device commands share: reading their arguments as the answers quote them, the
// two ways a command finds its device, the texts of booleans and numbers, and the journal
// line of a change. Every device command reaches its device through the device list and its
// request items, never around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/command_file/command_args.h"
#include "automation/commands/command_text.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;
class tvodudoduz_parameter;

// The line split at its first blank: the text before it, and the trimmed rest; has_blank
// tells a bare word from a word with an empty rest.
struct command_rest {
  std::string word;
  std::string rest;
  bool has_blank = false;
};
command_rest split_at_first_blank(std::string_view line);

// A whole decimal integer (whole_number), with anything that is not one read as -1 (as the
// answers quote it).
int64_t number_or_minus_one(std::string_view text);
// A decimal number with ',' or '.' as its separator; none for anything else.
std::optional<double> decimal_number(std::string text);

// A radio address 1..254 (0..254 with device0_allowed), else none.
std::optional<int32_t> radio_address_of(std::string_view text, bool device0_allowed = false);

// Whether the network has a device behind the record: the list keeps a record for every
// address, so one that never answered, was never listed awake or asleep, is no device.
bool device_on_network(const trobot_vodudoduz_parameters& d);
// The first device record among devices 1 upward whose radio address is the address and
// that is on the network (the bound unit is never matched).
trobot_vodudoduz_parameters* device_by_radio_address(int32_t address);
// The first active device record, device 0 included, at the radio address.
trobot_vodudoduz_parameters* find_active_device(int32_t address);
// Whether the device list exists and has devices besides the bound unit.
bool device_list_has_devices();

// The device's display name as the answers give it.
std::string name_of(const trobot_vodudoduz_parameters& d);

// A row changed by a command: marked modified as the operator's edit and for the next
// write of its block.
void mark_row_changed(tvodudoduz_parameter& row);
std::string upper_ascii(std::string text);

// One line of the event journal.
void command_journal(const std::string& text);

// Sets a program setting, writes the settings file and keeps the new value only when the
// file was written; false (the old value back) otherwise.
template <class T>
bool persist_setting(T& field, T value);
bool write_settings_now();

template <class T>
bool persist_setting(T& field, T value) {
  const T old = field;
  field = value;
  if (write_settings_now()) return true;
  field = old;
  return false;
}

// The answer of a setting that could not be written.
std::string settings_not_written(const std::string& word);

}  // namespace vz
