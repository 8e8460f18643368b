// The radio windows' rules without a device: the hopping test's byte and channel count,
// the rate choices, the frequency guard against a band, the sweep's points and cycle, the
// chart's RSSI range and the picture names.
#include <gtest/gtest.h>

#include <vector>

#include "diagnostics/radio/spectrum_scan.h"
#include "diagnostics/radio/test_emission.h"
#include "diagnostics/radio/fake_radio_devices.h"

using namespace vz;

using sent_commands = testsupport::fake_radio_devices;

TEST(hopping_test, channel_count_and_hopping_byte_follow_the_separation) {
  struct row {
    float separation;
    int32_t channels;
    int32_t hopping_index;
    uint8_t byte;
  };
  // The byte holds the separation in tenths of a MHz above two bits of hopping index: 0.7 MHz with
  // index 1 is 7 << 2 | 1 = 29. As a float 0.7 lies slightly below its decimal value, so the
  // tenths must not be cut to 6. The channel count ignores the index, and 259 shows it needs more
  // than a byte.
  for (const row& r : std::vector<row>{{0.7f, 36, 1, 7 << 2 | 1},
                                       {1.0f, 24, 2, 10 << 2 | 2},
                                       {6.0f, 3, 2, 60 * 4 + 2},
                                       {0.1f, 259, 1, 1 << 2 | 1},
                                       {0.7f, 36, 0, 7 << 2}}) {
    EXPECT_EQ(hopping_channel_count(r.separation), r.channels) << r.separation;
    EXPECT_EQ(hopping_byte(r.separation, r.hopping_index), r.byte) << r.separation;
  }
  // The separation field has six bits: a larger separation stays at its top.
  EXPECT_EQ(hopping_byte(7.0, 0), 63 << 2);
  // No separation means no channels, not a division by zero.
  EXPECT_EQ(hopping_channel_count(0.0f), 0);
}

TEST(test_emission, a_continuous_carrier_drops_what_only_a_modulated_emission_carries) {
  emission_controls c;
  c.rate_choice = 2;
  c.carrier_sense = true;
  c.carrier_sense_dbm = -90;
  c.hopping_index = 1;
  c.separation_mhz = 1.0;
  c.tx_time_ms = 50;
  // The same controls are turned into both kinds of emission. The carrier keeps the rate's profile
  // but zeroes carrier sense, hopping and transmit time, even though all three are set.
  const test_emission ctx = emission_of(c, false);
  EXPECT_FALSE(ctx.modulated);
  EXPECT_EQ(ctx.profile_id, 3);
  EXPECT_EQ(ctx.carrier_sense_dbm, 0);
  EXPECT_EQ(ctx.hopping, 0);
  EXPECT_EQ(ctx.tx_time_ms, 0);
  const test_emission normal = emission_of(c, true);
  EXPECT_EQ(normal.carrier_sense_dbm, -90);
  // 1.0 MHz is ten tenths, with hopping index 1 in the low bits: 41.
  EXPECT_EQ(normal.hopping, 10 << 2 | 1);
  EXPECT_EQ(normal.tx_time_ms, 50);
  c.carrier_sense = false;
  // The threshold of -90 is still in the controls; with the box off it is sent as 0, so 0 stands
  // for no carrier sense.
  EXPECT_EQ(emission_of(c, true).carrier_sense_dbm, 0);
}

TEST(test_emission, rate_choices_name_their_profiles_and_find_their_caption) {
  // The profile ids do not follow the order of the choices (0, 4, 3), so a choice must go through
  // this mapping and never be sent as it is.
  EXPECT_EQ(rate_profile_id(0), 0);
  EXPECT_EQ(rate_profile_id(1), 4);
  EXPECT_EQ(rate_profile_id(2), 3);
  const std::vector<std::string> captions{"1.2 kbps", "38.4 kbps", "200 kbps (wide)", "400 kbps"};
  // The result is a position in the given captions, not a profile id: the 200 kbps choice is
  // profile 4 but entry 2 here. When no caption fits it is -1, which callers have to check before
  // using it as an index.
  EXPECT_EQ(rate_entry(captions, rate_text(0)), 1);
  EXPECT_EQ(rate_entry(captions, rate_text(1)), 2);
  EXPECT_EQ(rate_entry(captions, rate_text(2)), 3);
  EXPECT_EQ(rate_entry({"1.2 kbps"}, rate_text(1)), -1);
}

TEST(frequency_guard, keeps_the_frequency_within_the_band_of_the_unit) {
  frequency_guard g;
  g.last_accepted = 921.3f;
  const radio_band band{902.0f, 928.0f};
  // Both limits belong to the band. Every accepted value becomes the new fallback, so the order
  // counts: 915.5 comes last and is what the refused 928.1 falls back to, not the 921.3 set at the
  // start.
  for (float inside : {902.0f, 928.0f, 915.5f}) {
    const auto r = g.check(inside, band);
    EXPECT_TRUE(r.accepted) << inside;
    EXPECT_EQ(r.shown, inside);
  }
  const auto refused = g.check(928.1f, band);
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.shown, 915.5f);  // back to the last one accepted
  EXPECT_EQ(g.last_accepted, 915.5f);
  // No band profile for the unit: anything goes.
  EXPECT_TRUE(g.check(433.0f, std::nullopt).accepted);
  // Without a band the value is still remembered, so a later refusal would go back to 433.
  EXPECT_EQ(g.last_accepted, 433.0f);
}

TEST(frequency_guard, a_new_band_moves_a_frequency_outside_it_to_its_lower_limit) {
  frequency_guard g;
  EXPECT_EQ(g.refresh(radio_band{902.0f, 928.0f}, 921.3f), std::nullopt);  // inside
  // A result means the frequency has to move, nullopt that it may stay. 921.3 lies above the new
  // band, yet it goes to the lower limit 863 and not to the nearer 870.
  EXPECT_EQ(g.refresh(radio_band{863.0f, 870.0f}, 921.3f), 863.0f);
  EXPECT_EQ(g.cached, (radio_band{863.0f, 870.0f}));
  // The same limits again change nothing, even for a frequency outside them.
  EXPECT_EQ(g.refresh(radio_band{863.0f, 870.0f}, 921.3f), std::nullopt);
  EXPECT_EQ(g.refresh(std::nullopt, 921.3f), std::nullopt);
}

TEST(spectrum_scan, points_run_from_start_to_finish_at_the_step) {
  // Both ends are included: 52 steps of 1 MHz make 53 points. Each starts at -80 dBm, which a
  // point keeps until a sample reaches it.
  const auto p = scan_points(412.0f, 464.0f, 1.0f);
  ASSERT_EQ(p.size(), 53u);
  EXPECT_EQ(p.front().frequency_mhz, 412.0f);
  EXPECT_EQ(p.back().frequency_mhz, 464.0f);
  for (const scan_point& s : p) EXPECT_EQ(s.rssi_dbm, -80.0f);
  EXPECT_TRUE(scan_points(464.0f, 412.0f, 1.0f).empty());
  EXPECT_EQ(scan_points(412.0f, 412.0f, 1.0f).size(), 1u);
  // A step that would never reach the finish gives no points rather than no end.
  EXPECT_TRUE(scan_points(412.0f, 464.0f, 0.0f).empty());
  EXPECT_TRUE(scan_points(412.0f, 464.0f, -1.0f).empty());
}

TEST(spectrum_scan, each_acknowledged_point_takes_the_next_sample_and_the_sweep_wraps) {
  sent_commands dev;
  spectrum_scan scan(dev);
  scan.rebuild(412.0f, 414.0f, 1.0f);
  EXPECT_EQ(scan.sample(-50), -1);  // stopped: nothing
  EXPECT_TRUE(dev.scans.empty());
  // Starting only arms the sweep. The next sample carries no reading for a point and merely
  // triggers the first command.
  scan.set_running(true, true);
  EXPECT_TRUE(dev.scans.empty());  // nothing at once
  EXPECT_EQ(scan.sample(-99), -1);  // not acknowledged yet: the command goes out
  scan.acknowledged();
  // One sample does two things: it is stored for the acknowledged point and sends the command for
  // the next one.
  EXPECT_EQ(scan.sample(-50), 0);
  scan.acknowledged();
  EXPECT_EQ(scan.sample(-60), 1);
  scan.acknowledged();
  EXPECT_EQ(scan.sample(-70), 2);
  // Three points but four commands, since the sample that fills 414 already tunes back to 412.
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f, 413.0f, 414.0f, 412.0f}));
  EXPECT_EQ(scan.current(), 0);
  std::vector<float> rssi;
  for (const scan_point& p : scan.points()) rssi.push_back(p.rssi_dbm);
  EXPECT_EQ(rssi, (std::vector<float>{-50.0f, -60.0f, -70.0f}));
}

TEST(spectrum_scan, a_failed_command_skips_its_point_which_keeps_its_value) {
  sent_commands dev;
  spectrum_scan scan(dev);
  scan.rebuild(412.0f, 414.0f, 1.0f);
  scan.set_running(true, true);
  scan.sample(-99);
  // A failure moves on to the next point but sends nothing itself; 413 goes out with the following
  // sample. 412 is not retried until the sweep comes round again, so it keeps its -80.
  scan.failed();  // 412 skipped
  scan.sample(-99);
  scan.acknowledged();
  EXPECT_EQ(scan.sample(-40), 1);
  EXPECT_EQ(scan.points()[0].rssi_dbm, -80.0f);
  EXPECT_EQ(scan.points()[1].rssi_dbm, -40.0f);
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f, 413.0f, 414.0f}));
}

TEST(spectrum_scan, a_command_awaiting_its_answer_is_not_sent_again_until_it_seems_lost) {
  sent_commands dev;
  spectrum_scan scan(dev);
  scan.rebuild(412.0f, 414.0f, 1.0f);
  scan.set_running(true, true);
  // The first of these samples sends 412 and the others only wait for its answer. The sample after
  // the loop finds the wait used up and sends the same point again.
  for (int i = 0; i < spectrum_scan::kResendAfterSamples; ++i) scan.sample(-99);
  EXPECT_EQ(dev.scans.size(), 1u);
  scan.sample(-99);
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f, 412.0f}));
  // A command the device could not take now is tried again with the next sample.
  dev.accept = false;
  // The last sample of this loop attempts the resend and is refused. A refusal does not start the
  // wait over, so the very next sample gets the third command through.
  for (int i = 0; i < spectrum_scan::kResendAfterSamples; ++i) scan.sample(-99);
  dev.accept = true;
  scan.sample(-99);
  EXPECT_EQ(dev.scans.size(), 3u);
}

TEST(spectrum_scan, without_points_or_target_nothing_is_sent) {
  sent_commands dev;
  spectrum_scan scan(dev);
  // Two separate reasons to stay quiet: first a reversed range without points, where an
  // acknowledgement must not move the index, then real points with the target gone.
  scan.rebuild(464.0f, 412.0f, 1.0f);
  scan.set_running(true, true);
  scan.acknowledged();
  scan.sample(-50);
  EXPECT_EQ(scan.current(), 0);
  scan.rebuild(412.0f, 414.0f, 1.0f);
  dev.target = false;
  scan.sample(-50);
  EXPECT_TRUE(dev.scans.empty());
}

TEST(spectrum_scan, the_stop_goes_out_once_whoever_stops_the_sweep) {
  sent_commands dev;
  spectrum_scan scan(dev);
  scan.rebuild(412.0f, 414.0f, 1.0f);
  // START then STOP: the stop at once; its own answer sends no other.
  scan.set_running(true, true);
  scan.sample(-99);
  // A frequency of 0 is the stop command. The second argument decides whether it goes out now or
  // is left for the next answer.
  scan.set_running(false, true);
  // One answer belongs to 412 and the other to the stop; neither may send a second stop.
  scan.acknowledged();
  scan.acknowledged();
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f, 0.0f}));
  // Closing the window stops without a command: the next answer sends the stop, once.
  dev.scans.clear();
  scan.set_running(true, true);
  scan.sample(-99);
  scan.set_running(false, false);
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f}));
  // The late answer finds the sweep stopped with its stop still owed and sends the 0. After that
  // the debt is settled, so neither another answer nor a sample sends more.
  scan.acknowledged();
  scan.acknowledged();
  scan.sample(-99);
  EXPECT_EQ(dev.scans, (std::vector<float>{412.0f, 0.0f}));
}

TEST(rssi_range, a_crossed_range_puts_the_other_end_back) {
  struct row {
    rssi_range in;
    bool min_edited;
    rssi_range out;
  };
  // When the edited end crosses the other, the other goes to its limit: a maximum of -90 under a
  // minimum of -80 resets the minimum to -100, and a minimum of -50 over a maximum of -60 resets
  // the maximum to 0. Equal ends do not count as crossed.
  for (const row& r : std::vector<row>{{{-80, -90}, false, {-100, -90}},
                                       {{-50, -60}, true, {-50, 0}},
                                       {{-90, -20}, true, {-90, -20}},
                                       {{-70, -70}, false, {-70, -70}}}) {
    EXPECT_EQ(rssi_range_after_edit(r.in, r.min_edited), r.out) << r.in.min_dbm << " " << r.in.max_dbm;
  }
}

TEST(radio_spectrum_picture, names_carry_the_date_address_and_counter) {
  // The widths are minimums: address 3 is padded to 03 and counter 0 to 000, while 255 and 1234
  // are written in full, so names stay distinct past 999.
  EXPECT_EQ(radio_spectrum_picture_name("2026_12_15", 3, 0), "radio_spectrum_2026_12_15_n03_000.png");
  EXPECT_EQ(radio_spectrum_picture_name("2026_12_15", 255, 1234), "radio_spectrum_2026_12_15_n255_1234.png");
}
