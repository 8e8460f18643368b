// The device list as the silent-stream diagnosis reads it: a mobile beacon's stream radio
// block measured against the RHU on USB, moved to its channel and read again.
#include "live/links/stream_diagnosis_devices_on_device_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/params/radio_register_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/robots_list.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

constexpr uint8_t kImuRovik = 57;  // with variant 22 it has a stream radio block
constexpr uint8_t kModem = 48;

class stream_diagnosis_devices_on_device_list_test : public ::testing::Test {
 protected:
  stream_diagnosis_devices_on_device_list_test() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    the_list = &list;
  }
  ~stream_diagnosis_devices_on_device_list_test() override { the_list = nullptr; }
  trobot_vodudoduz_parameters& rovik(int address) {
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.active = true;
    d.type_code = kImuRovik;
    d.variant = 22;
    return d;
  }
  trobots_list list;
};

TEST_F(stream_diagnosis_devices_on_device_list_test, a_rovik_is_seen_on_its_stream_block_and_put_back_on_the_rhu_channel) {
  stream_diagnosis_devices_on_device_list devices(&list_of_test);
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

  devices.write_channel(9, 5);
  EXPECT_EQ(d.rows.radio_rows[1]->channel->raw, 5);
  EXPECT_TRUE(d.radio_tx_block.write_pending);
  EXPECT_FALSE(d.radio_block.write_pending);

  devices.reread_radio_settings(9);
  EXPECT_FALSE(d.radio_tx_block.answered);
  ASSERT_TRUE(devices.device(9, seen));
  EXPECT_FALSE(seen.settings_answered);

  // Device 0 and addresses outside the list are nobody's stream.
  EXPECT_FALSE(devices.device(0, seen));
  EXPECT_FALSE(devices.device(255, seen));
}

}  // namespace
