// The steps of the system check that act on the network: the radio profile switch (beacons
// first, the modem on a later run), the time synchronisation of the modem's clock, the
// upkeep of mobile beacons' tracks, and the wake-up countdown notice.
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_helpers.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/records/device_state.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"

namespace vz {

using namespace checks;

namespace {

// The action id and key below go unchanged into each journal row, so beacon rows and the modem row
// of one switch carry the same pair.
constexpr int32_t kProfileActionId = rc_stored_default;
constexpr const char* kProfileKey = "radio.stored_default_profile_id";

}  // namespace

// The caller must pass the stored byte before overwriting it, since the row sets the previous
// profile beside the target. Both are written as decimal text.
void tsystem_check::profile_journal_row(trobot_vodudoduz_parameters& d, const std::string& kind, uint8_t previous,
                                        int32_t target) {
  radio_change_log_row(kProfileActionId, kind, journal_device_cpu_text(&d), uint32_t(address_row(d)), kProfileKey,
                       std::to_string(previous), std::to_string(target), "MANUAL",
                       "stored default rewritten by the profile switch", "");
}

// Works over several runs: a target of -1 means nothing is requested, and a target stays set until
// its part has been sent, so an early return just postpones the work.
void tsystem_check::radio_profile_switch_step() {
  if (modem_target < 0 && beacons_target < 0) return;
  if (flags_.modem_write_queued || flags_.device_write_queued) return;
  trobot_vodudoduz_parameters* d0 = device0();
  if (beacons_target >= 0) {
    // The send loop below makes one pass and then drops beacons_target. An awake beacon whose
    // identification is still being read would be passed over for good, so it holds back the whole
    // switch.
    bool reading = false;
    list_.for_each_device([&](const trobot_vodudoduz_parameters& d) {
      if (!is_ext_unit(&d) && d.is_awake() && d.identification_reads_pending()) reading = true;
    });
    if (reading) return;
    const int32_t t = beacons_target;
    // A current transaction of 0 means none is open. The note keeps the modem's present profile,
    // or -1 when it has no such row, as the value to go back to.
    if (radio_change_txn_current() == 0) {
      radio_change_txn_begin("radio profile switch: beacons first, modem last");
      const int32_t m = d0 && d0->rows.radio_profile ? d0->rows.radio_profile->code() : -1;
      radio_change_log_note("pre-switch modem profile id=" + std::to_string(m) + " (" + radio_profile_kbps_text(m) +
                                "); target id=" + std::to_string(t) + " (" + radio_profile_kbps_text(t) +
                                "). REVERSE = setprofile " + radio_profile_kbps_text(m),
                            "");
    }
    for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
      trobot_vodudoduz_parameters* d = list_.device_record(a);
      if (!d || !d->is_awake() || !d->init_confirmed() || !is_beacon_or_rovik(*d)) continue;
      uint8_t* stored = d->beacon_defaults.bytes.data() + kBeaconChannel1;
      profile_journal_row(*d, journal_device_kind_text(d), stored[0], t);
      stored[0] = uint8_t(t);
      stored[1] = 255;
      if (d->rows.radio_profile) d->rows.radio_profile->set_by_code(t);
      send_misc_37(*d, false);
    }
    // Dropping the target lets the next run reach the modem part. Returning here matters because
    // flags_ was reset and filled before this step, so misc_queued can't yet show the commands
    // sent just above.
    beacons_target = -1;
    return;  // the modem follows in a later run
  }
  if (flags_.misc_queued || modem_target < 0 || !d0) return;
  const int32_t t = modem_target;
  uint8_t* stored = d0->modem_defaults.bytes.data() + kModemChannel1;
  profile_journal_row(*d0, "MODEM", stored[0], t);
  stored[0] = uint8_t(t);
  stored[1] = 255;
  if (d0->rows.radio_profile) d0->rows.radio_profile->set_by_code(t);
  send_misc_37(*d0, false);
  modem_target = -1;
  radio_change_txn_end();
}

// Times are in days and settings in seconds: a period of 60 becomes 60 / 86400, about 0.0007. A
// period of zero or less turns the step off, including the early write for a large offset.
void tsystem_check::time_sync_step() {
  const global_params& g = gparams();
  const int32_t period = g.time_sync_period_sec;
  if (period <= 0) return;
  const double since = now_ - last_time_write;
  bool due = float(period) / 86400.0f <= since;
  // A valid offset over the limit brings the write forward, but not within 2 seconds of the last
  // one, so a lasting offset can't cause a write on each run.
  if (!due && g.time_sync_offset_loop && links_.live->time_sync_valid() &&
      std::abs(links_.live->time_sync_offset_ms()) > g.us_time_sync_max_ms && since >= 2.0 / 86400.0)
    due = true;
  if (!due) return;
  // The stamp moves even when no modem can take the write, so the next periodic attempt waits a
  // full period again.
  last_time_write = messages_clock()();
  trobot_vodudoduz_parameters* d0 = device0();
  if (d0 && d0->active && is_modem(*d0) && !d0->from_log) {
    send_time_sync(*d0);
    links_.live->time_sync_mark_clock_written();
  }
}

// track_armed makes the end of a track a single event: normal state arms it, and the first run
// that ends the track disarms it. A return inside the lambda skips just the one device.
void tsystem_check::track_keep_clear_step() {
  if (!links_.live->map_view_exists()) return;
  const global_params& g = gparams();
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!is_rovik(d)) return;
    const int32_t s = d.state_code();
    // Leaves track_armed as it is, so a device still silent or asleep once the stall has passed is
    // handled then.
    if (g.self_stall_guard && links_.live->gui_stalled_recently()) return;
    const bool silent = s == kStateReadPaused || s == kStateNoAnswer;
    if (silent && !g.track_clear_on_no_answer) return;
    const int32_t address = address_row(d);
    if ((s == kStateSleeping || s == kStateBootloader || silent) && d.track_armed) {
      // False just for a sleeping device with track_clear_on_sleep off. The track then stays, yet
      // the heading restart and the disarming below still happen.
      const bool clear = !(s == kStateSleeping && !g.track_clear_on_sleep);
      // A silent device whose fixes are still fresh keeps its track and stays armed, so it is
      // judged again on the next run. The journal line is limited to one in 10 seconds for all
      // devices together.
      if (clear && silent && g.track_keep_if_stream_alive && links_.live->track_fix_fresh(d.radio_address)) {
        if (now_ - last_track_kept_line > 10.0 / 86400.0) {
          journal("TRACK KEPT rovik " + std::to_string(address) + ": " + device_state_text(s, &d) +
                  " - but its stream is live");
          last_track_kept_line = now_;
        }
        return;
      }
      if (clear) {
        journal("TRACK CLEARED rovik " + std::to_string(address) + ": " + device_state_text(s, &d));
        links_.live->clear_track(d.radio_address);
      }
      if (g.heading_reset_on_track_end) links_.live->restart_heading(d.radio_address);
      d.track_armed = false;
    }
    if (s == kStateNormal) d.track_armed = true;
  });
}

void tsystem_check::wakeup_sync_notice() {
  const trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->active || !is_modem(*d0) || device_type_is_modem_hw27(d0->type_code)) return;
  const uint8_t countdown = wakeup_sync_byte;
  // Zero or a set top bit means there is no countdown to show: 0x05 shows 5, while 0x85 shows
  // nothing.
  if (countdown == 0 || (countdown & 0x80)) return;
  bool waking = list_.waking_devices_pending();
  if (!waking)
    for (int a = 1; a < trobots_list::kDeviceCount && !waking; ++a) {
      const trobot_vodudoduz_parameters* d = list_.device_record(a);
      waking = d && d->is_awake() && !d->init_confirmed();
    }
  if (waking)
    links_.window->show_notice("Time to wakeup sync: " + std::to_string(countdown & 0x7F), 3, check_colour::blue, 12);
}

}  // namespace vz
