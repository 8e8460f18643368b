// The assistant's side of the map view on a real view: solved beacons land on their items
// and glide there, slot items appear, the solver's trial dots go, a cluster's own dots
// expire, and the located track empties the items' dot buffers but no other path.
#include "map/assistant/abm_map_view_on_map_view.h"

#include "map/view/device_item.h"
#include "map/view/map_view_fixture.h"
#include "map/view/track_dots.h"

namespace {

// Drives the assistant's map-view adapter and then looks at the real view beneath it, so each test
// checks what the view ends up holding. Beacons are reached by address through find_device_item,
// and dots through the view's track paths: 0 for the clusters' own dots, 1 for trial dots, 2 for
// the located track. The adapter is constructed on the view, so make_view has to run before it in
// SetUp.
class assistant_solver_view_test : public maptest::map_view_test {
 protected:
  void SetUp() override {
    make_view();
    for_assistant = std::make_unique<vz::abm_map_view_on_map_view>(*view);
  }
  std::unique_ptr<vz::abm_map_view_on_map_view> for_assistant;
};

TEST_F(assistant_solver_view_test, a_solved_beacon_takes_its_place_and_glides_there_unless_nearly_there) {
  for_assistant->place_solved_beacon(12, {3, 4, 2.5});
  vz::tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(12);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->position_hidden);
  vz::tvector_3d p;
  ASSERT_TRUE(for_assistant->map_position(12, p));
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 4);
  EXPECT_DOUBLE_EQ(p.z, 2.5);
  EXPECT_DOUBLE_EQ(item->glide_target.x, 3);
  // Only the difference between end and start is checked, since both ends depend on when the test
  // runs.
  EXPECT_NEAR(item->glide_end - item->glide_start, 2.5, 1e-9);

  // Five centimetres on: no new glide, but the new place.
  for_assistant->place_solved_beacon(12, {3.05, 4, 2.5});
  // Two values part here: glide_target keeps the 3 of the first glide, while map_position already
  // answers 3.05.
  EXPECT_DOUBLE_EQ(item->glide_target.x, 3);
  ASSERT_TRUE(for_assistant->map_position(12, p));
  EXPECT_DOUBLE_EQ(p.x, 3.05);

  for_assistant->place_solved_beacon(256, {1, 1, 1});
  for_assistant->prepare_slot_item(-1);
  // Both addresses are refused without creating anything. The lookup of 255 covers the -1 case,
  // because -1 cut down to a byte would be 255.
  EXPECT_FALSE(for_assistant->map_position(256, p));
  EXPECT_EQ(view->find_device_item(255), nullptr);
}

TEST_F(assistant_solver_view_test, a_slot_beacon_gets_an_item) {
  EXPECT_EQ(view->find_device_item(13), nullptr);
  for_assistant->prepare_slot_item(13);
  EXPECT_NE(view->find_device_item(13), nullptr);
}

TEST_F(assistant_solver_view_test, trial_dots_go_and_a_clusters_own_dots_expire) {
  vz::tdrawitem_dotted_path* clusters_path = view->track_path(0);
  vz::tdrawitem_dotted_path* trial_path = view->track_path(1);
  ASSERT_NE(clusters_path, nullptr);
  ASSERT_NE(trial_path, nullptr);
  // The two dots differ in the 257 and 258 they carry, and expire_cluster_dots picks by that
  // value.
  vz::track_dot* mine = clusters_path->add_dot(12, {1, 1, 0}, 0, 999, 8, 257, 0, 0, 0, 0);
  vz::track_dot* other = clusters_path->add_dot(22, {2, 1, 0}, 0, 999, 8, 258, 0, 0, 0, 0);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(other, nullptr);
  const double other_expiry = other->expires;
  trial_path->add_dot(12, {1, 2, 0}, 0, 999, 8, 0, 0, 0, 0, 0);

  for_assistant->expire_cluster_dots(257);
  EXPECT_LT(mine->expires, other_expiry);
  EXPECT_DOUBLE_EQ(other->expires, other_expiry);

  for_assistant->clear_trial_path();
  EXPECT_EQ(trial_path->record_count(), 0u);
  // Both records are still counted: expiring a dot shortens its life but does not take it out of
  // its path.
  EXPECT_EQ(clusters_path->record_count(), 2u);
}

TEST_F(assistant_solver_view_test, the_located_track_empties_the_items_dot_buffers_and_leaves_the_other_paths) {
  for_assistant->prepare_slot_item(12);
  for_assistant->prepare_slot_item(13);
  vz::tdrawitem_ultrasound_beacon_calc* first = view->find_device_item(12);
  vz::tdrawitem_ultrasound_beacon_calc* second = view->find_device_item(13);
  ASSERT_TRUE(first && second);
  vz::tdrawitem_dotted_path* clusters_path = view->track_path(0);
  vz::track_dot* dot = clusters_path->add_dot(12, {1, 1, 0}, 0, 999, 8, 257, 0, 0, 0, 0);
  // Both rings point at the same dot, which belongs to the path, so emptying one ring must neither
  // touch the other nor remove the record.
  first->dot_ring.add(100, dot);
  second->dot_ring.add(100, dot);
  const auto holds_dots = [](const vz::tdrawitem_ultrasound_beacon_calc* item) {
    for (int32_t i = 0; i < item->dot_ring.length(); ++i)
      if (item->dot_ring.at(i).dot) return true;
    return false;
  };
  for_assistant->clear_item_dots(12);
  EXPECT_FALSE(holds_dots(first));
  EXPECT_TRUE(holds_dots(second));
  for_assistant->clear_device_tracks();
  EXPECT_FALSE(holds_dots(second));
  EXPECT_EQ(clusters_path->record_count(), 1u);
  EXPECT_EQ(for_assistant->located_track_path(), view->track_path(2));
}

}  // namespace
