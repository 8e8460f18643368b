// Averaging one mobile beacon's positions while it stands still: the count, the mean of X,
// Y and Z and the RMS distance of the samples from that mean ("Sigma"). The spread is
// taken over every stored sample each time, so it never drifts from the samples shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

struct rovik_stat_sample {
  double x = 0, y = 0, z = 0;
};

class trovik_position_stats {
 public:
  // Follows the address from now on, from zero.
  void follow(int32_t address);
  void clear();
  // A live position of a device; taken only for the followed address while not frozen.
  bool add_position(int32_t address, double x, double y, double z);
  void set_frozen(bool on) { frozen_ = on; }
  bool frozen() const { return frozen_; }

  int32_t address() const { return address_; }
  int32_t update_counter() const { return update_counter_; }
  size_t count() const { return samples_.size(); }
  // Means and sigma; all 0 without samples.
  rovik_stat_sample mean() const;
  double sigma() const;

 private:
  int32_t address_ = -1;
  int32_t update_counter_ = 0;
  bool frozen_ = false;
  double sum_x_ = 0, sum_y_ = 0, sum_z_ = 0;
  std::vector<rovik_stat_sample> samples_;
};

}  // namespace vz
