// The self-test's signal and spectrum of one self-receive dump, on synthesised signals of
// both sample formats (512 little-endian words at 8 us, 1024 bytes at 6 us), and on a
// dump that a simulated unit on a pseudo-terminal answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/device_events.h"
#include "devices/records/acoustics.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/sim_request_fixture.h"
#include "diagnostics/selftest/selftest_signal.h"
#include "support/devsim_process.h"
#include "support/qt_core_app.h"
#include "tessaro.h"
#include "tools/devsim/selftest_capture.h"

using namespace vz;

namespace {

using bytes = std::vector<uint8_t>;

constexpr int32_t kWordPeriod = 8, kBytePeriod = 6;

struct tone {
  double hz;
  double amplitude;  // on the 8-bit scale
};

// A dump of the given format: the sum of the tones around the zero level 128, plus noise of
// the given amplitude (8-bit scale).
bytes dump_of(bool sixteen_bit, std::vector<tone> tones, double noise = 0, uint32_t seed = 1) {
  const int32_t n = sixteen_bit ? 512 : 1024;
  const double period = (sixteen_bit ? kWordPeriod : kBytePeriod) * 1e-6;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> spread(-noise, noise);
  std::vector<double> values(size_t(n), 128.0);
  for (int32_t i = 0; i < n; ++i) {
    for (const tone& t : tones) values[size_t(i)] += t.amplitude * std::sin(2 * std::numbers::pi * t.hz * i * period);
    if (noise > 0) values[size_t(i)] += spread(random);
  }
  return devsim::selftest_samples(values, sixteen_bit);
}

ultrasound_rcv_data header_with_offset(int32_t offset_cm) {
  ultrasound_rcv_data h{};
  h.info18 = offset_cm;
  return h;
}

const ultrasound_rcv_data kNoOffset = header_with_offset(kSelftestNoOffset);

// The frequency of bin b of the 256-point spectrum.
double bin_hz(int32_t bin, int32_t period_us) { return bin / 128.0 * 1e6 / period_us / 2; }

class selftest_plot_test : public ::testing::Test {
 protected:
  void use(bool sixteen_bit) { plot.settings.sixteen_bit_samples = sixteen_bit; }
  int32_t spectrum(const bytes& d, int32_t channel = 0) {
    const bool w = plot.settings.sixteen_bit_samples;
    return plot.plot_spectrum(d, kNoOffset, w ? 512 : 1024, w ? kWordPeriod : kBytePeriod, channel);
  }
  tselftest_plot plot;
};

}  // namespace

// Each code's nominal frequency comes back as the dominant frequency, in both formats.
TEST_F(selftest_plot_test, a_tone_at_each_code_frequency_is_found_as_that_code) {
  for (bool sixteen_bit : {true, false}) {
    for (int32_t code : {1, 2, 3, 4, 5, 7, 8, 9}) {
      SCOPED_TRACE(std::to_string(code) + (sixteen_bit ? " 16-bit" : " 8-bit"));
      use(sixteen_bit);
      plot.settings.frequency_code = uint8_t(code);
      const int32_t nominal = usound_freq_code_to_hz(code);
      const int32_t f = spectrum(dump_of(sixteen_bit, {{double(nominal), 40}}));
      const double bin_width = bin_hz(1, sixteen_bit ? kWordPeriod : kBytePeriod);
      EXPECT_NEAR(f, nominal, bin_width / 2);
      EXPECT_EQ(usound_freq_nearest(f), nominal);
    }
  }
}

// During a scan the code under test gets a score from the spread of its spectrum and its
// strength: a clean tone scores lower (better) than the same tone in noise, and a tone
// exactly on one bin scores 4000 / its magnitude (amplitude / 2).
TEST_F(selftest_plot_test, a_scan_scores_the_code_under_test_and_a_clean_tone_scores_best) {
  use(true);
  plot.settings.single_round = false;
  plot.settings.frequency_code = 1;
  const double on_bin = bin_hz(40, kWordPeriod);  // 19531 Hz, a whole number of periods
  spectrum(dump_of(true, {{on_bin, 64}}));
  EXPECT_NEAR(plot.code_scores[1], 4000.0 / 32, 0.5);
  EXPECT_EQ(plot.score_labels[1], "19:125");
  EXPECT_EQ(plot.code_scores[2], 0);

  for (int32_t code : {1, 2, 3, 4, 5, 7, 8, 9}) {
    SCOPED_TRACE(code);
    const double hz = usound_freq_code_to_hz(code);
    plot.settings.frequency_code = uint8_t(code);
    plot.code_scores[size_t(code)] = 0;
    spectrum(dump_of(true, {{hz, 40}}));
    const double clean = plot.code_scores[size_t(code)];
    plot.code_scores[size_t(code)] = 0;
    spectrum(dump_of(true, {{hz, 40}}, 30));
    EXPECT_LT(clean, plot.code_scores[size_t(code)]);
  }
  EXPECT_EQ(plot.score_labels[6], "");  // code 6 has no frequency and no label
  EXPECT_EQ(plot.score_labels[9].substr(0, 3), "34:");

  // Outside a scan nothing is added and no label changes.
  const std::string label = plot.score_labels[1];
  plot.settings.single_round = true;
  plot.settings.frequency_code = 1;
  plot.code_scores[1] = 64;
  spectrum(dump_of(true, {{on_bin, 64}}));
  EXPECT_NEAR(plot.code_scores[1], 2, 0.01);  // only divided by the maximum (32)
  EXPECT_EQ(plot.score_labels[1], label);
}

// The dominant frequency is the magnitude-weighted mean bin of the bins at 80 % of the
// maximum or more, below 50 kHz; a weak spectrum has none.
TEST_F(selftest_plot_test, the_dominant_frequency_weighs_the_bins_near_the_maximum) {
  struct row {
    const char* name;
    std::vector<tone> tones;
    int32_t code;  // single round: the code scales the spectrum
    int32_t hz;
  } rows[] = {
      {"one bin", {{bin_hz(92, 8), 40}}, 0, 44922},
      {"a second bin below 80 %", {{bin_hz(92, 8), 40}, {bin_hz(60, 8), 31}}, 0, 44922},
      {"two equal bins", {{bin_hz(40, 8), 40}, {bin_hz(44, 8), 40}}, 0, 20508},
      {"equal bins, the upper past 50 kHz", {{bin_hz(92, 8), 40}, {bin_hz(110, 8), 40}}, 0, 44922},
      {"weak: 500 x 1.0 < 600", {{bin_hz(92, 8), 2}}, 0, 0},
      {"strong enough at 500", {{bin_hz(92, 8), 3}}, 0, 44922},
      {"too weak at code 1's 150", {{bin_hz(92, 8), 6}}, 1, 0},
      {"code 1's 150 reached", {{bin_hz(92, 8), 10}}, 1, 44922},
  };
  use(true);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    plot.settings.frequency_code = uint8_t(r.code);
    EXPECT_EQ(spectrum(dump_of(true, r.tones)), r.hz);
  }
}

// The trace runs from 0 Hz up to the last bin at or below 50 kHz, around the channel's
// spectrum base line, its height capped at 3990; a flat dump draws the base line.
TEST_F(selftest_plot_test, the_spectrum_trace_ends_at_50_khz_on_the_channels_base_line) {
  struct row {
    bool sixteen_bit;
    int32_t last_bin;
  } rows[] = {{true, 102}, {false, 76}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.sixteen_bit);
    use(r.sixteen_bit);
    const int32_t period = r.sixteen_bit ? kWordPeriod : kBytePeriod;
    EXPECT_EQ(spectrum(dump_of(r.sixteen_bit, {}), 1), 0);
    const selftest_series& s = plot.chart_sp5.at(1);
    ASSERT_EQ(s.size(), size_t(r.last_bin + 1));
    EXPECT_DOUBLE_EQ(s.back().x, bin_hz(r.last_bin, period));
    for (const selftest_point& p : s) ASSERT_EQ(p.y, 3 * 4000 - 2000);

    // A strong tone in round 2 of channel 4: its own series, capped.
    plot.settings.round_index = 2;
    spectrum(dump_of(r.sixteen_bit, {{30000, 100}}), 4);
    const selftest_series& strong = plot.chart_sp5.at(4 + 5 * 2);
    double top = -1e9;
    for (const selftest_point& p : strong) top = std::max(top, p.y);
    EXPECT_EQ(top, -2000 + 3990);
    plot.settings.round_index = 0;
  }
}

TEST_F(selftest_plot_test, too_few_samples_or_no_period_draw_nothing) {
  use(true);
  plot.chart_sp5.assign(1, selftest_series{{1, 2}});
  const bytes d = dump_of(true, {{37000, 40}});
  EXPECT_EQ(plot.plot_spectrum(d, kNoOffset, 511, kWordPeriod, 0), 0);
  EXPECT_EQ(plot.plot_spectrum(d, kNoOffset, 512, 0, 0), 0);
  // A count beyond what the dump holds is not read past the dump.
  EXPECT_EQ(plot.plot_spectrum(std::span(d).first(600), kNoOffset, 512, kWordPeriod, 0), 0);
  EXPECT_EQ(plot.chart_sp5[0].size(), 1u);
  use(false);
  EXPECT_EQ(plot.plot_spectrum(dump_of(false, {{37000, 40}}), kNoOffset, 1023, kBytePeriod, 0), 0);
  EXPECT_EQ(plot.chart_sp5[0].size(), 1u);
}

// The signal's distance window moves with the first and last distance, but not for moves
// below 4 cm: a first distance up to 4 cm above x_min sets it 2 cm above that distance, a
// last distance up to 4 cm below x_max sets it 2 cm below; both rounded to the centimetre.
TEST_F(selftest_plot_test, the_distance_window_follows_only_moves_of_4_cm_or_more) {
  use(true);
  const double speed = speed_of_sound();
  const double first = 2.5 + 1 * 8e-6 * speed;    // offset 250 cm, sample 1
  const double last = 2.5 + 510 * 8e-6 * speed;   // sample n - 2
  auto cm = [](double x) { return double(float(std::lround(x * 100)) / 100.0f); };
  struct row {
    const char* name;
    double x_min, x_max;          // before
    double new_x_min, new_x_max;  // after
  } rows[] = {
      {"far from both", 0, 100500, cm(first), cm(last)},
      {"first 3 cm above, last 3 cm below", first - 0.03, last + 0.03, cm(first + 0.02), cm(last - 0.02)},
      {"first 3 cm below, last 3 cm above", first + 0.03, last - 0.03, cm(first + 0.03), cm(last - 0.03)},
      {"first 4 cm above", first - 0.0401, last + 0.05, cm(first), cm(last)},
  };
  const bytes d = dump_of(true, {});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    plot.window.x_min = r.x_min;
    plot.window.x_max = r.x_max;
    plot.plot_signal(d, header_with_offset(250), 512, kWordPeriod, 2);
    EXPECT_DOUBLE_EQ(plot.window.x_min, r.new_x_min);
    EXPECT_DOUBLE_EQ(plot.window.x_max, r.new_x_max);
    const selftest_series& s = plot.chart_rx5.at(2);
    ASSERT_EQ(s.size(), 510u);
    // Every point within the window as it stood when the point was placed.
    EXPECT_GE(s.front().x, plot.window.x_min);
    EXPECT_LE(s.back().x, std::max(r.x_max, plot.window.x_max));
    EXPECT_EQ(plot.signal_axis_decimals, 2);  // 1.4 m of travel
  }
  // Without an offset the distances start at the unit, and a short trace gets 3 decimals.
  plot.window.x_min = 0, plot.window.x_max = 100500;
  plot.plot_signal(d, kNoOffset, 300, kWordPeriod, 0);
  EXPECT_DOUBLE_EQ(plot.window.x_min, cm(1 * 8e-6 * speed + 0.02));  // 2.8 mm above 0: 2 cm above that
  EXPECT_DOUBLE_EQ(plot.window.x_max, cm(298 * 8e-6 * speed));
  EXPECT_EQ(plot.signal_axis_decimals, 3);
}

// Sample values on the chart: y = 16 * s - 2048 on the channel's base line; 16-bit units
// of 45 kHz in the single-pulse mode amplify their samples four times around 128.
TEST_F(selftest_plot_test, signal_samples_and_the_45_khz_gain) {
  struct row {
    const char* name;
    bool sixteen_bit;
    int32_t mode;
    int32_t device_hz;
    uint8_t sample;  // the 8-bit value (the high byte of a word)
    double y;        // without the base line
  } rows[] = {
      {"no gain", true, kMeasureSinglePulse, 37000, 132, 132 * 16 - 2048},
      {"gain", true, kMeasureSinglePulse, 45000, 132, 144 * 16 - 2048},
      {"gain near 45 kHz", true, kMeasureSinglePulse, 45999, 132, 144 * 16 - 2048},
      {"1 kHz off: no gain", true, kMeasureSinglePulse, 46000, 132, 132 * 16 - 2048},
      {"gain only in single pulse", true, kMeasureSingleFrequency, 45000, 132, 132 * 16 - 2048},
      {"gain capped at 256", true, kMeasureSinglePulse, 45000, 200, 256 * 16 - 2048},
      {"gain floored at 0", true, kMeasureSinglePulse, 45000, 60, 0 * 16 - 2048},
      {"8-bit units have no gain", false, kMeasureSinglePulse, 45000, 132, 132 * 16 - 2048},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    use(r.sixteen_bit);
    plot.settings.measure_mode = r.mode;
    plot.settings.device_frequency_hz = r.device_hz;
    bytes d(1024, r.sixteen_bit ? 0 : r.sample);
    if (r.sixteen_bit)
      for (size_t i = 1; i < d.size(); i += 2) d[i] = r.sample;
    plot.plot_signal(d, kNoOffset, r.sixteen_bit ? 512 : 1024, r.sixteen_bit ? 8 : 6, 4);
    const selftest_series& s = plot.chart_rx5.at(4);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].y, r.y);
  }
}

// ---- A dump answered by a simulated unit -------------------------------------------------

namespace {

constexpr uint8_t kUnit = 5;

class selftest_over_pty : public testsupport::sim_request_test {};

}  // namespace

TEST_F(selftest_over_pty, a_self_receive_dump_read_from_a_unit_gives_its_tone) {
  modem_version_success();
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.type_code = 48, modem.firmware_major = 84, modem.firmware_minor = 20, modem.active = true;
  modem.version_known = true;
  trobot_vodudoduz_parameters* unit = add(kUnit, 56, 84, 20);
  unit->set_init_confirmed(true);
  scoped_listener window(device_events().selftest_window, "self-test window",
                         []() -> std::optional<selftest_window_options> {
                           return selftest_window_options{2, false, 1, 4};  // channel code 2
                         });

  // The unit hears its own 37 kHz tone in 8-bit samples on every channel.
  devsim::lay_selftest_capture(*sim.net.device(kUnit), 37000, false);
  auto& request = unit->request<trobot_async_ultrasound_selfrcv_data_read>();
  for (int i = 0; i < 2; ++i) {  // every second answer is kept
    ASSERT_TRUE(request.start());
    drain();
  }
  ASSERT_EQ(request.answer_count, 2) << "both reads answered";
  ASSERT_TRUE(unit->kept_answer<selfrcv_dump>().has_value());
  const selfrcv_dump answer = *unit->kept_answer<selfrcv_dump>();
  EXPECT_EQ(answer.data.sequence, 2) << "the channel the dump belongs to";
  // A packed field: compared through a copy, never bound by reference.
  EXPECT_EQ(int32_t{answer.data.info18}, kSelftestNoOffset);

  tselftest_plot plot;
  const std::span<const uint8_t> samples(answer.samples, 1024);
  plot.plot_signal(samples, answer.data, 1024, kBytePeriod, 2);
  const int32_t f = plot.plot_spectrum(samples, answer.data, 1024, kBytePeriod, 2);
  EXPECT_NEAR(f, 37000, bin_hz(1, kBytePeriod) / 2);
  EXPECT_EQ(plot.chart_rx5.at(2).size(), 1022u);
  EXPECT_NEAR(plot.window.x_min, 0.02, 1e-6);  // no offset: 2 mm from the unit, the window 2 cm above
}

// The simulator as the program meets it, a process serving a pseudo-terminal, with a unit of
// each sample format.
// No test reaches the machine's own serial ports: the search finds an empty sysfs. Device
// nodes stay under /dev, where the pseudo-terminals are.
class selftest_from_devsim : public ::testing::Test {
 protected:
  selftest_from_devsim() : saved_roots_(tessaro::port_discovery_roots()) {
    tessaro::port_discovery_roots().sysfs = no_sysfs_.path();
  }
  ~selftest_from_devsim() override { tessaro::port_discovery_roots() = saved_roots_; }
  void SetUp() override {
    tessaro::library_init();
    tessaro::port_registry().reset();
    tessaro::port_control().reset();
  }
  void TearDown() override { tessaro::port_registry().reset(); }

 private:
  testsupport::temp_folder no_sysfs_;
  tessaro::discovery_roots saved_roots_;
};

TEST_F(selftest_from_devsim, each_sample_format_read_over_the_pty_gives_the_units_tone) {
  testsupport::qt_core_app();
  struct row {
    const char* name;
    const char* option;
    bool sixteen_bit;
    int32_t hz;
  } rows[] = {
      {"8-bit unit", "5:37000", false, 37000},
      {"16-bit unit", "5:45000:16", true, 45000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    testsupport::devsim_process sim({"--device", "5:56", "--selftest", r.option});
    ASSERT_TRUE(sim.serving());
    ASSERT_TRUE(robot_port_open_by_name(sim.pty().c_str()));
    std::vector<uint8_t> samples(1024, 0xCC);
    ultrasound_rcv_data header{};
    uint8_t ok = 0;
    for (uint8_t channel_code : {0, 4}) {
      mb_read_ultrasound_selfrcv_data(5, samples.data(), 1023, &header, &ok, channel_code, 1, 0, 0);
      ASSERT_EQ(ok, 1);
      EXPECT_EQ(header.sequence, channel_code);
      tselftest_plot plot;
      plot.settings.sixteen_bit_samples = r.sixteen_bit;
      const int32_t n = r.sixteen_bit ? 512 : 1024, period = r.sixteen_bit ? kWordPeriod : kBytePeriod;
      EXPECT_NEAR(plot.plot_spectrum(samples, header, n, period, 0), r.hz, bin_hz(1, period) / 2);
    }
    robot_port_close();
  }
}

// With five tones each transmitter channel answers its own; 0 is a silent channel.
TEST_F(selftest_from_devsim, each_channel_can_sound_its_own_tone) {
  testsupport::qt_core_app();
  testsupport::devsim_process sim({"--device", "5:56", "--selftest", "5:25000,0,31000,37000,45000:16"});
  ASSERT_TRUE(sim.serving());
  ASSERT_TRUE(robot_port_open_by_name(sim.pty().c_str()));
  const int32_t expected[5] = {25000, 0, 31000, 37000, 45000};
  for (uint8_t channel = 0; channel < 5; ++channel) {
    SCOPED_TRACE(int(channel));
    std::vector<uint8_t> samples(1024, 0xCC);
    ultrasound_rcv_data header{};
    uint8_t ok = 0;
    mb_read_ultrasound_selfrcv_data(5, samples.data(), 1023, &header, &ok, channel, 0, 4, 0);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(header.sequence, channel);
    tselftest_plot plot;
    plot.settings.sixteen_bit_samples = true;
    EXPECT_NEAR(plot.plot_spectrum(samples, header, 512, kWordPeriod, 0), expected[channel], bin_hz(1, kWordPeriod) / 2);
  }
  robot_port_close();
}
