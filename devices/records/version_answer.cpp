// The record's version answer: how a reported identity (firmware, type, hardware code
// and variant, sleeping state) reaches the record, and what an identity change sets off.
// GUI thread only.
#include <cmath>
#include <string>

#include "base/device_helpers/device_type_helpers.h"
#include "base/device_helpers/shared_objects.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/switches.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/state_answer.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/links/radio_stats_link.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/applicability.h"
#include "devices/records/applicability_inputs.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr int kEmbeddedBootSeconds = 60;
constexpr int kEmbeddedMessageSeconds = 5;
constexpr uint32_t kEmbeddedBootingColour = 0x1158B8;  // brown
constexpr uint32_t kMessageRed = 0x0000FF;
const char* const kModemStartEvent = "modem / Vodudoduz start";

// A hubrex or tarnex whose embedded computer does not run is given a minute to boot,
// counted down in the information list, then reported missing.
void monitor_embedded_computer(trobot_vodudoduz_parameters& d, const trobot_vodudoduz_parameters::version_answer& a) {
  const double now = mono_now();
  if (d.rows.high_level_software_version) d.rows.high_level_software_version->clear_no_data();
  d.embedded_absent = false;
  if (d.embedded_last_seen < 0) d.embedded_last_seen = now;
  const bool silent = a.embedded_reported && device_type_is_hubrex_or_tarnex(a.type_code) &&
                      a.embedded_major == 0 && a.embedded_minor == 0;
  if (!silent) {
    d.embedded_last_seen = now;
    return;
  }
  d.embedded_absent = true;
  if (d.rows.high_level_software_version) d.rows.high_level_software_version->set_no_data();
  const long seconds = std::lround(now - d.embedded_last_seen);
  if (seconds < kEmbeddedBootSeconds)
    device_links().map_view->info_message(
        "hubrex's embedded computer booting: " + std::to_string(kEmbeddedBootSeconds - seconds),
        kEmbeddedMessageSeconds, kEmbeddedBootingColour);
  else
    device_links().map_view->left_panel_message("hubrex's embedded computer not found", kEmbeddedMessageSeconds,
                                                kMessageRed);
}

}  // namespace

void trobot_vodudoduz_parameters::apply_version_answer(const version_answer& a, bool sleeping_now,
                                                       bool from_playback, bool keep_use_box) {
  // The first answer at an address is what a record's tree waits for.
  ensure_tree();
  const bool version_changed = firmware_major != a.fw_major || firmware_minor != a.fw_minor ||
                               (a.fw_build >= 0 && a.fw_build != firmware_build) ||
                               (a.hw_code >= 0 && (a.hw_code & 0xFF) != (hardware_code & 0xFF));
  if (a.hw_code_high & 1) hardware_code = uint16_t((hardware_code & 0x00FF) | a.hw_code_high << 8);
  const bool type_changed = a.type_code != type_code;
  const bool robot = !is_radio_device();  // a robot keeps its own sleeping state
  const bool sleep_changed = !robot && sleeping_now != sleeping;
  if (sleeping_now) set_init_confirmed(false);
  from_log = from_playback;
  last_version_answer = now_local_days();
  // A version answer may end a default-settings mix: the check may tell of it once more.
  if (owner && !owner->default_mix_locked) owner->default_mix_armed = true;
  if (device_type_is_modem_hw32_or_hubrex(type_code) && radio_address == 0) modem_state().apply_variant_flags(a.hw_variant);
  monitor_embedded_computer(*this, a);

  // An identified device's identity is journalled once the record holds this answer.
  const bool tell_identity = (init_confirmed() && !identification_reads_pending()) ||
                             (sleeping_now && version_known && rows.cpu_id && !rows.cpu_id->no_data);
  if (a.hw_code >= 0 && (a.hw_code & 0x80) && !sleeping_now)
    device_links().map_view->left_panel_message(
        "Device with INTERMEDIATE firmware, flash the full firmware: address " + std::to_string(radio_address),
        kEmbeddedMessageSeconds, kMessageRed);

  const bool variant_changed = a.hw_variant != variant;
  version_known = true;
  const bool identity_changed = version_changed || type_changed || sleep_changed || variant_changed;
  if (identity_changed) {
    // The edits still waiting are the operator's of the device as it was: they are told
    // under the name it had, before the new identity renames it.
    drop_pending_block_writes();
    const bool rovik = device_type_is_rovik(a.type_code);
    if (rows.rovik_mode && (type_changed || sleep_changed || rows.rovik_mode->is_enabled() != rovik))
      rows.rovik_mode->set_enabled(rovik);
    firmware_major = a.fw_major;
    firmware_minor = a.fw_minor;
    if (a.fw_build >= 0) firmware_build = a.fw_build;
    type_code = a.type_code;
    if (a.hw_code >= 0) hardware_code = uint16_t((hardware_code & 0xFF00) | (a.hw_code & 0xFF));
    if (!robot) sleeping = sleeping_now;
    variant = a.hw_variant;
    radio_tx_block_one_shot();
    if (!sleeping) {
      ia_flag = hardware_code & 0x01;
      channel_mask_capable = hardware_code & 0x02;
    }
    update_button();
    mark_identification_unread();
    device_events().battery_device_changed.notify();
    // A radio beacon, mobile beacon or odometer behind the modem gets no state read: its
    // supply, temperature and signal come with the short telemetry read.
    short_telemetry = is_radio_device() && !is_device0() &&
                      (device_type_is_beacon_or_rovik(type_code) || device_type_is_odometer(type_code));
  }
  if (a.embedded_reported) {
    embedded_major = a.embedded_major;
    embedded_minor = a.embedded_minor;
    embedded_build = a.embedded_build;
  }

  // Activation does not wait for a change: a record that went inactive answers again.
  use_box_kept = keep_use_box;
  if (!polling_held_off) set_active(true);
  use_box_kept = false;
  if (owner && owner->selected_device() == this) owner->publish_selection_snapshot();
  if (owner && is_device0()) owner->publish_modem_snapshot();
  // Only a new identity changes what the tree shows. A robot's payload handler lays its
  // own rows and supply limits over what the hardware pass just set.
  bool payload_rebind = false;
  if (identity_changed && update_hw_applicability(false, &payload_rebind)) {
    update_applicability();
    if (payload_rebind) device_links().payloads->rebind_payload(*this);
  }
  if (identity_changed && device_type_is_modem_or_tarnex(type_code)) modem_time_sync_on_event(owner, kModemStartEvent);
  if (from_playback) {
    mark_identification_read();
    set_init_confirmed(true);
  }
  // A device that fell asleep or woke leaves or joins the radio statistics.
  if (identity_changed) radio_stats()->device_rows_changed();
  // The unit on the main port answered: the units on the other USB ports are looked at again.
  if (identity_changed && owner && is_device0()) owner->request_port_units_refresh();
  if (tell_identity) {
    std::string line = "DEVICE IDENTITY: address " + std::to_string(radio_address) + " cpu " +
                       (rows.cpu_id ? rows.cpu_id->cpu_id_text() : std::string()) + " version " +
                       (rows.firmware_version ? rows.firmware_version->value_text() : std::string()) +
                       " sleeping=" + (sleeping_now ? "1" : "0");
    // The polling reads the version again and again; the journal keeps only what changed.
    if (line != identity_journal_line) {
      identity_journal_line = line;
      journal(line);
    }
  }
}

namespace {

void show_value(tvodudoduz_parameter* row) {
  if (!row) return;
  row->no_data = false;
  row->value_known = true;
}

// The values both demonstration records show.
void fill_demo_common(trobot_vodudoduz_parameters& d, bool with_time) {
  tdevice_rows& r = d.rows;
  if (r.time_from_reset) {
    r.time_from_reset->set_device_time(with_time ? 1234 : 0);
    if (with_time) {
      show_value(r.time_from_reset);
    } else {
      r.time_from_reset->no_data = true;
      r.time_from_reset->value_known = false;
    }
  }
  if (r.rssi) r.rssi->set_value(-45);
  if (r.rssi_to) r.rssi_to->set_value(-49);
  show_value(r.rssi);
  show_value(r.rssi_to);
  show_value(r.supply_voltage);
  if (tradio_set_rows* radio = r.radio_rows[0]; radio && radio->fcarrier) {
    radio->fcarrier->set_value(919);
    show_value(radio->fcarrier);
  }
  if (r.system_profile) r.system_profile->set_value(2);
}

}  // namespace

void trobot_vodudoduz_parameters::fill_demo_modem(bool with_time) {
  type_code = 48;
  variant = 15;
  if (rows.supply_voltage) rows.supply_voltage->set_value(5.05);
  fill_demo_common(*this, with_time);
  if (tradio_set_rows* radio = rows.radio_rows[0]) {
    if (radio->channel) radio->channel->set_value(0);
    if (radio->fbase) radio->fbase->set_value(919);
  }
  if (rows.device_address) rows.device_address->set_value(1);
  if (rows.radio_profile) rows.radio_profile->set_by_code(4);
  demo_mark = true;
  update_hw_applicability(false);
  update_applicability();
}

void trobot_vodudoduz_parameters::fill_demo_beacon() {
  type_code = 42;
  variant = 0;
  if (rows.rovik_mode) rows.rovik_mode->set_enabled(false);
  if (rows.supply_voltage) rows.supply_voltage->set_value(4.05);
  fill_demo_common(*this, true);
  update_hw_applicability(false);
  update_applicability();
}

void trobot_vodudoduz_parameters::update_current_robot() {
  map_view_link& window = *device_links().map_view;
  int32_t robot_address = -1;
  if (!is_radio_device() && !is_ext_unit(this)) {
    robot_address = radio_address;
  } else if (owner && device_type_is_rovik(type_code)) {
    for (int a = 1; a <= trobots_list::kRobotCount && robot_address < 0; ++a)
      if (const trobot_vodudoduz_parameters_robot* r = owner->robot_record(a);
          r && r->active && r->beacon_address == radio_address)
        robot_address = r->radio_address;
  }
  if (robot_address >= 0) {
    window.set_current_robot_number(robot_address);
  } else if (window.current_robot_number() == radio_address) {
    window.set_current_robot_number(-1);
  }
}

void set_imu_fusion_for_all_roviks(trobots_list& list, bool on) {
  // A write below may come back here through the written blocks; once is enough.
  static bool running = false;
  if (running) return;
  running = true;
  list.fusion_summary = on ? 1 : 0;
  list.for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (tvodudoduz_parameter_enabling* summary = d.rows.imu_sensor_fusion) {
      summary->clear_no_data();
      summary->set_enabled(on);
    }
  });
  list.for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (is_ext_unit(&d) || !device_type_is_rovik(d.type_code) || !d.active || d.sleeping) return;
    tvodudoduz_parameter_enabling* own = d.rows.imu_sensor_fusion_master;
    if (!own || own->not_applicable || own->is_enabled() == on) return;
    own->set_enabled(on);
    own->set_modified_as(true, true);
    own->mark_for_write();
    d.write_changed_blocks();
  });
  running = false;
}

void refresh_applicability_of_all(trobots_list& list) {
  list.for_each_device([](trobot_vodudoduz_parameters& d) {
    if (d.active) d.update_applicability(false);
  });
  // One layout of the panel for the whole run.
  if (list.presenter) list.presenter->relayout();
  show_tree_change_on_map();
  interface_mode_changed();
}

void applicability_mode_refresh::refresh_for_mode() {
  if (trobots_list* list = robots_list()) refresh_applicability_of_all(*list);
}

}  // namespace vz
