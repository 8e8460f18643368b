// Identity rules and identification bookkeeping of a device record.
#include <gtest/gtest.h>

#include "devices/link_fakes.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"

using namespace vz;

TEST(device_record, request_and_command_addresses) {
  trobots_list list;
  // The unit is handed over as a unique_ptr, so the reference that comes back must not be used
  // after the list is gone.
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(17, &list));
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(18, &list));
  rhu.main_unit = &usb;
  auto* relayed = list.device(33);
  // The flag alone turns the record's request address from 33 into 255; commands for all devices
  // still go to 0.
  relayed->retranslator_mode = true;
  struct address_case {
    const char* name;
    trobot_vodudoduz_parameters* record;
    uint8_t request;
  };
  const address_case cases[] = {
      {"device 0", list.device0(), 0},
      {"a device", list.device(12), 12},
      {"through a retranslator", relayed, 255},
      {"a unit on its own port", &usb, 255},
      {"a unit behind its main unit, its index not known: its address row", &rhu, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record->request_address(), c.request);
    EXPECT_EQ(c.record->command_address(false), c.request);
    EXPECT_EQ(c.record->command_address(true), 0);  // commands for all devices
  }
  // Device 0 and the unit on its own port count as confirmed with nothing set here, while an
  // ordinary record such as device 12 does not.
  EXPECT_TRUE(list.device0()->init_confirmed());
  EXPECT_FALSE(list.device(12)->init_confirmed());
  EXPECT_TRUE(usb.init_confirmed());
}

// The number is major * 1000 + minor * 10 + the low four bits of the build: 7.10 build 5 gives
// 7000 + 100 + 5 = 7105, and build 0x35 counts as 5, so 6.26 gives 6265.
TEST(device_record, version_numbers) {
  struct version_case {
    uint8_t major, minor;
    int32_t build;
    int32_t number, ext2;
  };
  const version_case cases[] = {
      {7, 10, 5, 7105, 7005},    // 7.10 counts 100 lower for the ext2 block only
      {7, 11, 5, 7115, 7115},
      {6, 26, 0x35, 6265, 6265}, // only the low four bits of the build count
  };
  trobot_vodudoduz_parameters d(5);
  for (const auto& c : cases) {
    d.firmware_major = c.major;
    d.firmware_minor = c.minor;
    d.firmware_build = c.build;
    EXPECT_EQ(d.firmware_version_number(), c.number);
    EXPECT_EQ(d.firmware_version_for_ext2(), c.ext2);
  }
}

// The limit depends on the type code: -70 is already weak for type 24, while type 32 still accepts
// it and is weak at -81.
TEST(device_record, weak_radio_levels_by_type) {
  trobot_vodudoduz_parameters modem(0), receiver(4);
  modem.type_code = 24;
  receiver.type_code = 32;
  EXPECT_TRUE(modem.rssi_value_is_weak(-70));
  EXPECT_FALSE(receiver.rssi_value_is_weak(-70));
  EXPECT_TRUE(receiver.rssi_value_is_weak(-81));
}

TEST(device_record, the_channel_mask_tells_the_range_matrix_which_channels_are_used) {
  struct range_matrix : map_data_stand_in {
    std::vector<int> used;
    void range_channel_in_use(int32_t, int channel, bool in_use) override {
      // Calls that report a channel as not in use are dropped, so the vector holds just the
      // channels switched on, in the order reported.
      if (in_use) used.push_back(channel);
    }
  } matrix;
  // The matrix is declared before the plug, so it is destroyed after it and the link does not
  // outlive its target.
  testsupport::plugged<map_data_link> plug(device_links().map_data, matrix);
  std::vector<int>& used = matrix.used;
  trobot_vodudoduz_parameters d(6);
  d.set_channel_mask(0b1010);
  EXPECT_EQ(used, std::vector<int>{0});  // without the capability only channel 0 counts
  EXPECT_EQ(d.channel_count(), 1);
  used.clear();
  d.channel_mask_capable = true;
  // The same mask now counts bit by bit: 0b1010 has bits 1 and 3 set, which gives channels 1 and 3
  // and a count of 2.
  d.set_channel_mask(0b1010);
  EXPECT_EQ(used, (std::vector<int>{1, 3}));
  EXPECT_EQ(d.channel_count(), 2);
}

TEST(device_record, identification_bookkeeping) {
  testsupport::fake_clock clock;
  trobots_list list;
  auto* d = list.device(8);
  d->active = true;
  // The waits below are measured from this time, so it is taken from the fake clock that the test
  // advances.
  d->activation_time = clock.now();
  d->set_init_confirmed(true);
  d->mark_identification_unread();
  EXPECT_TRUE(d->identification_pending);
  EXPECT_TRUE(d->identification_reads_pending());
  EXPECT_EQ(d->identification_read_mask(), 0);
  // At 3 s the radio answer is already overdue but the identification as a whole is not; its limit
  // is passed by 6 s.
  clock.advance(3);
  EXPECT_FALSE(d->identification_overdue());
  EXPECT_TRUE(d->radio_answer_overdue());
  EXPECT_EQ(d->radio_block_wait_text(), "3s");
  clock.advance(3);
  EXPECT_TRUE(d->identification_overdue());
  EXPECT_EQ(d->seconds_since_activation(), 6);
  // The clock now stands 126 s after activation, and the text changes from seconds to whole
  // minutes: 126 / 60 gives 2m.
  clock.advance(120);
  EXPECT_EQ(d->radio_block_wait_text(), "2m");

  // Playback or a firmware update holds the reads: nothing counts as pending.
  {
    struct playback : live_stand_in {
      bool stream_or_playback_active() override { return true; }
    } player;
    // The inner block ends the playback before the checks that follow, which need reads to count
    // as pending again.
    testsupport::plugged<live_link> plug(device_links().live, player);
    EXPECT_FALSE(d->identification_reads_pending());
    EXPECT_TRUE(d->radio_read_paused());
  }

  // Marking the record read also ends the waiting: the elapsed seconds return to 0 and the wait
  // text is empty, although the clock has not moved. The mask goes from 0 to bits 1 to 6, with bit
  // 0 left clear.
  d->mark_identification_read();
  EXPECT_FALSE(d->identification_incomplete());
  EXPECT_EQ(d->seconds_since_activation(), 0);
  EXPECT_EQ(d->identification_read_mask(), 2 + 4 + 8 + 16 + 32 + 64);
  EXPECT_EQ(d->radio_block_wait_text(), "");

  // An IMU variant also waits for its second radio block.
  d->type_code = 47;
  // Type and variant are looked at on each query, so a record already marked read becomes pending
  // again without another mark_identification_unread.
  d->variant = 22;
  EXPECT_TRUE(d->identification_reads_pending());
  d->radio_tx_block.mark_answered();
  EXPECT_FALSE(d->identification_reads_pending());
}

TEST(device_record, control_block_layout_by_type_and_firmware) {
  struct layout_case {
    const char* name;
    uint8_t type, major, minor;
    int32_t build;
    bool extended;
  };
  // The pairs sit on either side of a limit: build 5 against build 4 of 6.26 for type 48, and
  // 5.92.0 against 5.91.9 for type 22. The rows with firmware 1.0 or 9.0 show types for which the
  // version does not decide.
  const layout_case cases[] = {
      {"modem from 6265", 48, 6, 26, 5, true},
      {"modem below 6265", 48, 6, 26, 4, false},
      {"modem HW v2.7 never", 24, 9, 0, 0, false},
      {"odometer whatever its firmware", 40, 1, 0, 0, true},
      {"beacon from 5.92", 22, 5, 92, 0, true},
      {"beacon below 5.92", 22, 5, 91, 9, false},
      {"UWB beacon never", 52, 9, 0, 0, false},
      {"robot 38", 38, 1, 0, 0, true},
      {"robot 39", 39, 1, 0, 0, true},
      {"other robot", 49, 9, 0, 0, false},
  };
  trobots_list list;
  // One record serves all the cases, so each pass sets the type and all three version fields; a
  // field left out would carry over from the case before.
  auto* d = list.device(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->type_code = c.type;
    d->firmware_major = c.major;
    d->firmware_minor = c.minor;
    d->firmware_build = c.build;
    EXPECT_EQ(d->control_block_extended(), c.extended);
  }
}
