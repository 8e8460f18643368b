// The map plan: which beacon to take as the origin, which on the X axis and which as the
// third so that every stationary beacon lands in the first quadrant with the least distance
// error, laid out from the measured beacon-pair distances alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vz {

struct plan_entry {
  int32_t address = 0;
  double x = 0, y = 0;
};

// The measured distance of two candidates (by index), -1 when there is none.
using plan_distance = std::function<double(size_t a, size_t b)>;

struct map_plan_result {
  bool found = false;
  size_t origin = 0, x_axis = 0, third = 0;  // candidate indexes
  std::vector<plan_entry> layout;            // in candidate order
  double score = 0, residual = 0;
};

// The current origin and X-axis candidate (-1 none); they make a plan that keeps them score
// better. Every ordered pair at least 0.3 m apart is tried; the lowest score wins, a tie
// goes to the smaller residual, a full tie to the first pair in candidate order.
map_plan_result plan_map(const std::vector<plan_entry>& candidates, const plan_distance& distance,
                         int current_origin, int current_x_axis);

// Mean of the two directions' cells when both exceed 0.05 m, the one that does, else -1.
double pair_distance_mean(double ab, double ba);

// " 12(0.000,0.000) 7(4.000,0.000) ..." for the entries.
std::string plan_positions_text(const std::vector<plan_entry>& entries);
// YES when no entry lies below -0.05 m on either axis.
bool plan_first_quadrant(const std::vector<plan_entry>& entries);

}  // namespace vz
