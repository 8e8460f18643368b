/*
 * Filters incoming raw samples, scales them and appends them to the recording, then hangs position
 * fixes on samples already recorded. A sample goes to a gyroscope calibration of its beacon first,
 * then to an open accelerometer calibration, and only then to the recording. Position fixes are
 * matched against corrected times, so the time shift applied to a sample decides which fix it
 * receives. Recording also marks the device, which schedules a refresh of the beacon list when the
 * flag was not yet set.
 */
#include "diagnostics/imupp/imupp_intake.h"

#include <algorithm>
#include <cstdlib>

namespace vz {

bool imupp_devices_standin::device_exists(int32_t address) { return find(address) != nullptr; }

// The pointer goes into list itself, so it must not be kept across a change of that vector.
imupp_device_view* imupp_devices_standin::find(int32_t address) {
  for (imupp_device_view& d : list)
    if (d.address == address) return &d;
  return nullptr;
}

// The mask keeps the index inside the 256 entries for whatever address is passed.
tvector_3d imupp_devices_standin::gyro_zero(int32_t address) { return zeros[size_t(address & 255)]; }

bool imupp_devices_standin::set_has_samples(int32_t address) {
  imupp_device_view* d = find(address);
  if (!d) return false;
  const bool before = d->has_samples;
  d->has_samples = true;
  return before;
}

void imupp_devices_standin::clear_has_samples(int32_t address) {
  if (imupp_device_view* d = find(address)) d->has_samples = false;
}

void imupp_devices_standin::set_imu_capable(int32_t address, bool capable) {
  if (imupp_device_view* d = find(address)) d->imu_capable = capable;
}

void imupp_calibration_standin::acc_calibration_sample(float x, float y, float z, bool marker) {
  acc_samples.push_back({x, y, z, marker});
}

namespace {

// A record's time: its 64-bit real-time stamp, else the device's 32-bit milliseconds.
int64_t record_time(uint64_t stamp, uint8_t realtime) {
  // Without a real-time stamp only the low 32 bits count; the upper half is dropped.
  return realtime ? int64_t(stamp) : int64_t(uint32_t(stamp));
}

}  // namespace

timu_log_intake::timu_log_intake(imupp_window_link& window, imupp_devices_link& devices,
                                 imupp_calibration_link& calibration)
    : window_(window), devices_(devices), calibration_(calibration) {}

void timu_log_intake::add_imu_sample(const raw_imu& r, int32_t batch_size, int32_t source_tag) {
  // Only the beacon being calibrated is diverted; samples of other beacons go on to the checks
  // below.
  if (gyro_calibration_running && gyro_calibration_address == r.address) {
    calibration_.gyro_calibration_sample(r);
    return;
  }
  // The accelerometer calibration takes the samples while its window is open, also from
  // a running recording, which then does not grow.
  if (calibration_.acc_calibration_visible()) {
    feed_acc_calibration(r);
    return;
  }
  // Collecting for the gyroscope scale records samples even when recording is off or paused.
  if ((!recording || paused) && !gyro_scale_collecting) return;
  if (!devices_.device_exists(r.address)) return;
  const int32_t c = int32_t(samples.size());
  // At a manual limit new samples are dropped and the oldest stay; in auto mode the recording
  // grows without this limit.
  if (!samples_auto && c >= samples_limit) {
    show_samples_count(c);
    return;
  }

  timu_log_item s;
  s.time = record_time(r.timestamp_ms, r.realtime_stamp);
  // With the default shift of -5 a sample stamped 1000 is placed at 995.
  s.corrected_time = s.time + imu_time_shift;
  s.address = r.address;
  s.raw_acceleration = {double(r.accel[0]), double(r.accel[1]), double(r.accel[2])};
  s.acceleration = vector_3d_scale(s.raw_acceleration, 0.001);
  s.raw_rotation = {double(r.gyro[0]), double(r.gyro[1]), double(r.gyro[2])};
  s.scaled_rotation = {s.raw_rotation.x * gyro_scale.x, s.raw_rotation.y * gyro_scale.y,
                       s.raw_rotation.z * gyro_scale.z};
  const tvector_3d zero = devices_.gyro_zero(r.address);
  // Same scale as scaled_rotation but with the device's zero removed first: raw 110 with zero 10
  // at 0.0175 gives 1.75, against 1.925 unremoved.
  s.calibrated_rotation = {(s.raw_rotation.x - zero.x) * gyro_scale.x, (s.raw_rotation.y - zero.y) * gyro_scale.y,
                           (s.raw_rotation.z - zero.z) * gyro_scale.z};
  const imupp_settings& set = window_.settings();
  // The offset is in milli-g and the acceleration in g, hence the 1000: raw 1020 with offset 20
  // and scale 1 becomes 1.0. Only the length of this vector is stored; s.acceleration stays
  // uncorrected.
  const tvector_3d calibrated{(s.acceleration.x - set.acc_offset_mg.x / 1000.0) * set.acc_scale.x,
                              (s.acceleration.y - set.acc_offset_mg.y / 1000.0) * set.acc_scale.y,
                              (s.acceleration.z - set.acc_offset_mg.z / 1000.0) * set.acc_scale.z};
  s.static_indicator = vector_3d_length(calibrated, kDistance3d);
  s.source_tag = source_tag;

  // The vector must grow before the sample is written, since slot c does not exist until then.
  set_sample_count(c + 1);
  mark_device_has_samples(r.address);
  samples[size_t(c)] = s;
  // In larger batches the label waits for imu_batch_done, which writes it once for the whole
  // batch.
  if (batch_size <= 1) show_samples_count(c + 1);
  show_update_count(c + 1, true);
  if (!samples_auto && c + 1 >= samples_limit)
    show_samples_count(c + 1);
  else if (gyro_scale_collecting)
    calibration_.gyro_scale_step();
}

void timu_log_intake::imu_batch_done(int32_t batch_size) {
  if (recording && batch_size >= 2) show_samples_count(int32_t(samples.size()));
}

// Walks back from the newest sample and relies on a beacon's corrected times rising through the
// recording. For a fix at 1004 and own samples at 990, 1000 and 1010 the differences met are 6, 4
// and 14, so the walk stops and 1000 gets the fix. A later fix landing on the same sample replaces
// the earlier one.
void timu_log_intake::add_position_fix(const rovik_coordinates& r) {
  if (!recording || paused || (r.flags & 1) || samples.size() < 2) return;
  const int64_t t = record_time(r.timestamp_ms, r.realtime_stamp);
  int64_t best_d = kFixScanMaxMs;
  int32_t best = -1;
  int32_t own = 0;
  const int32_t newest = int32_t(samples.size()) - 1;
  for (int32_t i = newest; i >= 0 && newest - i < kFixScanSamples && own < kFixScanBeaconSamples; --i) {
    const timu_log_item& s = samples[size_t(i)];
    if (s.address != r.address) continue;
    ++own;
    const int64_t d = std::llabs(s.corrected_time - t);
    // Once the difference grows, older samples are further away still. As best_d starts at the
    // maximum, a newest own sample beyond it ends the search without a match.
    if (d > best_d) break;
    // On equal differences the older sample takes the fix.
    if (d <= best_d) {
      best_d = d;
      best = i;
    }
  }
  if (best < 0) return;
  timu_log_item& s = samples[size_t(best)];
  // Millimetres become metres here.
  s.fix_position = {r.x_mm / 1000.0, r.y_mm / 1000.0, r.z_mm / 1000.0};
  s.primary_fix = s.fix_position;
  s.primary_fix_valid = 1;
}

void timu_log_intake::set_sample_count(int32_t n) {
  scroll_handlers_held = true;
  // The destructor lets the scroll handlers go on every way out, also when resize throws.
  struct release {
    bool& held;
    ~release() { held = false; }
  } released{scroll_handlers_held};
  samples.resize(size_t(std::max(n, 0)));
  scroll_max = n;
  scroll_position = n;
}

void timu_log_intake::mark_device_has_samples(int32_t address) {
  // set_has_samples returns the old flag, so a refresh is scheduled by a device's first sample and
  // not by each one.
  if (!devices_.set_has_samples(address)) schedule_beacons_refresh();
}

void timu_log_intake::clear_devices_has_samples() {
  for (int32_t a = 1; a <= 255; ++a) devices_.clear_has_samples(a);
  schedule_beacons_refresh();
}

// Keeps the selection by address, because indices shift as devices come and go. If address 7 was
// selected and only 5 and 9 remain, item 0 with address 5 is taken and both result flags are set;
// an empty list leaves -1 for index and address. Without a device list the old items and selection
// stay as they were.
imupp_list_rebuild timu_log_intake::rebuild_beacons_list() {
  imupp_list_rebuild out;
  if (!devices_.list_exists()) return out;
  const int32_t remembered = selected_address;
  beacon_items.clear();
  selected_index = -1;
  for (const imupp_device_view& d : devices_.devices()) {
    if (d.ext_unit) continue;
    devices_.set_imu_capable(d.address, d.imu_capable);
    std::string text = "n" + std::to_string(d.address);
    if (!d.imu_capable) {
      // A device that is not capable is listed only while it has recorded samples, so these can
      // still be selected.
      if (!d.has_samples) continue;
      text += "(not active)";
    } else if (!d.sends_imu_data) {
      text += " (no IMU data)";
    } else if (!d.gyro_calibrated) {
      text += " (not calibrated)";
    }
    beacon_items.push_back({d.address, text, d.search_included});
    if (d.address == remembered) selected_index = int32_t(beacon_items.size()) - 1;
  }
  if (selected_index < 0 && !beacon_items.empty()) {
    selected_index = 0;
    selected_address = beacon_items[0].address;
    out.run_selection_handler = true;
  }
  if (selected_index < 0) selected_address = -1;
  out.selection_changed = selected_address != remembered;
  return out;
}

void timu_log_intake::show_samples_count(int32_t n) {
  samples_label.text = samples_auto ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(samples_limit);
}

void timu_log_intake::show_update_count(int32_t n, bool blink) {
  update_label.text = std::to_string(n);
  // The colour changes every 100 counts: 0 to 99 olive, 100 to 199 blue. Without blink the last
  // colour stays.
  if (blink) update_label.colour = (n / 100) % 2 == 0 ? kImuOlive : kImuBlue;
}

void timu_log_intake::show_pass_count(int32_t n) {
  update_search_label.text = std::to_string(n);
  update_search_label.colour = (n / 100) % 2 == 0 ? kImuPurple : kImuTeal;
}

void timu_log_intake::take_device_acc_calibration(const std::array<int32_t, 3>& zero,
                                                  const std::array<float, 3>& scale) {
  // The flag is cleared on the first call and not set again, so later reports cannot overwrite the
  // window's calibration.
  if (!acc_calibration_pending_) return;
  acc_calibration_pending_ = false;
  window_.set_acc_calibration({zero[0] / 1000.0, zero[1] / 1000.0, zero[2] / 1000.0},
                              {double(scale[0]), double(scale[1]), double(scale[2])});
}

void timu_log_intake::feed_acc_calibration(const raw_imu& r) {
  calibration_.acc_calibration_sample(float(r.accel[0]), float(r.accel[1]), float(r.accel[2]), acc_marker_);
  // The marker alternates from one sample to the next, whichever beacon sent it.
  acc_marker_ = !acc_marker_;
}

}  // namespace vz
