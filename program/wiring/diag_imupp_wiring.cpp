// The IMU post-processing and its window: the live data hands the raw IMU samples and the
// mobile-beacon positions to the IMU log window's intake; the intake reads the device records
// and the device list; the post-processing smooths with the live real-time player's instance
// reserved for it; the search's pacing thread reaches the GUI thread through queued calls;
// its dots go onto the map view's IMU path.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/queue/async_queue_db.h"
#include "base/state/global_state.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_search.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "live/log/csv_log.h"
#include "live/log/log_lines.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "live/live_links.h"
#include "live/realtime/realtime_player.h"
#include "program/wiring/wiring.h"
#include "base/device_helpers/device_type_helpers.h"
#include "tessaro.h"

namespace vz {

namespace {

// The real-time player in its post-processing mode: the program-wide switches are on only
// for the length of one smoothing, so the live use of the players is unaffected.
class post_player_of_live final : public imupp_post_player {
 public:
  void begin() override {
    rtp_player_imu().clear();
    rtp_control_state& c = rtp_control();
    c.no_jitter = true;
    c.timestamps.clear();
    c.next_timestamp = 0;
    c.timestamps_mode = true;
    ratio_ = 0;
  }
  void add_output_time(int64_t t) override { rtp_control().timestamps.push_back(t); }
  // Nothing in the player reads it yet; kept for the window's display.
  void set_secondary_fix_ratio(int32_t ratio) override { ratio_ = ratio; }
  void add_point(int32_t address, float x, float y, float z, int64_t t) override {
    bool ok = false;
    rtp_player_imu().add_point_by_mode(address, x, y, z, t, kRtpModeImuSmoothed, 0, ok);
  }
  std::vector<imupp_smoothed_point> output(int32_t address) override {
    std::vector<imupp_smoothed_point> out;
    if (const trealtime_player_stream* s = rtp_player_imu().find_stream(address))
      for (const trealtime_player_log_item& p : s->output()) out.push_back({p.time, {p.x, p.y, p.z}});
    return out;
  }
  void end() override {
    rtp_control_state& c = rtp_control();
    c.timestamps.clear();
    c.timestamps_mode = false;
  }

 private:
  int32_t ratio_ = 0;
};

// The device records and the device list. The flags the IMU log keeps per device (samples
// seen, IMU data seen, search inclusion) live here until the records carry them.
class devices_of_list final : public imupp_devices_link {
 public:
  bool list_exists() override { return robots_list() != nullptr; }
  bool device_exists(int32_t address) override { return record(address) != nullptr; }
  tvector_3d gyro_zero(int32_t address) override {
    const trobot_vodudoduz_parameters* d = record(address);
    return d ? tvector_3d{d->gyro_zero[0], d->gyro_zero[1], d->gyro_zero[2]} : tvector_3d{};
  }
  bool set_has_samples(int32_t address) override {
    flags& f = flags_of(address);
    const bool before = f.has_samples;
    f.has_samples = true;
    return before;
  }
  void clear_has_samples(int32_t address) override { flags_of(address).has_samples = false; }
  std::vector<imupp_device_view> devices() override {
    std::vector<imupp_device_view> out;
    if (trobots_list* list = robots_list())
      list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
        const flags& f = flags_of(d.radio_address);
        const uint32_t code = d.type_code, variant = d.variant;
        const bool imu_build =
            device_is_imu_variant(code, variant) || (device_type_is_lumetor(code) && (variant & 0xFF) == 21);
        out.push_back({d.radio_address, is_ext_unit(&d), device_type_is_rovik(code) != 0 && imu_build,
                       f.has_samples, f.sends_imu_data, f.gyro_calibrated, f.search_included});
      });
    return out;
  }
  void set_imu_capable(int32_t address, bool capable) override { flags_of(address).imu_capable = capable; }

  void set_gyro_calibrated(int32_t address, bool on) { flags_of(address).gyro_calibrated = on; }

  // The raw-IMU drain saw data of the device; true when that is news.
  bool note_imu_data(int32_t address) {
    flags& f = flags_of(address);
    const bool news = !f.sends_imu_data;
    f.sends_imu_data = true;
    return news;
  }

 private:
  struct flags {
    bool has_samples = false;
    bool imu_capable = false;
    bool sends_imu_data = false;
    bool gyro_calibrated = false;
    bool search_included = true;
  };
  static trobot_vodudoduz_parameters* record(int32_t address) {
    trobots_list* list = robots_list();
    return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
  }
  flags& flags_of(int32_t address) { return flags_[size_t(address & 255)]; }
  std::array<flags, 256> flags_{};
};

class gui_thread_of_app final : public imupp_gui_thread {
 public:
  void post(std::function<void()> call) override {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
  }
};

// The map view's IMU path, once the map view exists.
class map_imu_dots final : public imupp_dot_sink {
 public:
  void add_dot(const imupp_dot& dot) override {
    if (imupp_dot_sink* s = sink()) s->add_dot(dot);
  }
  void clear_dots() override {
    if (imupp_dot_sink* s = sink()) s->clear_dots();
  }
  void request_clear() override {
    if (imupp_dot_sink* s = sink()) s->request_clear();
  }
  void set_suspended(bool on) override {
    if (imupp_dot_sink* s = sink()) s->set_suspended(on);
  }

 private:
  imupp_dot_sink* sink() {
    trobot_map_view* view = current_map_view();
    tdrawitem_dotted_path* path = view ? view->track_path(trobot_map_view::kImuPath) : nullptr;
    if (!path) return nullptr;
    if (path != path_) {
      path_ = path;
      sink_ = std::make_unique<imupp_map_path_dots>(*path);
    }
    return sink_.get();
  }
  tdrawitem_dotted_path* path_ = nullptr;
  std::unique_ptr<imupp_map_path_dots> sink_;
};

class imu_log_host_of_program final : public imu_log_host {
 public:
  explicit imu_log_host_of_program(devices_of_list& devices) : devices_(devices) {}
  void start_new_log(const std::string& ending) override { csv_log().stream_log.new_file(ending); }
  void log_gyro_zero(double t, int32_t address, const tvector_3d& zero) override {
    csv_log().insert_item(gyro_zero_item(t, address, {zero.x, zero.y, zero.z}));
  }
  void store_gyro_calibration(int32_t address, const tvector_3d& zero, double time) override {
    trobot_vodudoduz_parameters* d = record(address);
    if (!d) return;
    d->gyro_zero = {float(zero.x), float(zero.y), float(zero.z)};
    d->settings_time = time;
    devices_.set_gyro_calibrated(address, true);
    if (rovik_record* slot = gparams().rovik_settings_slot(d->radio_address)) {
      slot->gyro_zero_x = d->gyro_zero[0];
      slot->gyro_zero_y = d->gyro_zero[1];
      slot->gyro_zero_z = d->gyro_zero[2];
      slot->gyro_zero_time = time;
      slot->gyro_zero_valid = true;
    }
  }
  bool device_active(int32_t address) override {
    const trobot_vodudoduz_parameters* d = record(address);
    return d && d->active;
  }
  std::optional<std::array<double, 6>> selected_acc_calibration() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
    if (!d || !device_type_is_rovik(d->type_code)) return std::nullopt;
    const tdevice_rows& r = d->rows;
    if (!r.ax_zero || !r.ay_zero || !r.az_zero || !r.ax_k || !r.ay_k || !r.az_k) return std::nullopt;
    return std::array<double, 6>{double(r.ax_zero->value()), double(r.ay_zero->value()), double(r.az_zero->value()),
                                 r.ax_k->value(), r.ay_k->value(), r.az_k->value()};
  }
  Taccel_cal_form* accel_calibration_window() override {
    return qobject_cast<Taccel_cal_form*>(window_instance("Taccel_cal_form"));
  }
  imupp_dot_sink& dots() override { return dots_; }
  imupp_post_player& post_player() override { return player_; }
  bool modem_positions_usable() override {
    for (int a = 0; a < 256; ++a)
      if (modem_position_usable(a)) return true;
    return false;
  }
  bool admin_mode() override { return get_interface_mode() == 2; }
  void set_player_counts(int32_t forward, int32_t backward, float smoothing) override {
    rtp_control_state& c = rtp_control();
    c.imu_forward = forward;
    c.imu_backward = backward;
    c.imu_smoothing = smoothing;
  }

 private:
  static trobot_vodudoduz_parameters* record(int32_t address) {
    trobots_list* list = robots_list();
    return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
  }
  devices_of_list& devices_;
  map_imu_dots dots_;
  post_player_of_live player_;
};

// The program's IMU post-processing: the window once start-up made it.
struct imupp_program : mode_dependent {
  devices_of_list devices;
  gui_thread_of_app gui;
  imu_log_host_of_program host{devices};
  QPointer<Timu_log_form> window;

  void refresh_for_mode() override {
    if (window) window->refresh_mode_button();
  }
};

// The live data's share: every sample and position to the intake, and the devices whose
// IMU data arrive marked as sending it.
class imu_log_of_intake final : public live_imu_log {
 public:
  explicit imu_log_of_intake(imupp_program& p) : p_(p) {}
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) override {
    const bool news = p_.devices.note_imu_data(record.address);
    if (!p_.window) return;
    if (news) p_.window->schedule_beacons_refresh();
    p_.window->add_imu_sample(record, batch_size, source_tag);
  }
  void imu_batch_done(int32_t batch_size) override {
    if (p_.window) p_.window->imu_batch_done(batch_size);
  }
  void add_position_fix(const rovik_coordinates& record) override {
    if (p_.window) p_.window->add_position_fix(record);
  }

 private:
  imupp_program& p_;
};

// A device's new identity may add or drop a mobile beacon of the window's list.
class imu_log_follows_identities final : public diagnostics_pass_on {
 public:
  imu_log_follows_identities(diagnostics_link& next, imupp_program& p) : diagnostics_pass_on(next), p_(p) {}
  void imu_log_beacons_changed() override {
    if (p_.window) p_.window->schedule_beacons_refresh();
    next_.imu_log_beacons_changed();
  }

 private:
  imupp_program& p_;
};

}  // namespace

void wire_diag_imupp() {
  static imupp_program program;
  static imu_log_of_intake imu_log(program);
  live_links().imu_log = &imu_log;
  static imu_log_follows_identities identities(*device_links().diagnostics, program);
  device_links().diagnostics = &identities;
  register_window("Timu_log_form", [](QWidget* main) -> QWidget* {
    program.window = new Timu_log_form(program.host, program.devices, program.gui, main);
    set_mode_refresh_hook(mode_refresh_slot::imu_log, &program);
    return program.window;
  });
  window_links().open_window["menu_imu_log_item"] = [] {
    if (program.window) program.window->open();
  };
}

}  // namespace vz
