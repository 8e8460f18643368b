// What the texts and the channel panel painted on the map read of the devices: the selected
// device's ultrasound switches (and where a press on the panel puts them), the alarms of the
// selected device, and the clocks of the modem and of the track player.

#include "map/window/map_overlay_devices.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/state_answer.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "live/curves/track_curves.h"
#include "map/view/polled_positions.h"
#include "map/window/map_window.h"
#include "live/stream/stream_state.h"
#include "live/stream/time_sync.h"
#include "tessaro.h"

namespace vz {

namespace {

// Local time is counted in days here, so a difference of two times is multiplied by this to get
// seconds.
constexpr double kSecondsPerDay = 86400;
// How long a pressed receiver mode waits before it is written with the other switches.
constexpr double kModeChangeDelayS = 2;
// Sensor entries of the record: 1..5 the channels' normal switches, 6..10 their frozen
// switches, 11..14 the receiver channels.
constexpr int kNormal = 1, kFrozen = 6, kRxChannel = 11;
// The mobile-beacon view that draws the sleeping ones too.
constexpr int kShowSleepingView = 2;

// A null list gives a null device, so a device that is not null also proves that the list exists;
// callers use the list on that ground.
trobot_vodudoduz_parameters* selected_of(trobots_list* list) { return list ? list->selected_device() : nullptr; }

}  // namespace

// Builds a plain snapshot that the panel can work on without touching the record. The busy state
// is passed in rather than asked for here, so the result depends only on the arguments. Setting
// exists marks the snapshot as taken from a real device.
sensor_device sensor_panel_link_on_device_list::read(const trobot_vodudoduz_parameters& d, bool busy) {
  sensor_device s;
  s.exists = true;
  s.address = d.radio_address;
  s.robot = device_type_is_robot(d.type_code);
  s.identified = d.init_confirmed();
  s.settings_read = d.ultrasound_read;
  s.active = d.active, s.sleeping = d.sleeping;
  s.tx_only = !device_type_is_not_tx_only(d.type_code);
  s.rx_only = d.rx_only_mode != 0;
  s.new_gen = device_type_is_new_gen(d.type_code, d.variant);
  s.role_switchable = d.is_tx_switchable();
  s.basic_variant = device_is_basic_variant(d);
  s.multi_head = d.channel_mask_capable;
  s.paired_own = d.paired_address_is_own();
  s.role = d.beacon_rx_tx_mode();
  // A record without the toggle row reads as switched off.
  s.toggle_row = d.rows.toggle_tx4 && d.rows.toggle_tx4->value() != 0;
  // The panel counts channels from 0 and the record's entries start at 1: channel index 2 reads
  // entry 3 for its normal switch and entry 8 for its frozen one. The wait flags come from the
  // parallel array of changes not yet written.
  for (size_t c = 0; c < 5; ++c) {
    s.normal[c] = d.us_sensor[kNormal + c] != 0, s.normal_wait[c] = d.us_sensor_changed[kNormal + c] != 0;
    s.frozen[c] = d.us_sensor[kFrozen + c] != 0, s.frozen_wait[c] = d.us_sensor_changed[kFrozen + c] != 0;
  }
  // Receiver channel indexes 0 to 3 land on entries 11 to 14.
  for (size_t c = 0; c < 4; ++c)
    s.rx_channel[c] = d.us_sensor[kRxChannel + c] != 0, s.rx_wait[c] = d.us_sensor_changed[kRxChannel + c] != 0;
  s.rx_mode = d.us_sensor_mode;
  s.head_mask = d.channel_mask;
  // A deadline of 0 means that no mode change is waiting.
  s.mode_pending = d.us_sensor_change_deadline != 0;
  s.busy = busy;
  return s;
}

// Puts back only the parts that the press result flags, each under its own flag; a value that
// differs in r.after without its flag is ignored. The time is a parameter so that the deadline is
// counted from the caller's clock reading.
void sensor_panel_link_on_device_list::store(trobot_vodudoduz_parameters& d, const sensor_press_result& r,
                                             double now_mono) {
  const sensor_device& a = r.after;
  // An entry that already has the wanted value is skipped, so pressing one channel does not mark
  // the others as changed. A mark left by an earlier press stays, since nothing here clears it.
  const auto put = [&](int entry, bool on) {
    if ((d.us_sensor[size_t(entry)] != 0) == on) return;
    d.us_sensor[size_t(entry)] = on ? 1 : 0;
    d.us_sensor_changed[size_t(entry)] = 1;
  };
  if (r.changed) {
    for (int c = 0; c < 5; ++c) put(kNormal + c, a.normal[size_t(c)]), put(kFrozen + c, a.frozen[size_t(c)]);
    for (int c = 0; c < 4; ++c) put(kRxChannel + c, a.rx_channel[size_t(c)]);
    d.us_sensor_mode = a.rx_mode;
  }
  // The deadline starts again with every stamped press: one at 100 s gives 102 s, and another at
  // 101 s moves it to 103 s.
  if (r.stamp_mode_change) d.us_sensor_change_deadline = now_mono + kModeChangeDelayS;
  // The row is optional in the record, so the flag alone is not enough to write to it.
  if (r.toggle_row_changed && d.rows.toggle_tx4) {
    d.rows.toggle_tx4->set_value(a.toggle_row ? 1 : 0);
    d.rows.toggle_tx4->set_modified_as(true, true);
  }
  if (r.role_changed) d.beacon_direction_mode = a.role;
  // The distance table keeps one row per head in use.
  if (r.heads_changed) d.set_channel_mask(a.head_mask);
  if (r.countdown_ticks > 0 && d.rows.mode_of_work) d.rows.mode_of_work->start_commit_countdown(r.countdown_ticks);
}

// Robots and the excluded port unit types get an empty result, the same as no selection. The list
// can be used after the first test because selected_of returns null for a null list.
sensor_device sensor_panel_link_on_device_list::selected() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d = selected_of(list);
  if (!d || list->selected_is_robot() || list->port_unit_type_51_53_or_bit5()) return {};
  return read(*d, busy_any());
}

// The selection is looked up again here, so the result goes to the device selected at this moment.
// Call it in the same press that read selected(), or the switches of one device could be written
// to another.
void sensor_panel_link_on_device_list::apply(const sensor_press_result& r) {
  if (trobot_vodudoduz_parameters* d = selected_of(robots_list())) store(*d, r, mono_now());
}

clock_facts status_overlay_source_on_map_window::clock() {
  clock_facts f;
  const track_curve_pick& pick = track_curve_pick_state();
  f.player_mode = pick.active;
  f.playing = pick.playing;
  f.player_ms = pick.time;
  int64_t modem_ms = 0;
  // The modem time is filled in only when the time sync can tell it; otherwise the field keeps its
  // initial value.
  if (time_sync().modem_clock_now_ms(modem_ms)) f.modem_ms = modem_ms;
  f.rovik_streaming = rovik_positions_streaming();
  return f;
}

// On false both arrays are left as the caller passed them, so the caller must test the result
// before using them.
bool status_overlay_source_on_map_window::lidar_readings(std::array<int32_t, 12>& distance_mm, std::array<int, 12>& status) {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !device_type_is_lidars(d0->type_code)) return false;
  // The type needs the vz:: prefix because this method has the same name and would hide it. The
  // loop below runs over the size of these readings, which must not exceed the 12 places of the
  // output arrays.
  const vz::lidar_readings& last = last_lidar_readings();
  for (size_t i = 0; i < last.size(); ++i) {
    distance_mm[i] = last[i].distance;
    status[i] = last[i].status;
  }
  return true;
}

bool status_overlay_source_on_map_window::robot_alarm_of_selected(robot_alarm_facts& out) {
  trobots_list* list = robots_list();
  if (!list || !list->selected_is_robot()) return false;
  // The list's answer alone does not prove the record's class; the cast does, and a record of
  // another class ends the call before out is touched.
  const auto* robot = dynamic_cast<const trobot_vodudoduz_parameters_robot*>(list->selected_device());
  if (!robot) return false;
  out = {};
  out.list_exists = true;
  const trobot_vodudoduz_parameters* d0 = list->device0();
  out.device0_active = d0 && d0->active;
  // The robot record keeps the one mobile beacon it carries.
  if (robot->beacon_address > 0 && robot->beacon_address < 255)
    if (const trobot_vodudoduz_parameters* b = list->device(robot->beacon_address))
      out.a = {.exists = true, .active = b->active, .sleeping = b->sleeping, .address = robot->beacon_address};
  return true;
}

// Takes every selected device that is not a robot, so it and robot_alarm_of_selected never both
// answer true for one selection. The output is reset only once the device is known to qualify.
bool status_overlay_source_on_map_window::device_alarm_of_selected(device_alarm_facts& out) {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d = selected_of(list);
  if (!d || list->selected_is_robot()) return false;
  out = {};
  out.request_address = d->request_address();
  out.sleeping = d->sleeping;
  out.device0 = d->is_device0();
  // The waiting time is set only while the radio profile has an unwritten change. A restart time
  // of 0 counts as 1e9 seconds, longer than any real wait; otherwise a difference of 0.01 day
  // gives 864 seconds.
  if (d->rows.radio_profile && d->rows.radio_profile->pending_write())
    out.radio_change_waiting_s =
        d->last_restart_time == 0 ? 1e9 : (now_local_days() - d->last_restart_time) * kSecondsPerDay;
  return true;
}

void status_overlay_source_on_map_window::radio_alarm_shown() {
  if (trobot_vodudoduz_parameters* d = selected_of(robots_list())) d->button_refresh_request = true;
}

// Needs the window's check box and an awake selected device of the right type that is not a robot
// and has a height row. On false, metres is unchanged.
bool status_overlay_source_on_map_window::rovik_height(double& metres) {
  const Tvodudoduz_graph_form* form = form_();
  if (!form || !form->rovik_height_checked()) return false;
  const trobot_vodudoduz_parameters* d = selected_of(robots_list());
  if (!d || dynamic_cast<const trobot_vodudoduz_parameters_robot*>(d) || !d->is_awake() ||
      !device_type_is_rovik(d->type_code) || !d->rows.height)
    return false;
  metres = d->rows.height->value();
  return true;
}

bool status_overlay_source_on_map_window::three_points(std::array<std::array<float, 3>, 4>& points) {
  const Tvodudoduz_graph_form* form = form_();
  if (!form || !form->three_points_checked()) return false;
  // The held points must number at least four, because the loop follows the size of the output
  // array.
  const auto& held = coordinates_pack_state().three_points;
  for (size_t i = 0; i < points.size(); ++i) points[i] = {held[i].x, held[i].y, held[i].z};
  return true;
}

bool status_overlay_source_on_map_window::selected_awake() {
  const trobot_vodudoduz_parameters* d = selected_of(robots_list());
  return d && d->is_awake();
}

// Player mode hides the cell too, since the positions shown then come from a recorded track.
bool status_overlay_source_on_map_window::rate_cell_allowed() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && d0->active && device_type_is_modem(d0->type_code) && !device_type_is_modem_hw27(d0->type_code) &&
         !track_curve_pick_state().active;
}

bool map_draw_rules_on_map_window::tarnex_system() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_tarnex(d0->type_code);
}

bool map_draw_rules_on_map_window::show_sleeping_roviks() {
  return gparams().rovik_transparency2 == kShowSleepingView;
}

bool map_draw_rules_on_map_window::highres_mode() { return high_resolution_mode(robots_list()); }

// Looks through the numbered device records first and then the separate units, and stops at the
// first active match. Both collections may hold empty places, hence the null tests.
bool map_draw_rules_on_map_window::rhu_active() {
  trobots_list* list = robots_list();
  if (!list) return false;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    if (d && d->active && device_is_rhu(d)) return true;
  }
  for (const auto& unit : list->units())
    if (unit && unit->active && device_is_rhu(unit.get())) return true;
  return false;
}

bool map_draw_rules_on_map_window::serial_stream_active() { return is_serial_stream_active_name("") != 0; }

int32_t map_draw_rules_on_map_window::robot_display_level() { return gparams().robots_view_mode; }

}  // namespace vz
