// The device list as the reset tracking and the silent-stream diagnosis read it: uptimes
// of device 0 and of other devices, and a mobile beacon's stream radio block measured
// against the RHU on USB, moved to its channel and read again.
#include "live/stream/supervisor_devices.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/params/radio_register_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// The fixture's constructor points this at its own list and the destructor clears it.
// list_of_test() reads it at each call, because the classes under test are given a function that
// finds the list, not the list itself.
trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }
trobots_list* no_list() { return nullptr; }

constexpr uint8_t kImuRovik = 57;  // with variant 22 it has a stream radio block
constexpr uint8_t kModem = 48;

// The constructor body runs after the members are built, so the_list gets the address of a
// finished list. The clock is declared before the list and therefore exists first and outlives it.
class supervisor_devices : public ::testing::Test {
 protected:
  supervisor_devices() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    the_list = &list;
  }
  ~supervisor_devices() override { the_list = nullptr; }
  // Turns the entry at the address into an active device with a stream radio block. The reference
  // points into the list, so later changes to its rows are what the code under test reads.
  trobot_vodudoduz_parameters& rovik(int address) {
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.active = true;
    d.type_code = kImuRovik;
    d.variant = 22;
    return d;
  }
  testsupport::fake_clock clock;
  trobots_list list;
};

struct test_reset_devices final : list_reset_devices {
  using list_reset_devices::list_reset_devices;
  void beep() override {}
};

TEST_F(supervisor_devices, uptimes_come_from_the_time_rows_of_device_0_or_of_the_address) {
  test_reset_devices devices(&list_of_test);
  list.device0()->rows.device_address->set_value(77);
  int32_t address = 0;
  ASSERT_TRUE(devices.device0_address(address));
  EXPECT_EQ(address, 77);

  // The uptime comes back as it was read, 500 and not 504, while the 4 s the clock moves on appear
  // separately as the age of the reading.
  list.device0()->rows.time_from_reset->set_device_time(500);
  list.device(12)->rows.time_from_reset->set_device_time(30);
  clock.advance(4);
  struct uptime_case {
    int32_t address;
    bool main_unit;
    bool found;
    double uptime;
  };
  // Address 77 with main_unit set gives device 0's row. Address 0 without main_unit finds nothing
  // although device 0 has a time, and 300 lies outside the list.
  for (const uptime_case& c : {uptime_case{77, true, true, 500}, uptime_case{12, false, true, 30},
                               uptime_case{0, false, false, 0}, uptime_case{300, false, false, 0}}) {
    SCOPED_TRACE(c.address);
    double uptime = -1, ago = -1;
    ASSERT_EQ(devices.uptime(c.address, c.main_unit, uptime, ago), c.found);
    if (!c.found) continue;
    EXPECT_EQ(uptime, c.uptime);
    EXPECT_NEAR(ago, 4, 1e-9);
  }

  test_reset_devices without(&no_list);
  EXPECT_FALSE(without.device0_address(address));
}

TEST_F(supervisor_devices, a_rovik_is_seen_on_its_stream_block_and_put_back_on_the_rhu_channel) {
  list_stream_diagnosis_devices devices(&list_of_test);
  int32_t channel = -1;
  EXPECT_FALSE(devices.rhu_channel(channel));  // no RHU on USB yet

  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  rhu.active = true;
  rhu.type_code = kModem;
  rhu.variant = 0x31;
  rhu.rows.radio_rows[0]->channel->set_channel(5);
  ASSERT_TRUE(devices.rhu_channel(channel));
  EXPECT_EQ(channel, 5);

  trobot_vodudoduz_parameters& d = rovik(9);
  // The two blocks get different channels, so the 3 expected below can only come from
  // radio_rows[1].
  d.rows.radio_rows[1]->channel->set_channel(3);
  d.rows.radio_rows[0]->channel->set_channel(7);  // the main block is not the stream's
  d.radio_tx_block.answered = true;
  diagnosed_device seen;
  ASSERT_TRUE(devices.device(9, seen));
  EXPECT_TRUE(seen.awake);
  EXPECT_TRUE(seen.has_radio_settings);
  EXPECT_FALSE(seen.is_rhu);
  EXPECT_TRUE(seen.settings_answered);
  EXPECT_EQ(seen.channel, 3);

  // Only the stream's block may be marked for writing; a mark on radio_block as well would send
  // the main radio settings along.
  devices.write_channel(9, 5);
  EXPECT_EQ(d.rows.radio_rows[1]->channel->raw, 5);
  EXPECT_TRUE(d.radio_tx_block.write_pending);
  EXPECT_FALSE(d.radio_block.write_pending);

  // Clearing the answered mark keeps the earlier reading from passing as the answer to the new
  // request.
  devices.reread_radio_settings(9);
  EXPECT_FALSE(d.radio_tx_block.answered);
  ASSERT_TRUE(devices.device(9, seen));
  EXPECT_FALSE(seen.settings_answered);

  // Device 0 and addresses outside the list are nobody's stream.
  EXPECT_FALSE(devices.device(0, seen));
  EXPECT_FALSE(devices.device(255, seen));
}

}  // namespace
