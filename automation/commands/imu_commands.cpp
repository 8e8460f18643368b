// The IMU, heading and fusion commands: what a mobile beacon's map item knows of its
// heading, the device's fusion switch, IMU streaming rate and yaw mode, and the device
// selected in the parameter panel with chosen groups open. A change is made as the panel
// makes it: the row set and marked, the IMU block queued; a device whose IMU block was never
// read is not written, so that values the program does not know are not overwritten.
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "devices/blocks/imu_block.h"
#include "app/shell/main_window_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }


// "<word> <address> [<value>]": the address text and the value, or the refusal answered.
struct addressed {
  // Filled by active_device_of. The device is set only when that function returns true; after a
  // refusal the other fields may be partly filled.
  trobot_vodudoduz_parameters* device = nullptr;
  int32_t address = -1;
  std::string address_text;
  std::string value;
};

// The shared start of fusion, imurate and yawmode. It splits off the command word, then the
// address, and leaves everything after that as the value, so "yawmode 12 2 0.5" gives the value "2
// 0.5", which cmd_yawmode splits again. An empty value is accepted here; each command decides what
// it means.
bool active_device_of(const std::string& raw, const std::string& word, const std::string& usage, bool lower_value,
                      addressed& out) {
  const command_rest r = split_at_first_blank(raw);
  // A command word with nothing after it has no address to look at, so it gets the usage text
  // instead of a complaint about a bad address.
  if (!r.has_blank) {
    answer("ERROR " + word + ": usage: " + usage);
    return false;
  }
  const command_rest v = split_at_first_blank(r.rest);
  out.address_text = trim_command_text(v.word);
  out.value = lower_value ? lower_ascii(v.rest) : v.rest;
  const auto address = radio_address_of(out.address_text);
  if (!address) {
    answer("ERROR " + word + ": bad radio address \"" + out.address_text + "\"");
    return false;
  }
  out.address = *address;
  out.device = find_active_device(*address);
  if (!out.device) {
    answer("ERROR " + word + ": no ACTIVE device at address " + std::to_string(*address));
    return false;
  }
  return true;
}

void cmd_heading(const std::string& raw) {
  // The address is taken by position: "heading " is 8 characters long, so the number starts at
  // index 8, and at most ten characters are read. The size test comes first because substr throws
  // when the start lies beyond the end of the text.
  const std::string field = raw.size() > 8 ? trim_command_text(std::string_view(raw).substr(8, 10)) : std::string();
  const int64_t address = number_or_minus_one(field);
  const command_hooks& h = device_command_hooks();
  // An unplugged map_view_exists hook counts as having no map view. The hook is tested before it
  // is called, since calling an empty std::function throws.
  if (address < 1 || address > 254 || !h.map_view_exists || !h.map_view_exists()) {
    answer("ERROR heading: usage heading <rovik address>");
    return;
  }
  // An unplugged hook and an address without a map item both end as an empty optional and so get
  // the same refusal.
  const std::optional<heading_facts> f = h.heading_of ? h.heading_of(int(address)) : std::nullopt;
  if (!f) {
    answer("ERROR heading: no map item for " + std::to_string(address));
    return;
  }
  static const char* const kStates[] = {"none (no fused frame)", "unknown (the sun)", "known (the nose)", "stale"};
  // The state comes from outside and is used as an index, so values outside 0..3 are shown as "?"
  // instead of reading past the table. A new state needs both a new text and a wider bound.
  const char* state = f->state >= 0 && f->state <= 3 ? kStates[f->state] : "?";
  answer("OK heading " + std::to_string(address) + ": " + state + ", rovik flag " +
         (f->captured ? "captured" : "not captured") + ", motion seen here " + (f->motion_seen ? "yes" : "no") +
         ", take-back " + std::to_string(f->take_backs) + " of " + std::to_string(f->control_returns));
}

// Switches the fusion master row on or off. A missing value is treated as "status", so a bare
// address never changes the device.
void cmd_fusion(const std::string& raw) {
  addressed a;
  if (!active_device_of(raw, "fusion", "fusion <radio_addr> on|off|status", true, a)) return;
  trobot_vodudoduz_parameters& d = *a.device;
  tvodudoduz_parameter_enabling* row = d.rows.imu_sensor_fusion_master;
  const std::string value = a.value.empty() ? "status" : a.value;
  const std::string name = name_of(d);
  // Answered before the imu_read test, so the status can be used to find out whether the block was
  // read. fusion_enabled is false both for a switched-off row and for a missing one; imu_read
  // beside it helps tell whether the value means anything.
  if (value == "status") {
    answer("OK fusion: " + name + " imu_read=" + true_false(d.imu_read) +
           " fusion_enabled=" + true_false(row && row->is_enabled()));
    return;
  }
  if (value != "on" && value != "off") {
    answer("ERROR fusion: expected on|off|status, got \"" + value + "\"");
    return;
  }
  // The whole IMU block is queued for one changed row, so the rest of it has to hold values read
  // from the device beforehand.
  if (!d.imu_read || !row) {
    answer("ERROR fusion: IMU parameters of device " + std::to_string(a.address) +
           " are not read yet - the write would overwrite unknown values; select it once in the GUI or wait");
    return;
  }
  row->set_enabled(value == "on");
  mark_row_changed(*row);
  command_journal("FUSION: " + name + " imu fusion -> " + value + " (IMU block write queued)");
  write_imu_params(d, 0);
  answer("OK fusion: " + name + " imu fusion=" + value +
         " - IMU block write queued. Do NOT read the rovik for 3 s (each read mutes its stream); verify by the RHU "
         "counters in the log (code 4374: rx_packets), never by a read-back");
}

// Works on the index of the rate, not on a rate in hertz; the text in brackets gives the row's own
// wording for that index.
void cmd_imurate(const std::string& raw) {
  addressed a;
  if (!active_device_of(raw, "imurate", "imurate <radio_addr> [0..8]", false, a)) return;
  trobot_vodudoduz_parameters& d = *a.device;
  tvodudoduz_parameter_enum* row = d.rows.imu_streaming_rate;
  const std::string name = name_of(d);
  const int32_t cur = row ? row->value() : 0;
  if (a.value.empty()) {
    answer("OK imurate: " + name + " index=" + std::to_string(cur) + " (" + (row ? row->value_text() : "") +
           ") imu_read=" + true_false(d.imu_read));
    return;
  }
  const int64_t wanted = number_or_minus_one(a.value);
  // Also catches the -1 of unreadable text, and keeps the value small enough for the cast to
  // int32_t below.
  if (wanted < 0 || wanted > 8) {
    answer("ERROR imurate: index must be 0..8");
    return;
  }
  if (!d.imu_read || !row) {
    answer("ERROR imurate: IMU parameters of device " + std::to_string(a.address) + " are not read yet");
    return;
  }
  const std::string back = "imurate " + std::to_string(a.address) + " " + std::to_string(cur);
  command_journal("IMURATE: " + name + " imu streaming rate index " + std::to_string(cur) + " -> " +
                  std::to_string(wanted) + " (return = " + back + ")");
  row->set_value(int32_t(wanted));
  mark_row_changed(*row);
  write_imu_params(d, 0);
  // The row already holds the new index here, so value_text names the new rate, while cur was
  // saved before the change.
  answer("OK imurate: " + name + " index " + std::to_string(cur) + " -> " + std::to_string(wanted) + " (" +
         row->value_text() + ") - IMU block write queued; return = \"" + back +
         "\"; measure by log code 133 rows/s, never by a read-back");
}

// Sets two rows, the heading mode and the pair distance, and sends both with a single queued block
// write. All checks are done before the first row is touched, so a refusal cannot leave one row
// changed without the other.
void cmd_yawmode(const std::string& raw) {
  addressed a;
  if (!active_device_of(raw, "yawmode", "yawmode <radio_addr> [1|2|3 [dist_m]]", false, a)) return;
  trobot_vodudoduz_parameters& d = *a.device;
  tvodudoduz_parameter_enum* mode_row = d.rows.initial_heading;
  tvodudoduz_parameter_float* dist_row = d.rows.fusion_pair_base;
  const std::string name = name_of(d);
  // The row counts from 0 and the command from 1: entry 0 is mode 1 and entry 2 is mode 3. A
  // missing row therefore shows as mode 1 in the query, but the write below is refused without it.
  const int32_t cur = (mode_row ? mode_row->value() : 0) + 1;
  const double curd = dist_row ? dist_row->value() : 0;
  const command_rest v = split_at_first_blank(a.value);
  if (a.value.empty()) {
    answer("OK yawmode: " + name + " mode=" + std::to_string(cur) + " (" + (mode_row ? mode_row->value_text() : "") +
           ") dist_m=" + fixed_text(curd, 2) + " imu_read=" + true_false(d.imu_read) +
           " fusion_block=" + true_false(d.fusion_block_available()));
    return;
  }
  const int64_t mode = number_or_minus_one(trim_command_text(v.word));
  if (mode < 1 || mode > 3) {
    answer("ERROR yawmode: mode must be 1|2|3");
    return;
  }
  // Without a typed distance the current one is kept and sent again. Only a typed distance is held
  // to 0.1..10 m; unreadable text becomes -1 and fails that test.
  double dist = curd;
  if (!v.rest.empty()) {
    dist = decimal_number(v.rest).value_or(-1);
    if (dist < 0.1 || dist > 10) {
      answer("ERROR yawmode: dist_m must be 0.1..10");
      return;
    }
  }
  if (!d.imu_read || !mode_row || !dist_row) {
    answer("ERROR yawmode: IMU parameters of device " + std::to_string(a.address) + " are not read yet");
    return;
  }
  if (!d.fusion_block_available()) {
    // The type and firmware are given to show why the block is not offered. Only the low four bits
    // of the build number are shown, so a build of 37 appears as 5.
    answer("ERROR yawmode: the fusion block is not available for device " + std::to_string(a.address) +
           " (device type " + std::to_string(d.type_code) + ", firmware " + std::to_string(d.firmware_major) + "." +
           std::to_string(d.firmware_minor) + "." + std::to_string(d.firmware_build & 15) + ")");
    return;
  }
  // Carries both the mode and the distance, since both rows are written: for mode 1 at 0.30 m on
  // address 12 it reads "yawmode 12 1 0.30".
  const std::string back = "yawmode " + std::to_string(a.address) + " " + std::to_string(cur) + " " +
                           fixed_text(curd, 2);
  const std::string change = "mode " + std::to_string(cur) + " -> " + std::to_string(mode) + " dist " +
                             fixed_text(curd, 2) + " -> " + fixed_text(dist, 2);
  command_journal("YAWMODE: " + name + " yaw " + change + " (return = " + back + ")");
  // Back to the row's count from 0, so mode 3 is stored as 2.
  mode_row->set_value(int32_t(mode - 1));
  mark_row_changed(*mode_row);
  dist_row->set_value(dist);
  mark_row_changed(*dist_row);
  write_imu_params(d, 0);
  answer("OK yawmode: " + name + " " + change + " - IMU + fusion block write queued; return = \"" + back +
         "\"; the rovik applies it at its next init/\"Update yaw\" - reboot (devsleep/devwake) to be sure");
}

// Changes only what the parameter panel shows: it selects the device and opens groups, but sets no
// row value and queues no block.
void cmd_panel(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  if (!r.has_blank) {
    answer("ERROR panel: usage: panel <radio_addr> [fusion|imu|all|profiles [1..5|close]]");
    return;
  }
  const command_rest v = split_at_first_blank(r.rest);
  const std::string address_text = trim_command_text(v.word);
  std::string section = lower_ascii(v.rest);
  if (section.empty()) section = "fusion";
  const auto address = radio_address_of(address_text, true);
  if (!address) {
    answer("ERROR panel: bad radio address \"" + address_text + "\"");
    return;
  }
  trobot_vodudoduz_parameters* d = find_active_device(*address);
  if (!d) {
    answer("ERROR panel: no ACTIVE device at address " + std::to_string(*address));
    return;
  }
  trobots_list* list = robots_list();
  if (list) {
    list->set_selected_device(d);
    list->set_current_mark(d);
  }
  tdevice_rows& rows = d->rows;
  // A prefix test, because the profile number is still part of the section text, as in "profiles
  // 3".
  const bool profiles = section.rfind("profiles", 0) == 0;
  if ((section == "fusion" || section == "all" || profiles) && rows.sensor_fusion) rows.sensor_fusion->expanded = true;
  if (profiles && rows.profiles) {
    // The prefix is 8 characters long, so substr(8) leaves the number. "close", no number or
    // anything unreadable gives 0, and since positions start at 1, every profile group is then
    // closed.
    const int64_t k = whole_number(trim_command_text(section.substr(8))).value_or(0);
    // The position advances only for children that are groups, so other rows in between do not
    // shift the count. With k = 3 the third group opens and the others close; a k beyond the last
    // group closes them all.
    int64_t position = 0;
    for (const auto& child : rows.profiles->children)
      if (auto* group = dynamic_cast<tvodudoduz_parameters_group*>(child.row)) group->expanded = ++position == k;
  }
  if ((section == "imu" || section == "all") && rows.imu) rows.imu->expanded = true;
  // Comes before grid_row is used below, because the groups just opened or closed change which
  // rows the panel shows.
  refresh_parameter_panels();
  // The profiles open at the top of the panel: the row above their group becomes the top one.
  if (profiles && rows.profiles && rows.profiles->grid_row >= 1)
    show_parameter_panel_row_at_top(rows.profiles->grid_row - 1);
  // An expanded group can still be hidden or not applicable for this device, so the answer tells
  // separately whether it can be seen.
  const bool fusion_shown = rows.sensor_fusion && rows.sensor_fusion->visible && !rows.sensor_fusion->not_applicable;
  answer("OK panel: " + name_of(*d) + " selected, expanded=" + section +
         " (fusion group shown=" + true_false(fusion_shown) + ")");
}

}  // namespace

void add_imu_commands(command_dispatcher& d) {
  d.set_handler("heading", cmd_heading);
  d.set_handler("fusion", cmd_fusion);
  d.set_handler("imurate", cmd_imurate);
  d.set_handler("yawmode", cmd_yawmode);
  d.set_handler("panel", cmd_panel);
}

}  // namespace vz
