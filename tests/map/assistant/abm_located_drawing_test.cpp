// The located track on the map: the walker's recorded samples, located in the solved
// cluster and smoothed, become navy dots of the located-track path. An update pass draws
// only what was recorded since the last pass; an apply pass locates the whole track again
// with the current solution and moves the dots already drawn onto the new smoothed points,
// removing those no point took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "live/realtime/realtime_player.h"
#include "map/assistant/abm_located_track.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/view/track_dots.h"
#include "tests/map/assistant/abm_form_fixture.h"

namespace vz::test {
namespace {

constexpr int32_t kWalker = 40;
constexpr uint64_t kStartMs = 1'000'000;
constexpr uint64_t kStepMs = 200;

class located_drawing : public abm_form_test {
 protected:
  void SetUp() override {
    abm_form_test::SetUp();
    gparams().abm_default_rovik_height = 1.5f;
    form->links.checks = &walking;
    form->links.located = &located;
    view.located_path = &path;
    k = &walker_layout(kWalker);
    k->solved = true;
    ASSERT_TRUE(form->open_assistant());
  }
  // The solution puts the cluster's beacons shifted by dx along x.
  void place_beacons(double dx) {
    view.items[1] = {dx, 0, 2};
    view.items[2] = {4 + dx, 0, 2};
    view.items[3] = {dx, 4, 2};
  }
  // The walker at (x, y) of the beacons' own layout, as the recording keeps it.
  void record(double x, double y, uint64_t time) {
    tauto_build_map_real_distances_item s;
    s.mobile_address = kWalker;
    s.time = time;
    const tvector_3d beacons[] = {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
    for (int32_t a = 1; a <= 3; ++a) {
      const tvector_3d& b = beacons[a - 1];
      s.distances.push_back({a, float(std::sqrt((b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) + 0.25)), true});
    }
    form->track.append(make_track_record(s, 1.5));
  }
  // Samples `from` to `to` (exclusive) of a walk along the diagonal towards the cluster's
  // corner beacon at 0.5 m/s, one every 200 ms.
  void walk(int from, int to) {
    for (int i = from; i < to; ++i) {
      const double d = 3.5 - 0.1 * i;
      record(d, d, kStartMs + uint64_t(i) * kStepMs);
    }
  }
  std::vector<track_dot*> dots() { return path.stamped_dots(); }
  // How far the dot lies from the walked diagonal, the solution shifted by dx.
  static double off_line(const track_dot& d, double dx) { return std::fabs((d.position.x - dx) - d.position.y) / std::sqrt(2.0); }

  plain_track_dot_host dot_host;
  tdrawitem_dotted_path path{nullptr, dot_host};
  tabm_walking_checks walking;
  tabm_located_track located{walking};
  tabm_beacons_cluster* k = nullptr;
};

}  // namespace

TEST_F(located_drawing, the_update_pass_draws_the_smoothed_walk_once_a_fix_has_three_close_predecessors) {
  walk(0, 5);
  located.update_located_track(*form);
  // Samples 0..4 cannot count: a fix needs three before it after the first.
  EXPECT_TRUE(dots().empty());
  EXPECT_EQ(form->track.processed_index, 4);

  walk(5, 30);
  located.update_located_track(*form);
  const std::vector<track_dot*> drawn = dots();
  ASSERT_GT(drawn.size(), 10u);
  int64_t last_time = 0;
  for (const track_dot* d : drawn) {
    EXPECT_EQ(d->source, kWalker);
    EXPECT_EQ(d->colour, color_t(kLocatedDotColour));
    EXPECT_FLOAT_EQ(d->size, 0);
    EXPECT_LT(off_line(*d, 0), 0.1) << d->position.x << " " << d->position.y;
    // The smoothed points between the samples, in time order, none before the sixth sample.
    EXPECT_GE(d->fix_time, kStartMs + 5 * kStepMs);
    EXPECT_LE(d->fix_time, kStartMs + 29 * kStepMs);
    EXPECT_GT(int64_t(d->fix_time), last_time);
    last_time = int64_t(d->fix_time);
  }
  EXPECT_EQ(form->track.processed_index, 29);

  // Nothing new recorded: nothing new drawn.
  located.update_located_track(*form);
  EXPECT_EQ(dots().size(), drawn.size());
}

TEST_F(located_drawing, an_apply_pass_moves_the_drawn_dots_onto_the_new_solution) {
  walk(0, 30);
  located.update_located_track(*form);
  const size_t drawn = dots().size();
  ASSERT_GT(drawn, 10u);
  const track_dot* anchor = dots().front();

  // The solver moved the cluster a metre along x.
  place_beacons(1.0);
  k->solution_applied = true;
  advance(1);
  located.apply_solution(*form);
  EXPECT_EQ(form->track.processed_index, 29);
  EXPECT_EQ(form->track.applied_count, 30);
  EXPECT_FALSE(k->solution_applied);
  EXPECT_EQ(view.device_tracks_cleared, 1);
  EXPECT_NE(std::find(view.item_dots_cleared.begin(), view.item_dots_cleared.end(), kWalker),
            view.item_dots_cleared.end());
  int retaken = 0;
  for (const track_dot* d : dots()) {
    // The ring's first record stays whatever its flags; every other dot was taken again or is new.
    if (d == anchor) continue;
    EXPECT_FALSE(d->flags & kLocatedDotStale);
    EXPECT_LT(off_line(*d, 1.0), 0.1) << d->position.x << " " << d->position.y;
    if (d->size == kLocatedDotRetakenSize) {
      ++retaken;
      EXPECT_NEAR(d->expires, dot_host.dot_clock_now() + kLocatedDotRetakenSeconds, 1e-6);
    } else {
      // New dots of samples after the last apply pass (none before) are the larger ones.
      EXPECT_FLOAT_EQ(d->size, kLocatedDotNewSize);
    }
  }
  EXPECT_GT(retaken, 10);

  // Applied again with nothing new recorded: every dot is found again, none grows new.
  located.apply_solution(*form);
  for (const track_dot* d : dots())
    if (d != anchor) EXPECT_TRUE(d->size == kLocatedDotRetakenSize || d->size == 0) << d->size;
}

TEST_F(located_drawing, after_a_cluster_restart_an_apply_pass_only_resets) {
  walk(0, 30);
  located.update_located_track(*form);
  const size_t drawn = dots().size();
  ASSERT_GT(drawn, 10u);
  form->track.consumed_count = form->track.size();
  walk(30, 35);
  located.apply_solution(*form);
  // The dots stay, marked stale, fading as the restart asked; the counters are not moved.
  EXPECT_EQ(dots().size(), drawn);
  for (const track_dot* d : dots()) EXPECT_TRUE(d->flags & kLocatedDotStale);
  EXPECT_EQ(form->track.processed_index, 29);
  EXPECT_EQ(form->track.applied_count, 0);
}

TEST_F(located_drawing, an_apply_pass_leaves_out_samples_more_than_a_minute_older_than_the_newest) {
  // The newest sample comes a minute after sample 10 (to the millisecond, or one more): the
  // samples before are left out, and with one more millisecond sample 10 too.
  uint64_t earliest[2] = {0, 0};
  for (const uint64_t extra : {uint64_t(0), uint64_t(1)}) {
    form->track.clear();
    path.clear();
    walk(0, 30);
    record(0.6, 0.6, kStartMs + 10 * kStepMs + kLocatedMaxAgeMs + extra);
    located.apply_solution(*form);
    ASSERT_FALSE(dots().empty()) << extra;
    earliest[extra] = dots().front()->fix_time;
    for (const track_dot* d : dots()) EXPECT_GT(d->fix_time, kStartMs + 10 * kStepMs) << extra;
  }
  EXPECT_EQ(earliest[1] - earliest[0], kStepMs);
}

TEST_F(located_drawing, no_pass_runs_before_the_first_opening_made_the_smoothers) {
  form->smoother1.reset();
  walk(0, 30);
  located.update_located_track(*form);
  located.apply_solution(*form);
  EXPECT_TRUE(dots().empty());
  EXPECT_EQ(form->track.processed_index, 0);
  EXPECT_EQ(view.device_tracks_cleared, 0);
}

}  // namespace vz::test
