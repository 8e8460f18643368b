// Which request of which device starts on each beat of the action timers. A beat never
// waits: it only starts request items (each is started only when it does not wait in the
// queue already), and the items and the queue decide whether a request really goes out.
// The 100 ms beat spreads the devices over eight phases by address, so that each asks
// its device once in eight beats; device 0 has its turn on every beat, the selected
// device on every fifth. The 10 ms beat keeps device 0's state fresh and backs off to one
// beat in 50 while the queue is long. GUI thread only.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"
#include "base/timers/action_timers.h"
#include "devices/records/robots_list.h"

namespace vz {

// The requests the beats start, each on one device.
enum class poll_request : uint8_t {
  state_read,         // arg: the request mode
  short_telemetry,
  ext_state_read,     // arg, arg2: the mode and the pages option bytes
  version,            // the identification read (port units gate it)
  read_all,           // every block of the device again
  radio_read,         // arg: 0 the main radio block, 1 the second (TX) block
  radio_write,        // arg: as radio_read
  ultrasound_read,
  ultrasound_write,
  ekf_read,
  ekf_write,
  control_read,
  control_write,
  routed_write,
  imu_read,
  imu_write,
  selfcal_read,
  zones_read,
  router_read,
  mask_read,
  ranges_pack,        // arg: the current submap
  updates_mask,
  coordinates_pack,
  routed_read,
  routed_ext_read,
  range_adjust_read,
  debug_read,
  gyro_read,
  routed_devices_list,
  submap_read_step,
  submap_write_step,
  robot_files,        // a robot record's settings files, one transfer at a time
};
const char* poll_request_name(poll_request r);

// Where the beats' requests go: the program's request items, or a recorder in tests.
class poll_requests {
 public:
  virtual ~poll_requests() = default;
  virtual void start(trobot_vodudoduz_parameters& d, poll_request what, int32_t arg = 0, int32_t arg2 = 0) = 0;
  // Seconds since the device's state last answered (a state read or the short telemetry);
  // a large number before the first answer.
  virtual double state_answer_age(trobot_vodudoduz_parameters& d) = 0;
  virtual int32_t queue_length() = 0;
  virtual bool port_opened() = 0;
};

// What the beats ask of the program around the device list.
class polling_host {
 public:
  virtual ~polling_host() = default;
  virtual bool map_window_exists() = 0;
  // The map window's stream capture is on or suspended for a moment.
  virtual bool capture_hold() = 0;
  virtual bool all_submaps_frozen() = 0;
  virtual int32_t current_submap() = 0;  // -1 none
  // A busy predicate holds (a long job owns the devices).
  virtual bool busy() = 0;
  // A firmware-update activity or a stream or log playback holds polling.
  virtual bool polling_held() = 0;
  // A firmware job keeps the port busy.
  virtual bool firmware_job_busy() = 0;
  // The routed-list read is held for a moment after sleep, wake and removal commands.
  virtual bool routed_list_held() = 0;
  // The re-read service of devices heard again: configured, then one step.
  virtual void comeback_step(int32_t mode, int32_t quiet_s) = 0;
  // The firmware window exists and its wizard is not at its update stage.
  virtual bool firmware_window_idle() = 0;
};

// No map window: the beats do nothing, as the model runs on its own in tests.
class polling_host_stand_in : public polling_host, public stand_in {
 public:
  polling_host_stand_in() : stand_in("devices -> polling host (map window, capture, submaps, re-reads)") {}
  bool map_window_exists() override { return false; }
  bool capture_hold() override { return false; }
  bool all_submaps_frozen() override { return true; }
  int32_t current_submap() override { return -1; }
  bool busy() override { return false; }
  bool polling_held() override { return false; }
  bool firmware_job_busy() override { return false; }
  bool routed_list_held() override { return false; }
  void comeback_step(int32_t, int32_t) override {}
  bool firmware_window_idle() override { return false; }
};

class tpolling_scheduler {
 public:
  // State answers of device 0 older than this are asked again on the 100 ms beat
  // (other devices: kStateAgeOther), and on the 10 ms beat after kStateAgeMaxRate.
  static constexpr double kStateAgeDevice0 = 0.3;
  static constexpr double kStateAgeOther = 1.0;
  static constexpr double kStateAgeMaxRate = 3.0;
  // A beacon silent this long goes inactive when no normal modem is in charge.
  static constexpr double kSilentBeaconSeconds = 5.0;
  // The 10 ms beat passes once in this many while the queue holds more than kLongQueue.
  static constexpr int32_t kLongQueue = 30;
  static constexpr int32_t kLongQueuePass = 50;
  // A port unit not asked for its identification this long after it appeared is
  // journalled once.
  static constexpr double kIdentStallSeconds = 3.0;

  tpolling_scheduler(trobots_list& list, poll_requests& requests, polling_host& host);

  // The subscriber of the 100 ms timer: the held-polling step, the beat, the routed list.
  void medium_rate_tick();
  void polling_tick();
  void max_rate_tick();
  void high_rate_tick();
  // Every radio block view restarts its request clock, so that none turns overdue while
  // polling is held.
  void refresh_radio_request_timers();
  // Device 0's routed devices list, when it may be asked.
  void read_routed_devices_list();
  // Whether the 10 ms and the 50 ms beats have anything to look at: the 10 ms beat only
  // while the main port is open; the 50 ms beat while the map asks for a submap with
  // the port open, while a list write of the submaps runs or while frozen distances
  // wait. While a beat has nothing its timer may sleep; what gives it work wakes it.
  bool max_rate_has_work() const;
  bool high_rate_has_work() const;
  // Every submap frozen and device 0 a modem or tarnex: positions come on the 10 ms beat.
  bool fast_coordinates_mode() const;
  // The 10 ms beat asks for the coordinates pack (fast coordinates mode or a tarnex).
  bool packs_on_max_rate() const;
  // The 10 ms beat would ask for the coordinates pack and nothing else now: device 0's
  // state is fresh enough and no window asks for its own reads at that beat.
  bool max_rate_asks_only_packs() const;
  uint8_t state_read_mode() const { return host_.all_submaps_frozen() ? 2 : 1; }

  uint8_t poll_phase = 0;           // 0..7
  uint8_t selected_poll_phase = 0;  // 0..4
  bool robot_poll_toggle = false;
  int32_t busy_queue_skips = 0;
  int64_t max_rate_beats = 0;       // the 10 ms beats that ran (read by diagnostics)

 private:
  void poll_device(trobot_vodudoduz_parameters& d, int32_t index, int32_t count, bool modem_in_charge,
                   bool capture_hold);
  // Returns false when the device gets nothing more this beat.
  bool state_decision(trobot_vodudoduz_parameters& d, bool modem_in_charge, bool capture_hold);
  void turn_reads(trobot_vodudoduz_parameters& d, bool d0_modem);
  void radio_block_read_step(trobot_vodudoduz_parameters& d, tradio_settings_set& set);
  void radio_block_write_step(trobot_vodudoduz_parameters& d, tradio_settings_set& set);

  trobots_list& list_;
  poll_requests& requests_;
  polling_host& host_;
};

// The 10 and 50 ms beats rest while they have nothing to look at, so that a program without
// a port does not wake a hundred times a second for nothing; with no scheduler yet (no
// device list) both rest. Their own ticks, every 100 ms beat and the port's opening look again.
// max_rate_stands_aside: the 10 ms beat's work is done elsewhere for now (it rests too).
void rest_or_wake_fast_beats(taction_timers& timers, const tpolling_scheduler* scheduler, action_callback max_rate_beat,
                             action_callback high_rate_beat, bool max_rate_stands_aside = false);

}  // namespace vz
