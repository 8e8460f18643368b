/*
 * Implements the record of one device: settings copied per address, model tests, colours, link
 * health and the flags of its parameter reads and writes. Exchanges report in through
 * record_good_exchange() and count_failed_exchange(); exchange_delayed() turns the failure count
 * into a wait, while no_connection_state() and is_link_stale() judge the link. The read flags say
 * which blocks still have to come from the unit, and mark_identification_unread(), mark_stale()
 * and mark_identification_read() switch them together. Some tests also depend on device 0, reached
 * through the owner list, which may be null.
 */
#include "devices/records/device_record.h"
#include "base/util/colors.h"
#include "devices/records/radio_row_facts.h"

#include <bit>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/busy_predicates.h"
#include "base/strings/short_text.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr double kBackoffStep = 0.5;   // seconds per failure beyond the third
// First passed at 64 failures: (64 - 3) * 0.5 is 30.5, while 63 failures give exactly 30 and do
// not count as capped.
constexpr double kBackoffCeiling = 30.0;

}  // namespace

bool is_ext_unit(const trobot_vodudoduz_parameters* d) {
  return dynamic_cast<const trobot_vodudoduz_parameters_ext*>(d) != nullptr;
}

bool is_ext_usb_unit(const trobot_vodudoduz_parameters* d) {
  return dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(d) != nullptr;
}

trobot_vodudoduz_parameters::trobot_vodudoduz_parameters(int32_t address, trobots_list* list, tree_build when)
    : trobot_vodudoduz_parameters_basedev(address, list), radio_address(address), owner(list) {
  if (radio_address != 0) use_checkbox = std::make_unique<use_box>();
  copy_address_settings();
  if (when == tree_build::now) ensure_tree();
  device_links().payloads->give_plain_payload(*this);
}

// The operator's choices kept per address in the settings file.
void trobot_vodudoduz_parameters::copy_address_settings() {
  if (const rovik_record* stored = gparams().rovik_settings_slot(request_address())) {
    custom_colour = color_t(stored->colour);
    custom_colour_set = stored->colour_loaded;
    device_name = stored->name;
    track_visible = stored->track_visible;
    settings_time = stored->gyro_zero_time;
    gyro_zero = {stored->gyro_zero_x, stored->gyro_zero_y, stored->gyro_zero_z};
    // Set when the stored time is less than one day old: 100.5 still counts at 101.4 but no longer
    // at 101.5. It is worked out here once, not kept up to date as time passes.
    rovik_list_flag = settings_time + 1 > now_local_days();
    calibration_at_start = stored_calibration{stored->abs_calibration, stored->sliding_window};
  }
  if (const robot_record* robot = gparams().robot_settings_slot(request_address())) {
    // Until the file holds a robot colour for the address, robots keep their own default.
    if (robot->loaded) robot_colour_value = color_t(robot->colour);
    robot_settings_loaded = robot->loaded;
  }
}

void trobot_vodudoduz_parameters::group_expanded(tvodudoduz_parameters_group& group) {
  // Opening the stream group is what asks for a blocked TX block; on a record whose TX block is
  // open or not in use the call does nothing.
  if (&group == rows.radio_stream) tx_block_operator_read();
}

// Request objects leave the queue before the record they point at goes away.
// A call still running off the GUI thread ends (or is withdrawn) while its item is whole.
trobot_vodudoduz_parameters::~trobot_vodudoduz_parameters() {
  for (auto& held : requests_)
    if (held.second) held.second->settle_exchange();
  requests_.clear();
}

// ---- Identity and model predicates ----

bool trobot_vodudoduz_parameters::init_confirmed() const {
  return init_confirmed_flag || radio_address == 0;
}

void trobot_vodudoduz_parameters::set_init_confirmed(bool value) {
  if (init_confirmed_flag == value) return;
  init_confirmed_flag = value;
  update_button();
}

uint8_t trobot_vodudoduz_parameters::request_address() const {
  // 255 reaches the unit on the port itself; other units are asked by the low byte of their radio
  // address.
  return retranslator_mode ? 255 : uint8_t(radio_address & 0xFF);
}

bool trobot_vodudoduz_parameters::is_device0() const {
  // Without a list the address alone decides; with one, the list's device 0 is meant, whatever its
  // address is.
  return owner ? owner->device0() == this : radio_address == 0;
}

bool trobot_vodudoduz_parameters::is_awake_beacon() const {
  return is_awake() && device_type_is_beacon(type_code);
}

bool trobot_vodudoduz_parameters::is_active_beacon() const {
  return active && device_type_is_beacon(type_code);
}

bool trobot_vodudoduz_parameters::is_active_modem() const {
  return active && device_type_is_modem(type_code);
}

bool trobot_vodudoduz_parameters::is_kubrel2_slave() const {
  return device_is_kubrel2_slave_beacon(type_code, variant);
}

int32_t trobot_vodudoduz_parameters::firmware_version_for_ext2() const {
  int32_t n = firmware_version_number();
  return firmware_major == 7 && firmware_minor == 10 ? n - 100 : n;
}

bool trobot_vodudoduz_parameters::fusion_firmware_ok() const {
  return type_code >= 56 && type_code <= 59 && firmware_version_number() > 8418;
}

// Both ends have to know the block: device 0 is judged by its own firmware, while another unit
// also needs an active modem as device 0, with a version number over 8418 and a type other than
// 24.
bool trobot_vodudoduz_parameters::fusion_block_available() const {
  if (!fusion_firmware_ok()) return false;
  if (is_device0()) return true;
  const trobot_vodudoduz_parameters* d0 = owner ? owner->device0() : nullptr;
  return d0 && d0->active && d0->firmware_version_number() > 8418 && d0->type_code != 24 &&
         device_type_is_modem(d0->type_code);
}

// A ladder of tests in which modems are settled at once, but a new-generation unit that fails its
// own test, for instance because device 0 is older than 6265, still goes on to the beacon and
// robot tests.
bool trobot_vodudoduz_parameters::control_block_extended() const {
  const int32_t n = firmware_version_number();
  if (device_type_is_modem(type_code)) return type_code != 24 && n >= 6265;
  if (type_code == 40) return true;
  if (device_type_is_new_gen(type_code, variant)) {
    const trobot_vodudoduz_parameters* d0 = owner ? owner->device0() : nullptr;
    if (n >= 6265 && d0 && d0->firmware_version_number() >= 6265) return true;
  }
  if (device_type_is_beacon_or_rovik(type_code) && !device_type_is_uwb_beacon(type_code) &&
      firmware_version_short() >= 592)
    return true;
  return device_type_is_robot_38(type_code) || device_type_is_robot_39(type_code);
}

bool trobot_vodudoduz_parameters::submap_params_extended() const {
  return device_type_is_modem_or_tarnex(type_code) && firmware_version_number() > 7419;
}

bool trobot_vodudoduz_parameters::submap_rows_active() const {
  return device_links().map_view->submap_selected() || (owner && owner->list_rows().submap_rows_modified());
}

int32_t trobot_vodudoduz_parameters::channel_count() const {
  // A mask of 0b0101 gives 2 and an empty mask gives 0; a unit without the capability counts as
  // one channel, whatever its mask holds.
  return channel_mask_capable ? std::popcount(channel_mask) : 1;
}

void trobot_vodudoduz_parameters::set_channel_mask(uint8_t mask) {
  channel_mask = mask;
  map_data_link& matrix = *device_links().map_data;
  for (int n = 0; n < 4; ++n)
    matrix.range_channel_in_use(radio_address, n, channel_mask_capable ? has_channel(n) : n == 0);
}

bool trobot_vodudoduz_parameters::rssi_value_is_weak(double dbm) const {
  const bool sensitive = type_code == 32 || type_code == 36 || type_code == 47;
  // -70 dBm is weak for other types but not for these three, whose limit lies 15 dB lower.
  return dbm < (sensitive ? -80.0 : -65.0);
}

// ---- Direction, pairing, sensors and drawing ----

bool trobot_vodudoduz_parameters::is_tx_switchable() const {
  return !device_type_is_tisk_tx(type_code) && device_type_is_lumetor_family(type_code, variant);
}

int32_t trobot_vodudoduz_parameters::beacon_rx_tx_mode() const {
  if (device_type_is_tisk_tx(type_code) || !device_type_is_new_gen(type_code, variant)) return 0;
  if (device_type_is_lumetor_family(type_code, variant)) return beacon_direction_mode;
  return 1;
}

bool trobot_vodudoduz_parameters::is_robot_or_ext_controlled_rovik() const {
  return device_type_is_robot(type_code) ||
         (device_type_is_rovik(type_code) && rows.external_device_control->value() == 1);
}

bool trobot_vodudoduz_parameters::paired_address_is_own() const {
  return rows.pairing_mode->value() == 1 && rows.address_of_paired_rovik->value() == rows.device_address->value();
}

// Beacons HW v2.7 report their sensors in the state data; the others through the IMU type.
bool trobot_vodudoduz_parameters::accel_magnetometer_missing() const {
  return device_type_is_beacon_hw27(type_code) ? accel_fail : rows.imu_type->value() == 0;
}

bool trobot_vodudoduz_parameters::gyroscope_missing() const {
  return device_type_is_beacon_hw27(type_code) ? gyro_fail : rows.imu_type->value() == 0;
}

bool trobot_vodudoduz_parameters::is_nailed_to_floorplan() const {
  return nailed_to_floorplan && device_links().map_view->floor_plan_shown();
}

uint8_t trobot_vodudoduz_parameters::imu_draw_mode() const {
  if (rows.virtual_pen_mode_selection->value() != 1) return draw_byte;
  shell_link& shell = *device_links().shell;
  // The mouse is not asked before a main window exists. The left button wins when both are held,
  // and 1 is the answer with neither.
  if (!shell.main_window_exists()) return 1;
  if (shell.left_mouse_held()) return 0;
  if (shell.right_mouse_held()) return 2;
  return 1;
}

// ---- Colours and the per-address settings ----

namespace {

constexpr color_t kCyan = 0xFFFF00;

std::optional<color_t> colour_being_picked(const trobot_vodudoduz_parameters* d) {
  return device_links().rows->colour_dialog_pick(d);
}

}  // namespace

color_t trobot_vodudoduz_parameters::usound_colour() const {
  return ia_flag ? usound_freq_color(rows.ultrasonic_frequency->value()) : kColourGreen;
}

color_t trobot_vodudoduz_parameters::default_colour() const {
  if (owner && owner->list_rows().beacons_view->value() >= 5) return kColourBlue;
  if (ia_flag || has_capability_bit5() || type_code == 32 || type_code == 47) return kColourBlue;
  return usound_freq_color(rows.ultrasonic_frequency->value());
}

color_t trobot_vodudoduz_parameters::device_colour() const {
  // A colour still being picked in the dialog wins over the record's own without being stored by
  // this call.
  if (auto picked = colour_being_picked(this)) return *picked;
  return custom_colour_set ? custom_colour : default_colour();
}

// The first matching rule wins, so a custom colour hides the control and pairing colours. The
// dialog's pick comes in through device_colour() on the last line, and so reaches the marker only
// when no earlier rule applied.
color_t trobot_vodudoduz_parameters::map_marker_colour() const {
  if (custom_colour_set) return custom_colour;
  if (rows.external_device_control->value() == 1) return kCyan;
  if (rows.pairing_mode->value() != 0 && rows.location_against_center->value() == 0 && owner) {
    const trobot_vodudoduz_parameters* partner = owner->device(rows.address_of_paired_rovik->value());
    if (partner && partner->rows.external_device_control->value() == 1) return kColourPurple;
  }
  if (pairing_fault == 1 || ia_flag || device_links().live->log_player_active()) return kColourBlue;
  return device_colour();
}

color_t trobot_vodudoduz_parameters::robot_colour() const {
  if (auto picked = colour_being_picked(this)) return *picked;
  return robot_colour_value;
}

// The settings file is rewritten only when a stored value really changed.
void trobot_vodudoduz_parameters::set_custom_colour(color_t colour) {
  custom_colour = colour;
  custom_colour_set = true;
  // The record takes the colour even when the address has no slot in the settings; the choice is
  // then not passed on to the file.
  rovik_record* slot = gparams().rovik_settings_slot(radio_address);
  if (slot && slot->colour != int32_t(colour)) {
    slot->colour = int32_t(colour);
    write_settings_file();
  }
}

void trobot_vodudoduz_parameters::set_robot_colour(color_t colour) {
  robot_colour_value = colour;
  robot_record* slot = gparams().robot_settings_slot(radio_address);
  // An unloaded slot is written even if the colour matches, since loaded is what makes
  // copy_address_settings() take the stored colour instead of the default.
  if (slot && (slot->colour != int32_t(colour) || !slot->loaded)) {
    slot->colour = int32_t(colour);
    slot->loaded = true;
    write_settings_file();
  }
}

void trobot_vodudoduz_parameters::set_device_name(const std::string& text) {
  // Cut first, so that the comparison below sees the name in the form it is stored in; otherwise a
  // long name would differ from its slot and be rewritten at each call.
  device_name = cut_text(text);
  rovik_record* slot = gparams().rovik_settings_slot(radio_address);
  if (slot && slot->name != device_name) {
    slot->name = device_name;
    write_settings_file();
  }
}

void trobot_vodudoduz_parameters::set_show_on_map(bool shown) {
  // The record and the settings slot can disagree, so a difference in either one counts as a
  // change and is passed on to the map.
  bool changed = track_visible != shown;
  track_visible = shown;
  rovik_record* slot = gparams().rovik_settings_slot(radio_address);
  if (slot && slot->track_visible != shown) {
    slot->track_visible = shown;
    write_settings_file();
    changed = true;
  }
  if (!changed) return;
  device_links().map_view->show_on_map_flag(radio_address, shown);
}

bool trobot_vodudoduz_parameters::is_imu_variant() const { return device_is_imu_variant(type_code, variant); }

// ---- Link health ----

void trobot_vodudoduz_parameters::record_good_exchange() {
  const double now = mono_now();
  last_good_exchange = now;
  // A relayed answer proves the modem link as well.
  if (owner && !is_device0()) owner->device0()->last_good_exchange = now;
}

void trobot_vodudoduz_parameters::reset_backoff() {
  exchange_not_before = mono_now();
  backoff_capped = false;
  failed_exchanges = 0;
}

void trobot_vodudoduz_parameters::note_routed_counters(uint32_t requests, uint32_t fails) {
  // More requests without a new fail are taken as an answer since the last report: going from 40
  // requests and 3 fails to 42 and 3 clears the back-off, going to 42 and 4 does not.
  if (requests != routed_requests && fails == routed_fails) reset_backoff();
  routed_requests = requests;
  routed_fails = fails;
}

void trobot_vodudoduz_parameters::count_failed_exchange() {
  ++failed_exchanges;
  // Device 0 and the ext units count failures too, which no_connection_state() uses, but they are
  // not made to wait.
  if (!is_device0() && !is_ext_unit(this)) compute_backoff();
}

void trobot_vodudoduz_parameters::compute_backoff() {
  const double now = mono_now();
  if (failed_exchanges < 3) {
    exchange_not_before = now;
    backoff_capped = false;
    return;
  }
  // The third failure gives 0 s, the fifth 1 s and the thirteenth 5 s, counted from the moment of
  // this call.
  double delay = (failed_exchanges - 3) * kBackoffStep;
  backoff_capped = delay > kBackoffCeiling;
  if (backoff_capped) delay = kBackoffCeiling;
  exchange_not_before = now + delay;
}

bool trobot_vodudoduz_parameters::exchange_delayed() {
  if (is_device0() || is_ext_unit(this)) return false;
  if (mono_now() < exchange_not_before) return true;
  // At the ceiling a device is asked again only while it is selected, or while an edit of
  // the operator waits for its write (once a ceiling's wait): held for good, the edit would
  // never go out once the device answers again, and nobody would be told.
  if (backoff_capped && !(owner && owner->selected_device() == this) && !block_write_pending()) return true;
  // Answering false uses up the turn: the next wait starts here, so with 13 failures another call
  // within 5 s answers true. A caller should therefore ask once for each exchange it is about to
  // start.
  compute_backoff();
  return false;
}

bool trobot_vodudoduz_parameters::is_link_stale() const {
  const double limit = is_device0() ? 2.0 : 60.0;
  return mono_now() - last_good_exchange > limit;
}

bool trobot_vodudoduz_parameters_ext_usb::is_link_stale() const {
  return mono_now() - last_good_exchange > 2.0;
}

bool trobot_vodudoduz_parameters::no_connection_state() {
  // Missing answers are expected while an update runs; the time is stamped and the count cleared
  // so that the link does not look broken as soon as the update ends.
  if (device_links().firmware->update_stage_is_update()) {
    last_good_exchange = mono_now();
    failed_exchanges = 0;
    return false;
  }
  // Asking can change the record: old failures are forgotten once no receive window is shown and
  // no read, write or confirmation is outstanding.
  if (failed_exchanges > 0 && !device_events().receive_windows_shown.any_of() &&
      !identification_reads_pending() && !block_write_pending() && init_confirmed()) {
    failed_exchanges = 0;
  }
  // Without such a reset, the thirteenth failure is the first to report no connection.
  return failed_exchanges > 12;
}

// ---- Identification bookkeeping ----

bool trobot_vodudoduz_parameters::identification_reads_pending() const {
  if (stream_playback_or_update_active()) return false;
  // One unread block is enough to keep this true. The TX block counts just for IMU variants,
  // because other units have no such block and would stay pending for good; ekf_read is not part
  // of the test.
  return !ultrasound_read || !radio_block.answered || !control_read || !routed_read ||
         !routed_ext2_read || !imu_read || (is_imu_variant() && !radio_tx_block.answered);
}

bool trobot_vodudoduz_parameters::block_write_pending() const {
  if (stream_playback_or_update_active()) return false;
  // The IMU and EKF writes wait for the polling tick's retry like the others.
  return ultrasound_write_pending || control_write_pending || routed_write_pending || imu_write_pending ||
         ekf_write_pending || radio_block.write_pending || (is_imu_variant() && radio_tx_block.write_pending);
}

bool trobot_vodudoduz_parameters::identification_overdue() const {
  // An activation time of 0 means that no start was noted; without that test the age would be the
  // whole clock value.
  return active && identification_incomplete() && activation_time != 0 &&
         mono_now() - activation_time > 5.0;
}

int32_t trobot_vodudoduz_parameters::seconds_since_activation() const {
  if (!identification_incomplete() || activation_time == 0) return 0;
  // Rounded to the nearest second, so 4.6 s reads as 5.
  return int32_t(std::lround(mono_now() - activation_time));
}

int32_t trobot_vodudoduz_parameters::identification_read_mask() const {
  // Each flag adds its own bit, from 2 upwards: ultrasound and control alone give 6, all seven
  // give 254.
  return ultrasound_read * 2 + control_read * 4 + routed_read * 8 + routed_ext2_read * 16 +
         imu_read * 32 + radio_block.answered * 64 + radio_tx_block.answered * 128;
}

bool trobot_vodudoduz_parameters::radio_read_paused() const {
  return radio_block_pending() && stream_playback_or_update_active();
}

std::string trobot_vodudoduz_parameters::radio_block_wait_text() const {
  const int32_t s = radio_block_wait_seconds();
  if (s == 0) return {};
  if (s < 100) return std::to_string(s) + "s";
  // Whole minutes, rounded down: 99 s still reads "99s", while 100 s reads "1m".
  return std::to_string(s / 60) + "m";
}

std::string trobot_vodudoduz_parameters::modem_mark_text() const {
  if (modem_lost_mark && modem_searching_mark) return "modem: lost, searching (attempt schedule 5..60 s)";
  if (modem_lost_mark) return "modem: lost (no answer on the radio)";
  if (modem_searching_mark) return "modem: searching (attempt schedule 5..60 s)";
  return {};
}

// Tests the causes from the outside in: polling held back, then the link lost, then the order of
// the reads. At that point control_read separates a radio request without an answer from one that
// is not being made yet.
std::string trobot_vodudoduz_parameters::radio_block_pending_reason() const {
  if (stream_playback_or_update_active())
    return "the Vodudoduz is not polling right now (firmware update / stream holds the link)";
  if (device_links().device_list->device_is_lost(this))
    return "no link to the device - the exchanges themselves are failing";
  if (control_read) {
    std::string text = "the radio register block is being re-requested every pass and the device is not answering it";
    if (fw_window_busy_any())
      text += "; the firmware update window is open, which holds off the automatic USB port recovery"
              " - close that window to let the Vodudoduz re-open the port";
    return text;
  }
  return "the control-parameters read has not come back yet, so the radio-settings read is not being requested at all";
}

void trobot_vodudoduz_parameters::restart_radio_clocks() {
  radio_block.restart_timers();
  radio_tx_block.restart_timers();
}

// Asks for a new round of reads but leaves the record's own write-pending flags alone, unlike
// mark_stale(), so edits waiting for their write keep their place.
void trobot_vodudoduz_parameters::mark_identification_unread() {
  ultrasound_read = ekf_read = control_read = routed_read = routed_ext2_read = imu_read = false;
  version_requested_answered = false;
  radio_block.mark_unanswered();
  if (is_imu_variant()) radio_tx_block.mark_unanswered();
  if (is_device0()) modem_mark_1 = modem_mark_2 = false;
  identification_pending = true;
}

void trobot_vodudoduz_parameters::mark_stale(const std::string& reason) {
  stale_mark = true;
  radio_block.mark_unanswered();
  ultrasound_read = ekf_read = control_read = routed_read = routed_ext2_read = imu_read = false;
  router_read = mask_read = zones_read = false;
  // These edits were meant for the unit that was on the port; left pending, they could be written
  // to the next one.
  ultrasound_write_pending = control_write_pending = routed_write_pending = imu_write_pending = false;
  router_write_pending = ekf_write_pending = debug_write_pending = false;
  // A whole submap-list write cut off by the switch would otherwise hold the submap reads
  // (and the router write waiting for it) for good.
  submap_write_state = 0;
  router_write_after_submaps = false;
  const std::string why = reason.empty() ? "before the port switch" : "- " + reason;
  log_event("BIND", "record of device 0 marked STALE " + why + " - no write / autosave until re-read");
  // The next unit on the port is a newcomer, not a changed identity of the old one.
  forget_main_port_identity();
}

// Sets the flags without any exchange taking place; identification_pending and the version flag
// are not touched.
void trobot_vodudoduz_parameters::mark_identification_read() {
  ultrasound_read = ekf_read = control_read = routed_read = routed_ext2_read = imu_read = true;
  radio_block.mark_answered();
  if (is_imu_variant()) radio_tx_block.mark_answered();
  update_button();
}

// ---- Radio register blocks ----

bool tx_radio_block_policy_auto() { return gparams().radio_tx_auto_read; }

std::string tx_radio_block_policy_text() { return tx_radio_block_policy_auto() ? "auto" : "manual"; }

std::string display_name_of(const trobot_vodudoduz_parameters& d) {
  return device_links().rows->display_name(d);
}

namespace {

// One read of the TX block, after which the radio block re-blocks it.
void arm_tx_one_shot(tradio_settings_set& tx) {
  tx.one_shot = true;
  tx.blocked = false;
  tx.restart_timers();
}

}  // namespace

// Sets the TX block up by policy: auto lifts a block and leaves it open, while manual blocks it
// and opens it for a single read, and that just while its registers have not been read.
void trobot_vodudoduz_parameters::radio_tx_block_one_shot() {
  if (!is_imu_variant()) return;  // only IMU variants have the second block
  tradio_settings_set& tx = radio_tx_block;
  tx.one_shot = false;
  tx.failed_reads = 0;
  if (tx_radio_block_policy_auto()) {
    if (tx.blocked) {
      tx.blocked = false;
      tx.restart_timers();
    }
    return;
  }
  // Blocked first, so that a block whose registers are already read leaves here blocked; otherwise
  // arm_tx_one_shot() lifts it again.
  tx.blocked = true;
  if (tx.registers_read) return;
  arm_tx_one_shot(tx);
  journal("RADIO-TX BLOCK of " + display_name_of(*this) +
          ": ONE-SHOT read at identification (the stream rows are on the top level; re-blocks after the answer)");
}

bool trobot_vodudoduz_parameters::tx_block_operator_read() {
  // False means that nothing was armed: there is no TX block, or it is already open. Registers
  // read earlier do not stop the operator's read, unlike the one at identification.
  if (!is_imu_variant() || !radio_tx_block.blocked) return false;
  arm_tx_one_shot(radio_tx_block);
  radio_tx_block.failed_reads = 0;
  journal("RADIO-TX BLOCK of " + display_name_of(*this) +
          ": ONE-SHOT read requested by the operator (stream group expanded); re-blocks after the answer or after " +
          std::to_string(kTxBlockReadFailLimit) + " failures (policy " + tx_radio_block_policy_text() + ")");
  return true;
}

}  // namespace vz
