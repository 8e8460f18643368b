/*
 * Checks the pair distance logic without a window: the ring that filters and averages distances,
 * the validation of the two chosen beacons, the acceptance of dumps and the display texts. In the
 * model, validate_pair turns the two boxes and the direction into a pair and a status,
 * measurement_request builds the request from that pair, and take_rcv_dump judges an answer by the
 * request, the pair, the status and the bytes taken before, so the tests call them in that order.
 * The ring tests feed values one after another, because each result depends on what the ring
 * already holds.
 */
#include "diagnostics/pairdist/pair_distance.h"

#include <gtest/gtest.h>

#include <map>

#include "support/pairdist_devices_base.h"
#include "tessaro.h"

namespace vz {
namespace {

// ---- ring: filtering and averaging ----

struct ring_case {
  const char* name;
  bool averaging;
  bool filtering;
  int32_t size;
  std::vector<float> inputs;
  // The expected fields describe the result of the last input only; the earlier inputs just fill
  // the ring.
  float last_value;
  bool last_rejected;
  bool last_shown;
};

TEST(PairDistanceRing, FilterAndAverageTable) {
  // Examples: with filter and averaging on, 10, 10.2 and 20 give (10 + 10.2) / 2 = 10.1, since the
  // rejected 20 stays out of the mean; with the filter off, 10 and 20 give 15. With averaging off,
  // 10.4 is within 0.5 of 10 and accepted, and stays the value when 30 is rejected.
  const ring_case cases[] = {
      {"averaging mean of accepted", true, true, 10, {10, 10.2f, 10.4f}, 10.2f, false, true},
      {"outlier rejected, mean unchanged", true, true, 10, {10, 10.2f, 20}, 10.1f, true, true},
      {"filter off keeps outlier in mean", true, false, 10, {10, 20}, 15, false, true},
      {"filter only: newest accepted after outlier", false, true, 10, {10, 11.f - 0.6f, 30}, 10.4f, true, true},
      {"neither: the raw value", false, false, 10, {10, 30}, 30, false, true},
      // Width is strict: exactly 0.5 away is rejected.
      {"strictly less than width", false, true, 10, {10, 10.5f}, 10, true, true},
      // Size 1: compared with the single previous value if that was accepted.
      {"size one follows previous", true, true, 1, {10, 10.3f, 10.6f}, 10.6f, false, true},
      {"size one rejects jump", true, true, 1, {10, 12}, 12, true, true},
  };
  for (const ring_case& c : cases) {
    // A new ring for each row, so no case inherits values from the one before.
    pair_distance_ring r;
    r.averaging_on = c.averaging;
    r.filtering_on = c.filtering;
    r.averaging_size = c.size;
    filtered_distance f;
    for (float d : c.inputs) f = r.filter_distance(d);
    EXPECT_NEAR(f.value, c.last_value, 1e-4) << c.name;
    EXPECT_EQ(f.rejected, c.last_rejected) << c.name;
    EXPECT_EQ(f.shown, c.last_shown) << c.name;
  }
}

TEST(PairDistanceRing, SizeOneAfterRejectionShowsRejectedValueOnly) {
  // Averaging size 1 with a rejected value held: no accepted value, the raw value shows,
  // and the next one is taken unfiltered.
  pair_distance_ring r;
  // The filter is not switched on here: the test relies on a new ring having it on.
  r.averaging_size = 1;
  r.filter_distance(10);
  EXPECT_TRUE(r.filter_distance(12).rejected);
  // 30 is 18 away from 12, yet it passes: the rejected 12 has overwritten the accepted 10 in the
  // only slot, which leaves nothing to compare with.
  EXPECT_FALSE(r.filter_distance(30).rejected);
}

TEST(PairDistanceRing, FilterOnlyWithNothingAcceptedShowsNothing) {
  pair_distance_ring r;
  r.averaging_on = false;
  r.averaging_size = 1;
  r.filter_distance(10);
  // The rejected 20 takes the only slot from the accepted 10. With averaging off there is then no
  // accepted value left to give, so shown is false, whereas with averaging on the raw value is
  // shown.
  const filtered_distance f = r.filter_distance(20);
  EXPECT_TRUE(f.rejected);
  EXPECT_FALSE(f.shown);
}

TEST(PairDistanceRing, FirstValueAfterClearIsAccepted) {
  pair_distance_ring r;
  r.filter_distance(10);
  r.filter_distance(10);
  r.clear_ring();
  EXPECT_EQ(r.ring_count(), 0);
  // 50 is 40 away from the earlier tens, so it could not pass if the clear had left either of them
  // to compare with.
  const filtered_distance f = r.filter_distance(50);
  EXPECT_FALSE(f.rejected);
  EXPECT_FLOAT_EQ(f.value, 50);
}

TEST(PairDistanceRing, WrapsAtAveragingSizeAndListsNewestFirst) {
  pair_distance_ring r;
  r.averaging_size = 3;
  r.filtering_on = true;
  // The first three values fill slots 0 to 2 and 1.2 wraps round to slot 0. The rejected 5.0 still
  // takes up a slot and counts towards ring_count.
  for (float d : {1.0f, 1.1f, 5.0f, 1.2f}) r.filter_distance(d);
  EXPECT_EQ(r.ring_count(), 3);
  // 1.0 was overwritten; 5.0 was rejected and lists as an empty line.
  EXPECT_EQ(r.buffer_lines(), (std::vector<std::string>{"1.200", "", "1.100"}));
  float last = 0;
  ASSERT_TRUE(r.last_accepted(last));
  EXPECT_FLOAT_EQ(last, 1.2f);
}

TEST(PairDistanceRing, LoweredSizeRewindsTheWriteIndex) {
  pair_distance_ring r;
  // With the filter on, the steps of 1 would be rejected and would list as empty lines, hiding
  // which slots are in use.
  r.filtering_on = false;
  for (int i = 0; i < 6; ++i) r.filter_distance(float(i));
  // Six writes have left the write index at 6, beyond the new size of 2. Values stored outside the
  // first two slots must no longer be counted or listed.
  r.averaging_size = 2;
  r.filter_distance(100);  // written at index 6, then the index returns to 0
  EXPECT_EQ(r.ring_count(), 2);
  r.filter_distance(200);  // index 0
  r.filter_distance(300);  // index 1
  EXPECT_EQ(r.buffer_lines(), (std::vector<std::string>{"300.000", "200.000"}));
}

// ---- pair validation ----

class table_devices : public testsupport::pairdist_devices_base {
 public:
  bool exists = true;
  std::map<int32_t, pair_unit> units;
  bool list_exists() override { return exists; }
  pair_unit unit_at(int32_t a) override {
    // Looks up with find, because operator[] would add the unknown address to the map. The default
    // pair_unit stands for a unit that is not there.
    auto it = units.find(a);
    return it == units.end() ? pair_unit{} : it->second;
  }
  void add(uint8_t a, bool active = true, bool sleeping = false, bool modem = false) {
    units[a] = {true, active, sleeping, modem, a};
  }
  float factor = 1;
  float distance_range_factor() override { return factor; }
  // Doubling instead of returning the value unchanged makes it visible in the expected distance
  // that the model applied this scale.
  float scale_by_speed_of_sound(float m) override { return 2 * m; }
};

// In mode 1 a missing unit in the first box is named as not found, while a missing one in the
// second box gives "Beacons not selected". An inactive unit is reported as not found in either
// box.
TEST(PairDistanceModel, ValidationStatusTable) {
  table_devices devices;
  devices.add(1);
  devices.add(2);
  devices.add(3, false);
  devices.add(4, true, true);
  devices.add(5, true, false, true);
  struct row {
    int32_t first, second, mode;
    const char* status;
  } rows[] = {
      {1, 2, 1, ""},
      {2, 1, 0, ""},
      {9, 2, 1, "Beacon N009 not found"},
      {3, 2, 1, "Beacon N003 not found"},
      {1, 9, 1, "Beacons not selected"},
      {1, 4, 1, "Beacon N004 is sleeping"},
      {1, 4, 0, "Beacon N004 is sleeping"},
      {1, 3, 1, "Beacon N003 not found"},
      {5, 1, 1, "Modem can't be used"},
      {1, 5, 1, "Modem can't be used"},
      {2, 2, 1, "Same beacon for receive and transmit"},
  };
  for (const row& r : rows) {
    // A new model for each row, so a status left by the previous pair cannot satisfy the check.
    pair_distance_model m;
    m.first_beacon = r.first;
    m.second_beacon = r.second;
    m.direction_mode = r.mode;
    m.validate_pair(devices);
    EXPECT_EQ(m.status, r.status) << r.first << "/" << r.second << " mode " << r.mode;
  }
}

TEST(PairDistanceModel, DirectionChoosesTransmitterAndRequest) {
  table_devices devices;
  devices.add(7);
  devices.add(8);
  pair_distance_model m;
  m.first_beacon = 7;
  m.second_beacon = 8;
  // Both directions run on the same model, so the second validation must replace the pair left by
  // the first. Mode 1 makes the first box, 7, the transmitter; mode 0 makes it the receiver.
  for (int32_t mode : {1, 0}) {
    m.direction_mode = mode;
    m.validate_pair(devices);
    ASSERT_TRUE(m.pair.set);
    EXPECT_EQ(m.pair.transmitter, mode == 1 ? 7 : 8);
    EXPECT_EQ(m.pair.receiver, mode == 1 ? 8 : 7);
    ultrasound_rcv_request q{};
    // A value planted to prove that measurement_request overwrites the field with 0 and does not
    // just leave it alone.
    q.receiver = 99;
    ASSERT_TRUE(m.measurement_request(q));
    EXPECT_EQ(q.mode, 2);
    EXPECT_EQ(q.channel, m.pair.transmitter);
    EXPECT_EQ(q.receiver, 0);
    EXPECT_EQ(q.start_flag_a + q.start_flag_b + q.options, 0u);
  }
}

TEST(PairDistanceModel, NoListLeavesStateAndStatusDropsThePair) {
  table_devices devices;
  devices.exists = false;
  pair_distance_model m;
  // A marker no validation produces: it survives only if validate_pair returns without touching
  // the status when there is no list.
  m.status = "x";
  m.validate_pair(devices);
  EXPECT_EQ(m.status, "x");
  devices.exists = true;
  devices.add(1);
  m.first_beacon = m.second_beacon = 1;
  m.validate_pair(devices);
  // The same beacon in both boxes has set a status, so this step clears the pair, and without a
  // pair measurement_request returns false.
  m.drop_pair_on_status();
  EXPECT_FALSE(m.pair.set);
  ultrasound_rcv_request q{};
  EXPECT_FALSE(m.measurement_request(q));
}

// ---- dumps ----

TEST(PairDistanceModel, DumpsOfOtherPairsAndRepeatsAreIgnored) {
  table_devices devices;
  devices.add(1);
  devices.add(2);
  pair_distance_model m;
  m.first_beacon = 1;
  m.second_beacon = 2;
  m.validate_pair(devices);
  ultrasound_rcv_request q{};
  ASSERT_TRUE(m.measurement_request(q));
  ultrasound_rcv_data d{};
  // Millimetres: 12345 is 12.345 m, and with the range factor 2 and the fake's speed scale 2 the
  // distance becomes 49.38 m.
  d.info8 = 12345;
  d.info21 = 5;
  // Longer than the 256 compared bytes, so that a change at index 255 and one at index 256 can be
  // told apart.
  uint8_t raw[300] = {1, 2, 3};
  devices.factor = 2;

  pair_dump_news n = m.take_rcv_dump(2, q, d, raw, sizeof raw, devices);
  ASSERT_TRUE(n.taken);
  EXPECT_NEAR(n.distance_m, 12.345 * 2 * 2, 1e-3);  // range factor, then the speed scale
  EXPECT_FLOAT_EQ(n.quality, 50);
  EXPECT_FALSE(m.take_rcv_dump(2, q, d, raw, sizeof raw, devices).taken) << "same bytes again";
  raw[255] = 9;
  EXPECT_TRUE(m.take_rcv_dump(2, q, d, raw, sizeof raw, devices).taken);
  raw[256] = 9;  // beyond the compared bytes
  EXPECT_FALSE(m.take_rcv_dump(2, q, d, raw, sizeof raw, devices).taken);
  // Makes the bytes new again, so the refusal below can come only from the request's channel,
  // which no longer matches the pair's transmitter.
  raw[0] = 7;
  ultrasound_rcv_request other = q;
  other.channel = 3;
  EXPECT_FALSE(m.take_rcv_dump(2, other, d, raw, sizeof raw, devices).taken) << "other transmitter";
  // A short dump is compared as if padded with zeros, never read beyond its end.
  const uint8_t small[2] = {4, 4};
  EXPECT_TRUE(m.take_rcv_dump(2, q, d, small, sizeof small, devices).taken);
  m.status = "Beacons not selected";
  // New bytes once more: the dump would be taken if the status were empty.
  raw[0] = 8;
  EXPECT_FALSE(m.take_rcv_dump(2, q, d, raw, sizeof raw, devices).taken);
}

TEST(PairDistanceTexts, QualityDistanceAndGauge) {
  // Each unit of signal is worth 10 %, capped at 100 %: 3 gives 30, while 10 and 65535 both give
  // 100.
  EXPECT_FLOAT_EQ(quality_of_signal(10), 100);
  EXPECT_FLOAT_EQ(quality_of_signal(65535), 100);
  EXPECT_FLOAT_EQ(quality_of_signal(3), 30);
  EXPECT_EQ(quality_text(50), "050 %");
  EXPECT_EQ(quality_text(100), "100 %");
  EXPECT_EQ(quality_text(0), "000 %");
  EXPECT_EQ(distance_text(12.3456f), "12.346 m");
  EXPECT_EQ(gauge_green_columns(200, 50), 100);
  // Half of 3 columns is 1.5, which rounds up to 2.
  EXPECT_EQ(gauge_green_columns(3, 50), 2);
  EXPECT_EQ(gauge_green_columns(200, 0), 0);
}

TEST(PairDistanceModel, ConcernsBothBoxes) {
  pair_distance_model m;
  m.first_beacon = 4;
  m.second_beacon = 9;
  // The two addresses may come in either order, but both boxes must be matched: 4 and 4 fails
  // because 9 is left out.
  EXPECT_TRUE(m.concerns(4, 9));
  EXPECT_TRUE(m.concerns(9, 4));
  EXPECT_FALSE(m.concerns(4, 5));
  EXPECT_FALSE(m.concerns(4, 4));
}

}  // namespace
}  // namespace vz
