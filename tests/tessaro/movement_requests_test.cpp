// Movement and robot requests against devsim: settings written and read back field by
// field, the control block's fallback to the older form, the self-control forms by
// device type, robot parameter blocks and the q58 robot registers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "device_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/requests/movement_requests.h"

using namespace tessaro;

// Drives the movement and robot requests against simulated devices and compares decoded fields,
// stored register bytes and the number of requests sent. Most records are written and read back,
// while the q58 ones are decoded from counting patterns in which every byte gives away its own
// offset. Where a record has more than one form, the tests also follow how the form is chosen: by
// retrying for control blocks, by device type for self-control. Input that cannot be laid out must
// be refused before anything is sent.
static_assert(sizeof(movement_parameters) == 29 && offsetof(movement_parameters, value7) == 4 &&
              offsetof(movement_parameters, word1) == 8 && offsetof(movement_parameters, byte4) == 10 &&
              offsetof(movement_parameters, byte3) == 11 && offsetof(movement_parameters, byte5) == 12 &&
              offsetof(movement_parameters, words) == 16 && offsetof(movement_parameters, byte15) == 28);
// The record is unpacked, with separate members for flags that share a byte on the device, so it
// takes 26 bytes against 16 in the longer device form.
static_assert(sizeof(control_parameters) == 26 && offsetof(control_parameters, bit6) == 7 &&
              offsetof(control_parameters, bit7) == 11 && offsetof(control_parameters, byte2) == 15 &&
              offsetof(control_parameters, byte8) == 18 && offsetof(control_parameters, byte8_copy) == 25);
// The beacon and robot views share the eight bytes from offset 8 to 16, so only the view named by
// form may be read. byte2 sits at 13 in one and at 12 in the other.
static_assert(sizeof(selfcontrol_parameters) == 29 && offsetof(selfcontrol_parameters, u) == 8 &&
              offsetof(selfcontrol_parameters, u.beacon.byte2) == 13 &&
              offsetof(selfcontrol_parameters, u.beacon.byte3) == 14 &&
              offsetof(selfcontrol_parameters, u.robot.byte2) == 12 && offsetof(selfcontrol_parameters, byte1) == 16 &&
              offsetof(selfcontrol_parameters, byte3) == 20 && offsetof(selfcontrol_parameters, float5) == 24 &&
              offsetof(selfcontrol_parameters, bit1) == 28);
// The last member starts at 17 and fills the remaining six bytes, so the record ends without
// padding.
static_assert(sizeof(move_control) == 23 && offsetof(move_control, word3) == 4 && offsetof(move_control, word6) == 8 &&
              offsetof(move_control, word8) == 12 && offsetof(move_control, byte5) == 16 &&
              offsetof(move_control, bytes10_15) == 17);
static_assert(sizeof(motors_ctrl2) == 6);
// A four-byte value at offset 7 is possible only in a packed record. The layout follows the
// register bytes directly, so inserted padding would shift every later field.
static_assert(sizeof(robotq58_power) == 32 && offsetof(robotq58_power, long7) == 7 &&
              offsetof(robotq58_power, byte11) == 11);
// Fourteen two-byte distances fill the first 28 bytes, which puts the time right behind them.
static_assert(sizeof(robotq58_encoders) == 32 && sizeof(robotq58_lidars) == 64 &&
              offsetof(robotq58_lidars, time) == 28);
static_assert(sizeof(robotq58_location) == 32 && offsetof(robotq58_location, byte14) == 14 &&
              offsetof(robotq58_location, time) == 15);
static_assert(sizeof(robotq58_raw_imu) == 32 && offsetof(robotq58_raw_imu, time) == 12);
static_assert(sizeof(robot_position) == 32 && offsetof(robot_position, angle) == 12);

namespace {

using bytes = std::vector<uint8_t>;

// Nearly every byte has a value of its own, so swapped fields show up, and the flags are mixed so
// that a lost inversion does too. Bit fields get values that fit their width, such as 0x3F in six
// bits.
control_parameters sample_control() {
  control_parameters c{};
  c.long_form = 1;
  c.not_bit0 = 1, c.not_bit3 = 0, c.not_bit4 = 1, c.not_bit5 = 0, c.not_bit1 = 1, c.bit2 = 1, c.bit6 = 1;
  c.bits_3_0to2 = 6, c.bits_3_3to5 = 3, c.bits_3_6to7 = 2, c.bit7 = 1;
  c.byte1 = 0x11, c.byte4 = 0x44, c.byte5 = 0x55, c.byte2 = 0x22, c.bits_6_0to5 = 0x3F, c.byte7 = 0x77;
  c.byte8 = 0x88;
  for (int i = 0; i < 6; ++i) c.bytes9_14[i] = uint8_t(0x90 + i);
  return c;
}

// The unary plus makes a promoted copy. The records are packed and the test macros take
// references, which cannot bind to a misaligned member; it also makes byte values print as
// numbers.
#define EXPECT_SAME_FIELD(a, b, f) EXPECT_EQ(+(a).f, +(b).f) << #f

// bit6 is left out because it depends on how the device is reached, and byte8 onwards because the
// shorter form does not carry them. Callers check those themselves.
void expect_same_control(const control_parameters& a, const control_parameters& b) {
  EXPECT_SAME_FIELD(a, b, not_bit0);
  EXPECT_SAME_FIELD(a, b, not_bit1);
  EXPECT_SAME_FIELD(a, b, not_bit3);
  EXPECT_SAME_FIELD(a, b, not_bit4);
  EXPECT_SAME_FIELD(a, b, not_bit5);
  EXPECT_SAME_FIELD(a, b, bit2);
  EXPECT_SAME_FIELD(a, b, bit7);
  EXPECT_SAME_FIELD(a, b, bits_3_0to2);
  EXPECT_SAME_FIELD(a, b, bits_3_3to5);
  EXPECT_SAME_FIELD(a, b, bits_3_6to7);
  EXPECT_SAME_FIELD(a, b, byte1);
  EXPECT_SAME_FIELD(a, b, byte2);
  EXPECT_SAME_FIELD(a, b, byte4);
  EXPECT_SAME_FIELD(a, b, byte5);
  EXPECT_SAME_FIELD(a, b, bits_6_0to5);
  EXPECT_SAME_FIELD(a, b, byte7);
}

}  // namespace

TEST_F(device_requests, movement_parameters_come_back_as_written) {
  movement_parameters w{};
  w.byte0 = 1, w.value7 = 12.3f, w.word1 = 0x0302, w.byte4 = 5, w.byte3 = 4, w.byte5 = 6, w.byte15 = 0x0F;
  // The three words cover -1, a value needing both bytes, and the lowest 16-bit number, so a lost
  // sign or swapped bytes would show.
  w.words[0] = -1, w.words[1] = 300, w.words[2] = -32768;
  uint8_t ok = 0;
  mb_write_movement_parameters(kRobot, &w, &ok);
  ASSERT_EQ(ok, 1);
  movement_parameters r{};
  mb_read_movement_parameters(kRobot, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_SAME_FIELD(r, w, byte0);
  EXPECT_FLOAT_EQ(r.value7, 12.3f);
  EXPECT_SAME_FIELD(r, w, word1);
  EXPECT_SAME_FIELD(r, w, byte3);
  EXPECT_SAME_FIELD(r, w, byte4);
  EXPECT_SAME_FIELD(r, w, byte5);
  EXPECT_SAME_FIELD(r, w, words[0]);
  EXPECT_SAME_FIELD(r, w, words[1]);
  EXPECT_SAME_FIELD(r, w, words[2]);
  EXPECT_SAME_FIELD(r, w, byte15);

  // Writing 0 is accepted, but it does not come back as 0, so this field is the exception to the
  // round trip above.
  w.word1 = 0;  // a device's 0 reads as 1
  mb_write_movement_parameters(kRobot, &w, &ok);
  mb_read_movement_parameters(kRobot, &r, &ok);
  EXPECT_EQ(+r.word1, 1);
}

TEST_F(device_requests, control_parameters_fall_back_to_the_form_of_older_devices) {
  // On the port, the unit's own frame carries bit 6; relayed, the modem's confirmation
  // does, and it is zero there.
  sim.net.change([&] { dev(255).id().type_code = 10; });
  const control_parameters w = sample_control();
  // The robot comes out of this loop holding the sample values, and the cases further down rely on
  // that when they compare the first 8 bytes.
  for (uint8_t address : {uint8_t(255), kRobot}) {
    SCOPED_TRACE(int(address));
    uint8_t ok = 0;
    mb_write_control_parameters(address, &w, &ok);
    ASSERT_EQ(ok, 1);
    control_parameters r{};
    mb_read_control_parameters(address, &r, &ok);
    ASSERT_EQ(ok, 1);
    expect_same_control(r, w);
    EXPECT_EQ(+r.bit6, address == 255 ? 1 : 0);
    EXPECT_EQ(+r.byte8, 0x88);
    EXPECT_EQ(+r.byte8_copy, 0x88);
    EXPECT_EQ(bytes(r.bytes9_14, r.bytes9_14 + 6), counting(6, 0x90));
  }

  struct form_case {
    const char* what;
    bool device_short;
    uint8_t record_long;
    std::vector<uint8_t> subs;  // byte 5 of each read try
    uint8_t ok;
  };
  // With the record marked short, two failed tries of the longer form are followed by one of the
  // shorter, hence 1, 1, 0. Marked long, all four tries keep the longer form and the call fails.
  const form_case cases[] = {
      {"a device with the 16-byte form", false, 0, {1}, 1},
      {"an older device, record of the 8-byte form", true, 0, {1, 1, 0}, 1},
      {"an older device, record of the 16-byte form", true, 1, {1, 1, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dev(kRobot).registers().set_short_control_form(c.device_short);
    // The record starts full of sample values, so the defaults expected after a fallback must
    // really have been written over 0x88 and the bytes from 0x90.
    control_parameters r = sample_control();
    r.long_form = c.record_long;
    // 9 is neither result, so the call has to set it in the failing case as well.
    uint8_t ok = 9;
    size_t before = sim.net.request_count();
    mb_read_control_parameters(kRobot, &r, &ok);
    EXPECT_EQ(ok, c.ok);
    std::vector<uint8_t> subs;
    for (const auto& rq : since(before)) subs.push_back(rq.sub);
    EXPECT_EQ(subs, c.subs);
    if (c.ok && c.device_short) {
      // The shorter form has no bytes for these fields, so they get fixed values: 1 for byte8 and
      // zero for the rest.
      EXPECT_EQ(+r.byte8, 1);
      EXPECT_EQ(bytes(r.bytes9_14, r.bytes9_14 + 6), bytes(6, 0));
      EXPECT_EQ(+r.byte8_copy, 0);
      expect_same_control(r, w);  // the first 8 bytes as written above
    }

    before = sim.net.request_count();
    // In the first case this stores the record just read, which keeps the robot's contents valid
    // for the comparison in the second.
    mb_write_control_parameters(kRobot, &r, &ok);
    EXPECT_EQ(ok, c.ok);
    const auto writes = since(before);
    ASSERT_FALSE(writes.empty());
    // The last request is the one that counts, since a fallback may come after tries with 16
    // bytes. A record marked long is never shortened, even though the write then fails.
    EXPECT_EQ(writes.back().data.size(), c.device_short && !c.record_long ? 8u : 16u);
  }
}

TEST_F(device_requests, self_control_parameters_take_the_form_of_the_device_type) {
  // One set of bytes serves both forms. 00 00 80 3F in bytes 5 to 8 is the float 1.0 with its
  // lowest byte first.
  const bytes stored = {0x02, 0x12, 0x56, 0x78, 0x20, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0};
  struct form_case {
    uint8_t type;
    uint8_t form;
  };
  // The same device answers every time; it is the type passed to the call that selects the form.
  // 30 and 23 give the beacon form, 10 the robot form, and 24 has none.
  for (const auto& c : {form_case{30, 1}, form_case{23, 1}, form_case{10, 0}, form_case{24, 255}}) {
    SCOPED_TRACE(int(c.type));
    dev(kRovik).set_register(0x1202, stored);
    selfcontrol_parameters r;
    // The fill makes untouched fields recognisable, which is how the case without a form proves
    // that nothing was decoded.
    std::memset(&r, 0xCC, sizeof(r));
    uint8_t ok = 0;
    mb_read_selfcontrol_parameters(kRovik, &r, c.type, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+r.form, c.form);
    if (c.form == 1) {
      // The beacon form joins bytes 0 and 1, 02 12, into 0x1202.
      EXPECT_EQ(+r.u.beacon.word0, 0x1202);
      EXPECT_EQ(+r.u.beacon.byte2, 0x56);
      EXPECT_EQ(+r.u.beacon.byte3, 0x78);
    } else if (c.form == 0) {
      // The first byte is 0x02: bit 0 is clear, so the inverted flag reads 1, and bit 1 is set.
      EXPECT_EQ(+r.u.robot.not_bit0, 1);
      EXPECT_EQ(+r.bit1, 1);
      // Byte 1 counts tenths, 0x12 = 18 giving 1.8, and byte 2 counts hundredths, 0x56 = 86 giving
      // 0.86.
      EXPECT_FLOAT_EQ(r.byte1, 1.8f);
      EXPECT_FLOAT_EQ(r.u.robot.byte2, 0.86f);
      EXPECT_EQ(+r.byte3, 0x78);
      EXPECT_EQ(+r.byte4, 0x20);
      EXPECT_FLOAT_EQ(r.float5, 1.0f);
    } else {
      EXPECT_EQ(r.u.beacon.byte2, 0xCC);  // nothing decoded
    }

    // Written back unchanged, the device's bytes stay as they were; a form the library
    // cannot lay out is not sent.
    dev(kRovik).set_register(0x1202, bytes(16, 0xEE));
    const size_t before = sim.net.request_count();
    mb_write_selfcontrol_parameters(kRovik, &r, &ok);
    // The read reported success even without a form, so it is the write that refuses, and it does
    // so without a request.
    if (c.form == 255) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(sim.net.request_count(), before);
      continue;
    }
    ASSERT_EQ(ok, 1);
    const bytes after = dev(kRovik).get_register(0x1202);
    // The beacon form covers 4 bytes; the robot form covers 9, five single bytes and the float.
    const size_t kept = c.form == 1 ? 4 : 9;
    EXPECT_EQ(bytes(after.begin(), after.begin() + std::ptrdiff_t(kept)),
              bytes(stored.begin(), stored.begin() + std::ptrdiff_t(kept)));
    // The register held 0xEE before the write, so zeros here mean that the whole 16 bytes were
    // sent, padded after the form's own bytes.
    EXPECT_EQ(bytes(after.begin() + std::ptrdiff_t(kept), after.end()), bytes(16 - kept, 0));
  }
}

TEST_F(device_requests, movement_commands_wait_with_the_movement_profile) {
  move_control m{};
  m.command = 4, m.word3 = -100;
  uint8_t ok = 0;
  const size_t before = sim.net.request_count();
  // One answer is delayed past the standard wait. Success with a single request shows that the
  // call waited longer rather than trying again, which matters for a command that moves something.
  sim.net.inject(devsim::fault::late_answer, 1, 400);  // beyond the standard profile
  mb_write_move_control(kRobot, &m, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(since(before).size(), 1u);
  // The longer wait must end with the call, or later requests on this port would keep it too.
  EXPECT_EQ(port_registry().current_port.load()->timeout_profile, kProfileStandard);
  // word3 takes bytes 3 and 4, lowest first: -100 is 0xFF9C, so 9C FF.
  EXPECT_EQ(dev(kRobot).registers().last_command(0x1000), (bytes{4, 0, 0, 0x9C, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Robot parameter blocks travel through the same register and come back by selector.
  uint8_t block[34] = {7, 20};
  for (int i = 2; i < 34; ++i) block[i] = uint8_t(i);
  mb_write_robot_parameters(kRobot, block, &ok);
  ASSERT_EQ(ok, 1);
  uint8_t back[34] = {7, 0xCC};
  mb_read_robot_parameters(kRobot, back, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(last().sub, 7);
  // The length is not filled in by a read, so the caller's byte stays.
  EXPECT_EQ(back[1], 0xCC);
  EXPECT_EQ(bytes(back + 2, back + 20), bytes(block + 2, block + 20));
  EXPECT_EQ(bytes(back + 20, back + 34), bytes(14, 0));
  // The array holds 34 bytes, and a length below the two-byte header or above 34 is refused before
  // any request goes out.
  for (uint8_t length : {uint8_t(1), uint8_t(35), uint8_t(250)}) {
    block[1] = length;
    const size_t from = sim.net.request_count();
    mb_write_robot_parameters(kRobot, block, &ok);
    EXPECT_EQ(ok, 0) << int(length);
    EXPECT_EQ(sim.net.request_count(), from);
  }

  struct direction_case {
    uint8_t a, b, c, byte0;
  };
  // Each argument counts as a flag, whatever its nonzero value, and gives one bit: the first 1,
  // the second 2, the third 4. So 0, 5, 0 becomes 2.
  for (const auto& c : {direction_case{0, 5, 0, 2}, direction_case{1, 1, 1, 7}, direction_case{0, 0, 9, 4}}) {
    mb_correct_motors_direction(kRobot, c.a, c.b, c.c, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dev(kRobot).get_register(0x1002), (bytes{c.byte0, 0, 0, 0, 0, 0, 0, 0}));
  }
}

TEST_F(device_requests, q58_robot_registers_decode_and_store_their_records) {
  bytes power = counting(32, 0x10);
  dev(kRobot).set_register(0x0A01, power);
  robotq58_power p{};
  uint8_t ok = 0;
  robotq58_power_request(kRobot, &p, &ok);
  ASSERT_EQ(ok, 1);
  // Byte n of the pattern is 0x10 + n, so each expected value names its offsets: 0x1110 comes from
  // bytes 1 and 0, and long7 from bytes 7 to 10.
  EXPECT_EQ(+p.word0, 0x1110);
  EXPECT_EQ(+p.word4, 0x1514);
  EXPECT_EQ(+p.byte6, 0x16);
  EXPECT_EQ(+p.long7, 0x1A191817u);
  EXPECT_EQ(+p.byte11, 0x1B);
  // 0x2F is the last of the 32 bytes, so raw begins at offset 12 and runs to the end.
  EXPECT_EQ(+p.raw[19], 0x2F);

  dev(kRobot).set_register(0x0A04, counting(32, 0x40));
  robotq58_location l{};
  robotq58_location_request(kRobot, &l, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+l.z, 0x4B4A4948);
  EXPECT_EQ(+l.word12, 0x4D4C);
  EXPECT_EQ(+l.byte14, 0x4E);
  // The time starts at the odd offset 15, directly after byte14, and is made of 4F 50 51 52.
  EXPECT_EQ(+l.time, 0x5251504Fu);

  dev(kRobot).set_register(0x0A03, counting(64, 0x80));
  robotq58_lidars li{};
  robotq58_lidars_request(kRobot, &li, &ok);
  ASSERT_EQ(ok, 1);
  // The last distance takes bytes 26 and 27. It is signed, so the expected 0x9B9A has to be cast
  // before comparing.
  EXPECT_EQ(+li.distances[13], int16_t(0x9B9A));
  EXPECT_EQ(+li.time, 0x9F9E9D9Cu);

  // Status goes and comes back; telemetry is read as it stands; the position is stored.
  const bytes status = counting(128, 3);
  robot_status_write_request(kRobot, status.data(), &ok);
  ASSERT_EQ(ok, 1);
  bytes back(128, 0);
  robot_status_request(kRobot, back.data(), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(back, status);
  dev(kRobot).set_register(0x0A0F, counting(64, 9));
  bytes telemetry(64, 0);
  robot_telemetry_request(kRobot, telemetry.data(), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(telemetry, counting(64, 9));
  robot_position pos{};
  pos.x = 1000, pos.y = 2000, pos.z = 30, pos.angle = -90;
  robot_position_write_request(kRobot, &pos, &ok);
  ASSERT_EQ(ok, 1);
  const bytes stored = dev(kRobot).get_register(0x0A10);
  ASSERT_EQ(stored.size(), 32u);
  // The position is stored exactly as it lies in memory, so all 32 bytes are compared, including
  // those the test left at zero.
  EXPECT_EQ(0, std::memcmp(stored.data(), &pos, 32));

  // A beacon has none of these registers.
  robotq58_power_request(kBeacon, &p, &ok);
  EXPECT_EQ(ok, 0);
}
