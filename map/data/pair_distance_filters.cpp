/*
 * Smooths distances by averaging the last samples of each tx and rx pair: add() finds or makes the
 * pair's filter and overwrites its oldest sample, and last() reads an average back without adding.
 */
#include "map/data/pair_distance_filters.h"

#include <algorithm>
#include <utility>

namespace vz {

float pair_distance_filters::add(float distance_mm, uint8_t tx, uint8_t rx, int32_t window) {
  const size_t n = size_t(std::clamp<int32_t>(window, 1, kMaxWindow));
  auto it = std::find_if(filters_.begin(), filters_.end(), [&](const filter& f) { return f.tx == tx && f.rx == rx; });
  if (it == filters_.end()) {
    filter f;
    f.tx = tx, f.rx = rx;
    it = filters_.insert(filters_.end(), std::move(f));
  }
  // An index rather than a pointer, as a later insert may move the filters.
  recent_ = int(it - filters_.begin());
  filter& f = *it;
  // A new filter has no samples and n is at least 1, so it is filled here too.
  if (f.samples.size() != n) {
    f.samples.assign(n, distance_mm);
    f.average = distance_mm;
    f.next = 0;
    return distance_mm;
  }
  f.samples[f.next] = distance_mm;
  double sum = 0;
  for (float s : f.samples) sum += s;
  f.average = float(sum / double(n));
  f.next = (f.next + 1) % n;
  return f.average;
}

float pair_distance_filters::last(uint8_t tx) const {
  // With several receivers, the filter used last wins if it belongs to tx.
  if (recent_ >= 0 && filters_[size_t(recent_)].tx == tx) return filters_[size_t(recent_)].average;
  for (const filter& f : filters_)
    if (f.tx == tx) return f.average;
  return 0;
}

pair_distance_filters& main_pair_distance_filters() {
  static pair_distance_filters f;
  return f;
}

}  // namespace vz
