// The distance popup's commands on the table: a frozen pair both ways with the written
// distance, freeze-all through the queue one write at a time (capped at 999), entered
// distances limited to 65 m, unfreezing that keeps the distances, and toggles.
#include "map/data/frozen_ranges.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace vz;

namespace {

class all_beacons : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t, bool) override { return {.found = true, .active = true}; }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 100; }
};

class recorded_writes : public frozen_range_hook {
 public:
  void write(uint8_t ra, uint8_t rs, uint8_t ca, uint8_t cs, int32_t mm) override { writes.emplace_back(ra, rs, ca, cs, mm); }
  bool busy() override { return false; }
  std::vector<std::tuple<int, int, int, int, int32_t>> writes;
};

class rows_of : public frozen_range_filter {
 public:
  explicit rows_of(std::set<uint8_t> a) : addresses(std::move(a)) {}
  bool accepts(uint8_t a) override { return addresses.count(a) > 0; }
  std::set<uint8_t> addresses;
};

class frozen_ranges_test : public ::testing::Test {
 protected:
  void SetUp() override {
    m.set_devices(&dev);
    std::vector<range_matrix::routed_device> d;
    for (uint8_t a = 1; a <= 4; ++a) d.push_back({a});
    m.sync_devices(d);
    f.set_frozen_range_hook(&w);
    m.store_range(0, 1, 4000, false, false);
    m.store_range(1, 0, 4100, false, false);
  }
  all_beacons dev;
  range_matrix m;
  recorded_writes w;
  tdistance_popup_class f{m};
};

TEST_F(frozen_ranges_test, freezing_a_pair_writes_it_and_sets_both_ways) {
  struct {
    const char* name;
    void (*op)(tdistance_popup_class&);
    int32_t mm;
  } cases[] = {
      {"as measured", [](tdistance_popup_class& f) { f.freeze_pair(); }, 4000},
      {"mean of both ways", [](tdistance_popup_class& f) { f.freeze_average(false); }, 4050},
      {"entered 100 m", [](tdistance_popup_class& f) { f.set_distance(100); }, 65000},
      {"entered 0", [](tdistance_popup_class& f) { f.set_distance(0); }, 10},
  };
  for (const auto& c : cases) {
    w.writes.clear();
    m.set_distance(0, 1, 4.0);
    m.set_distance(1, 0, 4.1);
    ASSERT_TRUE(f.select(0, 1));
    c.op(f);
    ASSERT_EQ(w.writes.size(), 1u) << c.name;
    EXPECT_EQ(w.writes[0], std::make_tuple(1, 0, 2, 0, c.mm)) << c.name;
    EXPECT_TRUE(m.pair_state(0, 1).frozen && m.pair_state(1, 0).frozen) << c.name;
    EXPECT_FLOAT_EQ(m.distance_cell(1, 0).distance, float(c.mm / 1000.0)) << c.name;
    f.unfreeze_pair();
    EXPECT_FALSE(m.pair_state(0, 1).frozen || m.pair_state(1, 0).frozen) << c.name;
    EXPECT_FLOAT_EQ(m.distance_cell(0, 1).distance, float(c.mm / 1000.0)) << c.name;  // unfreezing keeps it
  }
  // Nothing selected, nothing written.
  EXPECT_FALSE(f.select(0, 7));
  w.writes.clear();
  f.freeze_pair();
  f.set_distance(3);
  EXPECT_TRUE(w.writes.empty());
}

TEST_F(frozen_ranges_test, freeze_all_goes_one_write_per_completion) {
  rows_of filter({1, 2});
  f.freeze_all(&filter);
  // Rows 1 and 2 each with the three other columns: six pairs, the first written at once.
  EXPECT_EQ(f.queued(), 6u);
  ASSERT_EQ(w.writes.size(), 1u);
  EXPECT_EQ(w.writes[0], std::make_tuple(2, 0, 1, 0, 4050));
  EXPECT_TRUE(f.frozen_ranges_busy());
  int more = 0;
  while (f.apply_next_frozen_range()) ++more;
  EXPECT_EQ(more, 5);
  EXPECT_EQ(w.writes.size(), 6u);
  EXPECT_FALSE(f.frozen_ranges_busy());
  // Both ways where a row of the filter takes part; devices 3 and 4 alone stay measured.
  EXPECT_TRUE(m.pair_state(3, 0).frozen);
  EXPECT_TRUE(m.pair_state(0, 3).frozen);
  EXPECT_FALSE(m.pair_state(2, 3).frozen);
  EXPECT_FALSE(m.pair_state(3, 2).frozen);

  f.unfreeze_all(nullptr);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(m.pair_state(r, c).frozen);
}

TEST_F(frozen_ranges_test, the_queue_holds_at_most_999_and_follows_moved_rows) {
  std::vector<range_matrix::routed_device> d;
  for (int a = 1; a <= 40; ++a) d.push_back({uint8_t(a)});
  m.sync_devices(d);  // 40 × 39 = 1560 ordered pairs
  f.freeze_all(nullptr);
  EXPECT_EQ(f.queued(), 999u);

  // A device that joins between two writes moves the rows; the entries keep their devices.
  w.writes.clear();
  d.insert(d.begin(), {0});
  m.sync_devices(d);
  ASSERT_TRUE(f.apply_next_frozen_range());
  ASSERT_EQ(w.writes.size(), 1u);
  const auto [ra, rs, ca, cs, mm] = w.writes[0];
  EXPECT_TRUE(m.pair_state(m.find_row(uint8_t(ra), 0), m.find_row(uint8_t(ca), 0)).frozen);
}

TEST_F(frozen_ranges_test, use_and_cleared_toggle_one_direction) {
  ASSERT_TRUE(f.select(1, 0));
  f.toggle_use();
  f.toggle_cleared();
  EXPECT_FALSE(m.pair_state(1, 0).use);
  EXPECT_TRUE(m.pair_state(1, 0).cleared);
  EXPECT_TRUE(m.pair_state(0, 1).use);
  f.toggle_use();
  EXPECT_TRUE(m.pair_state(1, 0).use);
  EXPECT_TRUE(w.writes.empty());
}

}  // namespace
