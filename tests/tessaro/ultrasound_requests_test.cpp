// Ultrasound and infrared settings against devsim: the settings block in its three
// lengths, the channel pair and TDMA rules, the UWB short form, self-calibration and
// the infrared parameters, each read decoded field by field and written back in place.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "device_requests_fixture.h"
#include "tessaro.h"

using namespace tessaro;

// Checks the settings requests against a simulated device whose registers are plain byte blocks. A
// typical test loads a block with set_register, runs the read request, compares the decoded
// record, then writes the record back and looks at the register or at the last request. An
// ultrasound settings record is both input and output: its device type, sub-variant and version
// must be set before the call, because they decide the block length and which bytes some fields
// take. The assertions ahead of the tests pin the record layouts at compile time.
static_assert(sizeof(ultrasound_parameters) == 82);
// Fields of several bytes sit at odd offsets, such as word6 at 11 and word8 at 15, so the record
// has no alignment padding. Reordering or widening a field shifts those behind it and stops the
// build here.
static_assert(offsetof(ultrasound_parameters, word0) == 5 && offsetof(ultrasound_parameters, word6) == 11 &&
              offsetof(ultrasound_parameters, word8) == 15 && offsetof(ultrasound_parameters, byte15) == 19 &&
              offsetof(ultrasound_parameters, flag_4_3) == 23 && offsetof(ultrasound_parameters, flags_4_4to7) == 25 &&
              offsetof(ultrasound_parameters, bits_10) == 31 && offsetof(ultrasound_parameters, byte14) == 36 &&
              offsetof(ultrasound_parameters, tdma_slot) == 43 && offsetof(ultrasound_parameters, bytes18_25) == 45 &&
              offsetof(ultrasound_parameters, not_flag_5_2) == 53 && offsetof(ultrasound_parameters, word27_46) == 56 &&
              offsetof(ultrasound_parameters, channels) == 59 && offsetof(ultrasound_parameters, alt_channels) == 62 &&
              offsetof(ultrasound_parameters, ext32_36) == 64 && offsetof(ultrasound_parameters, ext38_45) == 69 &&
              offsetof(ultrasound_parameters, ext37) == 77 && offsetof(ultrasound_parameters, ext47) == 78 &&
              offsetof(ultrasound_parameters, ext50) == 81);
static_assert(sizeof(uwb_parameters) == 16 && sizeof(ultrasound_results) == 8);
static_assert(sizeof(ultrasound_ampl_selfcal_state) == 34 && offsetof(ultrasound_ampl_selfcal_state, word32) == 32);
static_assert(sizeof(ultrasound_ampl_selfcal_cmd) == 12 && offsetof(ultrasound_ampl_selfcal_cmd, argument) == 4 &&
              offsetof(ultrasound_ampl_selfcal_cmd, argument_byte) == 8 &&
              offsetof(ultrasound_ampl_selfcal_cmd, cmd5_byte) == 9 &&
              offsetof(ultrasound_ampl_selfcal_cmd, cmd5_30_word) == 10);
static_assert(sizeof(ir_state) == 4 && sizeof(ir_parameters) == 30);
static_assert(offsetof(ir_parameters, word0) == 4 && offsetof(ir_parameters, byte2) == 8 &&
              offsetof(ir_parameters, value6) == 12 && offsetof(ir_parameters, value8) == 16 &&
              offsetof(ir_parameters, byte10) == 20 && offsetof(ir_parameters, byte12) == 24 &&
              offsetof(ir_parameters, bits_13) == 28);

namespace {

using bytes = std::vector<uint8_t>;

// Everything but the three selecting fields starts at zero, so a test that must tell "written as
// 0" from "not written" has to put its own marker in the record first.
ultrasound_parameters settings_for(uint8_t type, uint8_t sub, uint8_t version) {
  ultrasound_parameters r{};
  r.device_type = type, r.sub_variant = sub, r.settings_version = version;
  return r;
}

// A 56-byte block whose bytes all differ; the bits no field holds (byte 5 bit 5,
// byte 12 bit 7, bytes 51 to 55) are 0.
bytes long_block() {
  // Byte i holds 0x10 + i, so an expected value names its offset: 0x2D can only come from byte 29.
  // The resize pads bytes 51 to 55 with zeros, which a write has to reproduce.
  bytes b = counting(51, 0x10);
  b.resize(56, 0);
  return b;
}

}  // namespace

TEST_F(device_requests, ultrasound_settings_decode_field_by_field_and_go_back_in_place) {
  const bytes b = long_block();
  dev(kBeacon).set_register(0x0301, b);
  ultrasound_parameters r = settings_for(30, 0, 2);
  uint8_t ok = 0;
  mb_read_ultrasound_parameters(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  // The sub-number of the request carries the settings version from the record, here 2.
  EXPECT_EQ(last().sub, 2);
  // Byte 4 = 0x14, byte 5 = 0x15, byte 10 = 0x1A, byte 11 = 0x1B, byte 12 = 0x1C.
  EXPECT_EQ(+r.flag_4_0, 0);
  // Fields named not_ hold the inverse of their bit: 0x14 has bit 1 clear, so this reads 1. The
  // unary plus passes a promoted copy instead of a reference into the unaligned record, and makes
  // a byte print as a number.
  EXPECT_EQ(+r.not_flag_4_1, 1);
  EXPECT_EQ(+r.flag_4_2, 1);
  EXPECT_EQ(+r.flag_4_3, 0);
  // The high half of byte 4 is spread over four array elements, lowest bit first: 0x14 has only
  // bit 4 set among them, giving 1, 0, 0, 0.
  EXPECT_EQ(bytes(r.flags_4_4to7, r.flags_4_4to7 + 4), (bytes{1, 0, 0, 0}));
  EXPECT_EQ(+r.bits_5_01, 1);
  EXPECT_EQ(+r.not_flag_5_2, 0);
  EXPECT_EQ(+r.flag_5_3, 0);
  EXPECT_EQ(+r.flag_5_4, 1);
  EXPECT_EQ(+r.flag_5_6, 0);
  EXPECT_EQ(+r.flag_5_7, 0);
  EXPECT_EQ(+r.flag_10_0, 0);
  // The field starts above bit 0 of byte 10: 0x1A shifted right by one is 13.
  EXPECT_EQ(+r.bits_10, 13);
  EXPECT_EQ(+r.not_flag_10_5, 1);
  EXPECT_EQ(+r.flag_10_6, 0);
  EXPECT_EQ(+r.bits_11_0to5, 0x1B);
  EXPECT_EQ(+r.bits_11_6to7, 0);
  EXPECT_EQ(+r.bits_12_0to6, 0x1C);
  EXPECT_EQ(+r.word0, 0x1110u);
  EXPECT_EQ(+r.byte2, 0x12);
  EXPECT_EQ(+r.byte3, 0x13);
  EXPECT_EQ(+r.word6, 0x1716u);
  EXPECT_EQ(+r.word8, 0x1918);
  EXPECT_EQ(+r.byte13, 0x1D);
  EXPECT_EQ(+r.byte14, 0x1E);
  EXPECT_EQ(+r.byte15, 0x1Fu);
  EXPECT_EQ(+r.byte16, 0x20);
  EXPECT_EQ(+r.byte17, 0x21);
  EXPECT_EQ(bytes(r.bytes18_25, r.bytes18_25 + 8), counting(8, 0x22));
  EXPECT_EQ(+r.byte26, 0x2A);
  // The two halves of this word lie apart in the block: the low byte is byte 27 (0x2B) and the
  // high byte is byte 46 (0x3E).
  EXPECT_EQ(+r.word27_46, 0x3E2B);
  EXPECT_EQ(+r.byte28, 0x2C);
  EXPECT_EQ(bytes(r.channels, r.channels + 2), (bytes{0x2D, 0x2E}));
  EXPECT_EQ(+r.byte31, 0x2F);
  EXPECT_EQ(bytes(r.ext32_36, r.ext32_36 + 5), counting(5, 0x30));
  EXPECT_EQ(+r.ext37, 0x35);
  EXPECT_EQ(bytes(r.ext38_45, r.ext38_45 + 8), counting(8, 0x36));
  EXPECT_EQ(+r.ext47, 0x403F);
  EXPECT_EQ(+r.ext49, 0x41);
  EXPECT_EQ(+r.ext50, 0x42);

  // Written back, the device holds the same bytes; so does it for the block with every
  // flag byte inverted.
  bytes inverted = b;
  // The masks spare the bits that no field holds: 0xDF leaves bit 5 of byte 5 alone and 0x7F
  // leaves bit 7 of byte 12. Set to 1, those bits would be lost on the way through the record and
  // the comparison would fail.
  inverted[4] ^= 0xFF, inverted[5] ^= 0xDF, inverted[10] ^= 0xFF, inverted[11] ^= 0xFF, inverted[12] ^= 0x7F;
  for (const bytes& block : {b, inverted}) {
    dev(kBeacon).set_register(0x0301, block);
    ultrasound_parameters read_back = settings_for(30, 0, 2);
    mb_read_ultrasound_parameters(kBeacon, &read_back, &ok);
    ASSERT_EQ(ok, 1);
    // Overwriting the register first means the final comparison passes only if the write supplies
    // all 56 bytes; otherwise the block from the read would still be there.
    dev(kBeacon).set_register(0x0301, bytes(56, 0xEE));
    mb_write_ultrasound_parameters(kBeacon, &read_back, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dev(kBeacon).get_register(0x0301), block);
  }
}

TEST_F(device_requests, ultrasound_settings_length_follows_the_settings_version) {
  struct version_case {
    uint8_t version;
    size_t length;
  };
  const bytes b = long_block();
  // Version 7 stands for versions above 2: it gets the same 56 bytes as version 2 in the test
  // before.
  for (const auto& c : {version_case{0, 32}, version_case{1, 46}, version_case{7, 56}}) {
    SCOPED_TRACE(int(c.version));
    dev(kBeacon).registers().set_ultrasound_version(c.version);
    dev(kBeacon).set_register(0x0301, b);
    ultrasound_parameters r = settings_for(30, 0, c.version);
    // The marker covers the record from ext32_36 to its end, 64 + 18 = 82 bytes. A field that a
    // short block does not reach must therefore be set by the read, or 0xCC shows up below.
    std::memset(r.ext32_36, 0xCC, 18);  // offsets 64 to 81
    uint8_t ok = 0;
    mb_read_ultrasound_parameters(kBeacon, &r, &ok);
    ASSERT_EQ(ok, 1);  // the device answered exactly the length asked for
    EXPECT_EQ(last().sub, c.version);
    // A 32-byte block ends just before byte 32, so the read fills these five fields with 100, 1,
    // 70, 3 and 10 instead of leaving them as they were.
    EXPECT_EQ(bytes(r.ext32_36, r.ext32_36 + 5), (c.length == 32 ? bytes{100, 1, 70, 3, 10} : counting(5, 0x30)));
    EXPECT_EQ(+r.ext37, c.length == 32 ? 0 : 0x35);
    // Byte 46 is the first one past the 46-byte form, so only the 56-byte form supplies the high
    // half; in the shorter forms the word is 0x002B.
    EXPECT_EQ(+r.word27_46, c.length == 56 ? 0x3E2B : 0x2B);
    EXPECT_EQ(+r.ext47, c.length == 56 ? 0x403F : 0);
    EXPECT_EQ(+r.ext50, c.length == 56 ? 0x42 : 0);

    mb_write_ultrasound_parameters(kBeacon, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(last().sub, c.version);
    ASSERT_EQ(last().data.size(), c.length);
    // The short forms are a plain prefix of the long one. The values filled in for fields beyond
    // the block must not go out with the write.
    EXPECT_EQ(last().data, bytes(b.begin(), b.begin() + std::ptrdiff_t(c.length)));
  }

  // A record of another version than the device's: the device's answer has the wrong
  // length and it refuses the write.
  for (uint8_t address : {uint8_t(255), kBeacon}) {
    SCOPED_TRACE(int(address));
    // The device's type is set to match the record's, which leaves the version as the mismatch
    // under test: the record asks for 32 bytes and the device holds the 56-byte form.
    sim.net.change([&] { dev(address).id().type_code = 30; });
    dev(address).registers().set_ultrasound_version(2);
    dev(address).set_register(0x0301, b);
    ultrasound_parameters r = settings_for(30, 0, 0);
    // Starting at 1 shows that the failing read clears ok itself.
    uint8_t ok = 1;
    mb_read_ultrasound_parameters(address, &r, &ok);
    EXPECT_EQ(ok, 0);
    mb_write_ultrasound_parameters(address, &r, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(dev(address).get_register(0x0301), b);
  }
}

TEST_F(device_requests, channel_pair_and_tdma_slot_take_their_bytes_by_device_type) {
  struct rule_case {
    const char* what;
    uint8_t type, sub;
    bool inverse;
    bool pair;
    // Otherwise the byte of the block that holds the slot. The inverse system alone does not fix
    // it: type 44 uses byte 15, type 30 uses byte 16.
    int slot_byte;  // -1: no TDMA slot
  };
  const rule_case cases[] = {
      {"plain beacon", 30, 0, false, false, -1},
      {"transmit-only variant 1 has the pair", 36, 1, false, true, -1},
      {"transmit-only variant 0 has none", 36, 0, false, false, -1},
      {"type 44 in an inverse system: slot in byte 15", 44, 0, true, true, 15},
      {"type 30 in an inverse system: slot in byte 16", 30, 0, true, false, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_inverse_system(c.inverse);
    dev(kBeacon).set_register(0x0301, long_block());
    ultrasound_parameters r = settings_for(c.type, c.sub, 2);
    // Marks the fields that a read leaves alone when the rule does not apply to the device.
    r.alt_channels[0] = r.alt_channels[1] = r.tdma_slot = 0xCC;
    uint8_t ok = 0;
    mb_read_ultrasound_parameters(kBeacon, &r, &ok);
    ASSERT_EQ(ok, 1);
    // Bytes 29 and 30 go to alt_channels when the device has the pair, and channels then reads 0
    // and 5. Without the pair the same bytes go to channels and alt_channels keeps its marker.
    EXPECT_EQ(bytes(r.channels, r.channels + 2), (c.pair ? bytes{0, 5} : bytes{0x2D, 0x2E}));
    EXPECT_EQ(bytes(r.alt_channels, r.alt_channels + 2), (c.pair ? bytes{0x2D, 0x2E} : bytes{0xCC, 0xCC}));
    EXPECT_EQ(+r.tdma_slot, c.slot_byte < 0 ? 0xCC : 0x10 + c.slot_byte);

    // Each field gets a value of its own, so the bytes sent reveal which of two competing fields
    // was used.
    r.channels[0] = 0x61, r.channels[1] = 0x62, r.alt_channels[0] = 0x71, r.alt_channels[1] = 0x72;
    r.byte15 = 0x85, r.byte16 = 0x86, r.tdma_slot = 0x99;
    mb_write_ultrasound_parameters(kBeacon, &r, &ok);
    ASSERT_EQ(ok, 1);
    const bytes d = last().data;
    EXPECT_EQ(bytes(d.begin() + 29, d.begin() + 31), (c.pair ? bytes{0x71, 0x72} : bytes{0x61, 0x62}));
    // The slot takes the place of byte15 or byte16 on the way out; the field it displaces is not
    // sent, while the other one still is.
    EXPECT_EQ(d[15], c.slot_byte == 15 ? 0x99 : 0x85);
    EXPECT_EQ(d[16], c.slot_byte == 16 ? 0x99 : 0x86);
  }
}

TEST_F(device_requests, uwb_settings_go_to_the_unit_on_the_port_and_come_back) {
  // 6553.5 is the top of the last field's range: 65535 tenths fill its 16 bits.
  const uwb_parameters written{12.34f, 0.5f, 100.2f, 6553.5f};
  uint8_t ok = 0;
  mb_write_uwb_parameters(kBeacon, &written, &ok);  // the address is not used
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(last().address, 255);
  uwb_parameters r{};
  // A different address from the write's, yet the same unit answers, since both requests go to
  // 255.
  mb_read_uwb_parameters(kRobot, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(last().address, 255);
  EXPECT_FLOAT_EQ(r.value0, 12.34f);
  EXPECT_FLOAT_EQ(r.value1, 0.5f);
  EXPECT_FLOAT_EQ(r.value2, 100.2f);
  EXPECT_FLOAT_EQ(r.value3, 6553.5f);

  // Values beyond 16 bits keep their low bits; what is no number goes out as 0.
  const uwb_parameters odd{655.37f, -0.01f, 1e30f, __builtin_nanf("")};
  mb_write_uwb_parameters(255, &odd, &ok);
  ASSERT_EQ(ok, 1);
  const bytes sent = last().data;
  // The first two values travel in hundredths. 655.37 becomes 65537, whose low 16 bits are 0x0001,
  // and -0.01 becomes -1, sent as 0xFF 0xFF. Both 1e30 and the NaN end as zero bytes.
  EXPECT_EQ(bytes(sent.begin(), sent.begin() + 8), (bytes{0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(device_requests, self_calibration_commands_place_their_arguments_by_command) {
  struct command_case {
    uint8_t command;
    bytes data;
  };
  // After the command byte, 5 sends cmd5_byte and then cmd5_30_word, 30 sends cmd5_30_word
  // straight away, and 7 sends argument followed by argument_byte. Words go low byte first, so
  // 0xBEEF appears as EF BE.
  const command_case cases[] = {
      {5, {5, 0x55, 0xEF, 0xBE, 0, 0, 0, 0, 0, 0}},
      {30, {30, 0xEF, 0xBE, 0, 0, 0, 0, 0, 0, 0}},
      {7, {7, 0x34, 0x12, 0x22, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.command));
    ultrasound_ampl_selfcal_cmd cmd{};
    cmd.command = c.command, cmd.argument = 0x1234, cmd.argument_byte = 0x22, cmd.cmd5_byte = 0x55;
    cmd.cmd5_30_word = 0xBEEF;
    // Dirty buffers make the trailing zeros meaningful: leftovers from an earlier request would
    // show as 0xEE in the ten bytes compared below.
    fill_request_buffers(0xEE);
    uint8_t ok = 0;
    mb_write_ultrasound_ampl_selfcal_cmd(kBeacon, &cmd, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dev(kBeacon).registers().last_command(0x1203), c.data);
  }

  // The state is another block of the same register.
  bytes state = counting(34, 0x80);
  dev(kBeacon).set_register(0x1203, state);
  ultrasound_ampl_selfcal_state s{};
  uint8_t ok = 0;
  mb_read_ultrasound_ampl_selfcal_state(kBeacon, &s, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(bytes(s.data, s.data + 32), counting(32, 0x80));
  // Bytes 32 and 33 of the block are 0xA0 and 0xA1, low byte first.
  EXPECT_EQ(+s.word32, 0xA1A0);

  // The register holds 16 bytes but the record takes only two floats, from offsets 0 and 4.
  bytes results(16, 0);
  const float a = 1.5f, b = -2.25f;
  std::memcpy(results.data(), &a, 4);
  std::memcpy(results.data() + 4, &b, 4);
  dev(kBeacon).set_register(0x0302, results);
  ultrasound_results res{};
  mb_read_ultrasound_results(kBeacon, &res, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(res.value0, 1.5f);
  EXPECT_FLOAT_EQ(res.value1, -2.25f);
}

TEST_F(device_requests, infrared_parameters_written_back_leave_the_device_as_it_was) {
  const bytes stored = {0x01, 0x02, 0x03, 0x04, 0x01, 0x06, 0xD2, 0x04, 0x10, 0x27,
                        0x0A, 0x0B, 0x0C, 0x05, 0x00, 0x00};
  dev(kBeacon).set_register(0x0202, stored);
  dev(kBeacon).set_register(0x0201, {0x11, 0x22, 0x34, 0x12});
  ir_parameters r{};
  uint8_t ok = 0;
  mb_read_ir_parameters(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+r.enabled, 1);
  EXPECT_EQ(+r.byte5, 6);
  EXPECT_EQ(+r.word0, 0x0201u);
  EXPECT_EQ(+r.byte2, 3);
  EXPECT_EQ(+r.byte3, 4);
  // Value fields are stored in thousandths, low byte first: D2 04 is 1234, read as 1.234, and 10
  // 27 is 10000, read as 10.0.
  EXPECT_FLOAT_EQ(r.value6, 1.234f);
  EXPECT_FLOAT_EQ(r.value8, 10.0f);
  EXPECT_EQ(+r.byte10, 0x0A);
  EXPECT_EQ(+r.byte11, 0x0B);
  EXPECT_EQ(+r.byte12, 0x0Cu);
  EXPECT_EQ(+r.bits_13, 5);

  // With the register overwritten, the last two bytes of the block match again only because the
  // write sends them as zeros.
  dev(kBeacon).set_register(0x0202, bytes(16, 0xEE));
  mb_write_ir_parameters(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(dev(kBeacon).get_register(0x0202), stored);

  ir_state s{};
  mb_read_ir_state(kBeacon, &s, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+s.byte0, 0x11);
  EXPECT_EQ(+s.byte1, 0x22);
  EXPECT_EQ(+s.word2, 0x1234);
}
