// The instruction the assistant gives on its tick: each set-up defect names itself before
// the recording may start, the recording's first instruction leads to the current
// cluster's beacons one by one, a solved cluster's mirror check shows its phases with
// arrows, several clusters are merged and walked between before the verification walk,
// and the build's own states show their result.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/assistant/abm_instruction_steps.h"
#include "tests/map/assistant/abm_form_fixture.h"

namespace vz::test {
namespace {

class instruction_steps : public abm_form_test {
 protected:
  void SetUp() override {
    abm_form_test::SetUp();
    form->links.steps = &steps;
    a->window.visible = true;
  }
  // A cluster of n beacons from `first` on, its reference the first one, awake.
  tabm_beacons_cluster& cluster_of(int32_t first, int32_t n, bool with_reference = true) {
    std::vector<std::pair<int32_t, tvector_3d>> beacons;
    for (int32_t i = 0; i < n; ++i) {
      beacons.push_back({first + i, {double(i), 0, 2}});
      devices.list.push_back({first + i, true, false, true, true});
    }
    tabm_beacons_cluster& k = cluster_with(beacons);
    if (with_reference) k.reference_address = first;
    return k;
  }
  void tick() { form->links.steps->instruction_tick(*form); }
  // Beacons 1, 2, 3 approached and solved with their items in place, the recording on: the
  // mirror check comes next.
  tabm_beacons_cluster& solved_while_recording() {
    tabm_beacons_cluster& k = cluster_of(1, 3);
    for (size_t i = 0; i < 3; ++i) k.cluster_slots[i].address = int32_t(i) + 1;
    for (auto& b : k.beacons) b.approached = true;
    k.solved = true;
    view.items = {{1, {0, 0, 2}}, {2, {4, 0, 2}}, {3, {0, 4, 2}}};
    form->track_button(true, false);
    return k;
  }

  tabm_instruction_steps steps;
};

}  // namespace

TEST_F(instruction_steps, each_set_up_defect_is_named_before_the_recording_may_start) {
  struct row {
    const char* name;
    std::vector<int32_t> sizes;
    bool reference, rovik;
    int32_t step;
    std::string line1, line2;
  };
  const row rows[] = {
      {"no clusters", {}, true, true, 1, "Wake stationary beacons", ""},
      {"a cluster of two", {3, 2}, true, true, 1, "Add 3 stationary beacons in cluster 2", ""},
      {"a cluster of four", {3, 4}, true, true, 1, "Too many beacons in cluster 2.",
       "Move all beacons except 3 to other clusters"},
      {"no reference", {3, 3}, false, true, 1, "Select reference beacon in cluster 1 by CTRL+click on icon", ""},
      {"no mobile beacon", {3, 3}, true, false, 1, "Wake a mobile beacon for automatic map build", ""},
      {"ready", {3, 3}, true, true, 2,
       "Press \"Start track recording\" button and begin walking with mobile beacon", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    clusters().clusters.clear();
    devices.list.clear();
    int32_t first = 1;
    for (int32_t n : r.sizes) {
      cluster_of(first, n, r.reference);
      first += 10;
    }
    devs.awake_roviks = r.rovik ? 1 : 0;
    tick();
    EXPECT_EQ(a->window.step, r.step);
    EXPECT_EQ(steps.lines().line1, r.line1);
    EXPECT_EQ(steps.lines().line2, r.line2);
    EXPECT_EQ(form->track_button_enabled, r.step == 2);
  }
  // The caption of the recording button blinks green in step 2, turning every fifth tick.
  std::vector<bool> green;
  for (int i = 0; i < 10; ++i) {
    tick();
    green.push_back(form->track_button_green);
  }
  EXPECT_NE(std::count(green.begin(), green.end(), true), 0);
  EXPECT_NE(std::count(green.begin(), green.end(), false), 0);
}

TEST_F(instruction_steps, the_recording_leads_to_the_current_clusters_beacons_one_by_one) {
  tabm_beacons_cluster& k = cluster_of(1, 3);
  form->track_button(true, false);
  clusters().current_cluster = k.id;
  tick();
  EXPECT_EQ(a->window.step, 3);
  EXPECT_EQ(form->approach_beacon, 1);
  EXPECT_EQ(steps.lines().line1, "More tracking data needed.");
  EXPECT_EQ(steps.lines().line2, "Move close to beacon n1");
  EXPECT_EQ(steps.lines().line4, "Move close to beacon n1");
  ASSERT_FALSE(map.notices.empty());
  const int32_t counter = form->instruction_counter;
  k.beacons[0].approached = true;
  tick();
  EXPECT_EQ(form->approach_beacon, 2);
  EXPECT_EQ(form->instruction_counter, counter + 1);
  tick();  // the same instruction again leaves the counter
  EXPECT_EQ(form->instruction_counter, counter + 1);
  // Once every beacon is approached and the cluster awaits its check, its beacons are listed.
  for (auto& b : k.beacons) b.approached = true;
  k.solution_pending_check = true;
  tick();
  EXPECT_EQ(a->window.step, 3);
  EXPECT_EQ(steps.lines().line2, "Walk on 1..30 meters from beacons: n1, n2, n3");
  // A pending notice is shown first, in place of the instruction.
  const size_t shown = map.notices.size();
  form->post_notice("Moved close to beacon n3 successfully", 0x8000, 5, 0);
  tick();
  ASSERT_EQ(map.notices.size(), shown + 1);
  EXPECT_NE(map.notices.back().line1.find("Moved close to beacon n3 successfully"), std::string::npos);
}

TEST_F(instruction_steps, the_mirror_check_names_each_phase_beside_arrows_on_the_map) {
  tabm_beacons_cluster& k = solved_while_recording();
  struct row {
    int32_t state;
    std::string line1;
    int32_t along_colour;
  };
  const row rows[] = {
      {2, "Mirror checking 1/3. Move towards beacon n1", kAbmInstructionOrange},
      {3, "Mirror checking 2/3. Rotate towards beacon n2", kAbmInstructionBlue},
      {4, "Mirror checking 3/3. Move towards beacon n2", kAbmInstructionBlue},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.state);
    k.mirror_check.set_state(r.state);
    const int32_t counter = form->instruction_counter;
    tick();
    EXPECT_EQ(a->window.step, 5);
    EXPECT_EQ(steps.lines().line1, r.line1);
    EXPECT_EQ(steps.lines().line2, "CTRL+N to rebuild cluster 1");
    EXPECT_EQ(steps.lines().colour, kAbmInstructionOrange);
    EXPECT_TRUE(k.busy);
    EXPECT_EQ(form->check_cluster, k.id);
    // A new phase counts once; the phase repeated does not.
    EXPECT_EQ(form->instruction_counter, counter + (r.state == 2 ? 0 : 1));
    tick();
    EXPECT_EQ(form->instruction_counter, counter + (r.state == 2 ? 0 : 1));
    // Along the beacons' line, half a metre to beacon 3's side, and out from beacon 1.
    const auto& along = view.marks[{1, 0}];
    EXPECT_NEAR(along.from.y, 0.5, 1e-9);
    EXPECT_NEAR(along.to.x, 4, 1e-9);
    EXPECT_EQ(along.colour, r.along_colour);
    const auto& out = view.marks[{1, 3}];
    EXPECT_NEAR(out.to.y, 1.5, 1e-9);
    EXPECT_EQ(out.colour, kAbmInstructionBlue);
    EXPECT_EQ(form->arrow_item, 1);
  }
  // Without beacon 3's item no arrows can be drawn: the step stays as it was.
  view.items.erase(3);
  a->window.step = 3;
  tick();
  EXPECT_EQ(a->window.step, 3);
}

TEST_F(instruction_steps, while_the_map_view_moves_the_tick_holds_the_arrows_and_keeps_the_notice_readable) {
  tabm_beacons_cluster& k = solved_while_recording();
  k.mirror_check.set_state(3);
  tick();
  ASSERT_EQ(form->arrow_item, 1);
  const size_t notices = map.notices.size();
  const int kept = view.kept;

  map.animating = true;
  k.mirror_check.set_state(4);
  tick();
  // Nothing new is said; the six arrows are kept and the running notice gets 3 s.
  EXPECT_EQ(map.notices.size(), notices);
  EXPECT_EQ(steps.lines().line1, "Mirror checking 2/3. Rotate towards beacon n2");
  EXPECT_EQ(view.kept, kept + 6);
  EXPECT_EQ(map.extended, std::vector<int32_t>{3});

  map.animating = false;
  tick();
  EXPECT_EQ(steps.lines().line1, "Mirror checking 3/3. Move towards beacon n2");
  EXPECT_EQ(map.extended.size(), 1u);
}

TEST_F(instruction_steps, several_clusters_are_merged_and_walked_between_before_the_verification_walk) {
  tabm_beacons_cluster& k1 = cluster_of(1, 3);
  tabm_beacons_cluster& k2 = cluster_of(4, 3);
  form->track_button(true, false);
  for (tabm_beacons_cluster* k : {&k1, &k2}) {
    k->solved = true;
    confirm_all(*k);
    for (auto& b : k->beacons) b.approached = true;
    k->mirror_check.state = 6;
  }
  k1.rotated = true;
  tick();
  EXPECT_EQ(a->window.step, 8);
  EXPECT_EQ(a->window.merge_cluster, 1);
  EXPECT_EQ(steps.lines().line1, "Move to point connecting cluster 1 and another to merge them");
  EXPECT_TRUE(form->merge_pair_focus);
  // Merged: the unrotated cluster is walked to from its partner.
  clusters().set_merge_point({2, 2, 0}, k1, k2);
  clusters().merges[0].angle_samples = {1.5f};
  tick();
  EXPECT_EQ(a->window.step, 10);
  EXPECT_EQ(steps.lines().line1, "Walk between cluster 2 and 1 to adjust relative angles. Repeat2");
  EXPECT_EQ(a->window.walk_cluster_a, 2);
  EXPECT_EQ(a->window.walk_cluster_b, 1);
  // Rotated too: the verification walk.
  k2.rotated = true;
  tick();
  EXPECT_EQ(a->window.step, 15);
  EXPECT_EQ(steps.lines().line1, "Walk around the entire area to verify built map");
  EXPECT_EQ(steps.lines().colour, kAbmInstructionBlue);
}

TEST_F(instruction_steps, the_builds_states_show_their_result_outside_the_recording) {
  cluster_of(1, 3);
  struct row {
    int32_t step;
    double build_start;
    std::string line1;
    int32_t colour, font;
  };
  const row rows[] = {
      {0, 1, "Automatic map building. Please wait...", kAbmInstructionBlue, 20},
      {14, 0, "Build map finished successfully", kAbmInstructionGreen, 30},
      {16, 0, "Build map failed", kAbmInstructionRed, 30},
  };
  for (const row& r : rows) {
    a->window.step = r.step;
    a->window.build_start = r.build_start;
    tick();
    EXPECT_EQ(steps.lines().line1, r.line1);
    EXPECT_EQ(steps.lines().colour, r.colour);
    EXPECT_EQ(steps.lines().font_size, r.font);
  }
  // The modem lost: step 17 stays and says nothing more.
  a->window.build_start = 0;
  a->window.step = kAbmStepModemLost;
  const size_t shown = map.notices.size();
  tick();
  EXPECT_EQ(a->window.step, kAbmStepModemLost);
  EXPECT_EQ(map.notices.size(), shown);
  // Without the modem nothing is evaluated.
  devs.modem = false;
  a->window.step = 0;
  tick();
  EXPECT_EQ(a->window.step, 0);
}

}  // namespace vz::test
