// The distance correction table of a beacon, fitted from pairs of measured and reference
// distances in its defaults, and the battery curve of the Kubrel-2 robot.
//
// The fit smooths the pairs, drops points that stray from the smoothed curve by more than
// an allowed deviation (growing from the low limit at 1 m to the high limit at 100 m) and
// points closer than 5 % of their distance to the next one, keeps the 31 shortest, and packs
// each as a 6-byte record: correction (signed 24 bits, mm) then measured distance (unsigned
// 24 bits, mm), each as its high byte followed by its low 16 bits little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/defaults/defaults_settings.h"

namespace vz {

// Named apart from the stream's distance pair (live/stream): two types of one name in the
// namespace share their vectors' out-of-line functions across the program.
struct correction_pair {
  float reference = 0;  // m
  float measured = 0;   // m
};

constexpr int kDistanceCorrectionMaxPoints = 31;
constexpr size_t kDistanceCorrectionRecordSize = 6;

// One kept point: the measured distance and the correction to add to it, in metres.
struct distance_correction_point {
  double distance = 0;
  double correction = 0;
};

// The kept points of pairs sorted by measured distance (the caller sorts them), with the
// deviation limits in millimetres. One pair or none gives no point; two give their raw
// corrections.
std::vector<distance_correction_point> fit_distance_correction(const std::vector<correction_pair>& pairs,
                                                               int32_t deviation_lo_mm,
                                                               int32_t deviation_hi_mm);

// Count byte, then one record per point.
std::vector<uint8_t> pack_distance_correction(const std::vector<distance_correction_point>& points);
// The points of a packed table, read back in metres (short or odd tails are ignored).
std::vector<distance_correction_point> unpack_distance_correction(const std::vector<uint8_t>& table);

// distance_correction.csv in the config folder: refreshed only while it exists, and only
// when its lines differ (ignoring ASCII case) from those this run wrote last.
class tdistance_correction_file {
 public:
  explicit tdistance_correction_file(std::string path) : path_(std::move(path)) {}
  // True when the file was rewritten.
  bool refresh(const std::vector<uint8_t>& packed_table);
  const std::vector<std::string>& last_written() const { return last_written_; }

 private:
  std::string path_;
  std::vector<std::string> last_written_;
};

// The program's fit: limits from the settings; with three pairs or more it also refreshes
// the program's distance_correction.csv. Called by the beacon-defaults loader.
std::vector<uint8_t> distance_correction_fit(const std::vector<correction_pair>& pairs);

// ---- Battery curve ----

struct curve_row {
  float volts;
  float percent;
};

// Rows sorted by falling voltage, `last` the index of the last row: 100 above the first
// row, 0 at or below the last, linear between the rows around the value.
float percent_from_curve(const curve_row* rows, int last, float value);
float kubrel2_battery_percent(float volts);

// A measured distance gradient of the defaults reduced by the fit: a point's first number
// is the reference, the second the measured distance.
class distance_correction_grad_fit final : public grad_table_builder {
 public:
  std::vector<uint8_t> build(const std::vector<tcal_line>& sorted_points) override;
};

}  // namespace vz
