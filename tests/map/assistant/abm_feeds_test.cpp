// What the other areas ask of the assistant and the stream samples it takes, with and
// without its window.
#include <numbers>

#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

// Distances are in millimetres. The count is taken from the entries handed in, while at most 16
// are stored, the room the packet has; the unused ones stay zero.
raw_distances packet(uint8_t mobile, uint64_t time, std::vector<std::pair<uint8_t, int32_t>> entries) {
  raw_distances p{};
  p.address = mobile;
  p.timestamp_ms = time;
  p.count = uint8_t(entries.size());
  for (size_t i = 0; i < entries.size() && i < 16; ++i) {
    p.distances[i].address = entries[i].first;
    p.distances[i].distance_mm = entries[i].second;
  }
  return p;
}

// A plain TEST without the fixture, because the assistant must not exist here. The calls without
// an expectation only have to return without touching it.
TEST(abm_questions, every_answer_is_no_while_the_assistant_does_not_exist) {
  drop_abm_assistant();
  EXPECT_FALSE(auto_map_build_running());
  EXPECT_FALSE(auto_map_build_visible());
  EXPECT_FALSE(auto_map_build_open());
  EXPECT_FALSE(auto_map_build_in_setup());
  EXPECT_FALSE(modem_auto_build_map_enabled());
  EXPECT_FALSE(auto_map_build_reference_beacon(3));
  auto_map_build_set_beacon_height(3, 1.5);
  auto_map_build_close_query();
  auto_map_build_feed_distances(packet(40, 1, {{3, 1000}}));
  auto_map_build_feed_position(processed_imu{});
  EXPECT_EQ(auto_map_build_device_mode_parameter(), 30);
}

TEST_F(abm_test, the_predicates_follow_the_window) {
  struct predicate_case {
    bool visible;
    double build_start;
    int32_t step;
    bool running, open, in_setup;
  };
  // A build start other than 0 means running, even with the window hidden: the fifth row runs but
  // is neither open nor in setup. Setup needs a shown window with no build under way.
  const predicate_case cases[] = {
      {false, 0, 1, false, false, false}, {true, 0, 1, false, true, true},  {true, 0, 2, false, true, true},
      {true, 5, 3, true, true, false},    {false, 5, 2, true, false, false}, {true, 5, 0, true, true, false},
  };
  for (const predicate_case& c : cases) {
    a->window.visible = c.visible;
    a->window.build_start = c.build_start;
    a->window.step = c.step;
    EXPECT_EQ(auto_map_build_running(), c.running);
    EXPECT_EQ(auto_map_build_visible(), c.visible);
    EXPECT_EQ(auto_map_build_open(), c.open);
    EXPECT_EQ(auto_map_build_in_setup(), c.in_setup) << c.visible << " step " << c.step;
  }
  devices.modem_enabled = true;
  EXPECT_TRUE(modem_auto_build_map_enabled());
}

TEST_F(abm_test, beacon_heights_outside_the_address_range_are_ignored) {
  auto_map_build_set_beacon_height(255, 2.25);
  auto_map_build_set_beacon_height(256, 9);
  auto_map_build_set_beacon_height(-1, 9);
  EXPECT_EQ(a->window.heights[255], 2.25);
  // 256 cut down to eight bits would be 0, so a missing range check would show up as a height of 9
  // in this slot.
  EXPECT_EQ(a->window.heights[0], 0);
}

TEST_F(abm_test, reference_beacons_are_marked_while_the_window_is_shown) {
  cluster_with({{3, {}}, {4, {}}}).reference_address = 4;
  // Being the reference is not enough: while the window is hidden the answer is no.
  EXPECT_FALSE(auto_map_build_reference_beacon(4));
  a->window.visible = true;
  EXPECT_TRUE(auto_map_build_reference_beacon(4));
  EXPECT_FALSE(auto_map_build_reference_beacon(3));
}

TEST_F(abm_test, distance_samples_leave_out_empty_entries_and_are_in_metres) {
  auto_map_build_feed_distances(packet(40, 1, {{3, 1000}}));
  EXPECT_TRUE(window.samples.empty());  // hidden: nothing taken
  EXPECT_TRUE(a->window.raw_packets.empty());

  a->window.visible = true;
  // An entry is empty when its address or its distance is 0, which drops the second and third. The
  // test is against zero and not for a positive value, so -120 mm stays and becomes -0.12 m. The
  // time stamp needs more than 32 bits and must pass through uncut.
  auto_map_build_feed_distances(packet(40, 123456789012ull, {{3, 2500}, {0, 1800}, {5, 0}, {6, -120}, {7, 11}}));
  ASSERT_EQ(window.samples.size(), 1u);
  const auto& [s, not_recording] = window.samples[0];
  // The flag handed on with a sample is the opposite of the window's recording state.
  EXPECT_TRUE(not_recording);
  EXPECT_EQ(s.mobile_address, 40);
  EXPECT_EQ(s.time, 123456789012ull);
  ASSERT_EQ(s.distances.size(), 3u);
  EXPECT_EQ(s.distances[0].beacon_address, 3);
  EXPECT_FLOAT_EQ(s.distances[0].distance, 2.5f);
  EXPECT_EQ(s.distances[1].beacon_address, 6);
  EXPECT_FLOAT_EQ(s.distances[1].distance, -0.12f);
  EXPECT_FLOAT_EQ(s.distances[2].distance, 0.011f);
  ASSERT_EQ(a->window.raw_packets.size(), 1u);
  // The raw packet is kept as it came, with all five entries, although the sample has only three.
  EXPECT_EQ(a->window.raw_packets[0].count, 5);

  a->window.recording = true;
  auto_map_build_feed_distances(packet(40, 2, {}));
  EXPECT_FALSE(window.samples.back().second);
  // A packet without distances still makes a sample; it is not swallowed.
  EXPECT_TRUE(window.samples.back().first.distances.empty());
}

TEST_F(abm_test, a_count_past_the_packets_entries_reads_no_further) {
  a->window.visible = true;
  std::vector<std::pair<uint8_t, int32_t>> full;
  // Addresses start at 1, since an entry with address 0 would be left out as empty and only 15
  // would arrive.
  for (int i = 1; i <= 16; ++i) full.emplace_back(uint8_t(i), 1000 * i);
  raw_distances p = packet(40, 1, full);
  // The count comes with the packet and can exceed the array, so the reader has to stop at 16
  // whatever it says.
  p.count = 200;
  auto_map_build_feed_distances(p);
  ASSERT_EQ(window.samples.size(), 1u);
  EXPECT_EQ(window.samples[0].first.distances.size(), 16u);
}

TEST_F(abm_test, orientation_packets_with_flag_bit_one_are_dropped) {
  processed_imu f{};
  f.address = 41;
  f.quaternion[0] = 10000;
  f.quaternion[3] = 0;
  auto_map_build_feed_position(f);
  EXPECT_TRUE(window.orientations.empty());
  a->window.visible = true;
  f.fusion_flags = 2;
  auto_map_build_feed_position(f);
  EXPECT_TRUE(window.orientations.empty());
  // 0x1D is binary 11101: bit one, worth 2, is the only clear one among the lowest five, so a test
  // for any flag at all would wrongly drop this packet.
  f.fusion_flags = 0x1D;  // every other bit set: taken
  f.quaternion[0] = 7071;
  f.quaternion[3] = 7071;
  auto_map_build_feed_position(f);
  ASSERT_EQ(window.orientations.size(), 1u);
  EXPECT_EQ(window.orientations[0].first, 41);
  EXPECT_EQ(window.orientations[0].second.w, 7071);
  // Equal first and last components mean a quarter turn about the vertical, 2 * atan(7071 / 7071)
  // = pi / 2. The scale of 10000 cancels out in the yaw, while w is handed on unscaled.
  EXPECT_NEAR(window.orientations[0].second.yaw, std::numbers::pi / 2, 1e-3);
}

TEST_F(abm_test, closing_the_window_clears_the_located_track) {
  a->form_closed();
  EXPECT_EQ(view.located_cleared, 1);
}

}  // namespace
}  // namespace vz::test
