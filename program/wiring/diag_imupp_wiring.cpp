// The IMU post-processing: the live data hands the raw IMU samples and the mobile-beacon
// positions to the IMU log intake; the intake reads the device records and the device list;
// the post-processing smooths with the live real-time player's instance reserved for it; the
// search's pacing thread reaches the GUI thread through queued calls; its dots go to the
// map view's inertial path. The IMU log window and the calibrations still stand in, so
// nothing records until the window's record button exists.
#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <memory>

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_search.h"
#include "live/live_links.h"
#include "live/realtime/realtime_player.h"
#include "map/view/map_view.h"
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

// The program's IMU post-processing, until the IMU log window owns it. Its dots go to the
// map view's inertial path once the map view exists.
struct imupp_program {
  imupp_window_standin window;
  std::unique_ptr<imupp_map_path_dots> map_dots;
  post_player_of_live player;
  devices_of_list devices;
  imupp_calibration_standin calibration;
  gui_thread_of_app gui;
  imupp_track_display display{window};
  timu_log_intake intake{window, devices, calibration};
  // Last: it stops and joins its thread before the rest goes.
  imupp_search search{window, display, gui};

  imupp_program() { window.player = &player; }
};

imupp_program& program_imupp() {
  static imupp_program program;
  return program;
}

// The live data's share: every sample and position to the intake, and the devices whose
// IMU data arrive marked as sending it.
class imu_log_of_intake final : public live_imu_log {
 public:
  explicit imu_log_of_intake(imupp_program& p) : p_(p) {}
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) override {
    if (p_.devices.note_imu_data(record.address)) p_.intake.schedule_beacons_refresh();
    p_.intake.add_imu_sample(record, batch_size, source_tag);
  }
  void imu_batch_done(int32_t batch_size) override { p_.intake.imu_batch_done(batch_size); }
  void add_position_fix(const rovik_coordinates& record) override { p_.intake.add_position_fix(record); }

 private:
  imupp_program& p_;
};

// A device's new identity may add or drop a mobile beacon of the window's list.
class imu_log_follows_identities final : public diagnostics_pass_on {
 public:
  imu_log_follows_identities(diagnostics_link& next, imupp_program& p) : diagnostics_pass_on(next), p_(p) {}
  void imu_log_beacons_changed() override {
    p_.intake.schedule_beacons_refresh();
    next_.imu_log_beacons_changed();
  }

 private:
  imupp_program& p_;
};

}  // namespace

void plug_imupp_map_path(trobot_map_view& view) {
  imupp_program& program = program_imupp();
  tdrawitem_dotted_path* path = view.track_path(trobot_map_view::kImuPath);
  if (!path) return;
  program.map_dots = std::make_unique<imupp_map_path_dots>(*path);
  program.window.sink = program.map_dots.get();
}

void wire_diag_imupp() {
  imupp_program& program = program_imupp();
  note_stand_in("IMU post-processing -> IMU log window: settings, beacon list, record and search, log saves");
  note_stand_in("IMU post-processing -> accelerometer calibration samples");
  static imu_log_of_intake imu_log(program);
  live_links().imu_log = &imu_log;
  static imu_log_follows_identities identities(*device_links().diagnostics, program);
  device_links().diagnostics = &identities;
}

}  // namespace vz
