// The self-test window off screen against a simulated unit on a pseudo-terminal whose
// transmitter channels each answer the self-receive test with a tone: the requests go
// through the program's queue and the library, and the answers come back to the window
// the way the program routes them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/sim_request_fixture.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/selftest_device_hooks.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tools/devsim/selftest_capture.h"

using namespace vz;

namespace {

constexpr uint8_t kUnit = 5;
constexpr uint8_t kWordUnitType = 56;  // lumetor family: 16-bit samples, frequency codes
constexpr uint8_t kByteUnitType = 22;  // 8-bit samples, no codes

// Half a bin of the 256-point spectrum at 8 us and at 6 us.
constexpr double kWordBin = 1e6 / 8 / 256, kByteBin = 1e6 / 6 / 256;

class selection_fake : public selftest_devices {
 public:
  trobot_vodudoduz_parameters* selected = nullptr;
  bool robot = false;
  trobot_vodudoduz_parameters* selected_device() override { return selected; }
  bool selected_is_robot() override { return robot; }
  bool answered_since_update(const trobot_vodudoduz_parameters&) override { return true; }
};

class bench_fake : public selftest_bench {
 public:
  struct result {
    int32_t stage;
    bool passed, present;
  };
  std::vector<result> results;
  std::string folder;
  bool test_mode = true;
  void stage_result(int32_t stage, bool passed, bool present) override { results.push_back({stage, passed, present}); }
  std::string session_folder() override { return folder; }
  bool test_mode_active() override { return test_mode; }
  bool bench_visible() override { return true; }
};

class selftest_window_test : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    testsupport::qt_app();
    modem_version_success();
    trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 84, modem.firmware_minor = 20, modem.active = true;
    modem.version_known = true;
    reset_selftest_window_links();
    selftest_window_links().devices = &selection;
    bench.folder = pictures.path() + "/";
    selftest_window_links().bench = &bench;
    saved_answers_ = block_windows_link();
    make_window();
  }
  // A new window, with the device links laid over those the test started with.
  void make_window() {
    block_windows_link() = saved_answers_;
    reset_device_events();
    window = std::make_unique<Tusound_rxself_form>();
    diagnostics = std::make_unique<selftest_follows_devices>(window.get());
    answers = std::make_unique<selftest_block_windows>(window.get());
    diagnostics->listen(device_events());
    block_windows_link() = answers.get();
  }
  void TearDown() override {
    block_windows_link() = saved_answers_;
    window.reset();
    reset_selftest_window_links();
    sim_request_test::TearDown();
  }

  // The unit under test, identified and selected, each channel answering its own tone.
  trobot_vodudoduz_parameters* unit_with_tones(uint8_t type, std::array<uint32_t, 5> hz) {
    trobot_vodudoduz_parameters* u = add(kUnit, type, 84, 20);
    u->radio_address = kUnit;
    u->set_init_confirmed(true);
    u->mark_identification_read();
    u->rows.ultrasound_frequency->set_value(37000);
    lay_tones(type == kWordUnitType, hz);
    selection.selected = u;
    return u;
  }
  void lay_tones(bool sixteen_bit, std::array<uint32_t, 5> hz) {
    for (uint8_t c = 0; c < 5; ++c) devsim::lay_selftest_channel_capture(*sim.net.device(kUnit), c, hz[c], sixteen_bit);
  }
  // Request turns of the window's cycle while the test runs and the window is shown.
  int run(int turns = 200) {
    int i = 0;
    for (; i < turns && window->running && window->isVisible(); ++i) {
      window->request_selfrcv_data();
      drain();
    }
    return i;
  }
  std::string label(int32_t channel) const { return window->rx_freq_label[size_t(channel)]->text().toStdString(); }
  int32_t frequency(int32_t channel) const { return window->channel_results[size_t(channel)].frequency; }
  bool red(int32_t channel) const { return window->rx_freq_label[size_t(channel)]->styleSheet().contains("#ff0000"); }
  std::string caption() const { return window->windowTitle().toStdString(); }

  selection_fake selection;
  bench_fake bench;
  testsupport::temp_folder pictures;
  std::unique_ptr<Tusound_rxself_form> window;
  std::unique_ptr<selftest_follows_devices> diagnostics;
  std::unique_ptr<selftest_block_windows> answers;

 private:
  block_windows* saved_answers_ = nullptr;
};

}  // namespace

// One round of the five channels: each channel's dominant frequency on its label, the
// median, and each channel judged against the median with the tolerance; an unchecked
// channel is never asked and keeps no frequency, so its round does not pass.
TEST_F(selftest_window_test, a_round_judges_each_channel_against_the_median) {
  struct row {
    const char* name;
    std::array<uint32_t, 5> hz;
    double tolerance;
    int32_t unchecked;  // -1 none
    std::array<bool, 5> passed;
  } rows[] = {
      {"all five alike", {37000, 37000, 37000, 37000, 37000}, 10, -1, {true, true, true, true, true}},
      {"one far off", {37000, 37000, 45000, 37000, 37000}, 10, -1, {true, true, false, true, true}},
      {"one far off, a wide tolerance", {37000, 37000, 45000, 37000, 37000}, 25, -1, {true, true, true, true, true}},
      {"a silent channel", {37000, 37000, 37000, 0, 37000}, 10, -1, {true, true, true, false, true}},
      {"TX2 unchecked", {37000, 45000, 37000, 37000, 37000}, 10, 1, {true, false, true, true, true}},
  };
  unit_with_tones(kWordUnitType, {});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    make_window();
    lay_tones(true, r.hz);
    window->tolerance_wrap().set_value(r.tolerance);
    window->open_window(0);
    if (r.unchecked >= 0) window->rx_checkbox[size_t(r.unchecked)]->setChecked(false);
    window->test_chans_buttonClick();
    EXPECT_EQ(window->frequency_code, 4) << "the unit's own 37 kHz";
    EXPECT_EQ(window->test_chans_button->text().toStdString(), "BREAK");
    run();
    EXPECT_FALSE(window->running) << "a single frequency takes one round";
    EXPECT_TRUE(window->round_done);
    EXPECT_EQ(window->test_chans_button->text().toStdString(), "Test all channels");
    bool all = true;
    for (int32_t c = 0; c < 5; ++c) {
      SCOPED_TRACE("TX" + std::to_string(c + 1));
      if (c == r.unchecked) {
        EXPECT_EQ(frequency(c), kChannelNotMeasured);
        EXPECT_EQ(label(c), "");
        all = false;
        continue;
      }
      if (r.hz[size_t(c)] == 0) {
        EXPECT_EQ(frequency(c), 0);
        EXPECT_EQ(label(c), "TX" + std::to_string(c + 1) + ": n/d Hz");
      } else {
        EXPECT_NEAR(frequency(c), r.hz[size_t(c)], kWordBin / 2);
        EXPECT_EQ(label(c), "TX" + std::to_string(c + 1) + ": " + std::to_string(frequency(c)) + " Hz");
      }
      EXPECT_EQ(window->channel_results[size_t(c)].passed, r.passed[size_t(c)]);
      EXPECT_EQ(red(c), !r.passed[size_t(c)]);
      all = all && r.passed[size_t(c)];
    }
    EXPECT_EQ(window->all_passed, all);
    EXPECT_NEAR(window->median_frequency, 37000, kWordBin / 2);
    EXPECT_EQ(window->rx_med_label->text().toStdString(), "TXM: " + std::to_string(window->median_frequency) + " Hz");
    EXPECT_EQ(window->rx_med_label->isVisibleTo(window.get()), all);
    EXPECT_EQ(window->scan5_stage_label->text().toStdString(), r.unchecked == 4 ? "1/4" : "1/5");
    // The signal of each measured channel is drawn, one point per sample but the ends.
    for (int32_t c = 0; c < 5; ++c)
      EXPECT_EQ(window->series(0, c)->count(), c == r.unchecked ? 0 : 510) << "TX" << c + 1;
    if (std::string_view(r.name) == "one far off") testsupport::save_doc_picture(*window, "selftest_window.png");
  }
}

// The dump asks for the channel, the delay flag and the code; the single-pulse mode adds
// its flag to the code.
TEST_F(selftest_window_test, the_dump_request_carries_channel_delay_and_code) {
  unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  window->open_window(0);
  window->ext_delay_check->setChecked(true);
  window->measure_mode_wrap().set_index(kMeasureSinglePulse);
  window->rx_checkbox[0]->setChecked(false);
  window->test_chans_buttonClick();
  const auto chosen = [] {
    return device_events().selftest_window.first_answer().value_or(selftest_window_options{});
  };
  selftest_window_options o = chosen();
  EXPECT_EQ(o.mode, 1) << "the first checked channel";
  EXPECT_EQ(o.second, 1);
  EXPECT_EQ(o.third, 1 | 0x40) << "code 1 outside the single-frequency mode";
  window->ext_delay_check->setChecked(false);
  window->measure_mode_wrap().set_index(kMeasureSingleFrequency);
  o = chosen();
  EXPECT_EQ(o.second, 0);
  EXPECT_EQ(o.third, 1);
}

// A scan of all frequency codes scores each and keeps the code whose mean frequency is its
// own: the unit sounds at 28 kHz whatever code it is sent, so code 8 is the best and every
// other code is marked; one more round runs at code 8, then the test stops.
TEST_F(selftest_window_test, the_frequency_scan_picks_the_code_the_unit_sounds_at) {
  unit_with_tones(kWordUnitType, {28000, 28000, 28000, 28000, 28000});
  set_interface_mode_value(2);
  window->refresh_for_mode();
  window->open_window(0);
  window->measure_mode_wrap().set_index(kMeasureAllFrequencies);
  window->test_chans_buttonClick();
  EXPECT_FALSE(window->single_round);
  std::vector<uint8_t> codes;
  for (int turn = 0; turn < 400 && window->running; ++turn) {
    if (codes.empty() || codes.back() != window->requested_code()) codes.push_back(window->requested_code());
    window->request_selfrcv_data();
    drain();
  }
  EXPECT_FALSE(window->running);
  EXPECT_EQ(codes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 7, 8, 9, 8}));
  EXPECT_EQ(window->best_code, 8);
  EXPECT_NEAR(window->code_frequencies[8], 28000, kWordBin / 2);
  for (uint8_t k : kScanCodes) {
    const std::string text = window->score_label[k]->text().toStdString();
    EXPECT_EQ(text[0] == '#', k != 8) << text;
  }
  EXPECT_TRUE(window->rxres_panel->isVisibleTo(window.get())) << "admin mode shows the scores";
  EXPECT_TRUE(window->all_passed);
  EXPECT_EQ(window->series_count(0), 10) << "the best code's round beside the first five series";
  set_interface_mode_value(0);
}

// "BREAK" stops a running test (here the infinite one, whose later rounds use code 0);
// nothing more is asked of the unit afterwards.
TEST_F(selftest_window_test, break_stops_infinite_rounds) {
  unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  window->open_window(0);
  window->infinite_check->setChecked(true);
  const size_t updaters = language_updaters().size();
  window->test_chans_button->click();
  run(4 * 2 + 5 * 2 * 2 + 2);  // the skipped answers, two rounds and one answer more
  ASSERT_TRUE(window->running);
  window->timer_500Timer();
  EXPECT_FALSE(window->save_button->isEnabled());
  EXPECT_FALSE(window->save_and_close_button->isEnabled());
  EXPECT_EQ(window->round_index, 2);
  EXPECT_EQ(window->frequency_code, 0) << "rounds after the first leave the frequency to the unit";
  EXPECT_EQ(window->series_count(1), 15);
  window->test_chans_button->click();
  EXPECT_FALSE(window->running);
  EXPECT_EQ(window->test_chans_button->text().toStdString(), "Test all channels");
  EXPECT_EQ(language_updaters().size(), updaters) << "the button's caption follows the language once";
  window->request_selfrcv_data();
  EXPECT_EQ(get_async_queue()->count(), 0);
  // Stopped, the pictures can be saved; "Save" alone is left to a bench that is shown.
  window->timer_500Timer();
  EXPECT_TRUE(window->save_and_close_button->isEnabled());
  EXPECT_FALSE(window->save_button->isEnabled());
}

// A unit without frequency codes runs one round with code 0 in every mode, in 8-bit samples.
TEST_F(selftest_window_test, a_unit_without_codes_runs_one_round_at_its_own_frequency) {
  unit_with_tones(kByteUnitType, {31000, 31000, 31000, 31000, 31000});
  window->open_window(0);
  window->measure_mode_wrap().set_index(kMeasureAllFrequencies);
  window->test_chans_buttonClick();
  EXPECT_FALSE(window->sixteen_bit_samples);
  EXPECT_EQ(device_events().selftest_window.first_answer().value_or(selftest_window_options{}).third, 0);
  run();
  EXPECT_FALSE(window->running);
  EXPECT_EQ(window->round_index, 0);
  EXPECT_TRUE(window->all_passed);
  EXPECT_NEAR(window->median_frequency, 31000, kByteBin / 2);
  EXPECT_EQ(window->series(0, 0)->count(), 1022);
}

// Why a unit cannot be asked shows in the caption, and nothing is sent.
TEST_F(selftest_window_test, a_unit_that_cannot_be_asked_is_named_in_the_caption) {
  trobot_vodudoduz_parameters* u = unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  window->open_window(0);
  window->test_chans_buttonClick();
  struct row {
    const char* name;
    uint8_t type;
    bool active, sleeping;
    std::string caption;
  } rows[] = {
      {"a modem", 48, true, false,
       "5-channel self-oscilloscope: modem can not be used: the selected device N5 is the modem, which has no "
       "ultrasound receiver - select a beacon in the device list"},
      {"gone", kWordUnitType, false, false, "5-channel self-oscilloscope: N5 not exist"},
      {"asleep", kWordUnitType, true, true, "5-channel self-oscilloscope: N5 is sleeping"},
      {"ready", kWordUnitType, true, false, "5-channel self-oscilloscope"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    u->type_code = r.type, u->active = r.active, u->sleeping = r.sleeping;
    window->request_selfrcv_data();
    EXPECT_EQ(caption(), r.caption);
    EXPECT_EQ(get_async_queue()->count(), r.caption.find(':') == std::string::npos ? 1 : 0);
    drain();
  }
}

// Bench mode starts at once; when the round is complete the window saves its signal and
// spectrum pictures in the bench's folder, closes, and reports the stage's result.
TEST_F(selftest_window_test, bench_mode_tests_saves_closes_and_reports) {
  trobot_vodudoduz_parameters* u = unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  u->cpu_id = {0x3C, 0, 0x2B, 0, 0x1A, 0, 0, 0, 0, 0, 0, 0};
  picture_counter() = 41;
  window->open_window(1);
  EXPECT_TRUE(window->running) << "bench mode starts at once";
  run();
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(bench.results.size(), 1u);
  EXPECT_EQ(bench.results[0].stage, 1);
  EXPECT_TRUE(bench.results[0].present);
  EXPECT_TRUE(bench.results[0].passed);
  EXPECT_EQ(picture_counter(), 43);
  const std::string stem = "oscilloscope_1A2B3C_" + file_stamp_date();
  EXPECT_TRUE(std::filesystem::exists(bench.folder + stem + "_s_n05_n05_041.png"));
  EXPECT_TRUE(std::filesystem::exists(bench.folder + stem + "_sp_n05_n05_042.png"));
  EXPECT_EQ(window->picture_name, stem + "_sp_n05_n05_042.png");
  EXPECT_EQ(window->sig_sp_index(), 1) << "the shown chart is given back";
  // Each picture is the window above the information band.
  QImage saved(QString::fromStdString(bench.folder + window->picture_name));
  EXPECT_EQ(saved.height(), window->height() + 210);
  EXPECT_EQ(saved.width(), window->width());
}

// A round whose last channels are unchecked ends with its last checked channel; in bench
// mode that round too is saved and reported (its unchecked channel fails it).
TEST_F(selftest_window_test, bench_mode_with_the_last_channel_unchecked_still_reports) {
  unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  window->rx_checkbox[4]->setChecked(false);
  window->open_window(1);
  run();
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(bench.results.size(), 1u);
  EXPECT_TRUE(bench.results[0].present);
  EXPECT_FALSE(bench.results[0].passed);
}

// A picture that cannot be written is not reported as saved: the spectrum is not tried,
// the counter stays, the shown chart comes back and the window stays open.
TEST_F(selftest_window_test, a_picture_that_cannot_be_written_is_not_saved) {
  unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  bench.folder = pictures.path() + "/missing/";
  picture_counter() = 7;
  window->open_window(1);
  run();
  EXPECT_TRUE(window->round_done);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->picture_saved);
  EXPECT_EQ(picture_counter(), 7);
  EXPECT_EQ(window->sig_sp_index(), 1);
  EXPECT_TRUE(bench.results.empty());
  window->close_buttonClick();
  ASSERT_EQ(bench.results.size(), 1u);
  EXPECT_FALSE(bench.results[0].present);
  EXPECT_FALSE(bench.results[0].passed);

  // Outside a bench's test run the pictures go to the program's oscilloscope folder.
  bench.test_mode = false;
  window->open_window(0);
  EXPECT_TRUE(window->save_both_pictures());
  EXPECT_EQ(window->picture_folder.substr(window->picture_folder.size() - 13), "oscilloscope/");
  EXPECT_TRUE(std::filesystem::exists(window->picture_folder + window->picture_name));
}

// Unchecking a channel hides its series in every round and its frequency label; a new
// selection of a unit with another CPU clears the charts, the pair label follows it, and
// the window's timer starts afresh for the unit now selected (a running test stops).
TEST_F(selftest_window_test, channel_boxes_and_the_selection_shape_what_is_shown) {
  trobot_vodudoduz_parameters* u = unit_with_tones(kWordUnitType, {37000, 37000, 37000, 37000, 37000});
  window->open_window(0);
  EXPECT_EQ(window->rx_inf_label->text().toStdString(), "005==>005");
  window->infinite_check->setChecked(true);
  window->test_chans_buttonClick();
  run(4 * 2 + 5 * 2 + 2);  // the skipped answers, a round and one answer of the next
  ASSERT_EQ(window->series_count(0), 10);
  window->rx_checkbox[2]->setChecked(false);
  for (int32_t chart : {0, 1})
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(window->series(chart, i)->isVisible(), i % 5 != 2) << chart << i;
  EXPECT_FALSE(window->rx_freq_label[2]->isVisibleTo(window.get()));
  window->check_all_chans->click();
  EXPECT_TRUE(window->series(1, 7)->isVisible());
  EXPECT_TRUE(window->rx_freq_label[2]->isVisibleTo(window.get()));

  // The same unit selected again keeps what is drawn.
  diagnostics->device_selected(u);
  EXPECT_EQ(window->series(0, 0)->count(), 510);
  // Another unit: its charts start empty.
  trobot_vodudoduz_parameters* other = add(7, kWordUnitType, 84, 20);
  other->radio_address = 7;
  other->cpu_id[0] = 0x77;
  selection.selected = other;
  diagnostics->device_selected(other);
  EXPECT_EQ(window->series(0, 0)->count(), 0);
  EXPECT_EQ(window->channel_results[0].frequency, kChannelNotMeasured);
  EXPECT_EQ(window->rx_inf_label->text().toStdString(), "007==>007");
  ASSERT_TRUE(window->running);
  window->timer_500Timer();
  EXPECT_FALSE(window->running);
  EXPECT_EQ(window->test_device, other);
}

// The tolerance can be edited and the scan's scores are shown in the admin mode only.
TEST_F(selftest_window_test, the_admin_mode_opens_tolerance_and_scores) {
  for (int32_t mode : {2, 1, 0}) {
    SCOPED_TRACE(mode);
    set_interface_mode_value(mode);
    run_mode_refresh_hook(mode_refresh_slot::ultrasound_selftest);
    EXPECT_EQ(window->tolerance_edit->isReadOnly(), mode != 2);
    EXPECT_EQ(window->rxres_panel->isVisibleTo(window.get()), mode == 2);
  }
}
