// The cloud of walk points beside a cluster: its layout against the line through the first
// two solved beacons, its density, and the visit and cross marks a walk leaves.
#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/random.h"
#include "map/assistant/abm_walk_points.h"
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

class abm_walk_test : public abm_test {
 protected:
  void SetUp() override {
    abm_test::SetUp();
    random_seed(7);
  }
  // Slot beacons 1 and 2 on the x axis 4 m apart, beacon 3 at (2, y3).
  tabm_beacons_cluster& cluster(double y3 = 3) {
    const tvector_3d p[3] = {{0, 0, 0}, {4, 0, 0}, {2, y3, 0}};
    tabm_beacons_cluster& c = cluster_with({{1, p[0]}, {2, p[1]}, {3, p[2]}});
    for (int i = 0; i < 3; ++i) {
      c.solution[size_t(i)] = {i + 1, p[i], 0};
      view.items[i + 1] = p[i];
    }
    return c;
  }
  static size_t coloured(const tabm_beacons_cluster& c, int32_t colour) {
    return size_t(std::count_if(c.walk_points.begin(), c.walk_points.end(),
                                [colour](const tabm_walk_point& w) { return w.colour == colour; }));
  }
};

TEST_F(abm_walk_test, the_cloud_lies_on_the_third_beacons_side_thinning_towards_the_line) {
  for (double y3 : {3.0, -3.0}) {
    SCOPED_TRACE(y3);
    tabm_beacons_cluster& c = cluster(y3);
    c.regenerate_walk_points();
    // 4 m x 3 m at 80 pixels per metre: one point per 5 cm square.
    EXPECT_EQ(c.walk_points.size(), 80u * 60u);
    size_t inside = 0, near_line = 0;
    for (const tabm_walk_point& w : c.walk_points) {
      const double t = y3 > 0 ? w.y : -w.y;
      ASSERT_GE(t, 0.2) << "nothing closer to the line than a twentieth of its length";
      ASSERT_LE(t, 4.5);
      ASSERT_GE(w.x, -2);
      ASSERT_LT(w.x, 6);
      EXPECT_EQ(w.colour, 0);
      EXPECT_FALSE(w.in_final_walk);
      inside += w.x >= 0 && w.x < 4 && t < 3;
      near_line += t < 0.4;
    }
    // Two thirds of each draw fall in the box, a sixth in each tail; the band next to the
    // line is thinned.
    const double n = double(c.walk_points.size());
    EXPECT_GT(inside / n, 0.45);
    EXPECT_LT(inside / n, 0.7);
    EXPECT_LT(near_line / n, 0.5 * 0.2 / 4.5);
    clusters().clusters.clear();
  }
}

TEST_F(abm_walk_test, density_from_the_cluster_or_the_view_and_bounded_clouds) {
  struct row {
    const char* what;
    float margin;
    double scale;
    double x2;  // slot beacon 1's x
    size_t points;
  };
  const row rows[] = {
      {"the view's scale", 0, 40, 4, 2400},
      {"the cluster's own density first", 20, 80, 4, 1200},
      {"no density, no points", 0, 0, 4, 0},
      {"slot beacons on one spot: no line to walk beside", 0, 80, 0, 0},
      {"a cloud too large to hold", 0, 80, 1e6, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tabm_beacons_cluster& c = cluster();
    c.walk_points.assign(3, {});
    view.items[2] = {r.x2, 0, 0};
    c.walk_margin = r.margin;
    view.scale = r.scale;
    c.regenerate_walk_points();
    EXPECT_EQ(c.walk_points.size(), r.points);
    clusters().clusters.clear();
  }
}

TEST_F(abm_walk_test, without_the_slot_beacons_items_the_cloud_stays) {
  tabm_beacons_cluster& c = cluster();
  c.walk_points.assign(5, {});
  view.items.erase(3);
  c.regenerate_walk_points();
  EXPECT_EQ(c.walk_points.size(), 5u);
}

TEST_F(abm_walk_test, merge_points_widen_the_cloud_unless_the_cluster_glides) {
  tabm_beacons_cluster& c = cluster();
  tabm_beacons_cluster& other = cluster_with({{9, {20, 0, 0}}});
  tabm_merge_record m;
  m.merge_point = {10, 2, 0};
  m.cluster_a = c.id;
  m.cluster_b = other.id;
  clusters().merges.push_back(m);
  c.regenerate_walk_points();
  const auto widest = [&c] {
    double x = 0;
    for (const tabm_walk_point& w : c.walk_points) x = std::max(x, w.x);
    return x;
  };
  EXPECT_GT(widest(), 8);
  view.gliding.insert(2);
  c.regenerate_walk_points();
  EXPECT_LT(widest(), 6);
}

TEST_F(abm_walk_test, visit_marks_colour_the_points_near_them_by_key) {
  tabm_beacons_cluster& c = cluster();
  // A walk that leaves marks: key 0 where the operator stood, key 2 where a check passed.
  struct mark {
    float x, y;
    int32_t key;
  };
  const mark walk[] = {{1, 1, 0}, {3, 2, 2}, {1.05f, 1.02f, 0}, {3, 2, 0}};
  for (const mark& m : walk) c.add_visit_mark(m.x, m.y, m.key, 1);
  // The third is the first one again (same key, within 10 cm); the fourth has another key.
  ASSERT_EQ(c.visit_marks.size(), 3u);
  const double r = gparams().abm_yellow_radius;
  for (const tabm_walk_point& w : c.walk_points) {
    const bool near_first = std::hypot(w.x - 1, w.y - 1) < r;
    const bool near_second = std::hypot(w.x - 3, w.y - 2) < r;
    // The first mark in the list decides: at (3, 2) the key-2 mark came first.
    const int32_t expected = near_first ? 0x0158DC : near_second ? 0x00FFFF : 0;
    ASSERT_EQ(w.colour, expected) << w.x << ", " << w.y;
  }
  EXPECT_GT(coloured(c, 0x0158DC), 0u);
  EXPECT_GT(coloured(c, 0x00FFFF), 0u);

  // A mark at the same spot only takes the new value: the cloud is not drawn again.
  const std::vector<tabm_walk_point> before = c.walk_points;
  c.add_visit_mark(1.01f, 1, 0, 9);
  EXPECT_EQ(c.visit_marks[0].value, 9);
  ASSERT_EQ(c.walk_points.size(), before.size());
  EXPECT_EQ(c.walk_points[10].x, before[10].x);

  // Removing the key-2 mark hands the spot to the key-0 mark behind it.
  c.remove_visit_mark(3.05f, 2, 2);
  ASSERT_EQ(c.visit_marks.size(), 2u);
  EXPECT_EQ(coloured(c, 0x00FFFF), 0u);
  c.remove_visit_mark(3, 2, 5);  // no such key there
  EXPECT_EQ(c.visit_marks.size(), 2u);
}

TEST_F(abm_walk_test, crossed_points_drop_out_of_the_verification_walk) {
  tabm_beacons_cluster& c = cluster();
  a->window.step = kAbmVerificationStep;
  // Walk positions across one spot: the second is within 10 cm of the first and not kept.
  const std::pair<float, float> crossings[] = {{2, 1.5f}, {2.05f, 1.5f}, {2.2f, 1.5f}, {2, 1.7f}, {1.8f, 1.5f}};
  const size_t kept_after[] = {1, 1, 2, 3, 4};
  for (size_t i = 0; i < std::size(crossings); ++i) {
    c.add_cross_mark(crossings[i].first, crossings[i].second);
    ASSERT_EQ(c.cross_marks.size(), kept_after[i]);
    // Up to three crossings leave every point in the walk.
    if (c.cross_marks.size() <= 3)
      for (const tabm_walk_point& w : c.walk_points) ASSERT_TRUE(w.in_final_walk);
  }
  const double r = gparams().abm_green_radius;
  size_t dropped = 0;
  for (const tabm_walk_point& w : c.walk_points) {
    size_t within = 0;
    for (const tabm_cross_mark& m : c.cross_marks) within += std::hypot(w.x - m.x, w.y - m.y) < r;
    ASSERT_EQ(w.in_final_walk, within <= 3) << w.x << ", " << w.y;
    dropped += !w.in_final_walk;
  }
  EXPECT_GT(dropped, 0u);

  // Outside the verification walk no point belongs to it.
  a->window.step = 6;
  c.regenerate_walk_points();
  for (const tabm_walk_point& w : c.walk_points) ASSERT_FALSE(w.in_final_walk);
}

TEST_F(abm_walk_test, a_density_change_is_remembered_and_a_glide_at_the_same_density_redraws) {
  tabm_beacons_cluster& c = cluster();
  c.walk_margin = 80;
  c.regenerate_walk_points();
  const size_t at_80 = c.walk_points.size();
  clusters().refresh_geometry(40);
  EXPECT_EQ(c.walk_margin, 40);
  EXPECT_EQ(c.walk_points.size(), at_80) << "a density change alone keeps the cloud";
  clusters().refresh_geometry(40);
  EXPECT_EQ(c.walk_points.size(), at_80) << "nothing glides";
  view.gliding.insert(3);
  clusters().refresh_geometry(40);
  EXPECT_EQ(c.walk_points.size(), at_80 / 2);
}

TEST_F(abm_walk_test, the_track_box_spans_the_track_view_plus_a_metre) {
  tabm_beacons_cluster& c = cluster();
  c.track_view = {{9, 0, {1, 5, 0}}, {9, 1, {-2, 3, 0}}, {9, 2, {4, -1, 0}}};
  c.update_track_box();
  EXPECT_EQ(c.track_box, (std::array<float, 4>{-3, 5, -2, 6}));
  EXPECT_FALSE(c.walk_points.empty());
}

TEST(abm_walk_spread, two_thirds_inside_and_a_sixth_in_each_tail) {
  random_seed(3);
  const double w = 2;
  int below = 0, inside = 0, above = 0;
  for (int i = 0; i < 6000; ++i) {
    const double v = walk_spread(w);
    ASSERT_GE(v, -1);
    ASSERT_LT(v, 3);
    (v < 0 ? below : v < w ? inside : above)++;
  }
  EXPECT_NEAR(below / 6000.0, 1 / 6.0, 0.02);
  EXPECT_NEAR(inside / 6000.0, 2 / 3.0, 0.02);
  EXPECT_NEAR(above / 6000.0, 1 / 6.0, 0.02);
}

}  // namespace
}  // namespace vz::test
