// The verdict of a self-test round, the code chosen after a scan and the pictures' names.
#include <gtest/gtest.h>

#include "diagnostics/selftest/selftest_pictures.h"
#include "diagnostics/selftest/selftest_round.h"

using namespace vz;

namespace {

selftest_round_results results_of(std::array<int32_t, 5> hz) {
  selftest_round_results r;
  for (size_t i = 0; i < hz.size(); ++i) r[i].frequency = hz[i];
  return r;
}

}  // namespace

// The median skips the leading silent channels; each channel passes within the tolerance
// of the median and above 10 kHz; a channel not measured (-1) never passes.
TEST(selftest_round, channels_are_judged_against_the_rounds_median) {
  struct row {
    const char* name;
    std::array<int32_t, 5> hz;
    double tolerance;
    int32_t median;
    std::array<bool, 5> passed;
    bool all;
  } rows[] = {
      {"two silent channels do not pull the median down", {0, 42000, 0, 40000, 41000}, 10, 41000,
       {false, true, false, true, true}, false},
      {"one silent channel", {38000, 0, 40000, 41000, 42000}, 10, 40000, {true, false, true, true, true}, false},
      {"at the limit", {40000, 40000, 44000, 40000, 36000}, 10, 40000, {true, true, true, true, true}, true},
      {"one hertz past the limit", {40000, 40000, 44001, 40000, 36000}, 10, 40000, {true, true, false, true, true},
       false},
      {"a wider tolerance", {40000, 40000, 44001, 40000, 36000}, 12.5, 40000, {true, true, true, true, true}, true},
      {"an unchecked channel", {40000, -1, 40000, 40000, 40000}, 10, 40000, {true, false, true, true, true}, false},
      {"all silent", {0, 0, 0, 0, 0}, 10, 0, {}, false},
      {"tones below 10 kHz are no tones", {9000, 9000, 9000, 9000, 9000}, 10, 9000, {}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    selftest_round_results results = results_of(r.hz);
    const selftest_round_verdict v = evaluate_round(results, r.tolerance);
    EXPECT_EQ(v.median_frequency, r.median);
    EXPECT_EQ(v.all_passed, r.all);
    for (size_t c = 0; c < 5; ++c) {
      EXPECT_EQ(results[c].passed, r.passed[c]) << "TX" << c + 1;
      EXPECT_EQ(results[c].deviation, std::abs(r.hz[c] - r.median));
    }
  }
  selftest_round_results one_off = results_of({40000, 40000, 44001, 40000, 36000});
  EXPECT_EQ(evaluate_round(one_off, 10).max_deviation, 4001);
  EXPECT_EQ(mean_passing_frequency(one_off), 39000);
  selftest_round_results none = results_of({0, 0, 0, 0, 0});
  evaluate_round(none, 10);
  EXPECT_EQ(mean_passing_frequency(none), 0);
}

// After a scan the lowest score wins among the codes whose channels sounded at the code's
// own frequency; when none did, among all codes.
TEST(selftest_round, the_best_code_sounded_at_its_own_frequency) {
  std::array<double, 10> scores{};
  std::array<int32_t, 10> heard{};
  for (uint8_t k : kScanCodes) scores[k] = 100 + k, heard[k] = 28100;  // the unit only sounds near 28 kHz
  std::array<bool, 10> ineligible{};
  EXPECT_EQ(choose_best_code(scores, heard, ineligible), 8);
  for (uint8_t k : kScanCodes) EXPECT_EQ(ineligible[k], k != 8) << int(k);

  // Two codes at their own frequency: the lower score wins, the first on a tie.
  heard[4] = 37000, scores[4] = 109;
  EXPECT_EQ(choose_best_code(scores, heard, ineligible), 8);
  scores[4] = 107;
  EXPECT_EQ(choose_best_code(scores, heard, ineligible), 4);
  scores[8] = 107;
  EXPECT_EQ(choose_best_code(scores, heard, ineligible), 4);

  // Nothing sounded where it should: the lowest score of all.
  heard.fill(0);
  scores[9] = 1;
  EXPECT_EQ(choose_best_code(scores, heard, ineligible), 9);
  EXPECT_TRUE(ineligible[9]);
}

TEST(selftest_round, a_units_frequency_setting_gives_its_code) {
  struct row {
    int32_t hz;
    uint8_t code;
  } rows[] = {{19000, 1}, {22000, 7}, {25000, 2}, {27600, 8}, {31000, 3}, {34000, 9}, {37000, 4}, {45000, 5}, {0, 6}};
  for (const row& r : rows) EXPECT_EQ(selftest_code_of_frequency(r.hz), r.code) << r.hz;
}

TEST(selftest_pictures, names_carry_unit_date_kind_address_and_counter) {
  EXPECT_EQ(selftest_picture_name("1A2B3C", "2026_03_05", selftest_picture_kind::spectrum, 5, 6),
            "oscilloscope_1A2B3C_2026_03_05_sp_n05_n05_006.png");
  EXPECT_EQ(selftest_picture_name("00FF01", "2026_12_31", selftest_picture_kind::signal, 123, 1234),
            "oscilloscope_00FF01_2026_12_31_s_n123_n123_1234.png");
}

TEST(selftest_pictures, supply_voltages_out_of_range_and_quartz_faults) {
  struct row {
    const char* name;
    bool gravik_lumetor;
    double battery, cpu;
    bool battery_bad, cpu_bad;
  } rows[] = {
      {"a good cell", false, 3.9, 3.3, false, false},
      {"a cell too close to the CPU supply", false, 3.5, 3.35, true, false},
      {"an overcharged cell", false, 4.36, 3.3, true, false},
      {"an empty cell", false, 3.49, 3.0, true, true},
      {"a wide supply", true, 12.0, 3.465, false, false},
      {"a wide supply below its range", true, 3.59, 3.3, true, false},
      {"a wide supply above its range", true, 13.6, 3.47, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(battery_voltage_out_of_range(r.gravik_lumetor, r.battery, r.cpu), r.battery_bad);
    EXPECT_EQ(cpu_supply_out_of_range(r.cpu), r.cpu_bad);
  }
  EXPECT_EQ(quartz_text(0), "OK");
  EXPECT_EQ(quartz_text(1), "HSE error");
  EXPECT_EQ(quartz_text(2), "LSE error");
  EXPECT_EQ(quartz_text(3), "HSE error. LSE error");
}
