// The verdict of one round of the ultrasound self-test and the choice of a frequency code
// after a scan (plain C++). A round asks each checked transmitter channel of a unit for one
// self-receive dump and measures its dominant frequency; the round is judged against its
// own median, so a unit passes on the agreement of its channels, whatever its frequency.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

// Frequencies of a channel: not measured in this round (an unchecked channel keeps it), or
// no usable signal.
constexpr int32_t kChannelNotMeasured = -1;
constexpr int32_t kChannelNoSignal = 0;
// A measured frequency below this is no transmitter tone.
constexpr int32_t kSelftestLowestTone = 10000;

struct selftest_channel_result {
  int32_t frequency = kChannelNotMeasured;  // Hz
  int32_t deviation = 0;                    // from the round's median, Hz
  bool passed = false;
};
using selftest_round_results = std::array<selftest_channel_result, 5>;

struct selftest_round_verdict {
  int32_t median_frequency = 0;
  int32_t max_deviation = 0;
  bool all_passed = false;
};

// Judges the five channels of a round against its median with the tolerance in percent:
// the median skips the leading channels without a signal, so two silent channels do not
// pull it down; a channel passes within median * tolerance / 100 and above 10 kHz. Fills
// each result's deviation and passed flag.
selftest_round_verdict evaluate_round(selftest_round_results& results, double tolerance_percent);

// The mean frequency of the channels that passed (single precision, rounded); 0 when none.
int32_t mean_passing_frequency(const selftest_round_results& results);

// The frequency code (1 ... 9) of a unit's ultrasound frequency setting, taken to the
// nearest entry of the frequency table first; 6 (no frequency) for anything else.
uint8_t selftest_code_of_frequency(int32_t hz);

// The code after a scan of codes 1 ... 9 (not 6): the lowest score among the codes whose
// mean frequency is nearest their own nominal frequency, the first on a tie; when none is,
// the lowest score of all; 1 by default. ineligible[k] is set for the codes left out.
uint8_t choose_best_code(const std::array<double, 10>& code_scores, const std::array<int32_t, 10>& code_frequencies,
                         std::array<bool, 10>& ineligible);

// The codes a scan runs through, in order.
constexpr std::array<uint8_t, 8> kScanCodes = {1, 2, 3, 4, 5, 7, 8, 9};

}  // namespace vz
