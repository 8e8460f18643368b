// The devices/submaps mask and the routed-device parameters through the simulated modem:
// storms of submaps created and removed on the modem's side leave the map's submaps and
// the next write consistent with the modem; routed rows pack as the modem keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "devices/blocks/network_fixture.h"
#include "devices/blocks/no_service_record.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "wire/bytes.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint16_t kMaskRegister = 0x5001;
constexpr uint8_t kRovik = 4;
constexpr uint8_t kPartner = 5;

std::vector<uint8_t> mask_bytes(const mask_devices_and_submaps& m) {
  std::vector<uint8_t> out(sizeof m);
  std::memcpy(out.data(), &m, sizeof m);
  return out;
}

}  // namespace

class mask_blocks : public testsupport::network_test {
 protected:
  void read_mask() {
    ASSERT_TRUE(read_devices_submaps_mask(*d0));
    drain();
    ASSERT_TRUE(d0->mask_read);
  }
};

// Each round the modem holds another random set of submaps (with state bits) and of
// devices out of use; after a read the map and the use boxes mirror it exactly, and the
// write that follows gives the modem back the very same mask.
TEST_F(mask_blocks, submap_storms_leave_the_masks_consistent) {
  for (uint8_t a : {3, 9, 40, 200}) add(a, 30);
  std::mt19937 random(24);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    mask_devices_and_submaps modem{};
    std::map<uint8_t, uint8_t> expected;
    for (int k = 0; k < 12; ++k) {
      const auto n = uint8_t(random() % 255);
      const auto bits = uint8_t(random() % 4);
      expected[n] = bits;
    }
    for (const auto& [n, bits] : expected) {
      modem.words[8 + n / 32] |= 1u << (n % 32);
      modem.words[16 + n / 16] |= uint32_t(bits) << (n % 16 * 2);
    }
    for (uint8_t a : {3, 9, 40, 200})
      if (random() % 2) modem.words[a / 32] |= 1u << (a % 32);
    sim.net.modem().set_register(kMaskRegister, mask_bytes(modem));

    read_mask();
    EXPECT_EQ(submaps.states, expected);
    for (uint8_t a : {3, 9, 40, 200})
      EXPECT_EQ(list.device(a)->use_checkbox->checked, !((modem.words[a / 32] >> (a % 32)) & 1)) << int(a);

    ASSERT_TRUE(write_devices_submaps_mask(*d0));
    drain();
    EXPECT_EQ(sim.net.modem().get_register(kMaskRegister), mask_bytes(modem));
  }
}

// A box the operator clears is a set bit at the next write.
TEST_F(mask_blocks, an_unticked_use_box_sets_its_bit) {
  add(7, 30);
  read_mask();
  EXPECT_TRUE(list.device(7)->use_checkbox->checked);
  list.device(7)->set_use_checked(false);
  const mask_devices_and_submaps m = pack_devices_submaps_mask(*d0);
  EXPECT_EQ(m.words[0], 1u << 7);
  list.device(7)->set_use_checked(true);
  EXPECT_EQ(pack_devices_submaps_mask(*d0).words[0], 0u);
}

// Nothing is written to a modem the mask was not read from, and an answer that arrives
// while a submap write runs changes nothing.
TEST_F(mask_blocks, writes_and_answers_wait_for_their_moment) {
  read_mask();
  d0->cpu_id[2] ^= 0x55;  // the port moved to another modem
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(write_devices_submaps_mask(*d0));
  EXPECT_FALSE(d0->mask_read);
  drain();
  EXPECT_TRUE(seen(kMaskRegister, before).empty());
  read_mask();
  EXPECT_TRUE(write_devices_submaps_mask(*d0));
  drain();

  submaps.states = {{2, 0}};
  mask_devices_and_submaps answer{};
  answer.words[8] = 1u << 7;
  submaps.writing = true;
  apply_devices_submaps_mask(*d0, answer);
  EXPECT_EQ(submaps.states, (std::map<uint8_t, uint8_t>{{2, 0}}));
  submaps.writing = false;
  apply_devices_submaps_mask(*d0, answer);
  EXPECT_EQ(submaps.states, (std::map<uint8_t, uint8_t>{{7, 0}}));  // 7 created, 2 removed
  EXPECT_TRUE(submaps.added_reported);
}

class routed_blocks : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    rovik = confirmed(kRovik, 23);
    confirmed(kPartner, 23);
  }
  trobot_vodudoduz_parameters* rovik = nullptr;
};

// The base of a pair is split over two bytes in centimetres.
TEST_F(routed_blocks, the_base_of_a_pair_is_split_over_two_bytes) {
  struct base_case {
    double metres;
    uint8_t low, high;
  };
  for (const auto& c : {base_case{1.5, 150, 0}, base_case{3.0, 44, 1}, base_case{0.0, 0, 0}}) {
    rovik->rows.pairing_pair_base->set_value(c.metres);
    const routed_device_params p = pack_routed_device_params(*rovik, 0);
    EXPECT_EQ(p.bytes10[2], c.low) << c.metres;
    EXPECT_EQ(p.byte24, c.high) << c.metres;
  }
}

// Written rows come back from the modem as they were.
TEST_F(routed_blocks, rows_round_trip_through_the_modem) {
  tdevice_rows& r = rovik->rows;
  r.height->set_value(1.75);
  r.address_of_paired_rovik->set_value(kPartner);
  r.pairing_pair_base->set_value(3.0);
  r.heading_shift->set_value(-10);
  r.real_time_player_backward_us_samples->set_value(7);
  r.real_time_player_streaming->set_value(1);
  r.shift_y->set_value(0.25);
  r.y_remapping_mode->set_value(1);
  r.address_of_beacon_for_y->set_value(33);
  r.latitude->set_degrees_e7(330688197);
  ASSERT_TRUE(write_routed_device_params(*rovik, 1, true));
  EXPECT_TRUE(rovik->routed_write_pending);
  drain();
  EXPECT_FALSE(rovik->routed_write_pending);
  EXPECT_FALSE(r.height->modified);
  EXPECT_FALSE(r.heading_shift->modified);

  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.height, r.address_of_paired_rovik, r.pairing_pair_base, r.heading_shift,
           r.real_time_player_backward_us_samples, r.real_time_player_streaming, r.shift_y, r.y_remapping_mode,
           r.address_of_beacon_for_y}) {
    row->set_modified(false);
  }
  r.height->set_value(0.0);
  r.heading_shift->set_value(0);
  r.pairing_pair_base->set_value(0.0);
  r.shift_y->set_value(0.0);
  r.y_remapping_mode->set_value(0);
  r.address_of_beacon_for_y->set_value(0);
  r.latitude->set_degrees_e7(0);
  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.height, r.heading_shift, r.pairing_pair_base, r.shift_y, r.y_remapping_mode, r.address_of_beacon_for_y})
    row->set_modified(false);
  rovik->routed_read = false;
  ASSERT_TRUE(read_routed_device_params(*rovik));
  drain();
  EXPECT_TRUE(rovik->routed_read);
  EXPECT_NEAR(r.height->value(), 1.75, 1e-9);
  EXPECT_EQ(r.address_of_paired_rovik->value(), kPartner);
  EXPECT_NEAR(r.pairing_pair_base->value(), 3.0, 1e-9);
  EXPECT_EQ(r.heading_shift->value(), -10);
  EXPECT_EQ(r.real_time_player_backward_us_samples->value(), 7);
  EXPECT_EQ(r.real_time_player_streaming->value(), 1);
  EXPECT_NEAR(r.shift_y->value(), 0.25, 1e-9);
  EXPECT_EQ(r.y_remapping_mode->value(), 1);
  EXPECT_EQ(r.address_of_beacon_for_y->value(), 33);
  EXPECT_EQ(r.latitude->text, "N33.0688197");
  EXPECT_EQ(d0->rows.latitude->text, "N33.0688197");  // device 0 shows it too
}

// Switching pairing on drags the rows that go with it, before the block is packed.
TEST_F(routed_blocks, pairing_on_switches_its_companions_on) {
  tdevice_rows& r = rovik->rows;
  r.imu_fusion_for_angle->set_value(0);
  r.send_location_of_center->set_value(0);
  r.pairing_mode->set_value(1);
  r.pairing_mode->set_modified_as(true, true);  // as the operator's edit leaves it
  ASSERT_TRUE(write_routed_device_params(*rovik, 1, false));
  const routed_device_params sent = rovik->request<trobot_async_routed_device_params_write>().record;
  EXPECT_EQ(sent.bytes10[0] & 7, 1);
  EXPECT_TRUE(sent.bytes10[0] & (1 << 4));  // IMU fusion for angle
  EXPECT_TRUE(sent.bytes10[0] & (1 << 5));  // send location of center
  EXPECT_FALSE(sent.bytes10[0] & (1 << 6));  // no communication in pair
  list.device(kPartner)->routed_read = true;
  drain();
  EXPECT_FALSE(list.device(kPartner)->routed_read);  // the partner is read again
  EXPECT_FALSE(r.pairing_mode->modified);
}

// Answers that leave the rows alone: an untrusted one (read again) and one that meets a
// change of the operator's.
TEST_F(routed_blocks, answers_leave_rows_the_operator_or_the_device_holds) {
  tdevice_rows& r = rovik->rows;
  r.heading_shift->set_value(5);
  r.heading_shift->set_modified(false);
  routed_device_params answer{};
  answer.value15 = 40;
  answer.byte2 = 0x20;
  apply_routed_answer(*rovik, answer);
  EXPECT_EQ(r.heading_shift->value(), 5);
  EXPECT_FALSE(rovik->routed_read);

  answer.byte2 = 0;
  r.pairing_mode->set_value(1);  // the operator's change waits
  r.pairing_mode->set_modified_as(true, true);
  apply_routed_answer(*rovik, answer);
  EXPECT_EQ(r.heading_shift->value(), 5);
  EXPECT_TRUE(rovik->routed_read);

  r.pairing_mode->set_modified_as(false, false);
  apply_routed_answer(*rovik, answer);
  EXPECT_EQ(r.heading_shift->value(), 40);
}

// The first set of submaps without service a mobile beacon reports is the reference; a
// later set that differs is put back on the device, which is then read again.
TEST_F(routed_blocks, a_changed_ext2_set_is_overwritten_by_the_first_one) {
  constexpr uint16_t kExt2Register = 0x5006;
  std::vector<uint8_t> first(128), other(128);
  for (size_t i = 0; i < 128; ++i) {
    first[i] = uint8_t(i);
    other[i] = uint8_t(255 - i);
  }
  sim.net.device(kRovik)->set_register(kExt2Register, first);
  ASSERT_TRUE(read_routed_device_ext2_params(*rovik));
  drain();
  EXPECT_TRUE(rovik->routed_ext2_read);
  EXPECT_EQ(rovik->ext2_reference, first);

  sim.net.device(kRovik)->set_register(kExt2Register, other);
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(read_routed_device_ext2_params(*rovik));
  drain();
  EXPECT_EQ(sim.net.device(kRovik)->get_register(kExt2Register), first);
  EXPECT_GE(seen(kExt2Register, before).size(), 3u);  // read, write back, read again
  EXPECT_EQ(rovik->ext2_reference, first);
}

// The edited set of submaps without service goes to the device with its next changed
// blocks, in front of the rest of the block as the device gave it, and stops waiting once
// the device took it; a set given before the device was first read is not overwritten by
// that first answer but written to the device.
TEST_F(routed_blocks, the_edited_no_service_set_is_written_and_a_first_read_keeps_a_waiting_one) {
  constexpr uint16_t kExt2Register = 0x5006;
  std::vector<uint8_t> held(128, 0);
  held[0] = 1;
  held[1] = 0x02;  // submap 1 without service
  held[100] = 0x5A;
  sim.net.device(kRovik)->set_register(kExt2Register, held);
  ASSERT_TRUE(read_routed_device_ext2_params(*rovik));
  drain();
  no_service_record first{};
  std::copy_n(held.begin(), first.size(), first.begin());
  EXPECT_EQ(no_service_record_read(*rovik), first);
  EXPECT_EQ(no_service_record_edited(*rovik), first) << "the first answer is the edited set too";
  EXPECT_FALSE(no_service_edit_waits(*rovik));

  no_service_record edited{};
  edited[0] = 2;     // two 32-bit words up to submap 40
  edited[6] = 0x01;  // submap 40
  ASSERT_TRUE(edit_no_service_record(*rovik, edited));
  EXPECT_TRUE(no_service_edit_waits(*rovik));
  rovik->write_changed_blocks();
  drain();
  std::vector<uint8_t> expected = held;
  std::copy(edited.begin(), edited.end(), expected.begin());
  EXPECT_EQ(sim.net.device(kRovik)->get_register(kExt2Register), expected);
  EXPECT_EQ(no_service_record_read(*rovik), edited) << "read back after the write";
  EXPECT_FALSE(no_service_edit_waits(*rovik));

  // A set that waits when the device is first read (from a map file) wins over the answer.
  trobot_vodudoduz_parameters* other = list.device(kPartner);
  sim.net.device(kPartner)->set_register(kExt2Register, held);
  no_service_record from_file{};
  from_file[0] = 1;
  from_file[1] = 0x08;  // submap 3
  ASSERT_TRUE(edit_no_service_record(*other, from_file));
  // Nothing goes out before the device's own block is known: it would carry zeros in place of
  // the rest of the device's settings.
  EXPECT_FALSE(write_routed_device_ext2_params(*other));
  drain();
  EXPECT_EQ(sim.net.device(kPartner)->get_register(kExt2Register), held);
  ASSERT_TRUE(read_routed_device_ext2_params(*other));
  drain();
  std::vector<uint8_t> merged = held;
  std::copy(from_file.begin(), from_file.end(), merged.begin());
  EXPECT_EQ(sim.net.device(kPartner)->get_register(kExt2Register), merged) << "the rest of the block is the device's own";
  EXPECT_EQ(no_service_record_read(*other), from_file);
}

// The routed "ext" block names the device's submap and its height there: both reach the
// submap model.
TEST_F(routed_blocks, the_ext_block_gives_the_submap_model_the_devices_height) {
  std::vector<uint8_t> ext(32, 0);
  ext[12] = 7;                                        // submap 7
  tessaro::store_le<int32_t>(ext.data() + 21, -1250);  // 1.25 m below the submap's origin
  sim.net.device(kRovik)->set_register(tessaro::protocol::kRegRoutedLocation, ext);
  ASSERT_TRUE(read_routed_device_ext_params(*rovik, 7));
  drain();
  const std::vector<testsupport::fake_submaps::device_height> expected = {{kRovik, 7, -1.25}};
  EXPECT_EQ(submaps.heights, expected);
}
