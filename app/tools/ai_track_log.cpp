/*
 * Turns the raw records of a track stream into the text lines of a CSV log. A record is first
 * decoded into a track_point, then formatted by ai_track_data_line, and tai_track_file writes the
 * result. The file object holds the state between calls: the open handle, the count of records
 * written, and the three beacon addresses taken from the first record. Call create before add,
 * since add does nothing without an open file. The caption row in build_header and the order of
 * the groups in ai_track_data_line describe the same 22 columns and must change together.
 */
#include "app/tools/ai_track_log.h"

#include <algorithm>
#include <cmath>

#include "base/util/bytes.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kNoData = "no data";

std::string metres(int32_t mm) { return float_to_text(mm / 1000.0, 3, false); }

std::string join(const std::vector<std::string>& fields, const char* separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    out += fields[i];
  }
  return out;
}

std::vector<std::string> build_header() {
  std::vector<std::string> h = {
      "; Radio_bitrate= 200 kbps",
      "",
      "; Columns structure: ",
      "; typedef struct _attribute_ ((packed)) {",
      "; uint32_t timestamp_ms;// Timestamp (msec) - timestamp of the measurement (milliseconds) - unsigned "
      "integer value",
      "; uint32_t time_reset_index;// Time reset \t- counter of measurement samples - unsigned integer value",
      "; uint32_t reserved;//  Reserved \t- reserved column",
      "; int8_t temperature_c;// T (C)\t- temperature of air (Celsius degrees) - signed integer value",
  };
  for (const char* axis : {"X", "Y", "Z"}) {
    // Shifts the capital letter to its small form for the field name, so "X" gives "x" and
    // accel_x.
    const std::string a = axis, low(1, char(axis[0] - 'A' + 'a'));
    h.push_back("; int16_t accel_" + low + ";// A" + low + " (mg) \t- acceleration by " + a +
                " axis (milliG)  - signed integer value");
  }
  for (const char* axis : {"X", "Y", "Z"}) {
    const std::string a = axis, low(1, char(axis[0] - 'A' + 'a'));
    h.push_back("; int16_t gyro_" + low + ";// G" + low + " (1/10 dps) \t- angular velocity by gyroscope " + a +
                " axis (1/10 degree per second) - signed integer value" + (a == "Y" ? " " : ""));
  }
  h.push_back("; float pos_x;//   pos_x - mobile beacon X coordinate (meters)");
  h.push_back("; float pos_y;//   pos_y - mobile beacon Y coordinate (meters) ");
  h.push_back("; float pos_z;//   pos_z - mobile beacon Z coordinate (meters) ");
  // The beacon is the outer loop, so the nine lines run d1_cand1, d1_cand2, d1_cand3, d2_cand1 and
  // so on, the order in which the data line writes the distances.
  for (int b = 1; b <= 3; ++b)
    for (int c = 1; c <= 3; ++c) {
      const std::string name = "d" + std::to_string(b) + "_cand" + std::to_string(c);
      h.push_back("; float " + name + ";// " + name + " - distance to beacon " + std::to_string(b) +
                  ", candidate " + std::to_string(c) + " (meters)");
    }
  h.push_back("; } TrackPoint;");
  h.push_back("");
  h.push_back(
      "Timestamp (msec), Time reset, Reserved, T (C), Ax (mg), Ay (mg), Az (mg), Gx (1/10 dps), Gy (1/10 dps), "
      "Gz (1/10 dps), pos_x (meters), pos_y (meters), pos_z (meters),d1_cand1 (meters), d1_cand2 (meters), "
      "d1_cand3 (meters), d2_cand1 (meters), d2_cand2 (meters), d2_cand3 (meters), d3_cand1 (meters), "
      "d3_cand2 (meters), d3_cand3 (meters)");
  return h;
}

}  // namespace

track_point decode_track_point(const uint8_t* data, size_t length) {
  std::array<uint8_t, kTrackPointSize> r{};
  // The copy is cut at both ends: a short record leaves zeros in the rest of r, and a longer one
  // loses its extra bytes. The fixed offsets below can then be read without further checks.
  std::copy_n(data, std::min(length, r.size()), r.begin());
  track_point p;
  p.timestamp_ms = get_u32_at(r.data(), 0);
  p.time_reset_index = get_u32_at(r.data(), 4);
  for (int i = 0; i < 3; ++i) p.position_mm[size_t(i)] = get_i32_at(r.data(), 8 + 4 * i);
  for (int b = 0; b < 3; ++b) {
    // Each beacon takes 13 bytes, one for the address and three times four for the distances. The
    // third starts at 20 + 13 * 2 = 46 and its last distance ends at byte 58, the last of the 59.
    const int at = 20 + 13 * b;
    p.beacons[size_t(b)].address = r[size_t(at)];
    for (int c = 0; c < 3; ++c) p.beacons[size_t(b)].candidates_mm[size_t(c)] = get_i32_at(r.data(), at + 1 + 4 * c);
  }
  return p;
}

// One raw unit is 0.175 of the result's unit, so a raw 1000 gives 175 and a raw 10 gives 1.75,
// rounded to 2.
int32_t gyro_tenths_dps(int32_t raw) { return int32_t(std::nearbyint(raw * 0.0175 * 10)); }

const std::vector<std::string>& ai_track_header_lines() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> header = build_header();
  return header;
}

std::string ai_track_data_line(const track_point& p, const std::array<uint8_t, 3>& beacons, int32_t temperature_c,
                               const imu_values& imu, bool check_mode) {
  std::vector<std::string> groups;
  groups.push_back(join({std::to_string(p.timestamp_ms), std::to_string(p.time_reset_index), "0",
                         std::to_string(temperature_c)},
                        ", "));
  groups.push_back(join({std::to_string(imu.accel[0]), std::to_string(imu.accel[1]), std::to_string(imu.accel[2])}, ", "));
  groups.push_back(join({std::to_string(imu.gyro[0]), std::to_string(imu.gyro[1]), std::to_string(imu.gyro[2])}, ", "));
  std::vector<std::string> position;
  // Only the three positions are hidden in check mode; the distances below are written in both
  // modes.
  for (int32_t mm : p.position_mm) position.push_back(check_mode ? kNoData : metres(mm));
  groups.push_back(join(position, ", "));
  // The columns follow the addresses passed in, not the order of the record. With file beacons 5,
  // 6, 7 and a record that lists 7, 5, 6, the distances of 5 still come first. If two slots share
  // an address, the first one is used.
  for (uint8_t address : beacons) {
    const track_point_beacon* slot = nullptr;
    for (const auto& b : p.beacons)
      if (b.address == address) {
        slot = &b;
        break;
      }
    std::vector<std::string> candidates;
    for (int c = 0; c < 3; ++c) {
      // A distance of 0 stands for no measurement, so a beacon the record does not list and an
      // empty candidate both come out as "no data".
      const int32_t mm = slot ? slot->candidates_mm[size_t(c)] : 0;
      candidates.push_back(mm == 0 ? kNoData : metres(mm));
    }
    groups.push_back(join(candidates, ", "));
  }
  return join(groups, ",  ");
}

std::string ai_track_file_name(const std::string& stamp, bool check_mode, int32_t check_index) {
  return check_mode ? stamp + "_ai_track_log_check" + std::to_string(check_index) + ".csv"
                    : stamp + "_ai_track_log_learn.csv";
}

tai_track_file::~tai_track_file() { close(); }

bool tai_track_file::create(const std::string& path) {
  close();
  // A zero count is what makes the next add write the header, so it has to be reset for each new
  // file. Binary mode keeps the "\r\n" line ends as they are on every platform.
  written_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void tai_track_file::close() {
  if (file_) std::fclose(file_);
  // Clearing the handle makes a second close harmless, as when the destructor follows an explicit
  // one. The count stays, so written() still answers for the finished file.
  file_ = nullptr;
}

void tai_track_file::add(const track_point& p, int32_t temperature_c, const imu_values& imu, bool check_mode) {
  if (!file_) return;
  // The header waits for the first record because the beacon addresses are known only then. They
  // stay fixed for the whole file, so that a column keeps its beacon.
  if (written_ == 0) {
    for (const auto& line : ai_track_header_lines()) std::fprintf(file_, "%s%s", line.c_str(), kLineEnd);
    for (size_t b = 0; b < 3; ++b) beacons_[b] = p.beacons[b].address;
  }
  const std::string line = ai_track_data_line(p, beacons_, temperature_c, imu, check_mode);
  std::fprintf(file_, "%s%s", line.c_str(), kLineEnd);
  ++written_;
}

}  // namespace vz
