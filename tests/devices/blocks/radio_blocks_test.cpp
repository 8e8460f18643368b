// The radio register block through the simulated device: images of each chip decoded
// into the rows, a chip switch that makes the control block be read again, the
// address-only and whole-block writes, the duplicate-address refusal and the slave of a
// robot pair re-addressed through its master.
#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/params/radio_chip.h"
#include "devices/requests/radio_requests.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeacon = 3;

std::vector<uint8_t> cc1101_image(uint8_t address, uint8_t channel) {
  std::vector<uint8_t> img(48, 0);
  img[0x09] = address;
  img[0x0A] = channel;
  img[0x0D] = 0x21;
  img[0x0E] = 0x62;
  img[0x0F] = 0x76;
  img[0x10] = 0x2B;
  img[0x11] = 0xF8;
  img[0x12] = 0x13;  // modulation 1, DC blocking on
  img[0x2F] = 0xC0;
  return img;
}

std::vector<uint8_t> cc1200_image(uint8_t address, uint8_t power) {
  std::vector<uint8_t> img(48, 0);
  img[0] = 'I';
  img[1] = 0xA6;
  img[2] = address;
  img[25] = power;
  img[47] = 4;
  return img;
}

}  // namespace

class radio_blocks : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    device_links().rows = &rows_link;
    beacon = confirmed(kBeacon, 30);
  }
  void read_image(trobot_vodudoduz_parameters* d, const std::vector<uint8_t>& image) {
    sim.net.device(uint8_t(d->radio_address))->set_register(proto::kRegRadioBlock, image);
    ASSERT_TRUE(read_radio_block(*d, d->radio_block));
    drain();
    ASSERT_TRUE(d->radio_block.answered);
  }
  // The radio writes each device received since a request count, as their data lengths.
  std::vector<std::pair<uint8_t, size_t>> radio_writes(size_t since) const {
    std::vector<std::pair<uint8_t, size_t>> out;
    for (const auto& rq : seen(proto::kRegRadioItems, since)) out.emplace_back(rq.address, rq.data.size());
    return out;
  }

  network_record_rows rows_link;
  trobot_vodudoduz_parameters* beacon = nullptr;
};

// CC1101 -> CC1200 -> CC1101: the chip follows the image, the power rows follow the chip,
// and each switch makes the control block be read again.
TEST_F(radio_blocks, a_chip_switch_redecodes_and_rereads_the_control_block) {
  tradio_set_rows& rows = *beacon->radio_block.rows;
  read_image(beacon, cc1101_image(kBeacon, 5));
  EXPECT_EQ(beacon->radio_chip_kind, chip_cc1101);
  EXPECT_EQ(rows.channel->raw, 5);
  EXPECT_EQ(rows.fbase->word, 0x216276);
  EXPECT_TRUE(rows.patable->visible);
  EXPECT_EQ(rows.dc_blocking->value(), 1);

  struct power_case {
    uint8_t field;
    int32_t dbm;
  };
  for (const auto& c : {power_case{0x3F, 14}, power_case{0, -18}}) {
    beacon->control_read = true;
    read_image(beacon, cc1200_image(kBeacon, c.field));
    EXPECT_EQ(beacon->radio_chip_kind, chip_cc1200);
    EXPECT_FALSE(rows.patable->visible);
    EXPECT_TRUE(rows.tx_power_dbm->visible);
    EXPECT_EQ(rows.tx_power_dbm->value(), c.dbm);
    EXPECT_EQ(rows.channel->raw, 4);
    // Only the switch itself asks for the control block again.
    EXPECT_EQ(beacon->control_read, c.field != 0x3F);
  }
  beacon->control_read = true;
  read_image(beacon, cc1101_image(kBeacon, 6));
  EXPECT_EQ(beacon->radio_chip_kind, chip_cc1101);
  EXPECT_TRUE(rows.patable->visible);
  EXPECT_FALSE(beacon->control_read);
}

// The address alone goes as the address-only write; with another radio row waiting the
// whole block goes; a change of the stream channel alone does not count.
TEST_F(radio_blocks, an_address_only_write_differs_from_a_whole_block_write) {
  read_image(beacon, cc1101_image(kBeacon, 5));
  tradio_set_rows& rows = *beacon->radio_block.rows;
  struct write_case {
    const char* name;
    bool other_row;
    bool stream_channel;
    bool address_only;
  };
  size_t address_only_length = 0;
  size_t whole_length = 0;
  for (const auto& c : {write_case{"address alone", false, false, true},
                        write_case{"address and data rate", true, false, false},
                        write_case{"address and stream channel", false, true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.stream_channel) {
      ASSERT_NE(rows.channel2, nullptr);
    }
    beacon->rows.device_address->set_value(kBeacon);
    beacon->rows.device_address->set_modified_as(true, true);
    if (c.other_row) {
      rows.datarate->set_modified_as(true, true);
      rows.datarate->mark_for_write();
    }
    if (c.stream_channel) {
      rows.channel2->set_modified_as(true, true);
      rows.channel2->mark_for_write();
    }
    EXPECT_EQ(radio_rows_pending_change(*beacon), c.other_row);
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(write_radio_block(*beacon, beacon->radio_block, false));
    drain();
    const auto writes = radio_writes(before);
    ASSERT_EQ(writes.size(), 1u);
    (c.address_only ? address_only_length : whole_length) = writes[0].second;
    EXPECT_FALSE(beacon->rows.device_address->modified);
    rows.datarate->set_modified_as(false, false);
    if (rows.channel2) rows.channel2->set_modified_as(false, false);
    ASSERT_FALSE(journal.empty());
    EXPECT_NE(journal.back().find(c.address_only ? "ADDRESS ONLY" : "the whole radio block"), std::string::npos)
        << journal.back();
  }
  EXPECT_LT(address_only_length, whole_length);
}

// An address that an active device already answers at is not written: the operator is
// told and the row returns to the device's own address.
TEST_F(radio_blocks, a_duplicate_address_restores_the_old_one) {
  confirmed(9, 30);
  read_image(beacon, cc1101_image(kBeacon, 5));
  beacon->rows.device_address->set_value(9);
  beacon->rows.device_address->set_modified_as(true, true);
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(write_radio_block(*beacon, beacon->radio_block, false));
  drain();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Device with this address already in network: 9"}));
  EXPECT_EQ(beacon->rows.device_address->value(), kBeacon);
  EXPECT_FALSE(beacon->rows.device_address->modified);
  EXPECT_FALSE(beacon->radio_block.write_pending);
  EXPECT_TRUE(radio_writes(before).empty());
}

// The slave beacon of a robot pair is re-addressed through its master: the master takes
// the slave's new address + 1, and only the master's block is sent.
TEST_F(radio_blocks, a_slave_writes_address_plus_one_to_its_master) {
  auto* slave = confirmed(10, 42);
  slave->variant = 24;
  auto* master = confirmed(11, 42);
  master->variant = 23;
  read_image(slave, cc1101_image(10, 5));
  read_image(master, cc1101_image(11, 5));
  slave->rows.device_address->set_value(20);
  slave->rows.device_address->set_modified_as(true, true);
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(write_radio_block(*slave, slave->radio_block, false));
  drain();
  const auto writes = radio_writes(before);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, 11);
  EXPECT_EQ(master->request_in_slot<trobot_async_write_cc1101_parameters_regs>(0, uint8_t(0)).record.item0_address,
            21);
  EXPECT_EQ(slave->rows.device_address->value(), 10);
}
