// Beacons collected into clusters from the device list, the cluster geometry and the list's
// look-ups that the rest of the build leans on.
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

// The flags are passed by position, so their order here has to match the order of the fields in
// abm_device_view; two swapped bools would still compile.
abm_device_view device(int32_t address, bool active, bool sleeping, bool identified, bool beacon) {
  return {address, active, sleeping, identified, beacon};
}

// Rows 8 to 11 each differ from the taken rows 7 and 12 in exactly one flag, so a condition lost
// from the collection shows up as one particular extra beacon.
TEST_F(abm_test, only_active_awake_identified_stationary_beacons_are_collected_into_cluster_one) {
  devices.list = {
      device(0, true, false, true, false),   // the modem
      device(7, true, false, true, true),    // taken
      device(8, true, true, true, true),     // asleep
      device(9, false, false, true, true),   // not active
      device(10, true, false, false, true),  // identification not done
      device(11, true, false, true, false),  // a mobile beacon
      device(12, true, false, true, true),   // taken
  };
  EXPECT_TRUE(clusters().collect_beacons_from_devices());
  ASSERT_EQ(clusters().count(), 1);
  const tabm_beacons_cluster& c = clusters().at(0);
  EXPECT_EQ(c.id, 1);
  ASSERT_EQ(c.beacons.size(), 2u);
  EXPECT_EQ(c.beacons[0].address, 7);
  EXPECT_EQ(c.beacons[1].address, 12);
  EXPECT_TRUE(c.beacons[0].position_unknown);
  EXPECT_EQ(c.origin.x, 0);
  EXPECT_EQ(c.origin.y, 0);
  // One pass took two beacons but asked for one rebuild: the rebuild belongs to the pass, not to
  // the beacon.
  EXPECT_EQ(progress.rebuilt, 1);

  // Nothing new on the next second: no rebuild. The sleeping beacon wakes: it joins.
  EXPECT_FALSE(clusters().collect_beacons_from_devices());
  EXPECT_EQ(progress.rebuilt, 1);
  // Index 2 is beacon 8. It ends up behind 12, so a cluster keeps its beacons in the order they
  // joined, not by address.
  devices.list[2].sleeping = false;
  EXPECT_TRUE(clusters().collect_beacons_from_devices());
  EXPECT_EQ(clusters().at(0).beacons.back().address, 8);
  EXPECT_EQ(progress.rebuilt, 2);
}

// Collection runs again every second, so leaving the cluster must not make a beacon new again;
// otherwise the operator's removal would be undone on the next pass. Beacon 6 is already a member,
// which is why the second pass has nothing to report.
TEST_F(abm_test, a_beacon_removed_from_its_cluster_is_not_collected_again) {
  devices.list = {device(5, true, false, true, true), device(6, true, false, true, true)};
  clusters().collect_beacons_from_devices();
  ASSERT_TRUE(clusters().at(0).remove_beacon(5));
  EXPECT_FALSE(clusters().collect_beacons_from_devices());
  EXPECT_FALSE(clusters().at(0).has_beacon(5));
  EXPECT_EQ(clusters().cluster_of_beacon(5), nullptr);
}

// Beacon 4 has not been collected before, so only a look through the members of all the clusters
// can stop it from entering the first one as well.
TEST_F(abm_test, a_beacon_the_operator_placed_in_another_cluster_is_not_doubled_into_the_first) {
  clusters().collect_beacon(3);
  tabm_beacons_cluster& second = clusters().add_cluster();
  second.add_beacon(4);  // dropped there on the map, never collected
  EXPECT_FALSE(clusters().collect_beacon(4));
  EXPECT_FALSE(clusters().at(0).has_beacon(4));
  EXPECT_EQ(clusters().cluster_of_beacon(4), &second);
}

TEST_F(abm_test, collect_refuses_addresses_outside_the_radio_range) {
  EXPECT_FALSE(clusters().collect_beacon(-1));
  EXPECT_FALSE(clusters().collect_beacon(256));
  // The address is checked before a cluster is made for it: a refused address leaves no empty
  // cluster behind.
  EXPECT_EQ(clusters().count(), 0);
  EXPECT_TRUE(clusters().collect_beacon(255));
  EXPECT_TRUE(clusters().collected(255));
}

// The references are used after further add_cluster calls, so adding a cluster must not move the
// existing ones in memory.
TEST_F(abm_test, new_clusters_take_the_next_id_and_start_apart_until_a_beacon_has_a_position) {
  tabm_beacons_cluster& one = clusters().add_cluster();
  tabm_beacons_cluster& two = clusters().add_cluster();
  EXPECT_EQ(two.id, 2);
  one.id = 7;
  tabm_beacons_cluster& next = clusters().add_cluster();
  // The next id is one above the highest in use, 7 + 1 = 8. Counting the clusters or following the
  // last one's id would give 3. The starting place comes from the id as well: 10 for id 2 and 70
  // for id 8, which is 10 * (id - 1), so new clusters do not lie on top of each other.
  EXPECT_EQ(next.id, 8);
  EXPECT_EQ(next.origin.x, 70);
  EXPECT_EQ(next.anchor.x, 70);

  two.add_beacon(1);
  two.add_beacon(2);
  EXPECT_EQ(two.origin.x, 10);  // no position yet: the starting place stays
  two.beacons[0].position = {3, -1, 2};
  two.beacons[0].position_unknown = false;
  two.beacons[1].position = {-2, 4, 0};
  two.beacons[1].position_unknown = false;
  two.recompute_origin(false);
  // The origin is the corner of the smallest x and the smallest y, each taken on its own: -2 comes
  // from the second beacon and -1 from the first, so no beacon need stand there. The argument
  // decides whether the anchor follows.
  EXPECT_EQ(two.origin.x, -2);
  EXPECT_EQ(two.origin.y, -1);
  EXPECT_EQ(two.anchor.x, 10);  // not moved
  two.recompute_origin(true);
  EXPECT_EQ(two.anchor.x, -2);
  EXPECT_EQ(two.anchor.y, -1);
}

TEST_F(abm_test, centre_and_beacon_distances_count_only_positioned_beacons) {
  tabm_beacons_cluster& c = cluster_with({{1, {0, 0, 0}}, {2, {4, 0, 0}}, {3, {0, 3, 0}}});
  c.add_beacon(4);  // no position
  const tvector_2d m = c.centre();
  // The mean runs over three beacons, (0 + 4 + 0) / 3 and (0 + 0 + 3) / 3. Counting the beacon
  // without a position would divide by four and give 1 and 0.75.
  EXPECT_NEAR(m.x, 4.0 / 3, 1e-12);
  EXPECT_NEAR(m.y, 1.0, 1e-12);
  EXPECT_FLOAT_EQ(c.farthest_beacon_distance({0, 0, 0}), 4);
  // The distances from here are 5, 3 and 4.
  EXPECT_FLOAT_EQ(c.nearest_beacon_distance({4, 3, 0}), 3);
  EXPECT_FLOAT_EQ(c.nearest_beacon_distance({0, 0, 2}), 2);  // 3D

  tabm_beacons_cluster& empty = clusters().add_cluster();
  empty.add_beacon(9);
  EXPECT_EQ(empty.centre().x, 0);
  EXPECT_FLOAT_EQ(empty.farthest_beacon_distance({1, 1, 1}), 0);
  // With no positioned beacon the farthest distance is 0 and the nearest is 100500, a number
  // larger than real distances, so a caller looking for a small distance does not take it for a
  // near beacon.
  EXPECT_FLOAT_EQ(empty.nearest_beacon_distance({1, 1, 1}), 100500);
}

TEST_F(abm_test, removing_the_reference_beacon_forgets_the_reference) {
  tabm_beacons_cluster& c = cluster_with({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {2, 2, 0}}});
  c.reference_address = 2;
  EXPECT_TRUE(c.remove_beacon(1));
  // The reference is held as an address, not an index, so it survives the shift when an earlier
  // beacon is erased. Only removing the reference itself sets it to -1, the value for none.
  EXPECT_EQ(c.reference_address, 2);
  EXPECT_TRUE(c.remove_beacon(2));
  EXPECT_EQ(c.reference_address, -1);
  ASSERT_EQ(c.beacons.size(), 1u);
  EXPECT_EQ(c.beacons[0].address, 3);
  EXPECT_FALSE(c.remove_beacon(2));
}

TEST_F(abm_test, a_reference_that_left_the_network_or_is_no_active_beacon_is_forgotten) {
  devices.list = {device(1, true, false, true, true), device(2, false, false, true, true)};
  tabm_beacons_cluster& a1 = clusters().add_cluster();
  tabm_beacons_cluster& a2 = clusters().add_cluster();
  tabm_beacons_cluster& a3 = clusters().add_cluster();
  a1.reference_address = 1;  // valid
  a2.reference_address = 2;  // inactive
  a3.reference_address = 3;  // gone
  // This query also writes: it resets an unusable reference to -1 before it returns that cluster.
  // Asking is therefore not free of effect, and a cluster counts as having a reference only while
  // the device list shows that beacon as active.
  EXPECT_EQ(clusters().cluster_without_reference(), &a2);
  EXPECT_EQ(a2.reference_address, -1);
  a2.reference_address = 1;
  EXPECT_EQ(clusters().cluster_without_reference(), &a3);
  EXPECT_EQ(a3.reference_address, -1);
  a3.reference_address = 1;
  EXPECT_EQ(clusters().cluster_without_reference(), nullptr);
  // All three clusters now name beacon 1, and the first match wins. The result is an index from 0,
  // with -1 for no match, and not a cluster id.
  EXPECT_EQ(clusters().cluster_index_of_reference(1), 0);
  EXPECT_EQ(clusters().cluster_index_of_reference(5), -1);
}

// Each pair is a beacon count and a cluster id. Without clusters the id is -1 and the count is an
// extreme that real counts replace. The sizes 2, 1, 2, 1 for ids 1 to 4 make ties on both sides,
// so a comparison that also accepted equal counts would name ids 4 and 3.
TEST_F(abm_test, smallest_and_largest_cluster_name_the_first_of_equal_ones) {
  EXPECT_EQ(clusters().smallest_cluster(), std::make_pair(100500, -1));
  EXPECT_EQ(clusters().largest_cluster(), std::make_pair(-1, -1));
  cluster_with({{1, {}}, {2, {}}});
  cluster_with({{3, {}}});
  cluster_with({{4, {}}, {5, {}}});
  cluster_with({{6, {}}});
  EXPECT_EQ(clusters().smallest_cluster(), std::make_pair(1, 2));
  EXPECT_EQ(clusters().largest_cluster(), std::make_pair(2, 1));
}

TEST_F(abm_test, the_first_cluster_and_rotated_ones_are_anchored_merges_mark_both_clusters) {
  tabm_beacons_cluster& c1 = clusters().add_cluster();
  tabm_beacons_cluster& c2 = clusters().add_cluster();
  tabm_beacons_cluster& c3 = clusters().add_cluster();
  EXPECT_TRUE(c1.is_anchored());
  EXPECT_FALSE(c2.is_anchored());
  c2.rotated = true;
  EXPECT_TRUE(c2.is_anchored());
  // The 1 and 3 are cluster ids; being on either side of a merge record is enough to count as
  // merged.
  clusters().merges.push_back({{}, 1, 3, {}, 0});
  EXPECT_TRUE(c1.is_merged());
  EXPECT_FALSE(c2.is_merged());
  EXPECT_TRUE(c3.is_merged());
  EXPECT_TRUE(c1.all_confirmed());  // an empty cluster has nothing left to confirm

  clusters().remove_cluster(&c1);
  EXPECT_EQ(clusters().count(), 2);
  EXPECT_TRUE(clusters().at(0).is_anchored());  // the next one is the map's anchor now
}

// The clusters and their beacons stay; what goes is what the earlier recording produced, including
// the marks of beacons already walked to, so the operator has to walk to them again.
TEST_F(abm_test, rerecording_drops_samples_solutions_checks_and_walks) {
  tabm_beacons_cluster& c = cluster_with({{1, {}}, {2, {}}});
  c.samples.resize(3);
  c.solved = c.solution_pending_check = true;
  c.mirror_check.state = 6;
  for (auto& b : c.beacons) b.confirmed = b.approached = true;
  clusters().reset_for_rerecord();
  EXPECT_TRUE(c.samples.empty());
  EXPECT_FALSE(c.solved);
  EXPECT_FALSE(c.solution_pending_check);
  EXPECT_EQ(c.mirror_check.state, 0);
  EXPECT_FALSE(c.mirror_check.changed);
  EXPECT_FALSE(c.beacons[0].confirmed || c.beacons[1].approached);
}

TEST_F(abm_test, located_cluster_is_one_at_most) {
  clusters().add_cluster();
  clusters().add_cluster();
  clusters().set_located_cluster(1);
  EXPECT_FALSE(clusters().at(0).location_quality.is_located_cluster);
  EXPECT_TRUE(clusters().at(1).location_quality.is_located_cluster);
  // The argument is an index, not an id: 1 marked the second cluster, whose id is 2. Index 2 is
  // past the end, so the old mark goes and no new one is set.
  clusters().set_located_cluster(2);
  EXPECT_FALSE(clusters().at(1).location_quality.is_located_cluster);
}

TEST_F(abm_test, focus_keeps_the_keep_in_view_beacon_and_the_cluster_in_view_for_three_seconds) {
  tabm_beacons_cluster& c = cluster_with({{4, {}}, {5, {}}});
  a->window.keep_in_view = 20;
  c.focus_on_cluster();
  EXPECT_EQ(view.focus, (std::vector<int32_t>{20, 4, 5}));
  EXPECT_EQ(view.focus_seconds, 3);
  EXPECT_EQ(view.centred, 1);
  // Beacon 5 is already in the list and is not added twice; 6 goes to the end, and the view gets
  // the changed list.
  clusters().add_focus(5);
  clusters().add_focus(6);
  std::vector<int32_t> copy;
  clusters().copy_beacon_addresses(copy);
  EXPECT_EQ(copy, (std::vector<int32_t>{20, 4, 5, 6}));
  EXPECT_EQ(view.focus, copy);
  clusters().clear_focus();
  // The copy replaces what the vector held, so the four addresses from before must be gone.
  clusters().copy_beacon_addresses(copy);
  EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace vz::test
