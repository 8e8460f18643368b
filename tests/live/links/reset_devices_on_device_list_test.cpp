// The device list as the reset tracking reads it: the uptimes of device 0 and of other
// devices.
#include "live/links/reset_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/params/specialised_rows.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// The reader under test is given a plain function, which cannot carry the fixture's list with it,
// so the list is reached through this pointer.
trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }
trobots_list* no_list() { return nullptr; }

class reset_devices_on_device_list_test : public ::testing::Test {
 protected:
  // The list member is already built when this body runs, and the destructor's body runs before
  // the member goes, so the pointer never outlives the list.
  reset_devices_on_device_list_test() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    the_list = &list;
  }
  ~reset_devices_on_device_list_test() override { the_list = nullptr; }
  testsupport::fake_clock clock;
  trobots_list list;
};

// Inherits the constructor that takes the list function and keeps the beep silent, as the test is
// about the readings.
struct test_reset_devices final : reset_devices_on_device_list {
  using reset_devices_on_device_list::reset_devices_on_device_list;
  void beep() override {}
};

TEST_F(reset_devices_on_device_list_test, uptimes_come_from_the_time_rows_of_device_0_or_of_the_address) {
  test_reset_devices devices(&list_of_test);
  list.device0()->rows.device_address->set_value(77);
  int32_t address = 0;
  ASSERT_TRUE(devices.device0_address(address));
  EXPECT_EQ(address, 77);

  list.device0()->rows.time_from_reset->set_device_time(500);
  list.device(12)->rows.time_from_reset->set_device_time(30);
  // Time passes after both rows got their values. The uptimes must come back as they were set, 500
  // and 30, with the 4 that went by reported separately as their age.
  clock.advance(4);
  struct uptime_case {
    int32_t address;
    bool main_unit;
    bool found;
    double uptime;
  };
  // The main unit flag leads to device 0's row: 77 is the address given to device 0 above, and it
  // answers 500. Without the flag, address 0 is not found, nor is 300, which has no device.
  for (const uptime_case& c : {uptime_case{77, true, true, 500}, uptime_case{12, false, true, 30},
                               uptime_case{0, false, false, 0}, uptime_case{300, false, false, 0}}) {
    SCOPED_TRACE(c.address);
    // Neither output may keep this -1 after a lookup that succeeds, so a value left unwritten
    // fails the checks below.
    double uptime = -1, ago = -1;
    ASSERT_EQ(devices.uptime(c.address, c.main_unit, uptime, ago), c.found);
    if (!c.found) continue;
    EXPECT_EQ(uptime, c.uptime);
    EXPECT_NEAR(ago, 4, 1e-9);
  }

  // With no list the question is answered with false instead of reaching through a null pointer.
  test_reset_devices without(&no_list);
  EXPECT_FALSE(without.device0_address(address));
}

}  // namespace
