// Moving averages of the distances one transmitter measures to one receiver, for devices
// whose distance filter is on: one filter per ordered address pair, made on first use and
// kept for the run. Distances in millimetres, as the devices report them. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

class pair_distance_filters {
 public:
  static constexpr int kMaxWindow = 1024;

  // Adds the sample and answers the filtered distance. A new filter, or a changed window,
  // starts with every slot holding the sample. The window is held to 1..1024.
  float add(float distance_mm, uint8_t tx, uint8_t rx, int32_t window);
  // The latest filtered distance of a filter whose transmitter is tx, or 0.
  float last(uint8_t tx) const;
  std::size_t count() const { return filters_.size(); }

 private:
  struct filter {
    uint8_t tx = 0, rx = 0;
    std::vector<float> samples;
    float average = 0;
    std::size_t next = 0;
  };
  std::vector<filter> filters_;
  int recent_ = -1;
};

pair_distance_filters& main_pair_distance_filters();

}  // namespace vz
