// A cluster turned and reflected on the program's own map view: its beacons' items glide to
// the new places over the turn's time, the glide marks the cluster as moving for its walk
// points, and the view's scale sets their density.
#include "map/assistant/abm_map_view_on_map_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "map/assistant/abm_assistant.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

using namespace vz;

namespace {

class assistant_map_view_test : public ::testing::Test {
 protected:
  void SetUp() override {
    drop_abm_assistant();
    a = &make_abm_assistant();
    a->links.map_view = &adapter;
    view.transform().set_scale(80);
    c = &a->clusters.add_cluster();
    const tvector_3d p[3] = {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}};
    for (int i = 0; i < 3; ++i) {
      c->add_beacon(i + 1);
      c->beacons.back().position = p[i];
      c->beacons.back().position_unknown = false;
      c->solution[size_t(i)] = {i + 1, p[i], 0};
      view.get_or_create_device_item(i + 1, 0)->set_position(p[i]);
      view.get_or_create_device_item(i + 1, 0)->set_map_position(p[i]);
    }
  }
  void TearDown() override { drop_abm_assistant(); }

  trobot_map_view view;
  abm_map_view_on_map_view adapter{view};
  tabm_assistant* a = nullptr;
  tabm_beacons_cluster* c = nullptr;
};

TEST_F(assistant_map_view_test, turned_beacons_glide_to_their_new_places_and_the_centre_stays) {
  a->clusters.rotate_cluster(*c, {0, 0, 0}, 90);
  for (int32_t address : {2, 3}) {
    SCOPED_TRACE(address);
    tdrawitem_ultrasound_beacon_calc* item = view.find_device_item(address);
    ASSERT_NE(item, nullptr);
    const tvector_3d& want = c->beacons[size_t(address - 1)].position;
    EXPECT_NEAR(item->map_position().x, want.x, 1e-5);
    EXPECT_NEAR(item->map_position().y, want.y, 1e-5);
    EXPECT_NE(item->glide_end, 0);
    EXPECT_NEAR(item->glide_end - item->glide_start, 3.75, 1e-9);
  }
  EXPECT_NEAR(view.find_device_item(2)->map_position().y, 4, 1e-5);
  // The beacon on the centre does not move and does not glide.
  EXPECT_EQ(view.find_device_item(1)->glide_end, 0);

  abm_item_state s;
  ASSERT_TRUE(adapter.item_state(2, s));
  EXPECT_TRUE(s.gliding);
  ASSERT_TRUE(adapter.item_state(1, s));
  EXPECT_FALSE(s.gliding);
  EXPECT_FALSE(adapter.item_state(300, s));
}

TEST_F(assistant_map_view_test, the_view_scale_sets_the_density_and_a_finished_glide_stops_redrawing) {
  c->regenerate_walk_points();
  EXPECT_EQ(c->walk_points.size(), 80u * 60u);
  a->clusters.mirror_cluster(*c, {0, 0, 0}, {4, 0, 0});
  EXPECT_NEAR(view.find_device_item(3)->map_position().y, -3, 1e-9);
  // While the reflected beacons glide, the same density draws the cloud again.
  a->clusters.refresh_geometry(80);
  a->clusters.refresh_geometry(80);
  const std::vector<tabm_walk_point> gliding = c->walk_points;
  a->clusters.refresh_geometry(80);
  ASSERT_FALSE(gliding.empty());
  EXPECT_NE(c->walk_points.front().x, gliding.front().x);
  for (int32_t address : {1, 2, 3}) view.find_device_item(address)->glide_step(1e12);
  const std::vector<tabm_walk_point> still = c->walk_points;
  a->clusters.refresh_geometry(80);
  EXPECT_EQ(c->walk_points.front().x, still.front().x);
  for (const tabm_walk_point& w : c->walk_points) ASSERT_LT(w.y, 0) << "on the reflected side";
}

}  // namespace
