/*
 * Checks a firmware file's name against the device it is meant for, and words the same rule for
 * the operator. The target is first mapped to a family code, the code picks a row of a constant
 * table, and the bare file name is searched for the row's fragments. The check and the rule text
 * go through the same three helpers (the code, the any-name exemption and the row lookup), so a
 * change in one of them reaches both. Nothing is stored between calls.
 */
#include "firmware/fw_name_match.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

// The lists only refer to arrays that live as long as the table they initialise. A row filled by
// assigning braced lists to it later would be left pointing at arrays that are gone.
struct name_row {
  std::initializer_list<int> types;
  std::initializer_list<std::string_view> fragments;  // one must occur, case ignored
  std::initializer_list<std::string_view> never;      // none may occur, case kept
};

// The first row that lists a type code decides.
const name_row kNameTable[] = {
    {{22, 23}, {"beacon_hwv23", "beacon_hvw23", "beacon_hw23", "Beacon_hw23", "stm32f0_beacon_rom"}, {}},
    {{30, 31}, {"beacon_hwv27", "beacon_hvw27", "beacon_hw27", "Beacon_hw27", "stm32f0_beacon_rom"}, {}},
    {{36}, {"Beacon_Tisk_TX_9", "stm32f0_beacon_rom"}, {}},
    {{1036}, {"beacon_hw62_tisk_tx", "Beacon_Tisk_TX_2_9", "stm32f0_beacon_rom"}, {}},
    {{37}, {"beacon_gravik_tx", "stm32f0_beacon_rom"}, {}},
    {{24}, {"modem_hwv23", "modem_hvw23", "modem_hw23", "modem_hw27", "Modem_hw27", "stm32f0_modem_rom"}, {}},
    {{48}, {"modem_hw32", "uwb_modem_hw50", "uwb_beacon_hw50", "Modem_hw32", "stm32l4_modem_fw"}, {}},
    {{32},
     {"beacon_tisk_rx", "imu_sensor_tisk_rx", "Beacon_Tisk_RX", "Mendrap_", "Soltiva_", "Lenvu_", "Nuvrin_", "Pazzok_",
      "Frenn_", "Orbalt_", "Board5x05"},
     {}},
    {{41}, {"beacon_gravik_rx", "ultrasound"}, {}},
    {{42, 43},
     {"lumetor_hwv60", "lumetor_hw60", "Lumetor_9", "Lumetor_Outdoor", "Lumetor_Kubrel", "Lumetor_IMU",
      "Lumetor_1_2_3_9", "Lumetor_1_2_3_Outdoor", "Board5x05"},
     {"gravik", "Gravik"}},
    {{56, 57}, {"Lumetor_4_9", "Lumetor_4_Outdoor", "Lumetor_4_IMU", "stm32h7_beacon_fw"}, {"gravik", "Gravik"}},
    {{44, 45},
     {"lumetor_gravik", "gravik_lumetor", "gravik_rx_beacon", "gravik_rs485_ref_beacon", "Gravik_RX", "Gravik_Lumetor",
      "Board5x05"},
     {}},
    {{58, 59},
     {"Gravik__RX_4_9", "Gravik__Lumetor_4", "Gravik__RX_4_with_Omni", "Gravik__RS485_ref_4", "Gravik__RX_4_with_Horn",
      "stm32h7_beacon_fw"},
     {}},
    {{47}, {"imu_sensor_tisk_rx", "beacon_tisk_rx", "Board5x05"}, {}},
    {{46}, {"hubrex", "stm32f0_hubrex_rom"}, {}},
    {{54}, {"hubrex", "stm32f0_hubrex_rom"}, {}},
    {{50}, {"kubrel_odo", "kubrel2_odo", "stm32l4_small_robot_motors"}, {}},
    {{55}, {"lidars"}, {}},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for non-ASCII letters in a file name.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool has(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The table's code for the target: a few units share another family's files.
int family_code(const trobot_vodudoduz_parameters& d) {
  int code = d.type_code;
  // Variant 0 of type 36 stays on row 36; any other variant is looked up under 1036, which has its
  // own fragments.
  if (code == 36 && d.variant != 0) return 1036;
  if (code == 56 && d.is_in_bootloader() && d.firmware_version_number() == 8110) return 58;
  // The variant's value above its low four bits decides: 0x53 >> 4 is 5, so that unit is checked
  // against row 42 and its refused words apply too, while 0x30 >> 4 is 3 and stays on row 48.
  if (code == 48 && ((d.variant >> 4) == 4 || (d.variant >> 4) == 5)) return 42;
  return code;
}

}  // namespace

namespace {

// Returns a pointer into the static table, or null when no row lists the code; both callers handle
// the null.
const name_row* row_for(int code) {
  const auto row = std::find_if(std::begin(kNameTable), std::end(kNameTable), [&](const name_row& r) {
    return std::find(r.types.begin(), r.types.end(), code) != r.types.end();
  });
  return row == std::end(kNameTable) ? nullptr : row;
}

// Has to be asked before the row lookup: codes 0 and 255 stand in no row, so the lookup alone
// would refuse every name for them.
bool takes_any_name(const trobot_vodudoduz_parameters& target, int code) {
  return code == 0 || code == 255 || target.is_in_bootloader();
}

}  // namespace

bool fw_file_name_matches_device(const std::string& file_name, const trobot_vodudoduz_parameters* target) {
  if (!target) return false;
  const int code = family_code(*target);
  if (takes_any_name(*target, code)) return true;
  const name_row* row = row_for(code);
  if (!row) return false;
  // Either kind of slash ends the folder part, so a folder's name can neither satisfy nor spoil
  // the check: "gravik/Lumetor_9.hex" is judged as "Lumetor_9.hex".
  const size_t slash = file_name.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  // Refused words come before the fragments and win over them: for type 42, "Lumetor_9_Gravik.hex"
  // fails although it contains a fitting fragment.
  for (std::string_view word : row->never) {
    if (has(name, word)) return false;
  }
  // The two beacons of the second robot generation share a row; their files say which.
  if (device_is_kubrel2_master_beacon(target->type_code, target->variant)) {
    // A name with neither word is refused just like one with the wrong word or with both, so the
    // file has to state its role outright.
    if (has(name, "slave") || has(name, "Slave") || !(has(name, "master") || has(name, "Master"))) return false;
  } else if (device_is_kubrel2_slave_beacon(target->type_code, target->variant)) {
    if (has(name, "master") || has(name, "Master") || !(has(name, "slave") || has(name, "Slave"))) return false;
  }
  // Both sides are lowered, so table entries that differ only in case count as one, and a fragment
  // may stand anywhere in the name.
  const std::string lowered = lower(name);
  return std::any_of(row->fragments.begin(), row->fragments.end(),
                     [&](std::string_view f) { return has(lowered, lower(f)); });
}

std::string fw_file_name_rule(const trobot_vodudoduz_parameters* target) {
  if (!target) return {};
  const int code = family_code(*target);
  if (takes_any_name(*target, code)) return "Any file name is accepted for this device.";
  const name_row* row = row_for(code);
  // Names the device's own type code rather than the mapped family code, which the operator would
  // not recognise.
  if (!row) return "No firmware file name is known for this device type (" + std::to_string(target->type_code) + ").";
  // The fragments compared without case: each is listed once, as written in lower case.
  std::vector<std::string> words;
  for (std::string_view f : row->fragments) {
    const std::string w = lower(f);
    // Keeps the table's order and drops repeats: the five fragments of type 22 become four, since
    // "Beacon_hw23" lowers to the "beacon_hw23" already listed.
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  }
  std::string text = "File name rule for this device: the name must contain one of ";
  for (size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + words[i];
  text += " (upper or lower case)";
  if (row->never.size() > 0) {
    std::string never;
    // These words are shown as the table spells them because the check compares them with case.
    for (std::string_view w : row->never) never += (never.empty() ? "" : ", ") + std::string(w);
    text += ", and none of " + never;
  }
  if (device_is_kubrel2_master_beacon(target->type_code, target->variant))
    text += ", and say Master (never Slave)";
  else if (device_is_kubrel2_slave_beacon(target->type_code, target->variant))
    text += ", and say Slave (never Master)";
  // Needs at least one fragment in the row; a new table row with an empty fragment list would make
  // front() undefined here.
  return text + ". Example: " + words.front() + ".hex";
}

}  // namespace vz
