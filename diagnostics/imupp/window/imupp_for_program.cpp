/*
 * Adapters that let the IMU log window and its search work on the program's live objects: the
 * real-time player, the device list, the map path, the CSV log and the stored settings. Incoming
 * IMU samples and position fixes go through imu_log_of_intake to the window, and results come back
 * through the host, dot and player classes. Window, map view and device list are looked up again
 * at each use, and a call that finds none does nothing or returns an empty result. A player run
 * goes begin, then output times and points, then output, then end, because begin wipes the streams
 * and end wipes the times.
 */
#include "diagnostics/imupp/window/imupp_for_program.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/shell/window_registry.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "devices/records/device_record.h"
#include "diagnostics/imupp/imupp_search.h"
#include "live/log/csv_log.h"
#include "live/log/log_lines.h"
#include "live/realtime/realtime_player.h"
#include "live/stream/position_rules.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "tessaro.h"

namespace vz {

// ---- the real-time player ----

void post_player_of_live::begin() {
  // Streams left from an earlier run would otherwise mix with the new points in output().
  rtp_player_imu().clear();
  rtp_control_state& c = rtp_control();
  c.no_jitter = true;
  c.timestamps.clear();
  // Goes back to zero together with the emptied list, so that no position from an earlier run is
  // kept.
  c.next_timestamp = 0;
  c.timestamps_mode = true;
  ratio_ = 0;
}

void post_player_of_live::add_output_time(int64_t t) { rtp_control().timestamps.push_back(t); }

void post_player_of_live::add_point(int32_t address, float x, float y, float z, int64_t t) {
  bool ok = false;
  rtp_player_imu().add_point_by_mode(address, x, y, z, t, kRtpModeImuSmoothed, 0, ok);
}

std::vector<imupp_smoothed_point> post_player_of_live::output(int32_t address) {
  std::vector<imupp_smoothed_point> out;
  // An address that got no stream yields an empty vector, not an error.
  if (const trealtime_player_stream* s = rtp_player_imu().find_stream(address))
    for (const trealtime_player_log_item& p : s->output()) out.push_back({p.time, {p.x, p.y, p.z}});
  return out;
}

void post_player_of_live::end() {
  rtp_control_state& c = rtp_control();
  c.timestamps.clear();
  c.timestamps_mode = false;
}

// ---- the device list ----

tvector_3d devices_of_list::gyro_zero(int32_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  // An unknown address gives a zero vector, which the caller cannot tell from a device whose
  // stored zero is 0, 0, 0.
  return d ? tvector_3d{d->gyro_zero[0], d->gyro_zero[1], d->gyro_zero[2]} : tvector_3d{};
}

// Returns the state before the call, so false marks the first sample of this address.
bool devices_of_list::set_has_samples(int32_t address) {
  flags& f = flags_of(address);
  const bool before = f.has_samples;
  f.has_samples = true;
  return before;
}

std::vector<imupp_device_view> devices_of_list::devices() {
  std::vector<imupp_device_view> out;
  if (trobots_list* list = list_())
    list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
      const flags& f = flags_of(d.radio_address);
      const uint32_t code = d.type_code, variant = d.variant;
      // The second test looks at the low byte of the variant alone: 0x0115 passes, since 0x15 is
      // 21, while 0x1500 does not.
      const bool imu_build =
          device_is_imu_variant(code, variant) || (device_type_is_lumetor(code) && (variant & 0xFF) == 21);
      out.push_back({d.radio_address, is_ext_unit(&d), device_type_is_rovik(code) != 0 && imu_build,
                     f.has_samples, f.sends_imu_data, d.rovik_list_flag, f.search_included});
    });
  return out;
}

// True just for the call that turns the flag on; add_imu_sample uses that to refresh the beacon
// list once and not per sample.
bool devices_of_list::note_imu_data(int32_t address) {
  flags& f = flags_of(address);
  const bool news = !f.sends_imu_data;
  f.sends_imu_data = true;
  return news;
}

trobot_vodudoduz_parameters* devices_of_list::record(int32_t address) const {
  trobots_list* list = list_();
  // Address 255 is refused along with negative ones, so callers must handle null even when the
  // list exists.
  return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
}

void gui_thread_of_app::post(std::function<void()> call) {
  // Queued even when called from the GUI thread, so the call runs later from the event loop and
  // must not refer to the poster's locals. With no application object it is dropped.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

// ---- the map view's IMU path ----

void map_imu_dots::add_dot(const imupp_dot& dot) {
  if (imupp_dot_sink* s = sink()) s->add_dot(dot);
}

void map_imu_dots::clear_dots() {
  if (imupp_dot_sink* s = sink()) s->clear_dots();
}

void map_imu_dots::request_clear() {
  if (imupp_dot_sink* s = sink()) s->request_clear();
}

void map_imu_dots::set_suspended(bool on) {
  if (imupp_dot_sink* s = sink()) s->set_suspended(on);
}

imupp_dot_sink* map_imu_dots::sink() {
  trobot_map_view* view = current_map_view();
  tdrawitem_dotted_path* path = view ? view->track_path(trobot_map_view::kImuPath) : nullptr;
  if (!path) return nullptr;
  // The wrapper holds on to one path, so it is rebuilt when the map view hands out a different one
  // and reused otherwise.
  if (path != path_) {
    path_ = path;
    sink_ = std::make_unique<imupp_map_path_dots>(*path);
  }
  return sink_.get();
}

// ---- the log's host ----

void imu_log_host_of_program::start_new_log(const std::string& ending) { csv_log().stream_log.new_file(ending); }

void imu_log_host_of_program::log_gyro_zero(double t, int32_t address, const tvector_3d& zero) {
  csv_log().insert_item(gyro_zero_item(t, address, {zero.x, zero.y, zero.z}));
}

void imu_log_host_of_program::store_gyro_calibration(int32_t address, const tvector_3d& zero, double time) {
  trobot_vodudoduz_parameters* d = record(address);
  // With no such device the settings slot is left alone too, so the two copies change together.
  if (!d) return;
  d->gyro_zero = {float(zero.x), float(zero.y), float(zero.z)};
  d->settings_time = time;
  d->set_rovik_list_flag(true);
  if (rovik_record* slot = gparams().rovik_settings_slot(d->radio_address)) {
    // Copied from the device's floats rather than from the double input, so both places hold the
    // same rounded values.
    slot->gyro_zero_x = d->gyro_zero[0];
    slot->gyro_zero_y = d->gyro_zero[1];
    slot->gyro_zero_z = d->gyro_zero[2];
    slot->gyro_zero_time = time;
    slot->gyro_zero_valid = true;
  }
}

bool imu_log_host_of_program::device_active(int32_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  return d && d->active;
}

std::optional<std::array<double, 6>> imu_log_host_of_program::selected_acc_calibration() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  if (!d || !device_type_is_rovik(d->type_code)) return std::nullopt;
  const tdevice_rows& r = d->rows;
  // All six rows must exist; a partly filled set counts as no calibration.
  if (!r.ax_zero || !r.ay_zero || !r.az_zero || !r.ax_k || !r.ay_k || !r.az_k) return std::nullopt;
  return std::array<double, 6>{double(r.ax_zero->value()), double(r.ay_zero->value()), double(r.az_zero->value()),
                               r.ax_k->value(), r.ay_k->value(), r.az_k->value()};
}

Taccel_cal_form* imu_log_host_of_program::accel_calibration_window() {
  return qobject_cast<Taccel_cal_form*>(window_instance("Taccel_cal_form"));
}

bool imu_log_host_of_program::modem_positions_usable() {
  // Stops at the first usable address; one is enough.
  for (int a = 0; a < 256; ++a)
    if (modem_position_usable(a)) return true;
  return false;
}

bool imu_log_host_of_program::admin_mode() { return get_interface_mode() == 2; }

void imu_log_host_of_program::set_player_counts(int32_t forward, int32_t backward, float smoothing) {
  // The same shared control state that begin() prepares; begin() and end() leave these three
  // values untouched.
  rtp_control_state& c = rtp_control();
  c.imu_forward = forward;
  c.imu_backward = backward;
  c.imu_smoothing = smoothing;
}

trobot_vodudoduz_parameters* imu_log_host_of_program::record(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
}

void imu_log_of_intake::add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) {
  // Noted before the window lookup, so the device's flag is set even while there is no window.
  const bool news = devices_.note_imu_data(record.address);
  Timu_log_form* w = window_();
  if (!w) return;
  if (news) w->schedule_beacons_refresh();
  w->add_imu_sample(record, batch_size, source_tag);
}

void imu_log_of_intake::imu_batch_done(int32_t batch_size) {
  if (Timu_log_form* w = window_()) w->imu_batch_done(batch_size);
}

void imu_log_of_intake::add_position_fix(const rovik_coordinates& record) {
  if (Timu_log_form* w = window_()) w->add_position_fix(record);
}

void imu_log_follows_identities::listen(device_event_lists& events) {
  // The callback keeps a bare pointer to this object, which must therefore live as long as the
  // event can fire.
  events.identity_taken.add("IMU log window", [this] { imu_log_beacons_changed(); });
}

void imu_log_follows_identities::imu_log_beacons_changed() {
  if (Timu_log_form* w = window_()) w->schedule_beacons_refresh();
}

}  // namespace vz
