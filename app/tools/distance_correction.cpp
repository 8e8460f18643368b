/*
 * Turns pairs of reference and measured distances into a packed correction table, and battery
 * volts into a percentage. fit_distance_correction thins the pairs against a smoothed curve, and
 * pack_distance_correction encodes the surviving points. distance_correction_fit joins the two
 * with limits from the settings and, given enough pairs, passes the table to a text file that
 * unpacks it again for writing. The grad-fit builder is a thin adapter onto that path. Pairs must
 * arrive sorted by measured distance, because the curve search, the spacing test and the final cut
 * all rely on it.
 */
#include "app/tools/distance_correction.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr double kCloseFraction = 0.05;
constexpr size_t kFileLineMax = 255;

// The smoothed curve through points sorted by x: the mean of the lines through the segment
// around c and its neighbours on either side.
class smoothed_curve {
 public:
  smoothed_curve(const std::vector<double>& x, const std::vector<double>& y) : x_(x), y_(y) {}

  // Needs at least two points. Outside the points the first or last segment is extended. With x 1,
  // 2, 3, 4 and y 1, 2, 4, 4, c = 2.5 falls between the second and third points; the four lines
  // give 3, 3.25, 2.5 and 2.5, so the result is 2.8125. At either end fewer neighbours exist and
  // fewer lines are averaged.
  double at(double c) const {
    const int n = int(x_.size());
    int lo = n - 2, hi = n - 1;
    if (x_[size_t(n - 1)] > c) {
      const int i = int(std::upper_bound(x_.begin(), x_.end(), c) - x_.begin());
      lo = i == 0 ? 0 : i - 1;
      hi = i == 0 ? 1 : i;
    }
    double sum = line(lo, hi, c);
    int lines = 1;
    if (lo > 0) sum += line(lo - 1, hi, c), ++lines;
    if (hi < n - 1) sum += line(lo, hi + 1, c), ++lines;
    if (lo > 0 && hi < n - 1) sum += line(lo - 1, hi + 1, c), ++lines;
    return sum / lines;
  }

 private:
  double line(int a, int b, double c) const {
    const double dx = x_[size_t(b)] - x_[size_t(a)];
    // Two pairs at the same measured distance give no line: their mean stands for it.
    if (dx == 0) return (y_[size_t(a)] + y_[size_t(b)]) / 2;
    return y_[size_t(a)] + (y_[size_t(b)] - y_[size_t(a)]) * (c - x_[size_t(a)]) / dx;
  }

  // References, not copies: the vectors must outlive the curve, and erasing a point changes what
  // it computes.
  const std::vector<double>& x_;
  const std::vector<double>& y_;
};

// The largest deviation from the curve a point at measured distance x may have.
struct deviation_limit {
  double lo, d, k;
  // Solves d * sqrt(x + k) so that it equals lo at 1 m and hi at 100 m, given hi above lo. Limits
  // of 100 and 1000 mm give d = 0.1 and k = 0, which allows 0.5 m at 25 m.
  deviation_limit(int32_t lo_mm, int32_t hi_mm) {
    lo = lo_mm / 1000.0;
    const double hi = hi_mm / 1000.0;
    d = std::sqrt(std::fabs(hi * hi - lo * lo) / 99.0);
    k = d == 0 ? 0 : lo * lo / (d * d) - 1;
  }
  bool exceeded(double x, double deviation) const {
    if (x < 1) return deviation > lo;
    if (d == 0) return false;  // equal limits: nothing at 1 m or beyond deviates
    return deviation > d * std::sqrt(std::fabs(x + k));
  }
};

// Metres to millimetres, halves to even, held within the field's range.
int32_t to_mm(double metres, int32_t min, int32_t max) {
  const double mm = std::nearbyint(metres * 1000.0);
  if (!(mm >= min)) return min;  // NaN too
  if (mm > max) return max;
  return int32_t(mm);
}

// The byte order is high, low, middle: 0x123456 is stored as 12 56 34.
void put_u24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v);
  p[2] = uint8_t(v >> 8);
}

// Returns the raw unsigned value; a caller with a signed field extends the sign itself.
int32_t get_u24(const uint8_t* p) { return int32_t(p[0]) << 16 | int32_t(p[2]) << 8 | p[1]; }

// Rows must stay in falling voltage order, as percent_from_curve stops at the first row below the
// value.
constexpr curve_row kKubrel2Battery[] = {
    {12.30f, 100}, {12.15f, 95}, {12.03f, 90}, {11.95f, 85}, {11.77f, 80}, {11.65f, 75},
    {11.56f, 70},  {11.44f, 65}, {11.32f, 60}, {11.26f, 55}, {11.21f, 50}, {11.15f, 45},
    {11.09f, 40},  {11.06f, 35}, {11.00f, 30}, {10.94f, 25}, {10.88f, 20}, {10.82f, 15},
    {10.76f, 10},  {10.53f, 5},  {9.52f, 0}};

}  // namespace

std::vector<distance_correction_point> fit_distance_correction(const std::vector<correction_pair>& pairs,
                                                               int32_t deviation_lo_mm,
                                                               int32_t deviation_hi_mm) {
  std::vector<distance_correction_point> out;
  if (pairs.size() <= 1) return out;
  // Two pairs define a single line through both, so smoothing would change nothing and they skip
  // the dropping steps as well.
  if (pairs.size() == 2) {
    for (const auto& p : pairs)
      out.push_back({double(p.measured), double(p.reference) - double(p.measured)});
    return out;
  }
  std::vector<double> x, y;
  for (const auto& p : pairs) {
    x.push_back(p.measured);
    y.push_back(p.reference);
  }
  const deviation_limit limit(deviation_lo_mm, deviation_hi_mm);
  auto drop = [&](size_t i) {
    x.erase(x.begin() + long(i));
    y.erase(y.begin() + long(i));
  };
  // Each pass drops at most one point and then starts over, because a removal reshapes the curve
  // and the gaps. Spacing is looked at only once no point exceeds its limit, and two points always
  // remain.
  while (x.size() > 2) {
    const smoothed_curve curve(x, y);
    // Each point is compared with the curve at the centimetre at or below it.
    long worst = -1;
    double worst_deviation = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double grid = std::trunc(x[i] * 100) / 100;
      const double deviation = std::fabs(y[i] - curve.at(grid));
      // The largest absolute deviation wins, not the largest excess over a point's own limit; on a
      // tie the earlier point is taken.
      if (limit.exceeded(x[i], deviation) && (worst < 0 || deviation > worst_deviation)) {
        worst = long(i);
        worst_deviation = deviation;
      }
    }
    if (worst >= 0) {
      drop(size_t(worst));
      continue;
    }
    long close = -1;
    for (size_t i = 0; i + 1 < x.size(); ++i)
      if (x[i] * kCloseFraction > x[i + 1] - x[i]) {
        close = long(i);
        break;
      }
    if (close < 0) break;
    drop(size_t(close));
  }
  if (x.size() > size_t(kDistanceCorrectionMaxPoints)) {
    x.resize(kDistanceCorrectionMaxPoints);
    y.resize(kDistanceCorrectionMaxPoints);
  }
  // Built again after the cut, so points beyond the maximum no longer influence the corrections,
  // which come from the curve and not from each point's own reference.
  const smoothed_curve curve(x, y);
  for (double c : x) out.push_back({c, curve.at(c) - c});
  return out;
}

std::vector<uint8_t> pack_distance_correction(const std::vector<distance_correction_point>& points) {
  const size_t n = std::min(points.size(), size_t(255));
  std::vector<uint8_t> table(1 + n * kDistanceCorrectionRecordSize);
  table[0] = uint8_t(n);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* r = table.data() + 1 + i * kDistanceCorrectionRecordSize;
    // The mask keeps the low 24 bits of a negative value: -0.005 m is -5, or 0xFFFFFB, stored as
    // FF FB FF.
    put_u24(r, uint32_t(to_mm(points[i].correction, -0x800000, 0x7FFFFF)) & 0xFFFFFF);
    put_u24(r + 3, uint32_t(to_mm(points[i].distance, 0, 0xFFFFFF)));
  }
  return table;
}

std::vector<distance_correction_point> unpack_distance_correction(const std::vector<uint8_t>& table) {
  std::vector<distance_correction_point> points;
  if (table.empty()) return points;
  // The count byte is capped by the whole records present: a count of 3 in a 14-byte table reads
  // 2.
  const size_t n = std::min(size_t(table[0]), (table.size() - 1) / kDistanceCorrectionRecordSize);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = table.data() + 1 + i * kDistanceCorrectionRecordSize;
    int32_t correction = get_u24(r);
    // Bit 23 is the sign, so 0xFFFFFB becomes -5 again.
    if (correction & 0x800000) correction -= 0x1000000;
    points.push_back({get_u24(r + 3) / 1000.0, correction / 1000.0});
  }
  return points;
}

bool tdistance_correction_file::refresh(const std::vector<uint8_t>& packed_table) {
  std::vector<std::string> existing;
  if (std::ifstream in(path_, std::ios::binary); in) {
    std::string line;
    while (std::getline(in, line)) {
      // The file is read in binary mode and written with CRLF, so the carriage return has to go
      // before lines are compared.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > kFileLineMax) line.resize(kFileLineMax);
      existing.push_back(line);
    }
  }
  // The comparison is with the last write, not with the new table. Before the first write an
  // absent or empty file matches the empty last_written_, so no file is created.
  if (existing.size() == last_written_.size() &&
      std::equal(existing.begin(), existing.end(), last_written_.begin(),
                 [](const std::string& a, const std::string& b) { return equal_ignoring_ascii_case(a, b); }))
    return false;
  std::vector<std::string> lines = {"; Distance correction file",
                                    "; Line format: measured distance (m), correction to add (m)"};
  for (const auto& p : unpack_distance_correction(packed_table))
    lines.push_back(float_to_text(p.distance, 3, false) + ", " + float_to_text(p.correction, 3, false));
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  last_written_.clear();
  for (const auto& line : lines) {
    out << line << "\r\n";
    last_written_.push_back(line);
  }
  return true;
}

std::vector<uint8_t> distance_correction_fit(const std::vector<correction_pair>& pairs) {
  // Static, so the record of what was last written lasts between calls; the path is fixed at the
  // first call.
  static tdistance_correction_file file(config_folder() + "distance_correction.csv");
  const auto& p = gparams();
  auto table = pack_distance_correction(fit_distance_correction(
      pairs, p.distance_correction_deviation_max_lo_mm, p.distance_correction_deviation_max_hi_mm));
  if (pairs.size() >= 3) file.refresh(table);
  return table;
}

// For 11.50 V in the Kubrel-2 table the rows 11.56 (70) and 11.44 (65) surround the value, t is
// 0.5 and the result is 67.5. A NaN fails each comparison and gives 0.
float percent_from_curve(const curve_row* rows, int last, float value) {
  if (value > rows[0].volts) return 100;
  for (int i = 0; i <= last; ++i) {
    if (!(value > rows[i].volts)) continue;
    if (i == 0) return 100;
    const float t = (value - rows[i].volts) / (rows[i - 1].volts - rows[i].volts);
    return (1 - t) * rows[i].percent + t * rows[i - 1].percent;
  }
  return 0;
}

float kubrel2_battery_percent(float volts) {
  return percent_from_curve(kKubrel2Battery, int(std::size(kKubrel2Battery)) - 1, volts);
}

std::vector<uint8_t> distance_correction_grad_fit::build(const std::vector<tcal_line>& sorted_points) {
  std::vector<correction_pair> pairs;
  pairs.reserve(sorted_points.size());
  // The reference comes first in correction_pair, so value precedes distance here; swapping them
  // would fit the curve the wrong way round.
  for (const tcal_line& p : sorted_points) pairs.push_back({p.value, p.distance});
  return distance_correction_fit(pairs);
}

}  // namespace vz
