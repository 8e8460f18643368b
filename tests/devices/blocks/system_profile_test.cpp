// The radio system profile on a device's rows: the radio profiles it offers, the rows it
// locks, its channel names and hopping mode, the transmit power cap the radio answer
// applies, the chip kind the answer narrows the profiles by; device 0's snapshot after a
// control answer; the IMU recorder switch through the IMU block; the calibrated amplifier
// limit of the current sensor set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "base/util/switches.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/system_profile.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/params/radio_chip.h"
#include "devices/params/value_lists.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/radio_requests.h"
#include "tests/devices/link_fakes.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeacon = 3;

// The radio profile row's entries carry the codes 0, 1, 4, 2, 3.
constexpr int32_t kEntryOfCode[5] = {0, 1, 3, 4, 2};

std::vector<uint8_t> cc1200_image(uint8_t address, uint8_t power) {
  std::vector<uint8_t> img(48, 0);
  img[0] = 'I';
  img[1] = 0xA6;
  img[2] = address;
  img[25] = power;  // 0x3F is 14 dBm
  img[47] = 4;
  return img;
}

std::vector<uint8_t> cc1101_image(uint8_t address) {
  std::vector<uint8_t> img(48, 0);
  img[0x09] = address;
  img[0x12] = 0x13;
  return img;
}

class map_frozen : public map_data_stand_in {
 public:
  bool submaps_all_frozen() override { return frozen; }
  bool frozen = false;
};

}  // namespace

class system_profile_rows : public testsupport::network_test {
 protected:
  // "Locked" fixes base frequency, modulation stays free, FEC fixed, hopping fixed at 1,
  // two named channels, 860..870 MHz, 10 dBm at radio profile 2; "Open" fixes nothing.
  // "Old" is the only profile with id 0 (an older CC1101 beacon is offered only that one).
  void SetUp() override {
    network_test::SetUp();
    std::filesystem::create_directories(profiles_folder());
    write("0locked.ini",
          "[Main]\nProfile_Id=5\nBand_Id=2\nProfile_Name=Locked\nBase_frequency_read_only=1\nFEC_read_only=1\n"
          "Hopping_mode_read_only=1\nHopping_mode_default=1\nMaximum_TX_power_0=12\nMaximum_TX_power_2=10\n"
          "Maximum_TX_power_3=6\nFreq_min=860\nFreq_max=870\nChannel0=5\nChannel0_name=Alpha\nChannel1=9\n"
          "Channel1_name=Beta\n");
    write("0open.ini", "[Main]\nProfile_Id=6\nBand_Id=2\nProfile_Name=Open\n");
    write("0old.ini", "[Main]\nProfile_Id=0\nBand_Id=2\nProfile_Name=Old\n");
    defaults_unit_start();
    for (int i = 0; i < system_profiles()->count(); ++i) load_slots(i, 0x1F);
    saved_rows_ = device_links().rows;
    device_links().rows = &rows_link;
    beacon = confirmed(kBeacon, 30);
  }
  void TearDown() override {
    device_links().rows = saved_rows_;
    network_test::TearDown();
    defaults_unit_start();  // the profiles of the folder the other tests use
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(profiles_folder() + name) << text; }
  int32_t index_of(const std::string& name) const {
    const auto& names = system_profiles()->names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return int32_t(i);
    return -1;
  }
  // Radio profile codes the profile holds CC1200 registers for (bit n: code n).
  void load_slots(int32_t profile, uint8_t codes) {
    radio_profile_registers& regs = system_profiles()->item(profile)->registers[chip_cc1200];
    for (size_t k = 0; k < kRadioSlotCount; ++k) regs.bytes[kRadioLoaded + k] = (codes >> k) & 1;
  }
  // A CC1200 device running the named profile.
  void run_profile(trobot_vodudoduz_parameters& d, const std::string& name) {
    set_chip_kind(d, chip_cc1200);
    d.rows.system_profile->set_value(index_of(name));
    netgate::settle(d.rows.system_profile);
  }

  network_record_rows rows_link;
  trobot_vodudoduz_parameters* beacon = nullptr;

 private:
  decltype(device_links().rows) saved_rows_ = nullptr;
};

// The radio profiles the profile holds registers for are offered; a current entry the
// profile forbids steps down to the nearest allowed one, from the first to the last.
TEST_F(system_profile_rows, the_radio_profile_row_offers_what_the_profile_holds) {
  struct narrowing {
    uint8_t codes;  // bit n: the profile holds radio profile code n
    int32_t start_entry;
    int32_t end_entry;
    bool applied;
  };
  const narrowing cases[] = {
      {0x1F, 3, 3, true},  // everything held: nothing moves
      {0x02, 3, 1, true},  // only code 1, below the current entry: the row lands on it
      {0x08, 0, 4, true},  // only code 3 (the last entry): the first entry wraps round to it
      {0x09, 2, 0, true},  // codes 0 and 3: from entry 2 down past the forbidden entry 1
      {0x00, 2, 2, false}, // nothing of this chip: the profile is not applied
  };
  for (const narrowing& c : cases) {
    SCOPED_TRACE(int(c.codes));
    load_slots(index_of("Open"), c.codes);
    run_profile(*beacon, "Open");
    tvodudoduz_parameter_enum& row = *beacon->rows.radio_profile;
    row.reset_entries();
    row.set_codes({0, 1, 4, 2, 3});
    row.set_value(c.start_entry);
    EXPECT_EQ(apply_system_profile(*beacon), c.applied);
    EXPECT_EQ(row.value(), c.end_entry);
    if (!c.applied) continue;
    for (int32_t code = 0; code < 5; ++code)
      EXPECT_EQ(bool(row.allowed[size_t(kEntryOfCode[code])]), bool((c.codes >> code) & 1)) << "code " << code;
  }
}

// The profile locks what it fixes (also in the stream block of a unit that has one), names
// the channels and sets the hopping mode; another profile gives everything back.
TEST_F(system_profile_rows, the_profile_locks_names_channels_and_sets_hopping) {
  trobot_vodudoduz_parameters* imu_unit = confirmed(7, 32);
  imu_unit->variant = 22;  // a unit with a second (stream) radio block
  for (trobot_vodudoduz_parameters* d : {beacon, imu_unit}) {
    SCOPED_TRACE(d->radio_address);
    tradio_set_rows& main = *d->rows.radio_rows[0];
    tradio_set_rows& stream = *d->rows.radio_rows[1];
    main.channel->raw = 9;
    d->radio_block.registers_read = true;
    run_profile(*d, "Locked");
    ASSERT_TRUE(apply_system_profile(*d));
    EXPECT_TRUE(main.fbase->profile_lock);
    EXPECT_TRUE(main.fbase->is_read_only());  // the read-only pass ran
    EXPECT_TRUE(main.fec->profile_lock);
    EXPECT_FALSE(main.modulation->profile_lock);
    EXPECT_EQ(stream.fbase->profile_lock, d == imu_unit);
    EXPECT_EQ(main.channel->values->count(), 2);
    EXPECT_EQ(main.channel->value_text(), "Beta");  // the device's channel 9 by its name
    EXPECT_FALSE(main.channel->modified);
    EXPECT_EQ(main.channel->values, main.channel2->values);
    EXPECT_TRUE(d->rows.hopping_mode->profile_lock);
    EXPECT_EQ(d->rows.hopping_mode->value(), 1);
    EXPECT_FALSE(main.facts->profile_allows_frequency(900.0));
    EXPECT_TRUE(main.facts->profile_allows_frequency(868.0));

    run_profile(*d, "Open");
    ASSERT_TRUE(apply_system_profile(*d));
    EXPECT_FALSE(main.fbase->profile_lock);
    EXPECT_FALSE(main.fec->profile_lock);
    EXPECT_FALSE(d->rows.hopping_mode->profile_lock);
    EXPECT_EQ(d->rows.hopping_mode->value(), 0);
    EXPECT_EQ(main.channel->values, &value_lists().radio_channel_values);
    EXPECT_TRUE(main.facts->profile_allows_frequency(900.0));
  }
}

// The power cap by the radio profile code: codes 0..2 their own limit, any other the
// fourth; a row above it is capped and its block waits to be written only when asked.
TEST_F(system_profile_rows, the_transmit_power_is_capped_by_the_radio_profile) {
  struct cap {
    int32_t code;
    int32_t power;
    bool set_value;
    int32_t limit;
    int32_t power_after;
    bool write_pending;
  };
  const cap cases[] = {
      {2, 14, true, 10, 10, true},   // above the limit: capped and written
      {2, 8, true, 10, 8, false},    // below it: kept
      {0, 14, true, 12, 12, true},
      {3, 14, true, 6, 6, true},
      {4, 14, true, 6, 6, true},     // a code without a limit of its own takes the fourth
      {2, 14, false, 10, 14, false}, // only the range follows
  };
  run_profile(*beacon, "Locked");
  tvodudoduz_parameter_int& power = *beacon->rows.radio_rows[0]->tx_power_dbm;
  for (const cap& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.power));
    beacon->rows.radio_profile->set_by_code(c.code);
    netgate::take(&power, c.power);
    beacon->radio_block.write_pending = false;
    EXPECT_EQ(apply_tx_power_limit(*beacon, c.set_value), c.limit);
    EXPECT_EQ(power.max, c.limit);
    EXPECT_EQ(power.value(), c.power_after);
    EXPECT_EQ(beacon->radio_block.write_pending, c.write_pending);
  }
}

// A CC1200 answer through the library applies the profile and caps the power; the capped
// value is what the next write sends.
TEST_F(system_profile_rows, a_radio_answer_applies_the_profile_and_the_write_sends_the_cap) {
  run_profile(*beacon, "Locked");
  beacon->rows.radio_profile->set_by_code(2);
  netgate::settle(beacon->rows.radio_profile);
  sim.net.device(kBeacon)->set_register(proto::kRegRadioBlock, cc1200_image(kBeacon, 0x3F));
  ASSERT_TRUE(read_radio_block(*beacon, beacon->radio_block));
  drain();
  tradio_set_rows& main = *beacon->rows.radio_rows[0];
  EXPECT_TRUE(main.fbase->profile_lock);
  EXPECT_EQ(main.tx_power_dbm->value(), 10);
  ASSERT_TRUE(beacon->radio_block.write_pending);
  ASSERT_TRUE(write_radio_block(*beacon, beacon->radio_block, false));
  const auto* write = beacon->find_request<trobot_async_write_cc1101_parameters_regs>(0);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->record.item3, 10);
}

// The radio answer names the chip: an older beacon's CC1101 is offered only the id-0
// profile, its CC1200 every profile.
TEST_F(system_profile_rows, the_radio_answer_narrows_the_profiles_by_the_chip) {
  struct chip_case {
    std::vector<uint8_t> image;
    int32_t chip;
    bool locked_offered;
  };
  const chip_case cases[] = {{cc1101_image(kBeacon), chip_cc1101, false}, {cc1200_image(kBeacon, 0x3F), chip_cc1200, true}};
  for (const chip_case& c : cases) {
    SCOPED_TRACE(c.chip);
    sim.net.device(kBeacon)->set_register(proto::kRegRadioBlock, c.image);
    ASSERT_TRUE(read_radio_block(*beacon, beacon->radio_block));
    drain();
    EXPECT_EQ(beacon->radio_chip_kind, c.chip);
    const tvodudoduz_parameter_enum& row = *beacon->rows.system_profile;
    EXPECT_EQ(bool(row.allowed[size_t(index_of("Locked"))]), c.locked_offered);
    EXPECT_TRUE(row.allowed[size_t(index_of("Old"))]);
  }
}

// Device 0's control answer publishes its snapshot: the "Resiliency mode" and a sender of
// the beacon search that reaches the modem.
TEST_F(system_profile_rows, the_control_answer_publishes_device_0s_snapshot) {
  for (uint8_t byte19 : {uint8_t(0x40), uint8_t(0x00)}) {
    SCOPED_TRACE(int(byte19));
    control_parameters r{};
    r.long_form = 1;
    rowf::store<uint8_t>(r, 19, byte19);
    apply_control_answer(*d0, r);
    const modem_snapshot s = read_modem_snapshot();
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.resiliency_mode, byte19 ? 1 : 0);
    ASSERT_TRUE(bool(s.send_misc_55));
  }
  const size_t before = sim.net.requests_since(0).size();
  read_modem_snapshot().send_misc_55();
  drain();
  bool sent = false;
  for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(255))
    sent = sent || (c.reg == proto::kRegMisc && c.code == 55);
  EXPECT_TRUE(sent);
  EXPECT_GT(sim.net.requests_since(0).size(), before);
}

// The recorder switch: refused with the device's reason and nothing changed, or the rows
// and flags set and the IMU block written through the library.
TEST_F(system_profile_rows, the_recorder_switch_writes_the_imu_block_or_says_why_not) {
  trobot_vodudoduz_parameters* rovik = add(20, 56, 8, 45);
  rovik->set_init_confirmed(true);
  std::string why;

  rovik->active = false;
  EXPECT_FALSE(set_fusion_block(*rovik, true, why, 1, 2));
  EXPECT_EQ(why, "device 20 is not active");
  rovik->active = true;
  rovik->firmware_minor = 41;  // 8410: no fusion block yet
  EXPECT_FALSE(set_fusion_block(*rovik, true, why, 1, 2));
  EXPECT_EQ(why, "the fusion block is not available for device 20");
  EXPECT_FALSE(rovik->rows.imu_recorder_on->modified);
  EXPECT_EQ(get_async_queue()->count(), 0);
  rovik->firmware_minor = 45;

  const size_t before = sim.net.requests_since(0).size();
  ASSERT_TRUE(set_fusion_block(*rovik, true, why, 1, 2)) << why;
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(rovik->rows.imu_recorder_on->value(), 1);
  EXPECT_TRUE(rovik->rows.imu_recorder_on->modified);
  EXPECT_EQ(rovik->rows.imu_recorder_mode->value(), 1);
  const auto* write = rovik->find_request<trobot_async_imu_params_write>();
  ASSERT_NE(write, nullptr);
  const uint32_t w84 = rowf::load<uint32_t>(write->record, 84);
  EXPECT_EQ(w84 & 0x20E00000u, 0x20E00000u);  // switch, manual, stop, drain
  drain();
  EXPECT_FALSE(seen(proto::kRegImuMain, before).empty());

  // Unchanged mode and flags stay as they are; only the stop flag for 1.
  ASSERT_TRUE(set_fusion_block(*rovik, false, why, -1, 1));
  EXPECT_EQ(rovik->rows.imu_recorder_mode->value(), 1);
  EXPECT_EQ(rovik->imu_word84 & 0x00600000u, 0x00400000u);

  // A block read from another unit is not written: the switch is not reported as done.
  rovik->blocks_cpu_id[0] = 0x77;
  EXPECT_FALSE(set_fusion_block(*rovik, true, why, 0, 0));
  EXPECT_EQ(why, "the IMU block of device 20 cannot be written now");
}

// The limit stored for a sensor set, and the calibrated limit row following the set the
// device uses now (the submap set while every submap is frozen).
TEST_F(system_profile_rows, the_calibrated_limit_follows_the_current_sensor_set) {
  std::array<uint8_t, 34> state{};
  for (size_t i = 1; i <= 31; ++i) state[i] = uint8_t(i);
  struct limit_case {
    uint8_t mask;
    int32_t limit;
  };
  const limit_case limits[] = {
      {0x01, 1 * 50}, {0x10, 5 * 50}, {0x05, 7 * 50}, {0x1C, 25 * 50}, {0x1F, 31 * 50},
      {0x00, 4000},   {0x20, 4000},   {0xFF, 4000},
  };
  for (const limit_case& c : limits) EXPECT_EQ(combination_limit(c.mask, state), c.limit) << int(c.mask);

  map_frozen map;
  testsupport::plugged<map_data_link> plug(device_links().map_data, map);
  beacon->selfcal_state = state;
  beacon->us_sensor = {};
  beacon->us_sensor[1] = beacon->us_sensor[3] = 1;  // normal set: sensors 1 and 3
  beacon->us_sensor[7] = 1;                         // submap set: sensor 2
  sync_selfcal_sensor_mask(*beacon);
  EXPECT_EQ(beacon->rows.amplifier_limitation_calibrated->limit, 7 * 50);
  EXPECT_FALSE(beacon->rows.amplifier_limitation_calibrated->modified);
  map.frozen = true;
  sync_selfcal_sensor_mask(*beacon);
  EXPECT_EQ(beacon->rows.amplifier_limitation_calibrated->limit, 2 * 50);
}
