#include "devices/params/submap_rows.h"

#include <gtest/gtest.h>

#include "fake_submap_store.h"
#include "row_fixture.h"

namespace {

using namespace vz;

class submap_rows : public testsupport::row_fixture {
 protected:
  template <class T>
  T* add_float(double min, double max, int32_t decimals) {
    return add<T>(s_nil, prf_commit_without_write | prf_value_before_data, s_rp_num, min, max, 0.0, decimals);
  }
  testsupport::fake_submap_store submaps;
};

TEST_F(submap_rows, rows_read_and_write_the_selected_submap_only) {
  auto* limit = add<tvodudoduz_parameter_submap_max_range_limit>(
      s_nil, prf_commit_without_write | prf_value_before_data, s_rp_num, 1, 120, 30);
  auto* deviation = add_float<tvodudoduz_parameter_submap_helper_beacon_max_deviation>(0, 2.5, 2);
  submaps.is_selected = false;
  EXPECT_EQ(limit->value_text(), "10");  // the list's default, not the row's
  EXPECT_EQ(deviation->value_text(), "0.40");
  limit->set_value(50);
  EXPECT_EQ(limit->value(), 10);  // nothing stored without a submap
  EXPECT_EQ(submaps.submap.max_range, 10);

  submaps.is_selected = true;
  submaps.submap.max_range = 77;
  EXPECT_EQ(limit->value_text(), "77");  // always the submap's value
  operator_edit(*limit, [&] { limit->set_value(45); });
  deviation->set_value(1.25);
  EXPECT_EQ(submaps.submap.max_range, 45);
  EXPECT_FLOAT_EQ(submaps.submap.helper_deviation, 1.25f);
  EXPECT_TRUE(limit->modified);
  // Another submap selected: the rows show its values.
  submaps.submap = {};
  EXPECT_EQ(limit->value_text(), "10");
}

TEST_F(submap_rows, z_shift_moves_member_heights_against_it) {
  auto* z = add_float<tvodudoduz_parameter_submap_z_shift>(-650, 650, 2);
  submaps.submap.z_shift = 0.5f;
  submaps.member_heights = {1.0, 2.5, -0.2};
  operator_edit(*z, [&] { EXPECT_TRUE(z->take_editor_value(0.8)); });
  EXPECT_FLOAT_EQ(submaps.submap.z_shift, 0.8f);
  EXPECT_NEAR(submaps.member_heights[0], 0.7, 1e-6);
  EXPECT_NEAR(submaps.member_heights[1], 2.2, 1e-6);
  EXPECT_NEAR(submaps.member_heights[2], -0.5, 1e-6);
  EXPECT_EQ(submaps.position_edits, 1);
  // Without a selected submap no heights move.
  submaps.is_selected = false;
  z->set_value(3);
  EXPECT_NEAR(submaps.member_heights[0], 0.7, 1e-6);
}

TEST_F(submap_rows, rotation_in_hundredths_and_plane_angles_in_radians) {
  auto* rotation = add_float<tvodudoduz_parameter_submap_angle_rot_deg>(-360, 360, 2);
  rotation->set_value(12.345);
  EXPECT_EQ(submaps.submap.rotation_centideg, 1235);
  EXPECT_EQ(rotation->value_text(), "12.35");
  rotation->set_value(-12.345);
  EXPECT_EQ(submaps.submap.rotation_centideg, -1235);

  auto* roll = add_float<tvodudoduz_parameter_submap_plane_rot_x>(-360, 360, 2);
  roll->set_value(90);
  EXPECT_NEAR(submaps.submap.roll, 1.5707963, 1e-6);
  EXPECT_EQ(roll->value_text(), "90.00");
  EXPECT_EQ(submaps.orientation_changes, 1);
  submaps.is_selected = false;
  roll->set_value(45);
  EXPECT_EQ(roll->value_text(), "0.00");
  EXPECT_EQ(submaps.orientation_changes, 1);
  EXPECT_NEAR(submaps.submap.roll, 1.5707963, 1e-6);
}

}  // namespace
