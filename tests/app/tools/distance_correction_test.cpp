/*
 * Checks the fitting of distance corrections, their packed table, the text file that mirrors them,
 * and a battery curve. Input pairs hold the reference first and the measured distance second; a
 * correction is the reference minus the measured value, in metres. The fit smooths the pairs,
 * drops strays and crowded points, and limits how many remain. The results are then packed into
 * bytes or written to a file that must already exist.
 */
#include "app/tools/distance_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/util/data_folders.h"
#include "support/temp_folder.h"

namespace {

using vz::correction_pair;

// Pairs at the given measured distances whose reference is the distance plus an offset.
std::vector<correction_pair> on_line(const std::vector<float>& measured, float offset) {
  std::vector<correction_pair> pairs;
  // The offset is thus the correction expected at every one of these distances.
  for (float m : measured) pairs.push_back({m + offset, m});
  return pairs;
}

std::vector<double> distances(const std::vector<vz::distance_correction_point>& points) {
  std::vector<double> out;
  for (const auto& p : points) out.push_back(p.distance);
  return out;
}

}  // namespace

TEST(distance_correction_fit, one_pair_gives_nothing_and_two_give_their_raw_corrections) {
  EXPECT_TRUE(vz::fit_distance_correction({{1.0f, 1.1f}}, 10, 30).empty());
  // Two pairs are returned unsmoothed: 1.0 - 1.1 gives -0.1 at 1.1 m, and 5.0 - 4.9 gives 0.1 at
  // 4.9 m.
  const auto two = vz::fit_distance_correction({{1.0f, 1.1f}, {5.0f, 4.9f}}, 10, 30);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FLOAT_EQ(float(two[0].distance), 1.1f);
  EXPECT_NEAR(two[0].correction, -0.1, 1e-6);
  EXPECT_NEAR(two[1].correction, 0.1, 1e-6);
}

TEST(distance_correction_fit, three_pairs_on_a_line_are_all_kept_with_their_correction) {
  const auto points = vz::fit_distance_correction(on_line({1, 2, 3}, 0.01f), 10, 30);
  ASSERT_EQ(points.size(), 3u);
  for (const auto& p : points) EXPECT_NEAR(p.correction, 0.01, 1e-6);
}

TEST(distance_correction_fit, a_point_straying_beyond_its_allowed_deviation_is_dropped) {
  // At 10 m the allowed deviation is about 13 mm; the curve goes halfway towards a single
  // stray point, so a point 40 mm off the line deviates 20 mm from the curve.
  struct stray_case {
    float offset;
    bool dropped;
  };
  // The second stray of 20 mm deviates only 10 mm from the curve, under the limit of about 13 mm,
  // so it stays.
  for (const stray_case c : {stray_case{0.040f, true}, stray_case{0.020f, false}}) {
    auto pairs = on_line({2, 4, 6, 8, 10, 12, 14, 16}, 0);
    // Index 4 is the 10 m pair. Only its reference moves, so the measured distance remains exactly
    // 10.0 and can be searched for by equality.
    pairs[4].reference += c.offset;
    const auto kept = distances(vz::fit_distance_correction(pairs, 10, 30));
    const bool has_10 = std::find(kept.begin(), kept.end(), 10.0) != kept.end();
    EXPECT_EQ(has_10, !c.dropped) << "offset " << c.offset;
    EXPECT_EQ(kept.size(), c.dropped ? 7u : 8u);
  }
}

TEST(distance_correction_fit, of_two_points_closer_than_five_percent_the_first_is_dropped) {
  // 1.00 and 1.04 are 4 percent apart, and the later one survives; the step from 1.04 to 2 is far
  // beyond the limit.
  const auto kept = distances(vz::fit_distance_correction(on_line({1.00f, 1.04f, 2, 3}, 0.01f), 10, 30));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FLOAT_EQ(float(kept[0]), 1.04f);
}

TEST(distance_correction_fit, at_most_the_31_shortest_distances_are_kept) {
  std::vector<float> measured;
  // Steps of 10 percent stay clear of the five percent rule, so the count limit alone cuts the 40
  // points to 31. The last one kept is index 30, about 17.4 m.
  for (int i = 0; i < 40; ++i) measured.push_back(float(std::pow(1.1, i)));
  const auto kept = distances(vz::fit_distance_correction(on_line(measured, 0.005f), 10, 30));
  ASSERT_EQ(kept.size(), 31u);
  EXPECT_FLOAT_EQ(float(kept.front()), measured[0]);
  EXPECT_FLOAT_EQ(float(kept.back()), measured[30]);
}

TEST(distance_correction_fit, pairs_at_the_same_measured_distance_give_finite_corrections) {
  // Two pairs share the measured distance 0 with different references. A slope taken between them
  // would divide by zero, and the resulting NaN or infinity would spread into the table.
  const auto points = vz::fit_distance_correction({{0.0f, 0.0f}, {0.01f, 0.0f}, {1.0f, 1.0f}}, 10, 30);
  ASSERT_FALSE(points.empty());
  for (const auto& p : points) EXPECT_TRUE(std::isfinite(p.correction));
}

TEST(distance_correction_table, records_hold_the_correction_then_the_distance_high_byte_first) {
  // The first byte is the record count, followed by six bytes per record, three for each value in
  // millimetres. The high byte comes first, then the low, then the middle: 2.5 m is 2500, or
  // 0x0009C4, stored as 00 C4 09. In the second record 9000 m exceeds the signed limit of 8388607
  // mm, and 16777.3 m exceeds the unsigned 16777215 mm.
  const auto table = vz::pack_distance_correction({{2.5, -0.013}, {16777.3, 9000}});
  const std::vector<uint8_t> expected = {2, 0xFF, 0xF3, 0xFF, 0x00, 0xC4, 0x09,
                                         // out-of-range values stay at the field's limits
                                         0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(table, expected);
  const auto back = vz::unpack_distance_correction(table);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_DOUBLE_EQ(back[0].distance, 2.5);
  EXPECT_DOUBLE_EQ(back[0].correction, -0.013);
}

TEST(distance_correction_file, is_refreshed_only_while_present_and_only_when_changed_from_outside) {
  testsupport::temp_folder folder;
  const std::string path = folder.file("distance_correction.csv");
  vz::tdistance_correction_file file(path);
  const auto table = vz::pack_distance_correction({{2.5, -0.013}, {4, 0.02}});

  // A missing file is left missing; its presence is what switches the writing on.
  EXPECT_FALSE(file.refresh(table));  // never created
  EXPECT_TRUE(testsupport::read_file(path).empty());

  std::ofstream(path) << "old content\n";
  EXPECT_TRUE(file.refresh(table));
  EXPECT_EQ(testsupport::read_file(path),
            "; Distance correction file\r\n"
            "; Line format: measured distance (m), correction to add (m)\r\n"
            "2.500, -0.013\r\n"
            "4.000, 0.020\r\n");

  // A second fit of this run with another result leaves the file as it was written.
  EXPECT_FALSE(file.refresh(vz::pack_distance_correction({{3, 0.001}})));
  EXPECT_NE(testsupport::read_file(path).find("2.500, -0.013"), std::string::npos);
}

TEST(distance_correction_file, the_program_fit_of_two_pairs_never_touches_it) {
  // This is the path in the program's real configuration folder, so the test removes the file at
  // the end.
  const std::string path = vz::config_folder() + "distance_correction.csv";
  std::ofstream(path) << "kept\n";
  vz::distance_correction_fit({{1.0f, 1.1f}, {5.0f, 4.9f}});
  EXPECT_EQ(testsupport::read_file(path), "kept\n");
  std::remove(path.c_str());
}

// The defaults' gradient points reach the fit as reference then measured distance.
TEST(distance_correction_file, a_gradients_points_are_fitted_reference_first) {
  vz::distance_correction_grad_fit fit;
  const std::vector<uint8_t> table = fit.build({{.value = 1.0f, .distance = 1.1f}, {.value = 5.0f, .distance = 4.9f}});
  EXPECT_EQ(table, vz::distance_correction_fit({{1.0f, 1.1f}, {5.0f, 4.9f}}));
  // Swapping the two values must change the table; without this check, the equality above could
  // also hold for a fit that ignores their order.
  EXPECT_NE(table, vz::distance_correction_fit({{1.1f, 1.0f}, {4.9f, 5.0f}}));
  EXPECT_EQ(fit.build({}), vz::distance_correction_fit({}));
}

TEST(kubrel2_battery, percent_follows_the_curve_between_its_rows) {
  struct battery_case {
    float volts, percent;
  };
  // 12.30 V already gives 100 percent and 13.0 V does not exceed it; 9.52 V gives 0 and 5.0 V does
  // not go below it. 10.025 V checks a value between rows, at 2.5 percent.
  for (const auto c : {battery_case{13.0f, 100}, battery_case{12.30f, 100}, battery_case{11.21f, 50},
                       battery_case{10.025f, 2.5f}, battery_case{9.52f, 0}, battery_case{5.0f, 0}})
    EXPECT_NEAR(vz::kubrel2_battery_percent(c.volts), c.percent, 1e-3) << c.volts << " V";
}
