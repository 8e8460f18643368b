#include "map/files/abs_calibration.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "base/settings/settings_readers.h"
#include "base/util/file_stamps.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr size_t kPairBytes = 16;
constexpr size_t kContentHeader = 2;
constexpr double kOutlierMetres = 0.3;
constexpr double kNearestBound = 100500;
constexpr double kShiftAfterChange = 5;  // seconds after a mobile-beacon change
constexpr double kShiftAfterEdit = 2;    // seconds after an edit of the point
constexpr int kWindowMax = 1024;
constexpr double kMessageSeconds = 5;

void put_i32(tcoord_cal_array& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

int32_t get_i32(const std::vector<uint8_t>& in, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(in[at + size_t(i)]) << (8 * i);
  return int32_t(u);
}

// Metres to whole millimetres as the file format has it (single precision), or nothing
// when the value does not fit the 32-bit field.
std::optional<int32_t> millimetres(float metres) {
  const double mm = std::nearbyint(double(metres * 1000.0f));
  if (!std::isfinite(mm) || mm < double(std::numeric_limits<int32_t>::min()) ||
      mm > double(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return int32_t(mm);
}

}  // namespace

tcoord_cal_array pack_calibration(const std::vector<calibration_pair>& pairs) {
  tcoord_cal_array out{0, uint8_t(std::min<size_t>(pairs.size(), 255))};
  for (size_t i = 0; i < pairs.size() && i < 255; ++i) {
    put_i32(out, pairs[i].real_x);
    put_i32(out, pairs[i].real_y);
    put_i32(out, pairs[i].measured_x);
    put_i32(out, pairs[i].measured_y);
  }
  return out;
}

std::vector<calibration_pair> unpack_calibration(const std::vector<uint8_t>& content) {
  std::vector<calibration_pair> pairs;
  if (content.size() < kContentHeader || content[0] != 0 || content[1] == 0) return pairs;
  const size_t n = std::min<size_t>(content[1], kCalibrationPoints);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = kContentHeader + kPairBytes * i;
    if (at + kPairBytes > content.size()) break;
    pairs.push_back({get_i32(content, at), get_i32(content, at + 4), get_i32(content, at + 8), get_i32(content, at + 12)});
  }
  return pairs;
}

std::string ccl_text(const std::vector<ccl_point>& points) {
  std::string out;
  int k = 0;
  for (const ccl_point& p : points) {
    const std::string key = "POINT" + std::to_string(++k) + "_";
    out += key + "XR= " + float_to_text(p.real_x, 3, false) + "\n";
    out += key + "YR= " + float_to_text(p.real_y, 3, false) + "\n";
    out += key + "XM= " + float_to_text(p.measured_x, 3, false) + "\n";
    out += key + "YM= " + float_to_text(p.measured_y, 3, false) + "\n";
    out += "\n";
  }
  return out;
}

bool write_ccl_file(const std::string& path, const std::vector<ccl_point>& points, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << ccl_text(points);
  if (out) out.close();
  if (!out) {
    if (error) *error = "Cannot write " + path;
    return false;
  }
  return true;
}

tcoord_cal_array read_ccl_file(const std::string& path) {
  const tlstring file(path);
  std::vector<calibration_pair> pairs;
  for (int k = 0; k <= kCalibrationPoints; ++k) {
    const std::string key = "POINT" + std::to_string(k) + "_";
    std::optional<int32_t> v[4];
    const char* names[4] = {"XR", "YR", "XM", "YM"};
    bool complete = true;
    for (int i = 0; i < 4 && complete; ++i) {
      bool found = false;
      const float metres = file.get_float(key + names[i], found);
      if (found) v[i] = millimetres(metres);
      complete = found && v[i];
    }
    if (complete) pairs.push_back({*v[0], *v[1], *v[2], *v[3]});
  }
  return pack_calibration(pairs);
}

std::string ccl_file_name() { return file_stamp_seconds() + ".ccl"; }

// ---- points ----

std::string tabs_calibrate_point::caption() const {
  std::string s = std::string("Point ") + letter();
  if (has_rovik()) s += ": n" + std::to_string(rovik);
  return s;
}

std::string tabs_calibrate_point::measured_text(bool y) const {
  if (!measured_valid) return "n/d";
  return float_to_text(y ? measured_y : measured_x, 3, false);
}

// ---- the calibration ----

tabs_calibration::tabs_calibration() : links_(&shared_stand_in<calibration_links_stand_in>()) {
  for (int i = 0; i < kCalibrationPoints; ++i) points[size_t(i)].index = i;
}

void tabs_calibration::set_links(calibration_links* links) {
  links_ = links ? links : &shared_stand_in<calibration_links_stand_in>();
}

void tabs_calibration::add_position_sample(int32_t address, float x, float y, float z) {
  if (!shown || address <= 0) return;
  bool held = false;
  for (const auto& p : points)
    if (!p.locked && p.rovik == address) held = true;
  if (!held) {
    tabs_calibrate_point* nearest = nullptr;
    float best = float(kNearestBound);
    for (auto& p : points) {
      if (!p.used || p.locked || p.has_rovik()) continue;
      const float d = float(std::hypot(double(x) - p.real_x, double(y) - p.real_y));
      if (d < best) {
        best = d;
        nearest = &p;
      }
    }
    if (nearest) set_rovik(*nearest, address);
  }
  for (auto& p : points)
    if (p.rovik == address) add_sample(p, x, y, z);
}

void tabs_calibration::set_rovik(tabs_calibrate_point& p, int32_t address) {
  if (address != p.rovik && address > 0 && links_->device_exists(address)) {
    // The device's positions must come uncalibrated while they are measured.
    content = {0, 0};
    links_->send_calibration(address, content);
    links_->send_calibration_to_modem(content);
    rovik_change_time = mono_now();
  }
  p.rovik = address;
}

void tabs_calibration::edit_changed(tabs_calibrate_point& p, double real_x, double real_y) {
  if (p.locked) return;
  p.real_x = real_x;
  p.real_y = real_y;
  p.used = true;
  p.edit_time = mono_now();
  if (p.index == 0) auto_shift_done = false;
}

bool tabs_calibration::average_window(tabs_calibrate_point& p, float& x, float& y, float& z) {
  if (!p.has_rovik() || !links_->device_exists(p.rovik)) return false;
  const int32_t n = links_->sliding_window(p.rovik);
  if (n < 1 || n > kWindowMax) return false;
  if (int32_t(p.window.size()) != n) {
    p.window.assign(size_t(n), {double(x), double(y), double(z)});
    p.ring = 0;
    p.samples = 0;
    return false;
  }
  p.window[size_t(p.ring)] = {double(x), double(y), double(z)};
  p.ring = (p.ring + 1) % n;
  double mean[3] = {0, 0, 0};
  for (const auto& s : p.window)
    for (int i = 0; i < 3; ++i) mean[i] += s[size_t(i)];
  for (double& m : mean) m /= n;
  double sum[3] = {0, 0, 0};
  int kept = 0;
  for (const auto& s : p.window) {
    const double d = std::sqrt((s[0] - mean[0]) * (s[0] - mean[0]) + (s[1] - mean[1]) * (s[1] - mean[1]) +
                               (s[2] - mean[2]) * (s[2] - mean[2]));
    if (d > kOutlierMetres) continue;
    for (int i = 0; i < 3; ++i) sum[i] += s[size_t(i)];
    ++kept;
  }
  ++p.samples;
  if (kept == 0) return false;
  x = float(sum[0] / kept);
  y = float(sum[1] / kept);
  z = float(sum[2] / kept);
  return kept == n && p.samples > n;
}

void tabs_calibration::add_sample(tabs_calibrate_point& p, float x, float y, float z) {
  const bool stable = average_window(p, x, y, z);
  const double now = mono_now();
  if (stable && p.index == 0 && auto_shift_enabled && !auto_shift_done && rovik_change_time != 0 &&
      now - rovik_change_time > kShiftAfterChange && now - p.edit_time > kShiftAfterEdit) {
    auto_shift_done = true;
    links_->notify_map_origin_changed(double(x) - p.real_x, double(y) - p.real_y, 0);
  }
  p.last_x = x, p.last_y = y, p.last_z = z;
  p.used = true;
  if (p.locked) return;
  p.measured_x = x, p.measured_y = y, p.measured_z = z;
  p.measured_valid = true;
}

std::vector<ccl_point> tabs_calibration::used_points() const {
  std::vector<ccl_point> out;
  for (const auto& p : points)
    if (p.used) out.push_back({p.real_x, p.real_y, double(p.measured_x), double(p.measured_y)});
  return out;
}

int tabs_calibration::used_count() const {
  int n = 0;
  for (const auto& p : points) n += p.used ? 1 : 0;
  return n;
}

bool tabs_calibration::calibrate(const std::string& folder, std::string* written) {
  if (used_count() < 2) {
    show_message("Two or more points needed for calibration", kMessageSeconds);
    return false;
  }
  const std::string path = (std::filesystem::path(folder) / ccl_file_name()).string();
  std::string error;
  if (!write_ccl_file(path, used_points(), &error)) {
    show_message(error, kMessageSeconds);
    return false;
  }
  if (written) *written = path;
  apply_ccl_file(path);
  return true;
}

void tabs_calibration::apply_ccl_file(const std::string& path) {
  content = read_ccl_file(path);
  links_->send_calibration_to_modem(content);
}

void tabs_calibration::upload_ccl_file(const std::string& path, int32_t address) {
  content = read_ccl_file(path);
  links_->send_calibration(address, content);
}

void tabs_calibration::clear_points() {
  for (auto& p : points) {
    p.used = p.locked = p.measured_valid = false;
    if (p.index != 0) p.rovik = -1;
    p.real_x = p.real_y = 0;
  }
}

void tabs_calibration::clear() {
  clear_points();
  content = {0, 0};
  links_->send_calibration_to_modem(content);
  rovik_change_time = mono_now();
  auto_shift_done = false;
  calibrated = false;
}

void tabs_calibration::load_from_device_file(int32_t address, const std::vector<uint8_t>& data) {
  for (auto& p : points) {
    p.used = p.locked = p.measured_valid = false;
    p.rovik = -1;
    p.real_x = p.real_y = 0;
  }
  const std::vector<calibration_pair> pairs = unpack_calibration(data);
  for (size_t i = 0; i < pairs.size(); ++i) {
    tabs_calibrate_point& p = points[i];
    p.used = p.locked = p.measured_valid = true;
    p.rovik = address;
    p.measured_x = p.last_x = float(pairs[i].measured_x / 1000.0);
    p.measured_y = p.last_y = float(pairs[i].measured_y / 1000.0);
    p.real_x = pairs[i].real_x / 1000.0;
    p.real_y = pairs[i].real_y / 1000.0;
  }
}

void tabs_calibration::file_written(bool ok, int pairs) {
  if (!ok || !shown) return;
  if (pairs > 0) {
    rovik_change_time = 0;
    calibrated = true;
    show_message("Calibration is executed", kMessageSeconds);
  } else {
    // Long past: the wait after a mobile-beacon change is already over.
    rovik_change_time = mono_now() - 1e6;
    if (rovik_change_time == 0) rovik_change_time = -1;
    points[0].reset_window();
  }
}

void tabs_calibration::default_point_a_rovik() {
  tabs_calibrate_point& a = points[0];
  if (a.has_rovik()) return;
  const std::vector<int32_t> roviks = links_->awake_roviks();
  if (roviks.size() == 1) set_rovik(a, roviks[0]);
}

void tabs_calibration::show_message(const std::string& text, double seconds) {
  message = text;
  message_until = mono_now() + seconds;
}

void tabs_calibration::tick() {
  if (message_until != 0 && mono_now() > message_until) {
    message.clear();
    message_until = 0;
  }
}

tabs_calibration& abs_calibration() {
  static tabs_calibration c;
  return c;
}

}  // namespace vz
