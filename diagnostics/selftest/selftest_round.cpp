/*
 * Judges one self-test round of five channels and picks ultrasound codes. evaluate_round writes
 * the deviation and passed flag of each channel, and mean_passing_frequency relies on those flags,
 * so it has to run after it. The other two functions stand alone: one turns a frequency into its
 * code, the other chooses the scan code with the lowest score.
 */
#include "diagnostics/selftest/selftest_round.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/device_helpers/device_type_helpers.h"

namespace vz {

selftest_round_verdict evaluate_round(selftest_round_results& results, double tolerance_percent) {
  selftest_round_verdict v;
  std::array<int32_t, 5> sorted{};
  for (size_t i = 0; i < results.size(); ++i) sorted[i] = results[i].frequency;
  std::sort(sorted.begin(), sorted.end());
  // The last of the leading silent channels; a channel not measured (-1) sorts first but
  // is no silence, so it ends the walk like a tone.
  size_t last_zero = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != 0) break;
    last_zero = i;
  }
  // Takes the middle of what follows the silent channels. With no zeros it is index 2; for 0, 0,
  // 24900, 25000, 25100 last_zero is 1 and m is 1 + 4 / 2 = 3, so the median is 25000. Five zeros
  // give index 4 and a median of 0.
  const size_t m = std::min<size_t>(last_zero + (5 - last_zero) / 2, 4);
  v.median_frequency = sorted[m];
  for (selftest_channel_result& r : results) {
    r.deviation = std::abs(r.frequency - v.median_frequency);
    v.max_deviation = std::max(v.max_deviation, r.deviation);
    r.passed = false;
  }
  // Without a tone above the lowest one no channel passes, as otherwise silent channels would
  // agree with a median of 0.
  if (sorted.back() > kSelftestLowestTone) {
    // A median of 25000 with 2 percent allows 500 Hz, and a deviation of exactly 500 still passes.
    const auto limit = int32_t(std::lround(v.median_frequency * tolerance_percent / 100));
    v.all_passed = true;
    for (selftest_channel_result& r : results) {
      r.passed = r.deviation <= limit && r.frequency >= kSelftestLowestTone;
      v.all_passed = v.all_passed && r.passed;
    }
  }
  return v;
}

// Returns 0 when no channel passed, which also avoids dividing by zero.
int32_t mean_passing_frequency(const selftest_round_results& results) {
  float sum = 0;
  int32_t n = 0;
  for (const selftest_channel_result& r : results)
    if (r.passed) sum += float(r.frequency), ++n;
  return n ? int32_t(std::lround(sum / float(n))) : 0;
}

uint8_t selftest_code_of_frequency(int32_t hz) {
  switch (usound_freq_nearest(hz)) {
    case 19000: return 1;
    case 22000: return 7;
    case 25000: return 2;
    case 28000: return 8;
    case 31000: return 3;
    case 34000: return 9;
    case 37000: return 4;
    case 45000: return 5;
    default: return 6;
  }
}

// The arrays are indexed by code. A code is eligible when its measured frequency lies nearest to
// its own nominal one. On equal scores the code that comes first in kScanCodes stays.
uint8_t choose_best_code(const std::array<double, 10>& code_scores, const std::array<int32_t, 10>& code_frequencies,
                         std::array<bool, 10>& ineligible) {
  ineligible.fill(false);
  uint8_t best = 1;
  double best_score = 100500100.0;
  bool any = false;
  for (uint8_t k : kScanCodes) {
    if (usound_freq_nearest(code_frequencies[k]) != usound_freq_code_to_hz(k)) {
      ineligible[k] = true;
      continue;
    }
    any = true;
    if (code_scores[k] < best_score) best_score = code_scores[k], best = k;
  }
  // With no eligible code the score alone decides, and the ineligible flags stay set for the
  // caller.
  if (!any) {
    best_score = 100500100.0;
    for (uint8_t k : kScanCodes)
      if (code_scores[k] < best_score) best_score = code_scores[k], best = k;
  }
  return best;
}

}  // namespace vz
