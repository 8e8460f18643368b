// The battery test window as the program reaches it: the device code's bench link over a
// real window off screen (what it answers without the window, the samples it lets through,
// the router write and the device change), and the device checks' view of the windows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/battery/window/battery_for_program.h"
#include "bench/battery/window/battery_test_form.h"
#include "devices/link_fakes.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr double kSecond = 1.0 / 86400;

class quiet_devices : public battery_test_devices {
 public:
  bool list_exists() override { return true; }
  void prepare_group(int32_t, int32_t) override {}
  void write_modem_settings() override {}
  std::optional<std::string> cpu_text(uint8_t) override { return std::nullopt; }
  double now() override { return clock; }
  std::string today_stamp() override { return "2026_12_16"; }
  std::string picture_folder() override { return "/nonexistent/"; }
  double clock = 46000.5;
};

// What reaches another listener to the same events.
class recording_bench {
 public:
  void listen(device_event_lists& events) {
    events.battery_sample.add("other", [this](int32_t address, int32_t millivolts) {
      samples.push_back({address, millivolts});
    });
    events.battery_modem_settings_written.add("other", [this] { ++written; });
    events.battery_device_changed.add("other", [this] { ++changed; });
  }
  std::vector<std::pair<int32_t, int32_t>> samples;
  int written = 0;
  int changed = 0;
};

Tbattery_test_form* g_form = nullptr;
Tbattery_test_form* the_form() { return g_form; }
Tbattery_test_form* no_form() { return nullptr; }

class battery_for_program : public ::testing::Test {
 protected:
  battery_for_program() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    form = std::make_unique<Tbattery_test_form>(devices);
    g_form = form.get();
    next.listen(device_events());
  }
  ~battery_for_program() override { g_form = nullptr; }

  // The window's share registered beside the other listener, and the device code's calls.
  struct events_of {
    explicit events_of(battery_window_getter window) : window_link(window) {
      window_link.listen(device_events());
    }
    bool battery_test_running() { return device_events().battery_test_running.any_of(); }
    int32_t battery_test_group() { return device_events().battery_test_group.first_answer().value_or(0); }
    bool battery_test_discharge() {
      return device_events().battery_test_discharge.first_answer().value_or(true);
    }
    void battery_sample(int32_t address, int32_t millivolts) {
      device_events().battery_sample.notify(address, millivolts);
    }
    void battery_modem_settings_written() { device_events().battery_modem_settings_written.notify(); }
    void battery_device_changed() { device_events().battery_device_changed.notify(); }
    battery_bench_link window_link;
  };

  testsupport::device_events_cleared cleared;

  quiet_devices devices;
  std::unique_ptr<Tbattery_test_form> form;
  recording_bench next;
};

}  // namespace

TEST_F(battery_for_program,
       without_the_window_the_link_answers_no_test_in_discharge_and_passes_everything_on) {
  events_of link(&no_form);
  EXPECT_FALSE(link.battery_test_running());
  EXPECT_EQ(link.battery_test_group(), 0);
  EXPECT_TRUE(link.battery_test_discharge());
  link.battery_sample(7, 3900);
  link.battery_modem_settings_written();
  link.battery_device_changed();
  EXPECT_EQ(next.samples, (std::vector<std::pair<int32_t, int32_t>>{{7, 3900}}));
  EXPECT_EQ(next.written, 1);
  EXPECT_EQ(next.changed, 1);
}

TEST_F(battery_for_program, the_link_answers_for_the_running_group_and_its_mode) {
  events_of link(&the_form);
  form->show_window();
  form->test_mode_combo->setCurrentIndex(1);  // charge
  form->start_button(3)->click();
  EXPECT_TRUE(link.battery_test_running());
  EXPECT_EQ(link.battery_test_group(), 3);
  EXPECT_FALSE(link.battery_test_discharge());
}

// Group 1 holds addresses 1..25; an address beyond a byte must not wrap onto one of them.
TEST_F(battery_for_program, only_one_byte_addresses_reach_the_rows_and_every_sample_goes_on) {
  events_of link(&the_form);
  form->show_window();
  form->start_button(1)->click();
  link.battery_modem_settings_written();
  EXPECT_FALSE(form->model().waiting_for_modem());
  EXPECT_EQ(next.written, 1);
  devices.clock += 31 * kSecond;
  struct sample_case {
    int32_t address;
    int32_t row0_count;  // device 1's samples after it
  };
  const sample_case cases[] = {{257, 0}, {-255, 0}, {1, 1}, {513, 1}, {1, 2}};
  for (const sample_case& c : cases) {
    link.battery_sample(c.address, 3800);
    EXPECT_EQ(form->model().row(0).count, c.row0_count) << c.address;
  }
  EXPECT_EQ(next.samples.size(), std::size(cases));
}

TEST_F(battery_for_program, a_device_change_holds_the_sampling_only_while_the_window_shows) {
  events_of link(&the_form);
  form->show_window();
  form->start_button(1)->click();
  link.battery_modem_settings_written();
  devices.clock += 31 * kSecond;
  form->hide();
  link.battery_device_changed();
  link.battery_sample(1, 3800);
  EXPECT_EQ(form->model().row(0).count, 1);  // hidden: no hold
  form->show();
  link.battery_device_changed();
  link.battery_sample(1, 3800);
  EXPECT_EQ(form->model().row(0).count, 1);  // held
  EXPECT_EQ(next.changed, 2);
}

TEST_F(battery_for_program, the_checks_see_the_battery_test_only_while_it_shows) {
  check_environment_of_windows without(&no_form, {}, {}, [](const std::string&) { return false; });
  EXPECT_FALSE(without.battery_test_shown());
  check_environment_of_windows environment(&the_form, {}, {}, [](const std::string&) { return false; });
  EXPECT_FALSE(environment.battery_test_shown());
  form->show_window();
  EXPECT_TRUE(environment.battery_test_shown());
  form->hide();
  EXPECT_FALSE(environment.battery_test_shown());
}

TEST_F(battery_for_program, an_idle_map_keeps_its_tracks_while_the_imu_log_or_the_multi_player_shows) {
  struct shown_case {
    std::vector<std::string> shown;
    bool keeps;
  };
  const shown_case cases[] = {
      {{}, false},
      {{"Timu_log_form"}, true},
      {{"Tplayer_multi_form"}, true},
      {{"Timu_log_form", "Tplayer_multi_form"}, true},
      {{"Tplayer_form", "Tbattery_test_form", "Timu_timings_form"}, false},
  };
  for (const shown_case& c : cases) {
    check_environment_of_windows environment(&no_form, {}, {}, [&c](const std::string& name) {
      return std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
    });
    EXPECT_EQ(environment.imu_log_or_player_shown(), c.keeps) << testing::PrintToString(c.shown);
  }
}

TEST_F(battery_for_program, the_duplicate_address_look_is_the_one_given) {
  int looks = 0;
  check_environment_of_windows environment(&no_form, [&looks] { ++looks; }, {});
  environment.duplicate_address_supervisor();
  environment.duplicate_address_supervisor();
  EXPECT_EQ(looks, 2);
  check_environment_of_windows none(&no_form, {}, {});
  none.duplicate_address_supervisor();  // nothing given: nothing to run
}
