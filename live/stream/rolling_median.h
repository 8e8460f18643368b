// The median of the last N values taken: each new value replaces the oldest once N are
// held, and the median is that of the values held (the upper one of an even count). The
// stream's interval grids use it to follow a frame rate that may change.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace vz {

template <size_t N>
class rolling_median {
 public:
  // Takes the value; returns the new median.
  double add(double value) {
    values_[index_] = value;
    index_ = (index_ + 1) % N;
    filled_ = std::min(filled_ + 1, N);
    std::array<double, N> sorted = values_;
    std::sort(sorted.begin(), sorted.begin() + std::ptrdiff_t(filled_));
    median_ = sorted[filled_ / 2];
    return median_;
  }
  // 0 before any value.
  double median() const { return median_; }
  // How many values are held (at most N).
  int32_t filled() const { return int32_t(filled_); }
  void clear() { *this = rolling_median(); }

 private:
  std::array<double, N> values_{};
  size_t index_ = 0;
  size_t filled_ = 0;
  double median_ = 0;
};

}  // namespace vz
