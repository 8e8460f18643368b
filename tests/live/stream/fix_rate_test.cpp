// The fix rate from the device stamps, its staleness from the arrival ticks, and the
// own-fix accounting.
#include <gtest/gtest.h>

#include "live/live_fixture.h"
#include "wire/bytes.h"

using namespace vz;
using namespace livetest;

namespace {

// Feeds fixes to a rate store and checks what it reports. The rate tests call the fixture's own
// store with chosen stamps and arrival ticks. The own-fix tests build raw packets and pass them to
// the shared store from fix_rates(), where accounting comes first and a flush then hands the fixes
// to the map and the outputs.
class fix_rate_test : public live_test {
 protected:
  // Five fixes 100 ms apart, each arriving 30 ms after its stamp.
  void five_fixes() {
    for (int i = 0; i < 5; ++i) store.fix_rate_add(0, 7, kFirst + 100 * i, kFirst + 100 * i + 30);
  }
  static constexpr int64_t kFirst = 10000;
  // Arrival of the fifth fix, 10430; it must follow any change to five_fixes, since the stale
  // limit is tested to the millisecond from it.
  static constexpr int64_t kNewestArrival = kFirst + 400 + 30;
  fix_rate_store store;
};

// Fills a 47-byte packet, little-endian, with every field not set here left at zero. The 1234 at
// byte 14 is in thousandths and is read back as x = 1.234.
std::vector<uint8_t> own_fix_packet(uint8_t address, int64_t stamp, uint8_t fix_flags) {
  std::vector<uint8_t> p(47, 0);
  p[0] = 0xFF, p[1] = 'G', p[2] = 0x8A, p[3] = 0x00;
  p[5] = address;
  tessaro::store_le<int64_t>(p.data() + 6, stamp);
  tessaro::store_le<int32_t>(p.data() + 14, 1234);
  p[28] = fix_flags;
  return p;
}

}  // namespace

TEST_F(fix_rate_test, rate_and_staleness_of_five_fixes) {
  five_fixes();
  // Stamps 10000 to 10400 give four intervals in 400 ms, so 10 Hz; a silence of 40 ms is shorter
  // than one interval and does not lower it.
  const trate_result r = store.fix_rate_result(0, 7, kNewestArrival + 40, 5, 1000);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.n, 5);
  EXPECT_EQ(r.span, 400);
  EXPECT_DOUBLE_EQ(r.rate, 10.0);
  EXPECT_EQ(r.text, "");

  // At exactly 1000 ms the result is still valid, but the silence already pulls the rate down; one
  // millisecond more makes it stale.
  const trate_result late = store.fix_rate_result(0, 7, kNewestArrival + 1000, 5, 1000);
  EXPECT_TRUE(late.valid);
  EXPECT_LT(late.rate, 10.0);

  const trate_result stale = store.fix_rate_result(0, 7, kNewestArrival + 1001, 5, 1000);
  EXPECT_FALSE(stale.valid);
  EXPECT_EQ(stale.text, "stale");
}

TEST_F(fix_rate_test, never_and_one_fix) {
  EXPECT_EQ(store.fix_rate_result(0, 3, 100, 5, 1000).text, "never");
  // An address above 255 gets the same answer as one without fixes.
  EXPECT_EQ(store.fix_rate_result(0, 300, 100, 5, 1000).text, "never");
  store.fix_rate_add(0, 3, 500, 600);
  EXPECT_EQ(store.fix_rate_result(0, 3, 700, 5, 1000).text, "one fix");
}

TEST_F(fix_rate_test, a_clock_that_goes_back_empties_the_list) {
  five_fixes();
  // Stamp 50 lies before 10400 although its arrival is later. The new stamp starts the next list,
  // hence "one fix" and not "never".
  store.fix_rate_add(0, 7, 50, kNewestArrival + 10);
  EXPECT_EQ(store.fix_rate_result(0, 7, kNewestArrival + 20, 5, 1000).text, "one fix");
}

TEST_F(fix_rate_test, a_full_list_drops_its_oldest_stamp_and_refuses_an_older_one) {
  for (int i = 1; i <= 64; ++i) store.fix_rate_add(1, 2, 100 * i, 100 * i + 5);
  store.fix_rate_add_stamp(1, 2, 50);  // older than all 64: dropped
  store.fix_rate_add(1, 2, 6500, 6505);
  // Stamp 6500 pushed out 100, leaving 200 to 6500. Had the 50 restarted the list, n would be 2.
  const trate_result r = store.fix_rate_result(1, 2, 6510, 64, 1000);
  EXPECT_EQ(r.n, 64);
  EXPECT_EQ(r.span, 6500 - 200);
}

TEST_F(fix_rate_test, own_fixes_are_counted_held_and_repeats_noticed) {
  gparams().rovik_only_source = true;
  gparams().rovik_only_fallback = false;  // the modem's positions are not used
  fix_rate_store& s = fix_rates();
  auto a = own_fix_packet(21, 5000, 0x01);
  s.own_fix_account(a.data(), int(a.size()));
  s.own_fix_account(a.data(), int(a.size()));
  s.own_fix_account(a.data(), int(a.size()));
  auto b = own_fix_packet(21, 5100, 0x05);  // bit 2: not usable
  s.own_fix_account(b.data(), int(b.size()));
  auto short_one = own_fix_packet(21, 5200, 0x01);
  short_one.resize(46);
  s.own_fix_account(short_one.data(), int(short_one.size()));
  // Three copies of the first packet and one of the second; the packet of 46 bytes is not counted
  // at all.
  EXPECT_EQ(s.in, 4u);
  EXPECT_EQ(s.repeat, 2u);

  own_fix_distributor distributor;
  s.own_fix_flush(distributor);
  EXPECT_EQ(s.own_fix_counters_text(), "own_fix in=4 used=1 nopos=1 repeat=2 overflow=0");
  EXPECT_EQ(map.own_fixes.size(), 2u);
  // The fix without a usable position is passed on too, marked by flags 3 instead of 1.
  ASSERT_EQ(outputs.positions.size(), 2u);
  EXPECT_EQ(outputs.positions[0].flags, 1);
  EXPECT_EQ(outputs.positions[1].flags, 3);
  EXPECT_DOUBLE_EQ(outputs.positions[0].x, 1.234);
  EXPECT_TRUE(s.rovik_heard_within(21, true, 100));
}

TEST_F(fix_rate_test, the_rate_text_before_any_fix_and_after_some) {
  EXPECT_EQ(fix_rates().rovik_rate_text(), "Rovik rate: no data");
  for (int i = 0; i < 5; ++i) {
    auto p = own_fix_packet(8, 100000 + 100 * i, 0x01);
    fix_rates().own_fix_account(p.data(), int(p.size()));
    // The clock also advances after the last fix, which is why the diagnostics show an age of 100
    // ms.
    advance_ms(100);
  }
  EXPECT_EQ(fix_rates().rovik_rate_text(), "Rovik 8: ultrasound 10.0 Hz, fusion no data");
  // No flush has run, so used stays 0 while in is 5; an age of -1 means no fix ever came.
  EXPECT_EQ(fix_rates().rovik_rate_diagnostics(),
            "rovik=8 ultrasound=10.0Hz (n=5 span=400ms open=100ms age=100ms) fusion=no data (never, age=-1ms)"
            " | source=rovik own stamps (0x008A, 0x0085 via the RHU) N_us=5 N_fusion=25 stale_ms=1000"
            " | shown with rovik_only_source=1 | own_fix in=5 used=0 nopos=0 repeat=0 overflow=0");
}

TEST_F(fix_rate_test, own_fix_text_of_a_packet) {
  auto p = own_fix_packet(3, 42, 0x01);
  EXPECT_EQ(own_fix_text(p.data(), int(p.size())), "3,42,1.234,0.000,0.000,0,1,0,0,0.000,0.000,0.000,0");
  EXPECT_EQ(own_fix_text(p.data(), 46), "");
}

TEST_F(fix_rate_test, stamps_near_the_end_of_the_range_give_a_bounded_result) {
  store.fix_rate_add(0, 9, INT64_MAX - 100, 5);
  store.fix_rate_add(0, 9, INT64_MAX, 10);
  // Adding the 10 ms since the last arrival to the newest stamp would overflow 64 bits.
  const trate_result r = store.fix_rate_result(0, 9, 20, 5, 1000);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.span, 100);
  EXPECT_GE(r.open, 0);
}
