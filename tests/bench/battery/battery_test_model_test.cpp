// The battery test's model on a stepped clock: which rows a group has, which samples
// count, when the first average and the ten minutes fall, the rate and the verdict, the
// row texts, the progress and the picture's name.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "bench/battery/battery_test.h"

using namespace vz;

namespace {

constexpr double kT0 = 46000.5;  // a day-based date-time, noon
constexpr double kSecond = 1.0 / 86400;
constexpr double kMinute = 60 * kSecond;

// A test of the group started at kT0 with the modem's confirmation in, sampling from 31 s.
struct started {
  explicit started(int32_t group = 1, bool discharge = true) {
    model.set_running_group(group, discharge);
    model.start(kT0);
    model.modem_settings_written();
  }
  // n samples of v mV for the address, one a second from t on; the effect of the last.
  battery_sample_effect feed(uint8_t address, int32_t v, double& t, int n) {
    battery_sample_effect e;
    for (int i = 0; i < n; ++i, t += kSecond) e = model.add_sample(address, v, t);
    return e;
  }
  tbattery_test model;
};

}  // namespace

TEST(battery_groups, each_group_covers_twenty_five_addresses_and_the_last_ends_at_254) {
  struct row {
    int32_t group, first, last;
  };
  for (const row r : {row{1, 1, 25}, row{2, 26, 50}, row{10, 226, 250}, row{11, 251, 254}}) {
    EXPECT_EQ(battery_group_first(r.group), r.first) << r.group;
    EXPECT_EQ(battery_group_last(r.group), r.last) << r.group;
  }
  started s(11);
  for (int32_t i = 0; i < kBatteryRows; ++i) {
    if (i < 4) {
      ASSERT_TRUE(s.model.row(i).address.has_value());
      EXPECT_EQ(*s.model.row(i).address, 251 + i);
    } else {
      EXPECT_FALSE(s.model.row(i).address.has_value()) << i;
      EXPECT_EQ(s.model.row_text(i, std::string("ABCDEF")), std::string()) << i;
    }
  }
}

TEST(battery_samples, a_sample_counts_only_while_the_test_runs_confirmed_past_the_gate_at_3000_mv_or_more) {
  struct row {
    const char* what;
    bool confirmed;
    double at;
    int32_t mv;
    uint8_t address;
    bool taken;
  };
  for (const row r : {row{"taken", true, kT0 + 31 * kSecond, 3700, 5, true},
                      row{"modem not confirmed", false, kT0 + 31 * kSecond, 3700, 5, false},
                      row{"inside the 30 s hold", true, kT0 + 29 * kSecond, 3700, 5, false},
                      row{"below 3000 mV", true, kT0 + 31 * kSecond, 2999, 5, false},
                      row{"exactly 3000 mV", true, kT0 + 31 * kSecond, 3000, 5, true},
                      row{"outside the group", true, kT0 + 31 * kSecond, 3700, 26, false}}) {
    tbattery_test m;
    m.set_running_group(1, true);
    m.start(kT0);
    if (r.confirmed) m.modem_settings_written();
    EXPECT_EQ(m.add_sample(r.address, r.mv, r.at).row >= 0, r.taken) << r.what;
  }
  tbattery_test idle;
  EXPECT_LT(idle.add_sample(5, 3700, kT0).row, 0);
}

TEST(battery_samples, a_device_changing_holds_every_sample_thirty_seconds) {
  started s;
  double t = kT0 + 40 * kSecond;
  EXPECT_GE(s.model.add_sample(3, 3700, t).row, 0);
  s.model.hold_sampling(t);
  EXPECT_LT(s.model.add_sample(4, 3700, t + 29 * kSecond).row, 0);
  EXPECT_GE(s.model.add_sample(4, 3700, t + 31 * kSecond).row, 0);
}

TEST(battery_samples, the_sixteenth_voltage_makes_the_baseline_truncated_and_starts_time_zero) {
  started s;
  double t = kT0 + 31 * kSecond;
  for (int32_t i = 0; i < 15; ++i) {
    const battery_sample_effect e = s.model.add_sample(7, 3700 + i, t);
    EXPECT_FALSE(e.point) << i;
    t += kSecond;
  }
  EXPECT_EQ(s.model.time_zero(), 0);
  const battery_sample_effect e = s.model.add_sample(7, 3715, t);
  ASSERT_TRUE(e.point);
  EXPECT_EQ(e.minutes, 0);
  EXPECT_EQ(e.change, 0);
  EXPECT_EQ(s.model.row(6).baseline, 3707);  // 59320 / 16 = 3707.5
  EXPECT_DOUBLE_EQ(s.model.time_zero(), t);
  // The ring turns over: the next average drops the oldest voltage.
  t += kSecond;
  const battery_sample_effect next = s.model.add_sample(7, 3716, t);
  EXPECT_EQ(s.model.row(6).average, 3708);  // 59336 / 16
  EXPECT_EQ(next.change, 1);
}

TEST(battery_samples, the_first_device_sets_time_zero_and_the_test_ends_at_the_next_sample_after_ten_minutes) {
  started s;
  double t = kT0 + 31 * kSecond;
  s.feed(1, 3800, t, 16);
  const double zero = s.model.time_zero();
  ASSERT_GT(zero, 0);
  s.feed(2, 3800, t, 16);
  EXPECT_DOUBLE_EQ(s.model.time_zero(), zero);
  // Not yet past them.
  EXPECT_FALSE(s.model.add_sample(1, 3800, zero + 10 * kMinute - kSecond / 10).ended);
  // Any accepted sample past them ends the test, also from outside the group.
  EXPECT_TRUE(s.model.add_sample(200, 3800, zero + 10 * kMinute + kSecond).ended);
  // A sample that does not count ends nothing.
  EXPECT_FALSE(s.model.add_sample(1, 2000, zero + 11 * kMinute).ended);
}

TEST(battery_rate, falling_voltages_fit_their_rate_and_the_verdict_follows_the_mode_limits) {
  started s;
  double t = kT0 + 31 * kSecond;
  const double start = t;
  // Three devices over eleven minutes, a voltage a second each: 20 mV and 2 mV per 10
  // minutes down, and a full battery falling 200 mV per 10 minutes.
  battery_sample_effect e;
  for (int n = 0; n < 11 * 60 && !e.ended; ++n, t += kSecond) {
    const double minutes = (t - start) / kMinute;
    s.model.add_sample(1, int32_t(std::lround(3800 - 2.0 * minutes)), t);
    s.model.add_sample(2, int32_t(std::lround(3800 - 0.2 * minutes)), t);
    e = s.model.add_sample(3, int32_t(std::lround(4500 - 20.0 * minutes)), t);
  }
  ASSERT_TRUE(e.ended);
  s.model.set_running_group(0, true);
  s.model.stop();
  s.model.mark_finished();
  ASSERT_TRUE(s.model.row(0).rate_valid);
  EXPECT_NEAR(s.model.row(0).rate, -20, 1);
  // 2 mV in ten minutes is a step or two of the truncated average: clearly slower than 5.
  EXPECT_GT(s.model.row(1).rate, -5);
  EXPECT_LT(s.model.row(1).rate, 0);
  EXPECT_NEAR(s.model.row(2).rate, -200, 5);
  const battery_limits limits;
  EXPECT_EQ(s.model.row_verdict(0, limits), battery_verdict::pass);
  EXPECT_EQ(s.model.row_verdict(1, limits), battery_verdict::fail);
  EXPECT_EQ(s.model.row_verdict(2, limits), battery_verdict::pass);  // above 4100 mV
  EXPECT_EQ(s.model.row_verdict(3, limits), battery_verdict::none);  // no samples
  EXPECT_EQ(s.model.progress(), 100);
}

TEST(battery_rate, the_verdict_takes_the_lower_bound_in_and_leaves_the_upper_out) {
  struct row {
    bool discharge;
    double rate;
    int32_t average;
    bool passes;
  };
  const battery_limits defaults;  // discharge -80 .. -5, charge 6 .. 150
  for (const row r : {row{true, -5, 3800, false}, row{true, -6, 3800, true}, row{true, -80, 3800, true},
                      row{true, -80.5, 3800, false}, row{true, 0, 3800, false}, row{true, 0, 4101, true},
                      row{true, 0, 4100, false}, row{false, 6, 3800, true}, row{false, 5.9, 3800, false},
                      row{false, 149.9, 3800, true}, row{false, 150, 3800, false}}) {
    EXPECT_EQ(battery_rate_passes(defaults, r.discharge, r.rate, r.average), r.passes)
        << (r.discharge ? "discharge " : "charge ") << r.rate << " at " << r.average;
  }
  battery_limits wider;
  wider.speed_discharge = 10;
  wider.limit_discharge = 2.0;  // -20 .. -5
  EXPECT_TRUE(battery_rate_passes(wider, true, -20, 3800));
  EXPECT_FALSE(battery_rate_passes(wider, true, -21, 3800));
}

TEST(battery_rows, a_row_shows_its_address_then_unit_baseline_and_rate_once_it_has_an_average) {
  started s;
  const std::optional<std::string> cpu = std::string("0A0B0C");
  EXPECT_EQ(s.model.row_text(4, cpu), "05");
  double t = kT0 + 31 * kSecond;
  s.feed(5, 3712, t, 16);
  // The sample that sets time zero leaves the texts as they were until the next one.
  EXPECT_EQ(s.model.row_text(4, cpu), std::nullopt);
  s.feed(5, 3712, t, 1);
  EXPECT_EQ(s.model.row_text(4, cpu), "05, 0A0B0C, 3.71");
  EXPECT_EQ(s.model.row_text(4, std::nullopt), "05, 3.71");
  // Another device's text in the same group waits for its own ring.
  EXPECT_EQ(s.model.row_text(0, cpu), "01");
  // Past a minute and five seconds after the last fit, the rate joins the text.
  s.feed(5, 3712, t, 70);
  ASSERT_TRUE(s.model.row(4).rate_valid);
  EXPECT_EQ(s.model.row_text(4, cpu), "05, 0A0B0C, 3.71, 0");
}

TEST(battery_progress, the_bar_fills_over_ten_and_a_half_minutes_and_shows_the_elapsed_time) {
  started s;
  s.model.update_progress(kT0 + 5 * kMinute + 15 * kSecond);
  EXPECT_NEAR(s.model.progress(), 50, 1e-3);
  EXPECT_EQ(s.model.progress_text(), "05:15");
  s.model.set_running_group(0, true);
  s.model.stop();
  EXPECT_EQ(s.model.progress(), 0);
  EXPECT_EQ(s.model.progress_text(), "");
}

TEST(battery_picture, the_name_carries_the_date_the_group_and_the_counter_in_three_digits) {
  tbattery_test m;
  EXPECT_EQ(m.picture_name("2026_12_15", 0), "");
  struct row {
    int32_t group, counter;
    const char* name;
  };
  for (const row r : {row{2, 0, "battery_2026_12_15_n026_n050_000.png"},
                      row{11, 7, "battery_2026_12_15_n251_n254_007.png"},
                      row{1, 123, "battery_2026_12_15_n001_n025_123.png"}}) {
    m.set_running_group(r.group, true);
    m.set_running_group(0, true);  // the group stays the last started after a stop
    EXPECT_EQ(m.picture_name("2026_12_15", r.counter), r.name);
  }
  m.forget_last_group();
  EXPECT_EQ(m.picture_name("2026_12_15", 0), "");
}
