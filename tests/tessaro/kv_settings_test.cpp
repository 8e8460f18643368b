// kv_ exports of network, map and device settings against devsim: what each writes
// into the device's block, what it leaves alone, and that a get returns what a set wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kv_fixture.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"

using namespace tessaro;
using testsupport::kv_error;
using testsupport::val;
using testsupport::kv_sentinel;

// Runs the kv_ setters and getters against a simulated modem and its devices, and checks the
// outcome in raw register bytes, in what the matching getter returns, or in the list of requests
// sent. Before each test the fixture puts a known 48-byte block in the router register. Router
// checks compare the whole block, so a stray change to a neighbouring byte shows up as well. Their
// baseline is not that seed but what a plain read and write-back leaves, since a write clears some
// fields. Register contents are taken straight from the simulator, so a mistake shared by a setter
// and its getter can still be seen there.
static_assert(sizeof(kv_submap_settings) == 78 && offsetof(kv_submap_settings, values16) == 9 &&
              offsetof(kv_submap_settings, value104) == 25 && offsetof(kv_submap_settings, frozen) == 29 &&
              offsetof(kv_submap_settings, bytes4) == 33 && offsetof(kv_submap_settings, points) == 46);
// Callers pass these records by pointer, so their layout is part of the interface. With bits31 at
// 11 and a size of 17, six bytes are left for the flags at the end.
static_assert(sizeof(kv_ultrasound_settings) == 17 && offsetof(kv_ultrasound_settings, bits31) == 11);
// The sizes leave no room for padding: two one-byte addresses and a four-byte distance make 6,
// where natural alignment would give 8.
static_assert(sizeof(kv_beacons_distance) == 6 && sizeof(kv_beacon_height) == 5 &&
              sizeof(kv_realtime_player_settings) == 5 && sizeof(kv_georeferencing_settings) == 8 &&
              sizeof(kv_update_position_mode) == 8);

namespace {

constexpr uint16_t kRegRouter = 0x5000;
// Data bytes of the router block.
constexpr size_t kUpdateRateByte = 31, kAirTemperatureByte = 20, kUpdatePositionByte = 12, kFlags8to15Byte = 19;
// The three axis beacons do not lie side by side in the block: the first is at byte 21, the other
// two at 26 and 27.
constexpr uint8_t kAxesBytes[] = {21, 26, 27};

// Steps of 7 from 0x11 give 48 different byte values, so a field written to or read from the wrong
// offset cannot match by chance. Byte 12, for example, is 0x11 + 84 = 0x65.
std::vector<uint8_t> router_block() {
  std::vector<uint8_t> b(48);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(0x11 + 7 * i);
  // The pattern would put 234 here, which is no index of the period table, so a valid index
  // replaces it.
  b[kUpdateRateByte] = 2;
  return b;
}

}  // namespace

class kv_settings : public testsupport::kv_fixture {
 protected:
  void SetUp() override {
    kv_fixture::SetUp();
    // Seeding comes after the base set-up, so every test starts from this block whatever that
    // set-up left in the register.
    sim.net.modem().set_register(kRegRouter, router_block());
  }
  std::vector<uint8_t> router() { return sim.net.modem().get_register(kRegRouter); }
  devsim::command_registers& commands() { return *sim.net.behaviour<devsim::command_registers>(); }

  // The block that a read and an unchanged write-back of the router leaves, with the
  // fields that trigger device actions cleared: what every router change starts from.
  std::vector<uint8_t> router_written_back() {
    // The read and write go through the library's own calls, so anything they normalise ends up in
    // the baseline too. The seed is put back before returning, which leaves the caller with an
    // untouched register.
    router_params r{};
    uint8_t ok = 0;
    mb_read_router_params(255, &r, &ok);
    EXPECT_EQ(ok, 1);
    r.byte6 = 0;
    r.byte17 = 0;
    r.axes_beacons[0] = 0;
    mb_write_router_params(255, &r, &ok);
    EXPECT_EQ(ok, 1);
    // The copy has to be taken before the seed goes back in, or the baseline would just be the
    // seed.
    std::vector<uint8_t> written = router();
    sim.net.modem().set_register(kRegRouter, router_block());
    return written;
  }
};

TEST_F(kv_settings, an_update_rate_picks_the_nearest_period_of_the_table) {
  struct rate_case {
    int32_t asked;
    uint8_t index;
    int32_t reads_back;
  };
  // 75 lies midway between 50 and 100 and takes the shorter period. 12001 drops to 12000, but
  // 16001 does not drop to 16000: past 16000 the 999999 entry is used. Zero and negative requests
  // end at 50.
  const rate_case cases[] = {
      {16000, 6, 16000}, {16001, 7, 999999}, {75, 8, 50},   {150, 9, 100}, {1000, 1, 1000},
      {0, 8, 50},        {-40, 8, 50},       {12001, 5, 12000}, {2147483647, 7, 999999},
  };
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(kv_set_update_rate_setting(&c.asked), 1);
    EXPECT_EQ(kv_error(), 0);
    // The device stores the table index, not the period, so 1000 is kept as 1 and the getter has
    // to translate it back.
    EXPECT_EQ(router()[kUpdateRateByte], c.index);
    int32_t period = -1;
    ASSERT_EQ(kv_get_update_rate_setting(&period), 1);
    EXPECT_EQ(period, c.reads_back);
  }
  // An index outside the table is not a failed call: the getter still returns 1 and reports a
  // period of 0.
  auto block = router_block();
  block[kUpdateRateByte] = 12;  // beyond the table
  sim.net.modem().set_register(kRegRouter, block);
  int32_t period = -1;
  ASSERT_EQ(kv_get_update_rate_setting(&period), 1);
  EXPECT_EQ(period, 0);
}

TEST_F(kv_settings, map_changes_touch_only_their_router_fields) {
  // This must come before the cases, because their expected bytes are computed from it.
  const std::vector<uint8_t> base = router_written_back();
  struct router_case {
    const char* name;
    std::function<uint8_t()> run;
    std::vector<std::pair<size_t, uint8_t>> changed;  // data byte, value
  };
  const uint8_t axes[3] = {4, 5, 6};
  const int8_t cold = -5;
  kv_update_position_mode mode{};
  mode.mode = 3;
  const uint8_t freeze_bit = 0x80;  // bit 15 of the router flags
  // Each entry lists just the bytes that may differ from the baseline. Temperature is stored
  // relative to 23, so -5 becomes -28, which is 0xE4 as a byte. Bit 15 of the flags is bit 7 of
  // their second byte, so unfreezing turns 0x96 into 0x16.
  const router_case cases[] = {
      {"freeze", [] { return kv_freeze_map(); }, {{kFlags8to15Byte, uint8_t(base[kFlags8to15Byte] | freeze_bit)}}},
      {"unfreeze", [] { return kv_unfreeze_map(); }, {{kFlags8to15Byte, uint8_t(base[kFlags8to15Byte] & ~freeze_bit)}}},
      {"axes", [&] { return kv_beacons_to_axes(axes); }, {{kAxesBytes[0], 4}, {kAxesBytes[1], 5}, {kAxesBytes[2], 6}}},
      {"air temperature", [&] { return kv_set_air_temperature(&cold); }, {{kAirTemperatureByte, uint8_t(-5 - 23)}}},
      {"update position mode", [&] { return kv_set_update_position_mode(&mode); }, {{kUpdatePositionByte, 3}}},
  };
  for (const router_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding again for every case keeps one change from leaking into the next comparison.
    sim.net.modem().set_register(kRegRouter, router_block());
    ASSERT_EQ(c.run(), 1);
    EXPECT_EQ(kv_error(), 0);
    std::vector<uint8_t> want = base;
    for (const auto& [at, value] : c.changed) want[at] = value;
    EXPECT_EQ(router(), want);
  }
}

TEST_F(kv_settings, the_air_temperature_needs_no_identity_and_reads_back) {
  const int8_t cold = -5;
  // The full list of registers is compared, so an extra identity request would fail the test. A
  // failing ASSERT inside the lambda leaves only the lambda, not the test.
  const auto regs = registers_of([&] { ASSERT_EQ(kv_set_air_temperature(&cold), 1); });
  EXPECT_EQ(regs, (std::vector<uint16_t>{kRegRouter, kRegRouter}));  // read, write
  uint8_t celsius = 0;
  ASSERT_EQ(kv_get_air_temperature(&celsius), 1);
  // The getter fills an unsigned byte, so -5 arrives as 251 and needs the cast to become negative
  // again.
  EXPECT_EQ(int8_t(celsius), -5);
  kv_update_position_mode mode = kv_sentinel<kv_update_position_mode>();
  ASSERT_EQ(kv_get_update_position_mode(&mode), 1);
  // The mode is still the seeded 0x65, which also shows that the temperature write carried this
  // byte through.
  EXPECT_EQ(val(mode.mode), router_block()[kUpdatePositionByte]);
  EXPECT_EQ(std::vector<uint8_t>(mode.zero, mode.zero + 7), std::vector<uint8_t>(7, 0));
}

TEST_F(kv_settings, a_failed_router_read_writes_nothing) {
  // Faults are used up in order: one normal answer, then silence for the next twenty requests, so
  // that retries of the router read fail as well.
  inject(devsim::fault::none, 1);  // the identity answers, the router does not
  inject(devsim::fault::silence, 20);
  const auto rqs = requests_of([] { EXPECT_EQ(kv_unfreeze_map(), 0); });
  sim.net.clear_faults();
  EXPECT_EQ(kv_error(), 1);
  // Without a good read there is no block to modify, and writing one anyway would overwrite the
  // device's other router fields. 0x10 is the write function.
  for (const auto& rq : rqs) EXPECT_NE(rq.function, 0x10) << "a write went out";
  EXPECT_EQ(router(), router_block());
}

TEST_F(kv_settings, submap_settings_come_back_as_set) {
  kv_submap_settings set{};
  set.byte1 = 0x42;
  for (uint8_t i = 0; i < 4; ++i) set.bytes32[i] = uint8_t(0x90 + i);
  set.flag2 = 1;
  set.byte3_bit7 = 1;
  // The value is limited, not masked: cutting 200 to seven bits would give 72 instead of 127.
  set.byte3_value = 200;  // above 127: written as 127
  for (int i = 0; i < 4; ++i) {
    set.values16[i] = int16_t(-100 * (i + 1));
    set.values116[i] = int16_t(50 * (i + 1));
  }
  // This replaces the -400 from the loop, which lies outside the range the device keeps and could
  // not come back unchanged.
  set.values16[3] = 27000;  // the angle: the device keeps 0 to 35999 hundredths of a degree
  set.value104 = -7;
  set.value108 = 1234;
  set.frozen = 1;
  set.not_flag1 = 1;
  set.flag5 = 1;
  for (uint8_t i = 0; i < 12; ++i) set.bytes4[i] = uint8_t(i + 1);
  set.count = 12;  // more points than a submap holds: 8 go out
  for (int k = 0; k < 8; ++k) {
    set.points[k][0] = int16_t(k * 100 - 350);
    set.points[k][1] = int16_t(-k * 10);
  }
  ASSERT_EQ(kv_set_submap_settings(3, &set), 1);
  EXPECT_EQ(kv_error(), 0);
  const std::vector<uint8_t> stored = sim.net.modem().get_register(0x6003);
  ASSERT_EQ(stored.size(), 80u);
  // 0x2D is bits 0, 2, 3 and 5. not_flag1 is stored inverted, so setting it leaves bit 1 clear.
  EXPECT_EQ(stored[1], 0x2D);  // flags: frozen, 2, 3 (always), 5; bit 1 clear as not_flag1 asks
  EXPECT_EQ(stored[28], 8);    // point count

  // Filling the record with a sentinel first exposes any byte the getter fails to write, since the
  // comparison below covers all 78 bytes.
  kv_submap_settings got = kv_sentinel<kv_submap_settings>();
  ASSERT_EQ(kv_get_submap_settings(3, &got), 1);
  kv_submap_settings want = set;
  want.byte3_value = 127;
  want.count = 8;
  EXPECT_TRUE(testsupport::same_bytes(got, want));

  // Freezing changes the frozen flag alone.
  ASSERT_EQ(kv_unfreeze_submap(3), 1);
  // Only bit 0 goes, 0x2D to 0x2C. Freezing again must then restore all 80 bytes, not just the
  // flags.
  EXPECT_EQ(sim.net.modem().get_register(0x6003)[1], 0x2C);
  ASSERT_EQ(kv_freeze_submap(3), 1);
  EXPECT_EQ(sim.net.modem().get_register(0x6003), stored);
}

TEST_F(kv_settings, routed_device_settings_come_back_as_set) {
  const int32_t height = 1875;
  ASSERT_EQ(kv_set_rovik_height(7, &height), 1);
  int32_t got_height = 0;
  ASSERT_EQ(kv_get_rovik_height(7, &got_height), 1);
  EXPECT_EQ(got_height, height);

  // Two values are wider than their fields on purpose: 0x3F is cut to five bits, giving 0x1F, and
  // the flag 5 is reduced to its lowest bit, 1.
  kv_realtime_player_settings player{1, 0x3F, 0x12, 5, 0};
  ASSERT_EQ(kv_set_realtime_player_settings(7, &player), 1);
  kv_realtime_player_settings got_player = kv_sentinel<kv_realtime_player_settings>();
  ASSERT_EQ(kv_get_realtime_player_settings(7, &got_player), 1);
  EXPECT_EQ(val(got_player.enabled), 1);
  EXPECT_EQ(val(got_player.value_a), 0x1F);  // five bits
  EXPECT_EQ(val(got_player.value_b), 0x12);
  EXPECT_EQ(val(got_player.flag), 1);        // bit 0 of 5
  EXPECT_EQ(val(got_player.zero), 0);
  int32_t still = 0;
  ASSERT_EQ(kv_get_rovik_height(7, &still), 1);
  EXPECT_EQ(still, height);  // the player settings left the height

  kv_georeferencing_settings geo{-123456, 654321};
  ASSERT_EQ(kv_set_georeferencing_settings(&geo), 1);
  kv_georeferencing_settings got_geo{};
  ASSERT_EQ(kv_get_georeferencing_settings(&got_geo), 1);
  EXPECT_EQ(val(got_geo.value_a), val(geo.value_a));
  EXPECT_EQ(val(got_geo.value_b), val(geo.value_b));
}

TEST_F(kv_settings, beacon_location_height_and_fixed_distance_are_written_as_given) {
  kv_beacon_location at{1500, -2500, 3100};
  ASSERT_EQ(kv_set_beacon_location(5, &at), 1);
  ext_routed_device_params e{};
  uint8_t ok = 0;
  // The location is checked through a different read call, which shows that the coordinates, the
  // negative one included, reach the device's extended parameters.
  mb_read_ext_routed_device_params(5, &e, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(val(e.x), 1500);
  EXPECT_EQ(val(e.y), -2500);
  EXPECT_EQ(val(e.z), 3100);

  kv_beacon_height height{9, 2750};
  ASSERT_EQ(kv_set_beacon_height(5, &height), 1);
  // The selector is an input to the getter. A value other than the 9 used for writing shows that
  // it is left as the caller set it.
  kv_beacon_height got{0x44, 0};
  ASSERT_EQ(kv_get_beacon_height(5, &got), 1);
  EXPECT_EQ(val(got.height), 2750);
  EXPECT_EQ(val(got.selector), 0x44);  // returned as given

  kv_beacons_distance fixed{5, 9, 4321};
  ASSERT_EQ(kv_set_beacons_distance(&fixed), 1);
  const std::vector<uint8_t> sent = sim.net.modem().get_register(0x4003);
  ASSERT_EQ(sent.size(), 16u);
  // The distance goes out as four bytes, lowest first: 4321 is 0x10E1, hence E1 10 00 00 after the
  // two addresses.
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 6), (std::vector<uint8_t>{5, 9, 0xE1, 0x10, 0, 0}));
}

TEST_F(kv_settings, commands_carry_their_codes_and_arguments) {
  const uint8_t alarm[2] = {0x01, 0x80};
  uint8_t measure[14];
  for (uint8_t i = 0; i < 14; ++i) measure[i] = uint8_t(0xA0 + i);
  ASSERT_EQ(kv_set_default_settings(7), 1);
  ASSERT_EQ(kv_set_alarm_state(7, alarm), 1);
  ASSERT_EQ(kv_set_update_position_command(), 1);
  const auto regs = registers_of([&] { ASSERT_EQ(kv_send_distances_measurement_command(measure), 1); });
  EXPECT_EQ(regs, std::vector<uint16_t>{0xB007});  // no identity read first
  ASSERT_EQ(kv_add_submap(4), 1);
  ASSERT_EQ(kv_delete_submap(4), 1);

  // Accepted commands are listed by address in order of arrival, so the indexes below depend on
  // the order of the calls above.
  const auto at7 = commands().accepted(7);
  ASSERT_EQ(at7.size(), 2u);
  EXPECT_EQ(at7[0].code, 1);
  EXPECT_EQ(at7[0].args[0], 0xFF);
  EXPECT_EQ(at7[1].code, 31);
  EXPECT_EQ(std::vector<uint8_t>(at7[1].args.begin(), at7[1].args.begin() + 3), (std::vector<uint8_t>{1, 0x80, 0}));
  const auto at255 = commands().accepted(255);
  ASSERT_EQ(at255.size(), 2u);
  EXPECT_EQ(at255[0].code, 18);
  EXPECT_EQ(at255[1].code, 39);
  EXPECT_EQ(std::vector<uint8_t>(at255[1].args.begin(), at255[1].args.begin() + 14),
            std::vector<uint8_t>(measure, measure + 14));
  // Submap commands go through a register of their own, which holds just the latest one, so the
  // delete has replaced the add.
  const auto submap_command = sim.net.modem().get_register(0x5004);
  ASSERT_GE(submap_command.size(), 2u);
  EXPECT_EQ(submap_command[0], 1);  // delete, the last one
  EXPECT_EQ(submap_command[1], 4);
}

TEST_F(kv_settings, ultrasound_settings_change_only_their_own_bytes) {
  auto& beacon = *sim.net.device(7);
  // The block size follows the version, so the version is set before the 32 bytes are stored.
  beacon.registers().set_ultrasound_version(0);  // the 32-byte block
  std::vector<uint8_t> block(32);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(0x21 + 3 * i);
  beacon.set_register(0x0301, block);

  // The whole settings record as the library reads it.
  auto record = [&] {
    // The device type and variant are filled in before the read, and both snapshots use the same
    // pair so that they can be compared byte for byte.
    ultrasound_parameters u{};
    u.device_type = 23;
    u.sub_variant = 1;
    uint8_t ok = 0;
    mb_read_ultrasound_parameters(7, &u, &ok);
    EXPECT_EQ(ok, 1);
    return u;
  };
  const ultrasound_parameters before = record();

  kv_ultrasound_settings got = kv_sentinel<kv_ultrasound_settings>();
  ASSERT_EQ(kv_get_ultrasound_settings(7, &got), 1);
  EXPECT_EQ(val(got.word5), val(before.word0));
  EXPECT_EQ(val(got.byte10), val(before.byte3));
  // Starting from the values just read means that the three edits are the only differences sent to
  // the device.
  kv_ultrasound_settings changed = got;
  changed.word5 = uint16_t(got.word5 + 1);
  changed.byte55 = uint8_t(got.byte55 ^ 0xFF);
  changed.bits31[0] = uint8_t(!got.bits31[0]);
  ASSERT_EQ(kv_set_ultrasound_settings(7, &changed), 1);
  kv_ultrasound_settings again = kv_sentinel<kv_ultrasound_settings>();
  ASSERT_EQ(kv_get_ultrasound_settings(7, &again), 1);
  EXPECT_TRUE(testsupport::same_bytes(again, changed));
  // Every other field of the record is as it was.
  ultrasound_parameters after = record();
  // The three edited settings have other names in this record. Putting their old values back
  // leaves a difference only if the setter disturbed something else.
  after.word0 = before.word0;
  after.bits_10 = before.bits_10;
  after.byte26 = before.byte26;
  EXPECT_TRUE(testsupport::same_bytes(after, before));
}
