/*
 * Checks that the map view is written to the global parameters after it has come to rest, and that
 * a later start can restore it. The tests call mark_view_changed by hand, step a fake clock and
 * poll save_view_if_due, which copies the transform into gparams() and the settings file.
 * apply_saved_map_view reads the same fields back, using the stored centre when it can and the
 * plain offset otherwise.
 */
#include "map/engine/view_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/settings/global_params.h"
#include "support/fake_clock.h"

namespace {

struct test_panel : vz::map_panel {
  int w, h;
  test_panel(int w, int h) : w(w), h(h) {}
  int client_width() const override { return w; }
  int client_height() const override { return h; }
  bool progress_tree_visible() const override { return false; }
  int progress_tree_left() const override { return 0; }
  int progress_tree_width() const override { return 0; }
};

std::string settings_text() {
  std::ifstream f(vz::global_params_path());
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ViewSettings : public ::testing::Test {
 protected:
  // gparams() is shared by all tests in the process, so the defaults are set on both sides of each
  // one.
  void SetUp() override { vz::set_global_params_defaults(); }
  void TearDown() override { vz::set_global_params_defaults(); }
  testsupport::fake_clock clock;
};

TEST_F(ViewSettings, ABurstOfChangesIsSavedOnceASecondAfterTheLast) {
  vz::taffine_transform_screen t;
  vz::map_view_save save;
  const test_panel panel(801, 601);
  EXPECT_FALSE(save.save_view_if_due(t, &panel));  // nothing changed yet

  t.set_scale(64);
  t.set_offset({-123.4, 56.6, 0});
  save.mark_view_changed();
  clock.advance(0.6);
  // A mark moves the due time to one second from now: the one at 0.6 makes it 1.6, so the check at
  // 1.2 fails and the one at 1.7 saves.
  save.mark_view_changed();  // still moving
  clock.advance(0.6);
  EXPECT_FALSE(save.save_view_if_due(t, &panel));
  clock.advance(0.5);
  EXPECT_TRUE(save.save_view_if_due(t, &panel));
  EXPECT_FALSE(save.due_set());
  clock.advance(5);
  EXPECT_FALSE(save.save_view_if_due(t, &panel));  // saved once

  const vz::global_params& p = vz::gparams();
  EXPECT_EQ(p.map_view_x_shift, -123);
  EXPECT_EQ(p.map_view_y_shift, 57);
  EXPECT_EQ(p.map_view_pixels_per_meter, 64.0f);
  EXPECT_TRUE(p.map_view_centre_stored);
  // The centre is kept in pixels at the saved scale: half the panel width plus the x offset, and
  // the y offset minus half the height.
  EXPECT_FLOAT_EQ(p.map_view_cx, float(400.5 - 123.4));
  EXPECT_FLOAT_EQ(p.map_view_cy, float(56.6 - 300.5));
  const std::string text = settings_text();
  EXPECT_NE(text.find("map_view_x_shift= -123"), std::string::npos) << text;
  EXPECT_NE(text.find("map_view_cx="), std::string::npos);
}

TEST_F(ViewSettings, SideViewsKeepTheTopViewsRotation) {
  vz::taffine_transform_screen t;
  t.set_angle_z(12.5);
  t.set_view_plane(vz::kViewPlaneYZ);
  t.set_plane_angle(40);
  vz::map_view_save save;
  save.mark_view_changed();
  clock.advance(1.5);
  EXPECT_TRUE(save.save_view_if_due(t, nullptr));
  EXPECT_EQ(vz::gparams().map_view_rotation, 12.5f);
  EXPECT_FALSE(vz::gparams().map_view_centre_stored);  // no map window: no centre
}

TEST_F(ViewSettings, StoredCentreStaysInTheMiddleOfAResizedPanel) {
  vz::taffine_transform_screen t;
  t.set_scale(25);
  t.set_offset({-400, 300, 0});
  t.set_angle_z(7);
  const test_panel small(801, 601);
  const vz::tvector_3d middle = t.back_point({400.5, 300.5, 0});
  vz::map_view_save save;
  save.mark_view_changed();
  clock.advance(2);
  ASSERT_TRUE(save.save_view_if_due(t, &small));

  vz::taffine_transform_screen restored;
  const test_panel large(1601, 1001);
  // The stored centre is (400.5 - 400, 300 - 300.5) = (0.5, -0.5). For the larger panel the offset
  // becomes 0.5 - 800.5 = -800 and -0.5 + 500.5 = 500, which puts the same world point in the new
  // middle.
  vz::apply_saved_map_view(restored, &large);
  EXPECT_EQ(restored.scale(), 25);
  EXPECT_EQ(restored.angle_z(), 7);
  const vz::tvector_3d s = restored.forward_point(middle);
  EXPECT_NEAR(s.x, 800.5, 1e-3);
  EXPECT_NEAR(s.y, 500.5, 1e-3);
}

TEST_F(ViewSettings, WithoutACentreTheOffsetIsApplied) {
  vz::global_params& p = vz::gparams();
  p.map_view_x_shift = -50;
  p.map_view_y_shift = 70;
  p.map_view_pixels_per_meter = 300;
  p.map_view_rotation = -20;
  p.map_view_centre_stored = false;
  vz::taffine_transform_screen t;
  const test_panel panel(801, 601);
  vz::apply_saved_map_view(t, &panel);
  EXPECT_EQ(t.offset().x, -50);
  EXPECT_EQ(t.offset().y, 70);
  EXPECT_EQ(t.scale(), 300);
  EXPECT_EQ(t.angle_z(), -20);
  // A collapsed panel gives no centre either.
  p.map_view_centre_stored = true;
  // A centre of 1000 would give an x offset far from -50, so the last check shows that the narrow
  // panel fell back to the stored shift.
  p.map_view_cx = 1000;
  const test_panel collapsed(50, 601);
  vz::apply_saved_map_view(t, &collapsed);
  EXPECT_EQ(t.offset().x, -50);
}

}  // namespace
