// The distance table: the 65 m limit and the decimals of the texts, the asymmetry limits
// of the two directions, the packs' checks and traces, a mobile beacon's old distances
// dropped once per pack, and pairs that follow their devices when rows come and go.
#include "map/data/range_matrix.h"

#include <gtest/gtest.h>

#include <map>

using namespace vz;

namespace {

constexpr double kSecond = 1.0 / 86400;

class fake_devices : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t address, bool) override {
    auto it = info.find(address);
    return it == info.end() ? range_device_info{} : it->second;
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d + 1000; }
  double now_days() override { return now; }

  void beacon(uint8_t a, bool rovik = false, int32_t frequency = 40000) {
    info[a] = {.found = true, .active = true, .is_rovik = rovik, .frequency_hz = frequency};
  }
  std::map<uint8_t, range_device_info> info;
  double now = 1000;
};

class range_matrix_test : public ::testing::Test {
 protected:
  void SetUp() override {
    m.set_devices(&dev);
    for (uint8_t a : {10, 20, 30, 40}) dev.beacon(a);
    m.sync_devices({{10}, {20}, {30}, {40}});
  }
  int row(uint8_t a) { return m.find_row(a, 0); }
  range_pack_record rec(uint8_t rx, uint8_t tx, float mm, uint8_t mode = 0) {
    return {.rx = rx, .tx = tx, .distance_mm = mm, .mode = mode};
  }

  fake_devices dev;
  range_matrix m;
};

TEST_F(range_matrix_test, the_65_metre_limit_and_text_decimals) {
  struct {
    double mm;
    int decimals;
    const char* text;
    float distance;
  } cases[] = {
      {64999, 3, "64.999", 64.999f}, {65000, 3, "", 0},   {0.4, 3, "", 0.0004f},
      {2, 3, "0.002", 0.002f},       {4, 2, "", 0.004f}, {12345, 2, "12.35", 12.345f},
  };
  for (const auto& c : cases) {
    m.set_decimals(c.decimals);
    m.store_range(0, 1, 5000, false, false);
    m.store_range(0, 1, c.mm, false, false);
    EXPECT_EQ(m.cell_text(1, 2), c.text) << c.mm;
    EXPECT_FLOAT_EQ(m.distance_cell(0, 1).distance, c.distance) << c.mm;
  }
  // 65 m or more also clears the disagreement of the pair.
  m.store_range(1, 0, 9000, false, false);
  m.store_range(0, 1, 1000, false, false);
  ASSERT_TRUE(m.pair_state(0, 1).asymmetric);
  m.store_range(0, 1, 70000, false, false);
  EXPECT_FALSE(m.pair_state(0, 1).asymmetric);
}

TEST_F(range_matrix_test, asymmetry_limits_of_the_two_directions) {
  struct {
    double there, back;
    bool wide, skip, asymmetric;
  } cases[] = {
      {10000, 10300, false, false, false},  // limit 0.353
      {10000, 10400, false, false, true},   // limit 0.354
      {10000, 10400, true, false, false},   // 45 kHz: limit 0.454
      {10000, 12000, false, true, false},   // a lumetor beacon: never compared
      {20, 90, false, false, false},        // both below 0.1 m
  };
  for (const auto& c : cases) {
    m.store_range(1, 0, c.back, false, false);
    m.store_range(0, 1, c.there, c.wide, c.skip);
    EXPECT_EQ(m.pair_state(0, 1).asymmetric, c.asymmetric) << c.there << "/" << c.back;
    EXPECT_EQ(m.pair_state(1, 0).asymmetric, c.asymmetric);
    EXPECT_EQ(m.cell_color(0, 1), c.asymmetric ? 0x0000FFu : 0xFFFFFFu);
  }
}

TEST_F(range_matrix_test, pack_checks_leave_their_traces) {
  dev.info[30].sleeping = true;
  dev.beacon(50);  // known to the list, no table row
  m.store_coordinates_pack({rec(10, 20, 5000), rec(10, 99, 1), rec(30, 10, 1), rec(10, 50, 1), rec(20, 10, 1, 2),
                            rec(0, 0, 7)},
                           false, 0);
  ASSERT_EQ(m.debug_line_count(0), 5);
  EXPECT_EQ(m.debug_line(0, 0), "rx=10 tx=20 r=5.000 mode=0 -> WRITTEN to table");
  EXPECT_EQ(m.debug_line(0, 1), "rx=10 tx=99 r=0.001 mode=0 -> DROP: tx device not found");
  EXPECT_EQ(m.debug_line(0, 2), "rx=30 tx=10 r=0.001 mode=0 -> DROP: rx inactive/sleeping");
  EXPECT_EQ(m.debug_line(0, 3), "rx=10 tx=50 r=0.001 mode=0 -> DROP: no table row (gravik_rx=0 gravik_tx=-1)");
  EXPECT_EQ(m.debug_line(0, 4), "rx=20 tx=10 r=0.001 mode=2 -> DROP: mode<>0");
  EXPECT_FLOAT_EQ(m.distance_between(20, 10), 5.0f);
  EXPECT_EQ(m.pack_age_s(0), 0);
  EXPECT_EQ(m.pack_age_s(1), -1);

  // A frozen map leaves beacon pairs to the frozen-distance path; the filter runs first.
  dev.info[20].filter_on = true;
  m.store_coordinates_pack({rec(10, 20, 3000)}, true, 0);
  EXPECT_EQ(m.debug_line(0, 0), "rx=10 tx=20 r=3.000 mode=0 -> skip: beacon pair on frozen map (pack path owns it)");
  m.store_coordinates_pack({rec(10, 20, 3000)}, false, 0);
  EXPECT_FLOAT_EQ(m.distance_between(20, 10), 4.0f);

  // At most 24 traces of one pack.
  m.store_coordinates_pack(std::vector<range_pack_record>(30, rec(10, 99, 1)), false, 1);
  EXPECT_EQ(m.debug_line_count(1), 24);
}

TEST_F(range_matrix_test, a_mobile_beacons_old_distances_go_once_per_pack) {
  dev.beacon(40, true);
  m.row_at(row(40))->is_rovik = true;
  m.store_range(row(10), row(40), 2000, false, false);  // stored now: recent
  m.store_range(row(20), row(40), 2000, false, false);
  dev.now += 6 * kSecond;
  m.store_range(row(10), row(40), 2500, false, false);  // 10's is recent again, 20's is old
  m.store_coordinates_pack({rec(30, 40, 3000), rec(10, 40, 1500)}, false, 0);
  EXPECT_FLOAT_EQ(m.distance_between(40, 20), 0);     // old: dropped
  EXPECT_FLOAT_EQ(m.distance_between(40, 30), 3.0f);  // stored in this pack, kept by the second record
  EXPECT_FLOAT_EQ(m.distance_between(40, 10), 1.5f);
  EXPECT_EQ(m.cell_color(row(30), row(40)), 0x008080u);
}

TEST_F(range_matrix_test, pairs_follow_their_devices_when_rows_change) {
  m.store_range(row(20), row(30), 7000, false, false);
  m.store_range(row(30), row(20), 9000, false, false);
  m.pair_at(row(20), row(30))->frozen = true;
  m.commit_pair(row(20), row(30), false);  // a rebuild takes the flags from the pair settings
  m.sync_devices({{5}, {10}, {20}, {30}, {40}, {7, true}});  // 5 new, 7 a robot
  EXPECT_EQ(m.row_count(), 5);
  EXPECT_EQ(m.find_row(7, 0), -1);
  EXPECT_EQ(m.cell_text(0, row(5) + 1), "5");
  EXPECT_EQ(m.cell_text(row(20) + 1, row(30) + 1), "7.000");
  EXPECT_TRUE(m.pair_state(row(20), row(30)).frozen);
  EXPECT_TRUE(m.pair_state(row(30), row(20)).asymmetric);
  EXPECT_EQ(m.cell_color(row(20), row(30)), 0x80FF80u);
  EXPECT_TRUE(m.pair_state(row(5), row(20)).use);
  EXPECT_EQ(m.distance_cell(row(5), row(20)).distance, 0);

  m.set_device_present(20, 1, true);  // a sub-unit of 20
  m.sync_devices({{10}, {20}, {30}});
  EXPECT_EQ(m.row_count(), 4);
  EXPECT_EQ(m.find_row(20, 1), row(20) + 1);
  EXPECT_FLOAT_EQ(m.distance_between(30, 20), 7.0f);
  EXPECT_EQ(m.distance_between(30, 40), -1);
}

TEST_F(range_matrix_test, staleness_and_pair_checks) {
  m.store_range(row(10), row(20), 4000, false, false);
  EXPECT_FALSE(m.cell_stale(row(10) + 1, row(20) + 1));
  EXPECT_TRUE(m.pair_bad(10, 20));  // the other direction is missing
  dev.now += 11 * kSecond;
  EXPECT_TRUE(m.cell_stale(row(10) + 1, row(20) + 1));
  m.store_range(row(20), row(10), 4010, false, false);
  EXPECT_FALSE(m.pair_bad(10, 20));
  EXPECT_FALSE(m.pair_bad(10, 99));
  m.set_distance(row(10), row(20), 1.25);  // keeps its time
  EXPECT_TRUE(m.cell_stale(row(10) + 1, row(20) + 1));
  m.clear();
  EXPECT_EQ(m.cell_text(row(10) + 1, row(20) + 1), "");
  EXPECT_EQ(m.cell_text(row(10) + 1, 0), "10");
}

}  // namespace
