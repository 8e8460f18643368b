// The battery test window as the program reaches it: the device code's bench link over a
// real window off screen (what it answers without the window, the samples it lets through,
// the router write and the device change).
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
#include "tests/bench/battery/quiet_battery_devices.h"
#include "devices/link_fakes.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// The clock counts in days, so one second is 1/86400 of a unit and 31 * kSecond moves it 31
// seconds.
constexpr double kSecond = 1.0 / 86400;

// What reaches another listener to the same events.
class recording_bench {
 public:
  // The callbacks hold `this`, so the recorder must stay where it is while the events can still
  // fire.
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

// The getters below take no argument, so the fixture hands its form to the_form() through this
// pointer; no_form() plays a program whose window does not exist.
Tbattery_test_form* g_form = nullptr;
Tbattery_test_form* the_form() { return g_form; }
Tbattery_test_form* no_form() { return nullptr; }

class battery_for_program : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is built, so the form comes after it. `next`
  // registers here, ahead of the link that a test builds in its own body.
  battery_for_program() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    form = std::make_unique<Tbattery_test_form>(devices);
    g_form = form.get();
    next.listen(device_events());
  }
  // Members are destroyed after this body, so the pointer is cleared while the form still exists
  // and the_form() cannot return a dead window.
  ~battery_for_program() override { g_form = nullptr; }

  // The window's share registered beside the other listener, and the device code's calls.
  struct events_of {
    explicit events_of(battery_window_getter window) : window_link(window) {
      window_link.listen(device_events());
    }
    bool battery_test_running() { return device_events().battery_test_running.any_of(); }
    // With no listener answering, the group reads 0 and the mode below reads discharge.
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

  // The form is built over these devices, so they are declared ahead of it and outlive it.
  testsupport::quiet_battery_devices devices;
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
  // 257, -255 and 513 are all 1 modulo 256, so cut to a byte each would land on device 1. The
  // count stays 0 through the first two, goes to 1 on the real address, holds there on 513 and
  // reaches 2 on the next real sample.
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
  // show() and not show_window(), which starts a new showing and forgets the group.
  form->show();
  link.battery_device_changed();
  link.battery_sample(1, 3800);
  // The clock has not moved since the counted sample, but the address test above counts two
  // samples at one time, so the equal time is not what stops this one.
  EXPECT_EQ(form->model().row(0).count, 1);  // held
  EXPECT_EQ(next.changed, 2);
}
