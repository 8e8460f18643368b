// The recorded track and its assignment to the clusters: which triple of a cluster's
// beacons becomes its slots, how the range of the measured distances grades them, what a
// jump in the distances rejects, and the samples the recording keeps.
#include <cmath>

#include "base/settings/global_params.h"
#include "map/assistant/abm_track_record.h"
#include "tests/map/assistant/abm_form_fixture.h"

namespace vz::test {
namespace {

class abm_track_record_test : public abm_form_test {
 protected:
  // A cluster of beacons 1, 2, 3 (and more when asked).
  tabm_beacons_cluster& cluster(std::vector<int32_t> addresses = {1, 2, 3}) {
    tabm_beacons_cluster& k = clusters().add_cluster();
    for (int32_t b : addresses) k.add_beacon(b);
    return k;
  }
  // n samples whose distances to every address go evenly from `from` to `to` metres in
  // steps small enough to pass the jump checks. The first two are compared with zeros (and
  // with the first's jump) and rejected; the range of the accepted ones is the rest's.
  void walk(const std::vector<int32_t>& addresses, float from, float to, int n) {
    for (int i = 0; i < n; ++i) {
      tsimulate_record_track_item r;
      r.mobile_address = 10;
      r.time = track.size();
      const float d = from + (to - from) * float(i) / float(n - 1);
      for (int32_t b : addresses) r.distances.push_back({b, true, d});
      track.push_back(r);
    }
  }
  void assign(bool writing, tabm_beacons_cluster& k) {
    assign_samples(writing, k, clusters(), track, a->window.icon_colours, abm_assign_limits{});
  }
  std::vector<tsimulate_record_track_item> track;
};

// The smallest relative range of the three beacons' distances grades the triple.
TEST_F(abm_track_record_test, the_range_of_the_walked_distances_grades_and_colours_the_slot_beacons) {
  struct row {
    float from, to;
    bool solved, confirmed;
    int32_t status, colour;
  };
  const row rows[] = {
      {3.0f, 4.0f, false, false, 2, kAbmIconNoData},   // r = 0.25: bad, colours untouched
      {2.4f, 4.0f, false, false, 1, kAbmIconFair},     // r = 0.4: fair
      {1.0f, 4.0f, false, false, 0, kAbmIconGood},     // r = 0.75: good
      {1.0f, 4.0f, true, false, 0, kAbmIconSolved},    // and the cluster's state
      {1.0f, 4.0f, true, true, 0, kAbmIconConfirmed},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
    TearDown();
    SetUp();
    a->window.icon_colours.fill(kAbmIconNoData);
    tabm_beacons_cluster& k = cluster();
    k.solved = r.solved;
    if (r.confirmed) confirm_all(k);
    track.clear();
    walk({1, 2, 3}, r.from, r.to, 40);
    assign(true, k);
    EXPECT_EQ(k.slot_status, r.status);
    for (int32_t b : {1, 2, 3}) EXPECT_EQ(a->window.icon_colours[size_t(b)], r.colour) << b;
    // The slots are set whatever the grade; the linked copy follows the accepted samples.
    EXPECT_EQ(k.cluster_slots[0].address, 1);
    EXPECT_FALSE(k.accepted_samples.empty());
    EXPECT_EQ(k.linked_samples.size(), k.accepted_samples.size());
  }
}

TEST_F(abm_track_record_test, grading_alone_changes_colours_but_never_slots_or_samples) {
  tabm_beacons_cluster& k = cluster();
  walk({1, 2, 3}, 1.0f, 4.0f, 40);
  assign(false, k);
  EXPECT_EQ(a->window.icon_colours[1], kAbmIconGood);
  EXPECT_EQ(k.slot_status, 2);
  EXPECT_EQ(k.cluster_slots[0].address, -1);
  EXPECT_TRUE(k.accepted_samples.empty());
  // A fair grade does not repaint a solved (lime) beacon yellow.
  track.clear();
  a->window.icon_colours[2] = kAbmIconSolved;
  walk({1, 2, 3}, 2.4f, 4.0f, 40);
  assign(false, k);
  EXPECT_EQ(a->window.icon_colours[1], kAbmIconFair);
  EXPECT_EQ(a->window.icon_colours[2], kAbmIconSolved);
}

// Five accepted samples make a triple the slots; four do not, and the cluster keeps its own.
TEST_F(abm_track_record_test, a_triple_needs_five_accepted_samples) {
  for (int accepted : {4, 5}) {
    SCOPED_TRACE(accepted);
    tabm_beacons_cluster& k = cluster();
    k.cluster_slots[0].address = 99;
    track.clear();
    for (int i = 0; i < accepted; ++i) {
      tsimulate_record_track_item r;
      r.mobile_address = 10;
      for (int32_t b : {1, 2, 3}) r.distances.push_back({b, true, 0.1f * float(i + 1)});
      track.push_back(r);
    }
    assign(true, k);
    EXPECT_EQ(k.cluster_slots[0].address, accepted == 5 ? 1 : 99);
    EXPECT_EQ(k.accepted_samples.size(), accepted == 5 ? 5u : 0u);
    clusters().remove_cluster(&k);
  }
}

// The accepted samples keep their place in the recorded track and only the cluster's own
// distances.
TEST_F(abm_track_record_test, accepted_samples_carry_their_track_index_and_the_clusters_distances_only) {
  tabm_beacons_cluster& k = cluster();
  walk({1, 2, 3}, 1.0f, 4.0f, 40);
  for (auto& r : track) r.distances.push_back({77, true, 50.0f});  // a beacon of no cluster
  track[5].distances[0].valid = false;                              // beacon 1 unmeasured here
  assign(true, k);
  ASSERT_FALSE(k.accepted_samples.empty());
  for (const auto& s : k.accepted_samples) {
    ASSERT_GE(s.track_index, 0);
    EXPECT_NE(s.track_index, 5);
    EXPECT_EQ(s.sample.time, track[size_t(s.track_index)].time);
    for (const auto& e : s.sample.distances) EXPECT_NE(e.beacon_address, 77);
    EXPECT_EQ(s.sample.distances.size(), 3u);
  }
}

// The operator's reference beacon ends in slot 2 wherever it stands in the triple.
TEST_F(abm_track_record_test, the_reference_beacon_always_takes_slot_2) {
  for (int32_t reference : {1, 2, 3}) {
    SCOPED_TRACE(reference);
    tabm_beacons_cluster& k = cluster();
    k.reference_address = reference;
    track.clear();
    walk({1, 2, 3}, 1.0f, 4.0f, 40);
    assign(true, k);
    EXPECT_EQ(k.cluster_slots[2].address, reference);
    std::set<int32_t> slots{k.cluster_slots[0].address, k.cluster_slots[1].address, k.cluster_slots[2].address};
    EXPECT_EQ(slots, (std::set<int32_t>{1, 2, 3}));
    clusters().remove_cluster(&k);
  }
}

// A jump of a metre or more rejects the sample; the next is compared with the rejected one.
TEST_F(abm_track_record_test, a_distance_jump_rejects_the_sample_and_the_next_compares_with_it) {
  tabm_beacons_cluster& k = cluster();
  walk({1, 2, 3}, 1.0f, 3.0f, 40);
  const size_t before = track.size();
  // Beacon 2 jumps by 1.5 m and stays there: the jump is rejected, the next sample (no jump
  // against the rejected one, but a change of jump of 1.5 m) too, and the walk goes on.
  tsimulate_record_track_item jumped = track.back();
  jumped.distances[1].distance += 1.5f;
  for (int i = 0; i < 3; ++i) track.push_back(jumped);
  assign(true, k);
  EXPECT_FALSE(track[before].excluded);
  EXPECT_FALSE(track[before + 1].excluded);
  EXPECT_TRUE(track[before + 2].excluded);  // no jump, no change of jump
  EXPECT_TRUE(track[before - 1].excluded);
}

// Of a cluster of four beacons the last triple with enough samples decides the slots.
TEST_F(abm_track_record_test, the_last_triple_in_order_decides_the_slots) {
  tabm_beacons_cluster& k = cluster({1, 2, 3, 4});
  walk({1, 2, 3, 4}, 1.0f, 4.0f, 40);
  assign(true, k);
  EXPECT_EQ(k.cluster_slots[0].address, 2);
  EXPECT_EQ(k.cluster_slots[1].address, 3);
  EXPECT_EQ(k.cluster_slots[2].address, 4);
}

// Samples go into the track only while recording, at the index the checks are told; a
// restarted cluster's distances are no longer valid anywhere in it.
TEST_F(abm_track_record_test, samples_are_recorded_while_recording_and_read_back_in_order) {
  a->window.visible = true;
  form->handle_sample(sample({{1, 2.0f}}, 1), true);
  EXPECT_EQ(form->track.size(), 0);
  EXPECT_EQ(checks.sample_indexes, (std::vector<int32_t>{-1}));
  for (uint64_t t = 2; t <= 4; ++t) form->handle_sample(sample({{1, 2.0f + float(t)}, {2, 3.0f}, {9, 1.0f}}, t), false);
  ASSERT_EQ(form->track.size(), 3);
  EXPECT_EQ(checks.sample_indexes, (std::vector<int32_t>{-1, 0, 1, 2}));
  for (int32_t i = 0; i < 3; ++i) {
    const tsimulate_record_track_item& r = form->track.items[size_t(i)];
    EXPECT_EQ(r.time, uint64_t(i + 2));
    EXPECT_EQ(r.mobile_address, 10);
    EXPECT_EQ(r.cluster_id, -1);
    EXPECT_FLOAT_EQ(float(r.fix_first.z), gparams().abm_default_rovik_height);
    ASSERT_EQ(r.distances.size(), 3u);
    EXPECT_FLOAT_EQ(r.distances[0].distance, 4.0f + float(i));
    EXPECT_FALSE(r.distances[0].valid_2);
  }
  tabm_beacons_cluster& k = cluster({1, 2});
  invalidate_cluster_distances(k, form->track.items);
  for (const auto& r : form->track.items) {
    EXPECT_FALSE(r.distances[0].valid);
    EXPECT_FALSE(r.distances[1].valid);
    EXPECT_TRUE(r.distances[2].valid);
  }
}

}  // namespace
}  // namespace vz::test
