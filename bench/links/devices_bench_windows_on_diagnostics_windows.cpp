/*
 * Lets the bench's stages open the diagnostic windows and read their results as plain reading
 * structs. An open call brings its window up, prepares it and puts it at the right edge. A later
 * read call takes the values from that window's own fields, so nothing is cached here.
 */
#include "bench/links/devices_bench_windows_on_diagnostics_windows.h"

#include "app/shell/window_registry.h"
#include "app/widgets/edit_wrappers.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_record.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selfcal/window/us_selfcal_form.h"
#include "diagnostics/selftest/window/selftest_window.h"

namespace vz {

void devices_bench_windows_on_diagnostics_windows::open_self_calibration() {
  // The cast gives null for a missing window and also for a window of another class registered
  // under this name.
  if (auto* w = dynamic_cast<Tus_selfcal_form*>(window_instance("Tus_selfcal_form"))) {
    w->open_window(1);
    to_screen_right_edge(*w);
  }
}

void devices_bench_windows_on_diagnostics_windows::open_self_test() {
  if (auto* w = dynamic_cast<Tusound_rxself_form*>(window_instance("Tusound_rxself_form"))) {
    w->open_window(1);
    to_screen_right_edge(*w);
  }
}

selftest_reading devices_bench_windows_on_diagnostics_windows::self_test() {
  auto* w = dynamic_cast<Tusound_rxself_form*>(window_instance("Tusound_rxself_form"));
  if (!w) return {};
  return {w->picture_name, w->median_frequency, w->tolerance()};
}

void devices_bench_windows_on_diagnostics_windows::open_oscilloscope(int32_t kind, int32_t stage,
                                                                     int32_t direction,
                                                                     bool start_channel_test) {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return;
  w->open_window(kind, true);
  // Its reports come back under the stage that opened it.
  w->bench_stage = stage;
  w->clear_chart_series();
  // Direction 0 keeps the window's present direction; the bench passes it for the omni and
  // N-channel stages.
  if (direction != 0) w->set_signal_direction(direction);
  to_screen_right_edge(*w);
  // Comes last, so the channel test starts with the stage number, the direction and the cleared
  // chart already in place.
  if (start_channel_test) w->test_chans_buttonClick();
}

oscilloscope_reading devices_bench_windows_on_diagnostics_windows::oscilloscope() {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return {};
  oscilloscope_reading r;
  r.result_text = w->last_picture_name;
  r.reference_address = w->beacon_wrap().value();
  // The window measures no RSSI of its own: the link strength the modem reports for the
  // device it read is the one the bench shows.
  if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi)
    r.rssi = int32_t(d->rows.rssi->value());
  return r;
}

void devices_bench_windows_on_diagnostics_windows::oscilloscope_setup_again() {
  if (Tusound_rx_form* w = oscilloscope_()) w->operator_changed_settings = false;
}

}  // namespace vz
