/*
 * Derives one hearing state for the modem stream from time marks that incoming data leaves behind.
 * Telemetry and relayed-record calls store marks and values; each query then compares the marks
 * with the current time and refines the result by the oscilloscope hold, the idle mark and the
 * firmware update. A query also changes state, since the firmware check refreshes its own marks.
 * The free functions at the end turn the state, the fixes, the time sync and the gap filling into
 * a text or a rate.
 */
#include "live/stream/stream_state.h"

#include <algorithm>
#include <cstdio>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "live/live_links.h"
#include "live/stream/fix_rate.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_processor.h"
#include "live/stream/time_sync.h"

namespace vz {

namespace {

// Set, and no more than `ms` before now.
bool within(double since, double now, double ms) { return since != 0 && (now - since) * kMsPerDay <= ms; }
// Set, and less than `ms` before now.
bool younger_than(double since, double now, double ms) { return since != 0 && (now - since) * kMsPerDay < ms; }

}  // namespace

bool stream_state_inputs::oscilloscope_hold() { return live_links().oscilloscope_hold->oscill_hold_active(); }

void modem_stream_status::take_rhu_telemetry(const rhu_telemetry& r) {
  const double now = live_now();
  hears_flag = r.radio_rx_per_s > 0;
  // This test must come before telemetry_time is overwritten, as it asks whether the previous
  // telemetry had lapsed. The mark is thus the start of the current unbroken run of telemetry.
  if (!within(telemetry_time, now, telemetry_window_ms())) first_hear_time = now;
  telemetry_time = now;
  last_hears_byte = r.radio_rx_per_s;
  last_status = {r.radio_overruns_per_s, r.usb_frames_per_s, r.usb_busy_per_s};
  // The top bit of the first byte says whether the six bytes after it count. When it is clear,
  // extra keeps its older values, so check extra_valid before reading them.
  extra_valid = (r.pl_13[0] & 0x80) != 0;
  if (extra_valid)
    for (size_t i = 0; i < extra.size(); ++i) extra[i] = r.pl_13[1 + i];
  settings_default_byte = r.pl_12;
}

void modem_stream_status::note_rhu_hears() { hears_time = live_now(); }

double modem_stream_status::telemetry_window_ms() const {
  const auto& p = gparams();
  double w = p.rhu_tele_window_ms;
  // With rhu_silence_ms at 3000 the window is at least 6000 ms, so telemetry outlasts the hears
  // mark when both stop together.
  if (p.rhu_hears_steady) w = std::max(w, 2.0 * p.rhu_silence_ms);
  return w;
}

bool modem_stream_status::rhu_tele_heard() const {
  return within(telemetry_time, live_now(), telemetry_window_ms());
}

bool modem_stream_status::fw_stream_pause() {
  const auto& p = gparams();
  if (p.rhu_fw_pause_grace_ms <= 0) return false;
  const double now = live_now();
  const bool busy = inputs->fw_update_busy();
  const bool held = inputs->fw_port_hold_active();
  // The grace time runs from the last call that saw the update busy, not from the end of the
  // update itself.
  if (busy || held) fw_pause_mark = now;
  if (p.rhu_fw_pause_full) {
    const int32_t flash = inputs->fw_flash_indicator_state();
    if (busy || held || flash == 1 || flash == 4) {
      // States 1 and 4 refresh both marks, while 6 and 10 refresh only the pause mark. With a
      // restart limit of 5000 ms and a grace of 2000 ms, the latter can stretch the pause to 7000
      // ms at most.
      fw_pause_mark = fw_restart_mark = now;
    } else if ((flash == 6 || flash == 10) && within(fw_restart_mark, now, p.rhu_fw_pause_restart_ms) &&
               inputs->fw_held_port_is_rovik_or_modem()) {
      fw_pause_mark = now;
    }
  }
  return within(fw_pause_mark, now, p.rhu_fw_pause_grace_ms);
}

modem_stream_hearing modem_stream_status::modem_stream_state() {
  using h = modem_stream_hearing;
  const auto& p = gparams();
  const double now = live_now();
  const bool t = rhu_tele_heard();
  if (p.rhu_hears_source == 0) return !t ? h::silent : hears_flag ? h::hears : h::hears_nothing;
  const bool hold = inputs->oscilloscope_hold();
  // In steady mode the hears mark counts for rhu_silence_ms, so the hold is tested first against
  // the hears window. Otherwise a held stream could still read as hears.
  if (p.rhu_hears_steady && p.rhu_paused_state && hold && !within(hears_time, now, p.rhu_hears_window_ms) && t)
    return h::paused;
  const bool hears = within(hears_time, now, p.rhu_hears_steady ? p.rhu_silence_ms : p.rhu_hears_window_ms);
  h state = hears ? h::hears : t ? h::hears_nothing : h::silent;
  if (state == h::hears_nothing && p.rhu_paused_state && hold) state = h::paused;
  if (state == h::hears_nothing && p.startup_read_first) {
    const double idle = inputs->idle_mark();
    if (idle == 0)
      state = h::idle;
    else if (younger_than(idle, now, p.rhu_first_listen_ms) ||
             younger_than(first_hear_time, now, p.rhu_hears_window_ms))
      state = h::listening;
  }
  // Hears, paused and idle take precedence over the firmware state. The firmware marks are
  // refreshed from here only in these three states.
  if ((state == h::silent || state == h::hears_nothing || state == h::listening) && fw_stream_pause())
    state = h::firmware;
  return state;
}

std::string tr_cycle_text() {
  const fix_rate_store& fixes = fix_rates();
  const modem_time_sync& sync = time_sync();
  const bool grid_fresh = gparams().tr_cycle_from_own_fix && fixes.own_fix_intervals() >= 4 &&
                          within(fixes.own_fix_grid_time(), live_now(), 2000);
  auto cycle = [](double ms) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "TR cycle %.0f ms", ms);
    return std::string(buf);
  };
  if (!sync.time_sync_valid()) return grid_fresh ? cycle(fixes.own_fix_median_ms()) : std::string();
  if (grid_fresh) return cycle(fixes.own_fix_median_ms());
  if (sync.frame_interval_count() > 3) return cycle(sync.frame_median_ms());
  // The stream gap filling's frame grid would follow here; it is not measured yet.
  return {};
}

modem_stream_status& stream_status() {
  static modem_stream_status s;
  return s;
}

double rovik_stream_rate_hz() {
  if (stream_status().modem_stream_state() != modem_stream_hearing::hears) return 0;
  int32_t samples = 0;
  // The 0.5 ms floor prevents a division by zero and keeps the rate below 2000 Hz; a 50 ms grid
  // gives 20 Hz.
  const double grid_ms = stream_gap_fill().grid_period(0, samples);
  return samples >= 8 && grid_ms > 0.5 ? 1000.0 / grid_ms : 0;
}

bool rovik_positions_streaming() {
  const double t = last_rovik_packet_time();
  return t > 0 && mono_now() - t <= gparams().rhu_silence_ms / 1000.0;
}

}  // namespace vz
