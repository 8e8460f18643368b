/*
 * Decides on each beat which requests go to which device, from the flags, ages and settings in the
 * device records. The medium beat walks the whole list: each active device passes the steps due on
 * every beat, then the check of its state's age, and on its turn the block reads still missing and
 * the writes waiting. The maximum-rate beat serves device 0 and the selected device, and the
 * high-rate beat moves submaps and frozen ranges. Nothing here waits for an answer: a request is
 * repeated on later beats until a flag or an age shows that it was served. The *_has_work checks
 * and max_rate_asks_only_packs foretell what a beat would do, so they have to change together with
 * the ticks.
 */
#include "devices/polling/polling_scheduler.h"

#include "devices/blocks/network_settings.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_helpers.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/waiting_edits.h"
#include "devices/requests/async_items.h"
#include "tessaro.h"

namespace vz {

namespace {

// An unselected device gets one turn in 8 medium beats and the selected one a turn in 5: at the
// default 100 ms, every 800 and 500 ms.
constexpr int32_t kPhases = 8;
constexpr int32_t kSelectedPhases = 5;
// Firmware from which the IMU block exists, and from which a modem keeps zones.
constexpr int32_t kImuBlockVersion = 439;
// Compared with firmware_version_short(), so 590 is still too old and 591 is the first that
// passes.
constexpr int32_t kZonesVersion = 591;

bool is_robot_type(const trobot_vodudoduz_parameters& d) { return device_type_is_robot(d.type_code) != 0; }

// The extended state's request mode whose pages carry the steady accelerometer readings.
constexpr uint8_t kAccelCalibrationMode = 2;
// The state read that carries the accelerometer chart's readings.
constexpr uint8_t kSensorStateMode = 2;

bool modem_or_tarnex(const trobot_vodudoduz_parameters& d) { return device_type_is_modem_or_tarnex(d.type_code); }

}  // namespace

// There is no default case, so a compiler can warn of a request added without a name; a value
// outside the list gives "?".
const char* poll_request_name(poll_request r) {
  switch (r) {
    case poll_request::state_read: return "state_read";
    case poll_request::short_telemetry: return "short_telemetry";
    case poll_request::ext_state_read: return "ext_state_read";
    case poll_request::version: return "version";
    case poll_request::read_all: return "read_all";
    case poll_request::radio_read: return "radio_read";
    case poll_request::radio_write: return "radio_write";
    case poll_request::ultrasound_read: return "ultrasound_read";
    case poll_request::ultrasound_write: return "ultrasound_write";
    case poll_request::ekf_read: return "ekf_read";
    case poll_request::ekf_write: return "ekf_write";
    case poll_request::control_read: return "control_read";
    case poll_request::control_write: return "control_write";
    case poll_request::routed_write: return "routed_write";
    case poll_request::imu_read: return "imu_read";
    case poll_request::imu_write: return "imu_write";
    case poll_request::selfcal_read: return "selfcal_read";
    case poll_request::zones_read: return "zones_read";
    case poll_request::router_read: return "router_read";
    case poll_request::mask_read: return "mask_read";
    case poll_request::ranges_pack: return "ranges_pack";
    case poll_request::updates_mask: return "updates_mask";
    case poll_request::coordinates_pack: return "coordinates_pack";
    case poll_request::routed_read: return "routed_read";
    case poll_request::routed_ext_read: return "routed_ext_read";
    case poll_request::range_adjust_read: return "range_adjust_read";
    case poll_request::debug_read: return "debug_read";
    case poll_request::gyro_read: return "gyro_read";
    case poll_request::routed_devices_list: return "routed_devices_list";
    case poll_request::submap_read_step: return "submap_read_step";
    case poll_request::submap_write_step: return "submap_write_step";
    case poll_request::robot_files: return "robot_files";
  }
  return "?";
}

tpolling_scheduler::tpolling_scheduler(trobots_list& list, poll_requests& requests, polling_host& host)
    : list_(list), requests_(requests), host_(host) {}

// Moves the coordinates pack between beats: the medium beat asks a modem for it only while this is
// false, the maximum-rate beat while it is true.
bool tpolling_scheduler::fast_coordinates_mode() const {
  const trobot_vodudoduz_parameters* d0 = list_.device0();
  return host_.all_submaps_frozen() && d0 && modem_or_tarnex(*d0);
}

void tpolling_scheduler::refresh_radio_request_timers() {
  list_.for_each_device([](trobot_vodudoduz_parameters& d) { d.restart_radio_clocks(); });
}

// A hold does not stop the polling: it restarts the radio clocks on each beat and is passed on to
// the waiting edits. Only a firmware job ends the beat early, after the hold was told, so the
// edits' view of it stays current.
void tpolling_scheduler::medium_rate_tick() {
  const bool held = host_.polling_held();
  if (held) refresh_radio_request_timers();
  tell_edits_held(list_, held);
  if (host_.firmware_job_busy()) return;
  polling_tick();
  if (!host_.routed_list_held()) read_routed_devices_list();
}

void tpolling_scheduler::read_routed_devices_list() {
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (!d0 || !d0->active || d0->is_link_stale() || d0->is_in_bootloader()) return;
  // Besides an open port this needs a known version, so after a re-read the list waits until
  // device 0 has identified itself.
  if (!requests_.port_opened() || !d0->version_known) return;
  requests_.start(*d0, poll_request::routed_devices_list);
}

void tpolling_scheduler::polling_tick() {
  if (!host_.map_window_exists()) return;
  const global_params& g = gparams();
  host_.comeback_step(g.comeback_reread_mode, g.comeback_reread_quiet_s);

  // Counted before the walk, as the phase formula in poll_device needs the full number to spread
  // the devices over the beats.
  int32_t count = 0;
  list_.for_each_device([&](const trobot_vodudoduz_parameters&) { ++count; });
  // The phases wrap from 7 to 0 and from 4 to 0. They move once per beat, before any device is
  // looked at, so all devices of a beat see the same phase.
  poll_phase = uint8_t((poll_phase + 1) % kPhases);
  selected_poll_phase = uint8_t((selected_poll_phase + 1) % kSelectedPhases);
  robot_poll_toggle = !robot_poll_toggle;

  trobot_vodudoduz_parameters* d0 = list_.device0();
  const bool modem_in_charge = d0 && d0->active && device_is_normal_modem(*d0);
  const bool capture_hold = host_.capture_hold();
  const bool port_open = requests_.port_opened();

  // A countdown of 0 means none is running. One set to 3 reaches 0 on the third beat, and the
  // device is reported as not found if it is still inactive then and the port is open. The notice
  // comes once, as later beats leave at the first check.
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (d.wake_countdown == 0) return;
    --d.wake_countdown;
    d.update_button();
    if (d.wake_countdown == 0 && !d.active && port_open) device_events().not_found.notify(d.radio_address);
  });
  // Robot records count down in the same way, but no notice is sent when they reach 0.
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list_.robot_record(a);
    if (!r || r->wake_countdown == 0) continue;
    --r->wake_countdown;
    r->update_button();
  }

  // Inactive records are numbered too, so a device keeps its place among the phases when another
  // one comes or goes as active.
  int32_t index = 0;
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    const int32_t i = index++;
    if (d.active) poll_device(d, i, count, modem_in_charge, capture_hold);
  });
  // Each record's device files move one transfer at a time.
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (d.network_settings) d.network_settings->tick();
  });
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list_.robot_record(a);
    if (r && r->active) requests_.start(*r, poll_request::robot_files);
    // A selected robot's beat: the robot bench's oscilloscope stage reads one of its devices.
    if (r && r->active && list_.selected_device() == r) device_events().selected_robot_turn.notify(*r);
  }
  // The robot window's waypoint upload sends its next item once the last one was taken.
  path_upload_pacer& upload = *device_links().path_upload;
  // Sends at most one item per beat, and none until the last was acknowledged, which keeps the
  // upload in step with the robot.
  if (upload.is_item_acknowledged()) upload.send_next_path_item();
}

// The order of the steps is the rule here. Events, radio writes, calibration readings, robot state
// and the delayed re-read come before the sleep check and so reach sleeping devices as well; the
// state check follows on every beat, and the block reads come last, on a turn only.
void tpolling_scheduler::poll_device(trobot_vodudoduz_parameters& d, int32_t i, int32_t n, bool modem_in_charge,
                                     bool capture_hold) {
  auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  const bool ext = is_ext_unit(&d);
  const bool rhr = ext && !usb;
  const bool selected = list_.selected_device() == &d;
  // Devices are spread evenly over the 8 phases: with n = 20, device 5 gets 5 / 20 * 8 = 2 and
  // device 19 gets 7.6, cut to 7. The division is done in double, as a whole-number i / n would
  // put them all in phase 0. The first record has a turn on every beat.
  bool turn = i == 0 || (selected ? selected_poll_phase == 0 : poll_phase == int32_t(double(i) / n * kPhases));

  // Until a USB unit has told its firmware it has a turn on every beat, so the version request
  // below is not held back by the phase.
  if (usb && usb->firmware_major == 0) {
    turn = true;
    if (!usb->ident_stall_reported && usb->ident_asked == 0 && usb->gate_reason == std::string(1, '\x01') &&
        mono_now() - usb->appeared_at > kIdentStallSeconds) {
      // Set before the entry is written and checked above, so a stalled unit is journalled once,
      // not on each beat.
      usb->ident_stall_reported = true;
      journal("IDENT " + device_port_text(usb) + ": no read attempt for 3 s after the request - " +
              "the poll loop did not reach the unit (sleeping=" + (usb->sleeping ? "True" : "False") +
              " bootloader=" + (usb->is_in_bootloader() ? "True" : "False") + ")");
    }
  }

  // The receive oscilloscope paces its dumps by the beats that reach the selected device,
  // asleep or not (it says so in its caption).
  if (selected && list_.selected_is_not_robot()) device_events().selected_turn.notify(d);
  device_events().turn.notify(d);

  radio_block_write_step(d, d.radio_block);
  if (has_second_radio_block(d)) radio_block_write_step(d, d.radio_tx_block);

  // The accelerometer calibration takes kind-2 readings of every device but a robot.
  if (device_events().accel_calibration_shown.any_of() && !is_robot_type(d))
    requests_.start(d, poll_request::ext_state_read, kAccelCalibrationMode, 1);

  // The toggle flips once per beat, so robots are asked for their state on every second medium
  // beat.
  if (is_robot_type(d) && robot_poll_toggle) requests_.start(d, poll_request::state_read, state_read_mode());

  if (d.is_device0() && !fast_coordinates_mode() && device_type_is_modem(d.type_code))
    requests_.start(d, poll_request::coordinates_pack);

  // A deadline of 0 means no re-read is due. It is cleared before the request, so one deadline
  // gives one re-read, and the identification is marked unread first so that the old one no longer
  // counts while the blocks come in.
  if (d.reread_deadline != 0 && mono_now() > d.reread_deadline) {
    d.reread_deadline = 0;
    d.mark_identification_unread();
    requests_.start(d, poll_request::read_all);
  }

  // A sleeping device gets no more than its two routed reads, on its turn and while they are
  // missing. A USB unit without a known firmware passes on, or its version would not be asked for.
  if (d.sleeping && (!usb || usb->firmware_major != 0)) {
    if (turn && !modem_or_tarnex(d)) {
      if (!d.routed_ext2_read) requests_.start(d, poll_request::routed_ext_read);
      if (!d.routed_read) requests_.start(d, poll_request::routed_read);
    }
    return;
  }

  // The check also starts state requests, so it stands before the turn check and runs on every
  // beat. Devices in the bootloader and external units other than USB ones skip it; false means
  // the device was just let go.
  if (!d.is_in_bootloader() && !rhr && !state_decision(d, modem_in_charge, capture_hold)) return;
  if (!turn) return;

  // Placed above the bootloader check, so an external unit in its bootloader is still asked for
  // its version.
  if (ext && d.firmware_major == 0) requests_.start(d, poll_request::version);
  if (d.is_in_bootloader()) return;
  turn_reads(d, modem_or_tarnex(d));
}

// Keeps the state fresh with the cheapest read that fits the device. An answer younger than the
// limit needs no request; false comes back only when a silent beacon or odometer was made
// inactive.
bool tpolling_scheduler::state_decision(trobot_vodudoduz_parameters& d, bool modem_in_charge, bool capture_hold) {
  const double age = requests_.state_answer_age(d);
  const double limit = d.is_device0() ? kStateAgeDevice0 : kStateAgeOther;
  if (age < limit) return true;
  const global_params& g = gparams();
  auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  const bool beacon_kind = device_type_is_beacon_or_rovik(d.type_code) != 0;
  if (!d.is_device0() && !is_ext_unit(&d) && (beacon_kind || device_type_is_odometer(d.type_code))) {
    // Silence alone does not drop a device: with a modem in charge, a capture hold or a busy host
    // it stays active and is asked again.
    if (age > kSilentBeaconSeconds && !modem_in_charge && !capture_hold && !host_.busy()) {
      d.set_active(false);
      d.sleeping = false;
      return false;
    }
    if (d.short_telemetry) requests_.start(d, poll_request::short_telemetry);
    return true;
  }
  if (usb) {
    // The first case that fits wins. No state is asked before the firmware is known; then come the
    // beacon polled as bound, the one pending state read and the beacon's short poll. The last
    // case leaves out an RHU while rhu_state_poll is off, though a pending read still reaches it.
    // The pending mark is cleared with its request, so it counts once.
    if (usb->firmware_major == 0) return true;
    if (beacon_kind && g.ext_usb_beacon_poll_as_bound) {
      usb->state_poll_pending = false;
      requests_.start(d, poll_request::state_read, 1);
    } else if (usb->state_poll_pending) {
      usb->state_poll_pending = false;
      requests_.start(d, poll_request::state_read, 2);
    } else if (beacon_kind && g.ext_usb_beacon_short_poll) {
      requests_.start(d, poll_request::short_telemetry);
    } else if (!(device_is_rhu(usb) && !g.rhu_state_poll)) {
      requests_.start(d, poll_request::state_read, 2);
    }
    return true;
  }
  requests_.start(d, poll_request::state_read, 1);
  return true;
}

void tpolling_scheduler::turn_reads(trobot_vodudoduz_parameters& d, bool own_modem_or_tarnex) {
  const int32_t version = d.firmware_version_short();
  const bool ext = is_ext_unit(&d);
  auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  trobot_vodudoduz_parameters* d0 = list_.device0();
  const bool d0_modem = d0 && device_type_is_modem(d0->type_code);
  // A version of 0 holds back all block reads and writes here. Each read is asked again on every
  // turn until its flag is set, and each write while it is pending.
  if (version != 0) {
    radio_block_read_step(d, d.radio_block);
    if (has_second_radio_block(d)) radio_block_read_step(d, d.radio_tx_block);
    if (!d.ultrasound_read) requests_.start(d, poll_request::ultrasound_read);
    if (d.ultrasound_write_pending) requests_.start(d, poll_request::ultrasound_write);
    if (!d.ekf_read) requests_.start(d, poll_request::ekf_read);
    if (d.ekf_write_pending) requests_.start(d, poll_request::ekf_write);
    if (d.control_write_pending) requests_.start(d, poll_request::control_write);
    if (d.routed_write_pending) requests_.start(d, poll_request::routed_write);
    if (!d.version_requested_answered) requests_.start(d, poll_request::version);
    if (!d.control_read) requests_.start(d, poll_request::control_read);
    if (!d.imu_read && version >= kImuBlockVersion) requests_.start(d, poll_request::imu_read);
    // A waiting IMU write goes out over the block as the device last answered it.
    if (d.imu_write_pending && d.imu_read) requests_.start(d, poll_request::imu_write);
    // The self-calibration state is read once; afterwards only while a calibration the
    // device confirmed runs, which the self-calibration window follows.
    if (!device_type_is_new_gen(d.type_code, d.variant) &&
        (!d.selfcal_read || device_events().selfcal_poll_wanted.any_of(checks::address_row(d))))
      requests_.start(d, poll_request::selfcal_read);
  }
  if (d.is_device0()) {
    const bool modem = device_type_is_modem(d.type_code);
    // Another device 0 than a modem has no zones to fetch, so the flag is set at once and the
    // question ends. Below version 591 nothing is asked and the flag stays as it is.
    if (!d.zones_read && version >= kZonesVersion) {
      if (modem) requests_.start(d, poll_request::zones_read);
      else d.zones_read = true;
    }
    if (device_type_is_hubrex_or_tarnex(d.type_code) && !d.router_read) requests_.start(d, poll_request::router_read);
    if (modem) {
      if (!d.router_read && device_is_normal_modem(d)) requests_.start(d, poll_request::router_read);
      if (!d.mask_read) requests_.start(d, poll_request::mask_read);
      // These two requests have no read flag and go out on each turn of device 0. The ranges wait
      // while sleep or wake commands are queued, and a negative submap means there is none to
      // read.
      const int32_t submap = host_.current_submap();
      if (!list_.sleep_wake_queued() && submap >= 0) requests_.start(d, poll_request::ranges_pack, submap);
      requests_.start(d, poll_request::updates_mask);
    }
  }
  if (usb && !d.router_read) {
    // With the setting on, the unit's own type decides whether it has router parameters; with it
    // off, device 0's type does.
    const bool counts_as_modem = gparams().ext_usb_beacon_poll_as_bound ? device_type_is_modem(d.type_code) != 0 : d0_modem;
    if (counts_as_modem) requests_.start(d, poll_request::router_read);
  }
  if (!own_modem_or_tarnex) {
    if (!d.routed_read) requests_.start(d, poll_request::routed_read);
    if (!d.routed_ext2_read) requests_.start(d, poll_request::routed_ext_read);
  }
  // The request sets range_adjust_read itself once it may ask, which ends the repeats.
  if (!d.is_device0() && !ext && d.init_confirmed() && !d.range_adjust_read)
    requests_.start(d, poll_request::range_adjust_read);
  if (list_.selected_device() == &d && !ext && list_.selected_is_not_robot()) {
    // The registers are read only while their row is there and enabled; the gyroscope request
    // below goes out on every turn of the selected device.
    if (d.rows.read_registers && d.rows.read_registers->is_enabled() && !d.exchange_delayed() && d.init_confirmed())
      requests_.start(d, poll_request::debug_read);
    requests_.start(d, poll_request::gyro_read);
  }
}

void tpolling_scheduler::radio_block_read_step(trobot_vodudoduz_parameters& d, tradio_settings_set& set) {
  // A block read only when asked for (the blocked TX block) counts as answered.
  if (set.blocked) {
    if (!set.answered) set.mark_answered();
    return;
  }
  // The control block comes first: on the turn where control_read is still false only that block
  // is asked for, and the radio block follows on a later turn.
  if (!set.answered && d.control_read) requests_.start(d, poll_request::radio_read, set.block_selector ? 1 : 0);
}

void tpolling_scheduler::radio_block_write_step(trobot_vodudoduz_parameters& d, tradio_settings_set& set) {
  // A write needs a block that was read before, so that the registers sent rest on the device's
  // own values. For a blocked set answered is not enough, as the read step sets it without a read;
  // registers_read must hold too.
  if ((!set.blocked || set.registers_read) && set.answered && set.write_pending)
    requests_.start(d, poll_request::radio_write, set.block_selector ? 1 : 0);
}

bool tpolling_scheduler::max_rate_has_work() const { return requests_.port_opened() && list_.device0(); }

bool tpolling_scheduler::high_rate_has_work() const {
  const trobot_vodudoduz_parameters* d0 = list_.device0();
  if (!d0 || !host_.firmware_window_idle()) return false;
  // Writes and frozen ranges keep the beat awake without a look at the port.
  if (d0->submap_write_state != 0 || device_links().map_data->frozen_ranges_busy()) return true;
  // Reads go out only while the map asks for a submap; the port is looked at last, as
  // its look is a call to the system.
  return network_submaps_link()->next_to_read() >= 0 && requests_.port_opened();
}

void tpolling_scheduler::max_rate_tick() {
  if (!max_rate_has_work()) return;
  trobot_vodudoduz_parameters* d0 = list_.device0();
  // With a state this old the beat asks for the state alone, so the read does not compete with the
  // packs.
  if (requests_.state_answer_age(*d0) > kStateAgeMaxRate) {
    requests_.start(*d0, poll_request::state_read, 1);
    return;
  }
  // Over a long queue only every kLongQueuePass-th tick goes on; the others return, so the beat
  // does not feed the queue faster than it empties. The count is kept when the queue gets short
  // and goes on from there the next time.
  if (requests_.queue_length() > kLongQueue) {
    if (++busy_queue_skips < kLongQueuePass) return;
    busy_queue_skips = 0;
  }
  ++max_rate_beats;
  if (packs_on_max_rate()) requests_.start(*d0, poll_request::coordinates_pack);
  device_event_lists& windows = device_events();
  if (windows.accel_calibration_shown.any_of() && !is_robot_type(*d0))
    requests_.start(*d0, poll_request::ext_state_read, kAccelCalibrationMode, 1);
  // The accelerometer chart follows device 0's state at the fastest beat.
  if (windows.sensor_window_shown.any_of(sensor_window::accelerometer))
    requests_.start(*d0, poll_request::state_read, kSensorStateMode);
  trobot_vodudoduz_parameters* selected = list_.selected_device();
  if (selected && !list_.selected_is_robot()) {
    const bool robot_39 = device_type_is_robot_39(selected->type_code);
    // A robot 38 that is device 0 is left out here, while a robot 39 is asked in either place.
    const bool robot_38 = device_type_is_robot_38(selected->type_code) && selected != d0;
    if (robot_39 || robot_38) requests_.start(*selected, poll_request::ext_state_read, state_read_mode(), 2);
    if (selected == d0 && windows.gyroscope_turbo.any_of()) requests_.start(*d0, poll_request::gyro_read);
  }
}

bool tpolling_scheduler::packs_on_max_rate() const {
  const trobot_vodudoduz_parameters* d0 = list_.device0();
  return d0 && (fast_coordinates_mode() || device_type_is_tarnex(d0->type_code));
}

// Mirrors max_rate_tick: each request there other than the pack has a check here that gives false.
// A request added to the tick needs its check here as well, or it would stop going out while the
// standing packs let the beat rest. The queue's length is left to the caller, which compares it
// with kLongQueue.
bool tpolling_scheduler::max_rate_asks_only_packs() const {
  if (!max_rate_has_work() || !packs_on_max_rate()) return false;
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (requests_.state_answer_age(*d0) > kStateAgeMaxRate) return false;
  device_event_lists& windows = device_events();
  if (windows.accel_calibration_shown.any_of() && !is_robot_type(*d0)) return false;
  if (windows.sensor_window_shown.any_of(sensor_window::accelerometer)) return false;
  const trobot_vodudoduz_parameters* selected = list_.selected_device();
  if (selected && !list_.selected_is_robot()) {
    if (device_type_is_robot_39(selected->type_code)) return false;
    if (device_type_is_robot_38(selected->type_code) && selected != d0) return false;
    if (selected == d0 && windows.gyroscope_turbo.any_of() && gyroscope_read_wanted(*d0)) return false;
  }
  return true;
}

void tpolling_scheduler::high_rate_tick() {
  if (!host_.firmware_window_idle()) return;
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (!d0) return;
  // Both steps are started on each beat without a look at the submap state; high_rate_has_work
  // decides whether the beat runs at all.
  requests_.start(*d0, poll_request::submap_read_step);
  requests_.start(*d0, poll_request::submap_write_step);
  // One frozen range per beat, so a long list is spread over many beats and the GUI thread stays
  // free in between.
  if (device_links().map_data->frozen_ranges_busy()) device_links().map_data->apply_next_frozen_range();
}

void rest_or_wake_fast_beats(taction_timers& timers, const tpolling_scheduler* scheduler, action_callback max_rate_beat,
                             action_callback high_rate_beat, bool max_rate_stands_aside) {
  // Without a scheduler both beats rest. Standing packs rest the maximum-rate beat even when it
  // has work, and do not touch the high-rate one. The medium beat ends with this call, so a
  // resting beat wakes within one medium beat of new work.
  timers.set_resting(max_rate_beat, max_rate_stands_aside || !(scheduler && scheduler->max_rate_has_work()));
  timers.set_resting(high_rate_beat, !(scheduler && scheduler->high_rate_has_work()));
}

}  // namespace vz
