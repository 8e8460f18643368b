/*
 * Records distance series at the measuring points and solves beacon positions from their means.
 * add_distance fills a point's entries while it records and, on the sample that completes it, has
 * compute_trimmed_means set the results. calculate_beacon_locations later reads only positive
 * results, whatever the point's state, so entries without a mean do not take part. For each beacon
 * it then passes pairs of measurements to two_circle_candidates and the gathered candidates to
 * pick_closest_candidate_pair.
 */
#include "map/data/auto_build_submap.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

// The measurement pairs intersected for 3, 4 and 5 measurements, in this order.
constexpr std::pair<int, int> kPairs[] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
// Indexed by the number of measurements. kPairs is ordered by its larger index, so a prefix uses
// only measurements that exist: with 4 measurements the first 6 pairs end at {2, 3}.
constexpr int kPairsFor[] = {0, 0, 0, 3, 6, 10};

// Starting bound of the closest-pair search; candidates this far apart or farther are never
// paired.
constexpr float kNoBest = 100500.0f;
constexpr float kSamePoint = 0.001f;  // metres

std::string n_address(int32_t address) { return "n" + std::to_string(address); }

struct crossings {
  float u_a, v_a, u_b, v_b;
};

// Where two circles cross, u being the axis along which their centres differ more: the
// common chord u = c - k*v put into the first circle gives v, then u. None when the
// circles do not meet.
std::optional<crossings> chord_crossings(float u1, float v1, float u2, float v2, float r1_squared, float r2_squared) {
  // Subtracting the two circle equations cancels the squares and leaves the chord's line. The
  // caller must pass the axis with the wider gap as u, since u2 - u1 is the divisor. Centres (0,0)
  // and (4,0) with squared radii 9 and 25 give c = 0, k = 0 and v = -3 and 3.
  const float c = (r1_squared - r2_squared + u2 * u2 - u1 * u1 + v2 * v2 - v1 * v1) / (2 * (u2 - u1));
  const float k = (v2 - v1) / (u2 - u1), j = c - u1;
  const float a = k * k + 1, b = -2 * (k * j + v1), e = v1 * v1 + j * j - r1_squared;
  const float d = b * b - 4 * a * e;
  if (d < 0) return std::nullopt;
  const float root = std::sqrt(d);
  const float v_a = (-b - root) / (2 * a), v_b = (-b + root) / (2 * a);
  return crossings{c - k * v_a, v_a, c - k * v_b, v_b};
}

}  // namespace

float trimmed_mean(float* samples, int n) {
  if (!samples || n < 3) return -1.0f;
  for (int i = 1; i < n; ++i) {
    const float v = samples[i];
    int j = i - 1;
    for (; j >= 0 && samples[j] > v; --j) samples[j + 1] = samples[j];
    samples[j + 1] = v;
  }
  // Dropping both ends keeps outliers out of the mean: of 20 sorted samples, positions 5 to 14 are
  // averaged.
  const int from = n / 4, count = n / 2;
  double sum = 0;
  for (int i = from; i < from + count; ++i) sum += samples[i];
  return float(sum / count);
}

bool tauto_build_submap_point::add_distance(int32_t transmitter, int32_t receiver, float metres) {
  if (!recording() || !has_rovik()) return false;
  int32_t other;
  // The pair may be reported in either direction; the end that is not this point's mobile beacon
  // names the series.
  if (transmitter == rovik) other = receiver;
  else if (receiver == rovik) other = transmitter;
  else return false;

  bool taken = false;
  for (auto_build_sample_entry& e : entries) {
    // The room check protects the fixed array. It matters for kAutoBuildNoAddress, whose entry can
    // fill up without ending the recording.
    if (e.address != other || e.count >= kAutoBuildSamples) continue;
    e.samples[size_t(e.count++)] = metres;
    taken = true;
  }
  if (!taken) {
    auto_build_sample_entry e;
    e.address = other;
    e.samples[0] = metres;
    e.count = 1;
    entries.push_back(e);
  }
  int32_t largest = 0;
  for (const auto_build_sample_entry& e : entries)
    if (e.address != kAutoBuildNoAddress) largest = std::max(largest, e.count);
  // The fullest series alone ends the recording, so a device heard 12 times by then keeps 12
  // samples and still gets a mean.
  state = largest;
  if (state < kComplete) return false;
  compute_trimmed_means();
  return true;
}

void tauto_build_submap_point::compute_trimmed_means() {
  for (auto_build_sample_entry& e : entries) {
    if (e.address == kAutoBuildNoAddress || e.count < 3) continue;
    // trimmed_mean sorts in place, so it works on a copy and the stored samples stay in order of
    // arrival.
    std::array<float, kAutoBuildSamples> sorted = e.samples;
    e.result = trimmed_mean(sorted.data(), e.count);
  }
}

void tauto_build_submap_point::toggle_recording() {
  if (state == kIdle) {
    state = 0;
    entries.clear();
  } else {
    state = kIdle;
  }
}

std::string tauto_build_submap_point::location_caption() const {
  std::string s = std::string("Point ") + letter();
  if (has_rovik()) s += ": " + n_address(rovik);
  return s;
}

std::string tauto_build_submap_point::save_caption() const {
  if (state < 0) return "save";
  if (state < kComplete) return "save:" + std::to_string(kComplete - state);
  return "saved";
}

auto_build_points make_auto_build_points() {
  auto_build_points points;
  for (int i = 0; i < kAutoBuildPoints; ++i) points[size_t(i)].index = i;
  return points;
}

std::optional<std::pair<tvector_3d, tvector_3d>> two_circle_candidates(const auto_build_measurement& m1,
                                                                       const auto_build_measurement& m2, double h) {
  // The squared distances are single precision; the height difference comes off in double.
  const float d1_squared = m1.distance * m1.distance, d2_squared = m2.distance * m2.distance;
  const double dz1 = m1.at.z - h, dz2 = m2.at.z - h;
  // The measured distance is slanted; taking off the height difference leaves the horizontal
  // radius. A distance of 5 m with 3 m of height difference gives a squared radius of 16. A
  // negative value means the distance cannot reach that height.
  const float r1_squared = float(double(d1_squared) - dz1 * dz1);
  const float r2_squared = float(double(d2_squared) - dz2 * dz2);
  if (r1_squared < 0 || r2_squared < 0) return std::nullopt;

  const float x1 = float(m1.at.x), y1 = float(m1.at.y), x2 = float(m2.at.x), y2 = float(m2.at.y);
  const float dx = x2 - x1, dy = y2 - y1;
  // Points this close are one point whichever axis leads: dividing by a sub-millimetre
  // difference in single precision gives candidates anywhere.
  if (std::fabs(dx) < kSamePoint && std::fabs(dy) < kSamePoint) return std::nullopt;
  // Divide along the axis on which the points lie farther apart.
  if (std::fabs(dy) < std::fabs(dx)) {
    const auto c = chord_crossings(x1, y1, x2, y2, r1_squared, r2_squared);
    if (!c) return std::nullopt;
    return std::pair{tvector_3d{c->u_a, c->v_a, h}, tvector_3d{c->u_b, c->v_b, h}};
  }
  // The axes are exchanged here, so y plays u and x plays v; the results are swapped back when the
  // points are built.
  const auto c = chord_crossings(y1, x1, y2, x2, r1_squared, r2_squared);
  if (!c) return std::nullopt;
  return std::pair{tvector_3d{c->v_a, c->u_a, h}, tvector_3d{c->v_b, c->u_b, h}};
}

// Crossings at the beacon's real position fall close together across circle pairs, while their
// mirror images tend to scatter, so the tightest two mark the location.
std::optional<tvector_3d> pick_closest_candidate_pair(const std::vector<tvector_3d>& candidates) {
  std::optional<tvector_3d> location;
  float best = kNoBest;
  for (size_t i = 0; i < candidates.size(); ++i)
    for (size_t j = 0; j < candidates.size(); ++j) {
      if (i == j) continue;
      const float d = float(vector_3d_distance(candidates[i], candidates[j], kDistance3d));
      if (d < best) {
        best = d;
        location = vector_3d_scale(vector_3d_add(candidates[i], candidates[j]), 0.5);
      }
    }
  return location;
}

auto_build_calculation calculate_beacon_locations(const std::vector<auto_build_beacon_input>& beacons,
                                                  const auto_build_points& points,
                                                  const auto_build_height_of& rovik_height) {
  auto_build_calculation out;
  for (const auto_build_beacon_input& in : beacons) {
    auto_build_beacon b;
    b.address = in.address;
    b.height = in.height;
    out.beacons.push_back(std::move(b));
  }
  // Every beacon's first five positive means, points A to J.
  for (auto_build_beacon& b : out.beacons)
    for (const tauto_build_submap_point& p : points)
      for (const auto_build_sample_entry& e : p.entries) {
        // Written as !(result > 0) so that a NaN is rejected along with the -1 of a series without
        // a mean.
        if (e.address != b.address || !(e.result > 0) ||
            b.measurements.size() >= size_t(kAutoBuildMaxMeasurements))
          continue;
        // The height is looked up only for a measurement about to be used. One missing device ends
        // the whole calculation before any beacon has a location.
        const std::optional<double> z = rovik_height ? rovik_height(p.rovik) : std::nullopt;
        if (!z) {
          out.messages.push_back("Rovik not found: " + n_address(p.rovik));
          out.aborted = true;
          return out;
        }
        b.measurements.push_back({{p.x, p.y, *z}, e.result});
      }

  for (auto_build_beacon& b : out.beacons) {
    const size_t n = b.measurements.size();
    if (n < 3) {
      out.messages.push_back("Beacon " + n_address(b.address) + " failed. At least 3 distances should be measured");
      continue;
    }
    // n is 3, 4 or 5 here, because smaller counts were sent away above and the gathering loop
    // stops at kAutoBuildMaxMeasurements.
    for (int k = 0; k < kPairsFor[n]; ++k) {
      const auto [first, second] = kPairs[k];
      const auto both = two_circle_candidates(b.measurements[size_t(first)], b.measurements[size_t(second)], b.height);
      // Circles that do not meet only cost their own pair; a single crossing pair already supplies
      // the two candidates needed below.
      if (!both) continue;
      b.candidates.push_back(both->first);
      b.candidates.push_back(both->second);
    }
    if (b.candidates.empty()) {
      out.messages.push_back("Beacon " + n_address(b.address) + " bilateration failed");
      continue;
    }
    b.location = pick_closest_candidate_pair(b.candidates);
  }
  return out;
}

}  // namespace vz
