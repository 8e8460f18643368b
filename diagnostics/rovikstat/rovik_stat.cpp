/*
 * Collects the positions of one followed device and works out their mean and spread. Running sums
 * serve the mean, while sigma goes through the stored samples again, so the sums and the samples
 * must change together.
 */
#include "diagnostics/rovikstat/rovik_stat.h"

#include <cmath>

namespace vz {

void trovik_position_stats::follow(int32_t address) {
  address_ = address;
  frozen_ = false;
  clear();
}

void trovik_position_stats::clear() {
  update_counter_ = 0;
  sum_x_ = sum_y_ = sum_z_ = 0;
  samples_.clear();
}

bool trovik_position_stats::add_position(int32_t address, double x, double y, double z) {
  if (address != address_ || frozen_) return false;
  ++update_counter_;
  sum_x_ += x, sum_y_ += y, sum_z_ += z;
  samples_.push_back({x, y, z});
  return true;
}

rovik_stat_sample trovik_position_stats::mean() const {
  if (samples_.empty()) return {};
  const double n = double(samples_.size());
  return {sum_x_ / n, sum_y_ / n, sum_z_ / n};
}

double trovik_position_stats::sigma() const {
  if (samples_.empty()) return 0;
  const rovik_stat_sample m = mean();
  double squares = 0;
  for (const rovik_stat_sample& s : samples_)
    squares += (s.x - m.x) * (s.x - m.x) + (s.y - m.y) * (s.y - m.y) + (s.z - m.z) * (s.z - m.z);
  // Divided by n, not n - 1: X values 0 and 2 have mean 1, squares 1 + 1, and sigma 1.
  return std::sqrt(squares / double(samples_.size()));
}

}  // namespace vz
