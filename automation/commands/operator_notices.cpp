// The firmware-older notice: the devices whose firmware is older than the versions this
// program package carries, named in the map window's messages list every 2 s while any is
// left, with where to update them.
#include <string>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_notices.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_gates.h"
#include "devices/checks/system_check.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr double kEvery = 2;
constexpr double kShownFor = 3;

struct notice_state {
  double last_run = 0;
  bool shown = false;  // the notice stands in one of the lists
  notice_slot slot = notice_slot::firmware_older;
};
notice_state& state() {
  static notice_state s;
  return s;
}

bool is_ext_unit(const trobot_vodudoduz_parameters& d) {
  return dynamic_cast<const trobot_vodudoduz_parameters_ext*>(&d) != nullptr;
}

// The model caption; units that are not plain modems or RHUs add their address.
std::string notice_name(const trobot_vodudoduz_parameters& d) {
  std::string name = device_button_caption(d);
  if (device_is_plain_modem(d) || device_is_rhu(&d)) return name;
  int32_t address = d.radio_address;
  if ((d.is_device0() || d.retranslator_mode) && d.rows.device_address) address = d.rows.device_address->value();
  if (address >= 1 && address <= 254) name += " n" + std::to_string(address);
  return name;
}

// Whether the device runs firmware older than this package's for its model.
bool older_than_package(const trobot_vodudoduz_parameters& d, bool port_usable) {
  if (!d.version_known || d.is_in_bootloader() || d.firmware_major == 0) return false;
  const bool ext = is_ext_unit(d);
  if (!(ext ? !d.is_link_stale() : port_usable)) return false;
  if (!d.is_device0() && !ext && !d.active) return false;
  if (gparams().fw_older_msg_left)
    if (const tdevice_supported_versions* table = supported_versions())
      // Older than the built-in minimum: the system check reports it.
      if (fw_version_status(*table, d.type_code, d.variant, d.firmware_major, d.firmware_minor, d.firmware_build, 0) ==
          2)
        return false;
  const tsupported_versions_view* view = supported_versions_view();
  return view && view->is_below_minimum({d.firmware_major, d.firmware_minor, d.firmware_build}, d.type_code,
                                        d.variant);
}

}  // namespace

void firmware_older_notice() {
  notice_state& st = state();
  const double now = mono_now();
  if (st.last_run != 0 && now - st.last_run < kEvery) return;
  st.last_run = now;
  trobots_list* list = robots_list();
  command_notices* notices = command_notices_link();
  if (!list || !notices) return;
  trobot_vodudoduz_parameters* d0 = list->device0();
  const bool port_usable = d0 && netgate::port_open() && !d0->is_link_stale();
  std::string names, package;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!older_than_package(d, port_usable)) return;
    const std::string name = notice_name(d);
    if ((", " + names).find(", " + name) != std::string::npos && !names.empty()) return;
    names += (names.empty() ? "" : ", ") + name;
    if (package.empty())
      if (const tsupported_versions_view* view = supported_versions_view())
        package = view->stored_version_text(d.type_code, d.variant);
  });
  const notice_slot slot = gparams().fw_older_msg_left ? notice_slot::firmware_older : notice_slot::firmware_older_right;
  // A notice left in the other list (the setting changed) goes.
  if (st.shown && (names.empty() || st.slot != slot)) notices->show_notice(false, st.slot, "", 0, kNoticeRed);
  st.shown = !names.empty();
  st.slot = slot;
  if (names.empty()) return;
  notices->show_notice(true, slot,
                       "Update the firmware of: " + names + " - older than this package " + package +
                           ". Firmware -> Update opens the folder of each device type",
                       kShownFor, kNoticeRed);
}

void firmware_older_notice_reset() { state() = notice_state{}; }

void add_operator_notices(command_dispatcher&) {
  set_supervisor(supervisor_slot::firmware_older_notice, firmware_older_notice);
  set_supervisor(supervisor_slot::rhu_notes, rhu_notes);
}

}  // namespace vz
