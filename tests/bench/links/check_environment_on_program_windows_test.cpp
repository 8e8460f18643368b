// The device checks' view of the windows: the battery test counts only while its window
// shows, an idle map keeps its tracks while the IMU log or the multi player shows, and the
// duplicate-address look is the one the program gives.
#include "bench/links/check_environment_on_program_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/battery/window/battery_test_form.h"
#include "support/qt_app.h"
#include "tests/bench/battery/quiet_battery_devices.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Not owned here: the_form() is a free function with no access to the fixture, so the fixture
// lends its window through this pointer for the length of one test.
Tbattery_test_form* g_form = nullptr;
Tbattery_test_form* the_form() { return g_form; }
Tbattery_test_form* no_form() { return nullptr; }

class check_environment_on_program_windows_test : public ::testing::Test {
 protected:
  // The Qt application has to exist before the form, because Qt cannot construct widgets without
  // one.
  check_environment_on_program_windows_test() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    form = std::make_unique<Tbattery_test_form>(devices);
    g_form = form.get();
  }
  // This body runs before the members are destroyed, so the_form() returns null by the time the
  // form is deleted and no stale pointer reaches the next test.
  ~check_environment_on_program_windows_test() override { g_form = nullptr; }

  // Declared before the form, which is built on it: members are destroyed in reverse order, so the
  // devices outlive the window.
  testsupport::quiet_battery_devices devices;
  std::unique_ptr<Tbattery_test_form> form;
};

TEST_F(check_environment_on_program_windows_test, the_checks_see_the_battery_test_only_while_it_shows) {
  check_environment_on_program_windows without(&no_form, {}, {}, [](const std::string&) { return false; });
  EXPECT_FALSE(without.battery_test_shown());
  check_environment_on_program_windows environment(&the_form, {}, {},
                                                   [](const std::string&) { return false; });
  // The form exists already, so a non-null pointer alone must not count as shown. The same
  // environment is asked again after showing and hiding, which proves that the answer follows the
  // window.
  EXPECT_FALSE(environment.battery_test_shown());
  form->show_window();
  EXPECT_TRUE(environment.battery_test_shown());
  form->hide();
  EXPECT_FALSE(environment.battery_test_shown());
}

TEST_F(check_environment_on_program_windows_test,
       an_idle_map_keeps_its_tracks_while_the_imu_log_or_the_multi_player_shows) {
  struct shown_case {
    std::vector<std::string> shown;
    bool keeps;
  };
  // The last row has three other windows open and still expects false; names are compared whole,
  // so Tplayer_form does not stand for Tplayer_multi_form.
  const shown_case cases[] = {
      {{}, false},
      {{"Timu_log_form"}, true},
      {{"Tplayer_multi_form"}, true},
      {{"Timu_log_form", "Tplayer_multi_form"}, true},
      {{"Tplayer_form", "Tbattery_test_form", "Timu_timings_form"}, false},
  };
  for (const shown_case& c : cases) {
    check_environment_on_program_windows environment(&no_form, {}, {}, [&c](const std::string& name) {
      return std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
    });
    EXPECT_EQ(environment.imu_log_or_player_shown(), c.keeps) << testing::PrintToString(c.shown);
  }
}

TEST_F(check_environment_on_program_windows_test, the_duplicate_address_look_is_the_one_given) {
  int looks = 0;
  // The count is 2 only if each call runs the callback once and construction runs it not at all.
  check_environment_on_program_windows environment(&no_form, [&looks] { ++looks; }, {});
  environment.duplicate_address_supervisor();
  environment.duplicate_address_supervisor();
  EXPECT_EQ(looks, 2);
  // No expectation follows: the case passes when the call returns without throwing or crashing.
  check_environment_on_program_windows none(&no_form, {}, {});
  none.duplicate_address_supervisor();  // nothing given: nothing to run
}

}  // namespace
