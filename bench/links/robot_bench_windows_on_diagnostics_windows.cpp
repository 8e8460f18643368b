/*
 * Opens and reads the receive oscilloscope for the robot bench's stages and switches the map's
 * real-time player off. One stage description drives the opening: the window first, then labels,
 * stage number, amplifier and direction, and the channel test last. Readings are taken from the
 * window at the moment of the call.
 */
#include "bench/links/robot_bench_windows_on_diagnostics_windows.h"

#include <QCheckBox>

#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_record.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "map/window/map_window.h"

namespace vz {

void robot_bench_windows_on_diagnostics_windows::open_oscilloscope(const robot_oscilloscope_stage& s) {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return;
  w->open_window(s.kind, true);
  w->set_bench_labels(s.picture_prefix, s.title);
  w->bench_stage = s.stage;
  w->clear_chart_series();
  // An unset amplifier leaves the window's present value, just as a direction of 0 leaves its
  // direction.
  if (s.amplifier) w->rx_amp_wrap().set_value(*s.amplifier);
  if (s.direction != 0) w->set_signal_direction(s.direction);
  to_screen_right_edge(*w);
  if (s.channel_test) w->test_chans_buttonClick();
}

robot_oscilloscope_reading robot_bench_windows_on_diagnostics_windows::oscilloscope() {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return {};
  robot_oscilloscope_reading r;
  r.result_text = w->last_picture_name;
  // The link strength the modem reports for the device the oscilloscope read.
  if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi)
    r.rssi = int32_t(d->rows.rssi->value());
  return r;
}

void robot_bench_windows_on_diagnostics_windows::set_single_tx(bool on) {
  // The window can exist without its check box, hence the second test.
  if (Tusound_rx_form* w = oscilloscope_(); w && w->single_tx_check) w->single_tx_check->setChecked(on);
}

int32_t robot_bench_windows_on_diagnostics_windows::reference_address() {
  Tusound_rx_form* w = oscilloscope_();
  // -1 stands for no window, so it must not be written back as an address.
  return w ? w->beacon_wrap().value() : -1;
}

void robot_bench_windows_on_diagnostics_windows::set_reference_address(int32_t address) {
  if (Tusound_rx_form* w = oscilloscope_()) w->beacon_wrap().set_value(address);
}

void robot_bench_windows_on_diagnostics_windows::realtime_player_off() {
  // When the player is already off, the settings file is not rewritten and the map is not redrawn.
  if (!gparams().realtime_player) return;
  gparams().realtime_player = false;
  write_settings_file();
  if (Tvodudoduz_graph_form* f = map_()) f->update();
}

}  // namespace vz
