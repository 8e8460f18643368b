// Locating stationary beacons from distances that one mobile beacon measures while the
// operator carries it to measuring points whose X and Y are known. Each point collects a
// series of distances per device it hears and reduces every series to a trimmed mean; the
// calculation then intersects the horizontal circles around the points, two points at a
// time, with each beacon's height taken as known, and keeps the midpoint of the two
// candidates that lie closest together. Plain data and arithmetic, GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/util/vector_3d.h"


namespace vz {

constexpr int kAutoBuildPoints = 10;
constexpr int kAutoBuildSamples = 20;
// An entry of this address stays listed but counts for nothing.
constexpr int32_t kAutoBuildNoAddress = 255;
constexpr int kAutoBuildMaxMeasurements = 5;
constexpr int kAutoBuildCandidateSlots = 30;

// Mean of the middle half of the n samples: sorted ascending in place, then the n div 2
// samples from position n div 4 on. -1 for fewer than 3 samples.
float trimmed_mean(float* samples, int n);

// The distances measured to one device at one point.
struct auto_build_sample_entry {
  int32_t address = 0;
  int32_t count = 0;
  std::array<float, kAutoBuildSamples> samples{};
  float result = -1.0f;  // metres; -1 until the point completes with 3 samples or more
};

// One measuring point: where it is, which mobile beacon is carried there and what that
// beacon measured.
class tauto_build_submap_point {
 public:
  static constexpr int32_t kIdle = -1;
  static constexpr int32_t kComplete = kAutoBuildSamples;

  explicit tauto_build_submap_point(int32_t index = 0) : index(index) {}

  char letter() const { return char('A' + index); }
  bool has_rovik() const { return rovik > 0; }
  bool recording() const { return state >= 0 && state < kComplete; }

  // A pair distance as the distance table hears it. True when this sample completed the
  // point (one device reached its full series).
  bool add_distance(int32_t transmitter, int32_t receiver, float metres);
  void compute_trimmed_means();
  // The save button: idle starts a new recording with no entries, recording or complete
  // goes back to idle and keeps the entries (a complete point stays usable).
  void toggle_recording();

  // "Point A" / "Point A: n7"; "save" / "save:13" / "saved".
  std::string location_caption() const;
  std::string save_caption() const;

  int32_t index = 0;
  int32_t state = kIdle;  // -1 idle, 0..19 recording (largest count), 20 complete
  int32_t rovik = -1;     // radio address of the mobile beacon; 0 or below: none chosen
  double x = 0, y = 0;    // metres, as the point's editors hold them
  std::vector<auto_build_sample_entry> entries;
};

using auto_build_points = std::array<tauto_build_submap_point, kAutoBuildPoints>;
auto_build_points make_auto_build_points();

// One distance from a measuring point to a beacon.
struct auto_build_measurement {
  tvector_3d at;  // the point's X and Y, z the height of its mobile beacon
  float distance = 0;
};

// The two candidate positions where the horizontal circles around two measurements cross
// at the beacon's height h; none when either circle has no radius at that height, when the
// points coincide (less than 1 mm apart) or when the circles do not meet. A tangent pair
// gives two equal candidates. Computed in single precision.
std::optional<std::pair<tvector_3d, tvector_3d>> two_circle_candidates(const auto_build_measurement& m1,
                                                                       const auto_build_measurement& m2, double h);

// The midpoint of the two candidates closest to each other (the earlier pair on a tie);
// none for fewer than two candidates.
std::optional<tvector_3d> pick_closest_candidate_pair(const std::vector<tvector_3d>& candidates);

// An awake stationary beacon as the calculation takes it.
struct auto_build_beacon_input {
  int32_t address = 0;
  double height = 0;
};

// What one beacon's calculation found.
struct auto_build_beacon {
  int32_t address = 0;
  double height = 0;
  std::vector<auto_build_measurement> measurements;  // at most 5, points A to J
  std::vector<tvector_3d> candidates;                // two per intersecting pair
  std::optional<tvector_3d> location;                // set when solved
};

struct auto_build_calculation {
  // A point's mobile beacon was not in the device list: nothing is to be written.
  bool aborted = false;
  // The messages in the order they were raised; each replaces the one before.
  std::vector<std::string> messages;
  std::vector<auto_build_beacon> beacons;
};

// The height of a device by its radio address; none when the device is missing.
using auto_build_height_of = std::function<std::optional<double>(int32_t address)>;

auto_build_calculation calculate_beacon_locations(const std::vector<auto_build_beacon_input>& beacons,
                                                  const auto_build_points& points,
                                                  const auto_build_height_of& rovik_height);

}  // namespace vz
