// Identity, state and telemetry requests through the library's exports against devsim:
// decoding, outcomes, and the transaction's rules for the unit on the port.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "support/fake_sysfs.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/core/device_types.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/stream/stream_reader.h"
#include "wire/registers.h"

using namespace tessaro;
using testsupport::fake_sysfs;
using testsupport::library_test;
using testsupport::sim_port;

// Checked when compiling: a change of packing or field type stops the build here instead of
// shifting the bytes a caller reads.
static_assert(sizeof(versions_and_id) == 38);
static_assert(sizeof(robot_state_data) == 166);
static_assert(sizeof(robot_state_ext_data) == 249);
static_assert(sizeof(bootloader_status) == 18);
// The offsets that the host program and the extended layouts rely on.
static_assert(offsetof(versions_and_id, fw_build) == 4 && offsetof(versions_and_id, device_type) == 8 &&
              offsetof(versions_and_id, hw_code) == 12 && offsetof(versions_and_id, cpu_id) == 20 &&
              offsetof(versions_and_id, answer_byte23) == 32 && offsetof(versions_and_id, hw_code2) == 37);
// Offsets such as 51 for a four-byte value hold just while the record is packed without padding.
static_assert(offsetof(robot_state_data, rail_3v3) == 34 && offsetof(robot_state_data, temperature_c) == 42 &&
              offsetof(robot_state_data, time_since_reset) == 51 && offsetof(robot_state_data, extra_value) == 62 &&
              offsetof(robot_state_data, signed_word) == 72 && offsetof(robot_state_data, flag_h) == 86 &&
              offsetof(robot_state_data, telemetry_value18) == 89 &&
              offsetof(robot_state_data, telemetry_long9_alt) == 93 && offsetof(robot_state_data, power_save) == 100 &&
              offsetof(robot_state_data, answer_word15) == 103 && offsetof(robot_state_data, telemetry_long24) == 111 &&
              offsetof(robot_state_data, answer_long18) == 117 && offsetof(robot_state_data, telemetry_byte31) == 128 &&
              offsetof(robot_state_data, raw_state) == 129 && offsetof(robot_state_data, byte34_mode) == 165);
static_assert(offsetof(robot_state_ext_data, second_block) == 36 && offsetof(robot_state_ext_data, third_block) == 72 &&
              offsetof(robot_state_ext_data, block_flag) == 84 && offsetof(robot_state_ext_data, common_value1) == 100 &&
              offsetof(robot_state_ext_data, common_word) == 108 && offsetof(robot_state_ext_data, common_float) == 112 &&
              offsetof(robot_state_ext_data, pages) == 120 && offsetof(robot_state_ext_data, raw_pages) == 121);
static_assert(offsetof(bootloader_status, status) == 2 && offsetof(bootloader_status, data) == 4);

namespace {

devsim::identity make_identity(uint8_t type, uint8_t seed) {
  devsim::identity id;
  id.type_code = type;
  id.fw_major = 7;
  id.fw_minor = 41;
  id.fw_build = 200;  // stays positive in the record's 32-bit field
  id.hw_code = 0x82;
  id.hw_code2 = 0x13;
  id.hw_variant = 5;
  id.sbc_major = 2;
  id.sbc_minor = 9;
  id.sbc_build = 11;
  id.byte23 = 0xF1;
  id.status = 0x3C;
  // The seed sets the ids of the modem and of the device behind it apart, so an answer from the
  // wrong unit fails the comparison.
  for (size_t i = 0; i < id.cpu_id.size(); ++i) id.cpu_id[i] = uint8_t(seed + i);
  return id;
}

// The unary + copies a field into a temporary. The EXPECT macros take their arguments by
// reference, and a field of a packed record cannot be bound to one.
void expect_identity(const versions_and_id& r, const devsim::identity& id) {
  EXPECT_EQ(+r.fw_major, id.fw_major);
  EXPECT_EQ(+r.fw_minor, id.fw_minor);
  EXPECT_EQ(+r.fw_build, id.fw_build);
  EXPECT_EQ(+r.device_type, id.type_code);
  EXPECT_EQ(+r.hw_code, id.hw_code);
  EXPECT_EQ(+r.hw_variant, id.hw_variant);
  EXPECT_EQ(+r.sbc_fw_major, id.sbc_major);
  EXPECT_EQ(+r.sbc_fw_minor, id.sbc_minor);
  EXPECT_EQ(+r.sbc_fw_build, id.sbc_build);
  EXPECT_EQ(0, std::memcmp(r.cpu_id, id.cpu_id.data(), 12));
  EXPECT_EQ(+r.answer_byte23, id.byte23);
  EXPECT_EQ(+r.unit_status, id.status);
  EXPECT_EQ(+r.hw_code2, id.hw_code2);
}

// Lists the registers in order of arrival, so a test can compare the order of requests and not
// just their number.
std::vector<uint16_t> registers_seen(const devsim::sim_network& net) {
  std::vector<uint16_t> regs;
  for (const auto& rq : net.requests()) regs.push_back(rq.reg);
  return regs;
}

}  // namespace

// devsim's modem on ttyACM0, opened by name as the library's main port, with a
// rovik device behind it at radio address 3.
class identity_requests : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    sim.net.modem().id() = make_identity(24, 0x10);
    sim.net.add_device(3, make_identity(23, 0x30));
    // The fake device tree entry ties the name ttyACM0 to the simulated link, so it has to exist
    // before the open by name.
    tree.add_usb({"ttyACM0", "STMicroelectronics", "STM32 Virtual ComPort", sim.link.slave_path()});
    ASSERT_EQ(robot_port_open_by_name("ttyACM0"), 1);
    port = port_registry().find_port_by_name("ttyACM0");
  }
  void TearDown() override {
    // Tests here change the inverse system flag and replace the stream check, and both outlive the
    // fixture, so they are put back before the base class cleans up.
    set_inverse_system(false);
    port_control().default_stream_active = default_stream_channel_active;
    library_test::TearDown();
  }

  sim_port sim;
  fake_sysfs tree;
  tserial_port_item* port = nullptr;
};

TEST_F(identity_requests, identity_of_the_unit_and_of_a_relayed_device_decodes_field_by_field) {
  struct identity_case {
    uint8_t address;
    uint8_t options;
    devsim::identity id;
  };
  const identity_case cases[] = {
      {255, 0, make_identity(24, 0x10)},
      {3, 1, make_identity(23, 0x30)},  // mode 1: the modem confirms, then the device answers
      {3, 2, make_identity(23, 0x30)},  // mode 2: the device's answer alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.address) * 10 + c.options);
    versions_and_id rec;
    // Filled with 0xEE so that a byte the call does not write can be told from a decoded one; the
    // options are set afterwards because the call reads them from the record.
    std::memset(&rec, 0xEE, sizeof(rec));
    rec.request_options = c.options;
    uint8_t ok = 0;
    mb_read_versions_and_id(c.address, &rec, &ok);
    ASSERT_EQ(ok, 1);
    expect_identity(rec, c.id);
    EXPECT_EQ(+rec.request_options, c.options);
    EXPECT_EQ(+rec.reserved3, 0xEE);  // not a field: the caller's byte stays
    // The options byte travels as the request's mode.
    EXPECT_EQ(sim.net.requests().back().mode, c.options);
  }
}

TEST_F(identity_requests, the_unit_on_the_port_sets_the_inverse_system_flag) {
  versions_and_id rec{};
  uint8_t ok = 0;
  // 0x81 switches the flag on and 0x80 switches it off, when read at address 255.
  sim.net.change([&] { sim.net.modem().id().hw_code = 0x81; });
  mb_read_versions_and_id(255, &rec, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(inverse_system());
  // A relayed device does not change it.
  sim.net.change([&] { sim.net.device(3)->id().hw_code = 0x80; });
  // 0x80 would clear the flag if it came from the unit on the port.
  mb_read_versions_and_id(3, &rec, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(inverse_system());
  sim.net.change([&] { sim.net.modem().id().hw_code = 0x80; });
  mb_read_versions_and_id(255, &rec, &ok);
  EXPECT_FALSE(inverse_system());
}

TEST_F(identity_requests, a_failed_or_foreign_identity_clears_the_unit_id_and_changes_nothing) {
  struct failure_case {
    const char* what;
    uint8_t address;
    devsim::fault f;
    bool foreign;
  };
  const failure_case cases[] = {
      {"relayed device silent after the modem", 3, devsim::fault::no_second_frame, false},
      {"no answer", 255, devsim::fault::silence, false},
      {"foreign device without the family marker", 255, devsim::fault::none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.net.change([&] {
      sim.net.modem().id().family_marker = !c.foreign;
      sim.net.modem().id().hw_code = 1;  // would switch the inverse system on
    });
    if (c.f != devsim::fault::none) sim.net.inject(c.f);
    versions_and_id rec;
    std::memset(&rec, 0xEE, sizeof(rec));
    rec.request_options = 1;
    // 1 beforehand, so the failure has to write the 0.
    uint8_t ok = 1;
    mb_read_versions_and_id(c.address, &rec, &ok);
    EXPECT_EQ(ok, 0);
    // The 0xEE fill is gone: a failed read zeroes the id instead of leaving the caller's bytes,
    // which might pass for an answer.
    for (uint8_t b : rec.cpu_id) EXPECT_EQ(b, 0);
    EXPECT_EQ(+rec.answer_byte23, 0);
    EXPECT_FALSE(inverse_system());
  }
}

TEST_F(identity_requests, outcomes_of_the_exports_carry_the_transaction_codes) {
  struct outcome_case {
    const char* what;
    uint8_t address;
    devsim::fault f;
    uint32_t param;
    int32_t code;
    int32_t detail;
  };
  // The exception's detail is the code the device sent, here 4; the other rows have detail 0. A
  // missing second frame gives 17, one from another address 27.
  const outcome_case cases[] = {
      {"exception", 255, devsim::fault::exception, 4, 5, 4},
      {"wrong byte count", 255, devsim::fault::wrong_byte_count, 0, 7, 0},
      {"relayed read, only the modem's frame", 3, devsim::fault::no_second_frame, 0, 17, 0},
      {"relayed read, second frame from another address", 3, devsim::fault::second_from_other, 0, 27, 0},
      {"relayed write refused", 3, devsim::fault::relayed_write_refused, 0, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Four faults cover the tries of these requests, so no late try succeeds; what is left over is
    // cleared after the call to keep it out of the next case.
    sim.net.inject(c.f, 4, c.param);
    uint8_t ok = 1;
    if (c.f == devsim::fault::relayed_write_refused) {
      const uint8_t data[2] = {1, 2};
      uint16_t start = 0, count = 0;
      mb_write_holding_regs(c.address, 0x0010, 1, data, 1, &start, &count, &ok);
    } else {
      robot_state_data rec{};
      mb_read_robot_state_data(c.address, &rec, 1, &ok);
    }
    sim.net.clear_faults();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(last_export_outcome().code, c.code);
    EXPECT_EQ(last_export_outcome().detail, c.detail);
  }

  robot_port_close();
  versions_and_id rec{};
  uint8_t ok = 1;
  const size_t before = sim.net.request_count();
  mb_read_versions_and_id(255, &rec, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(last_export_outcome().code, 3);
  EXPECT_EQ(last_export_outcome().detail, 3);
  // The call failed before a request reached the network.
  EXPECT_EQ(sim.net.request_count(), before);
}

TEST_F(identity_requests, every_third_version_read_after_the_third_is_preceded_by_the_prefix_read) {
  versions_and_id rec{};
  uint8_t ok = 0;
  for (int i = 0; i < 7; ++i) mb_read_versions_and_id(255, &rec, &ok);
  const uint16_t v = protocol::kRegVersion, p = protocol::kRegVersionPrefix;
  // The prefix read comes before the fourth and the seventh version read, so seven calls make nine
  // requests.
  EXPECT_EQ(registers_seen(sim.net), (std::vector<uint16_t>{v, v, v, p, v, v, v, p, v}));
  EXPECT_EQ(sim.net.requests()[3].mode, 0);
  EXPECT_EQ(get_modbus_rq_total(), 9);  // the prefix reads are counted too

  // Another read at address 255 starts the count again; reads of other devices do not.
  robot_state_data state{};
  mb_read_robot_state_data(255, &state, 0, &ok);
  // If this read of device 3 counted, the third of the reads after it would be the fourth in a row
  // and would bring a prefix read.
  mb_read_versions_and_id(3, &rec, &ok);
  for (int i = 0; i < 3; ++i) mb_read_versions_and_id(255, &rec, &ok);
  const auto regs = registers_seen(sim.net);
  EXPECT_EQ(std::vector<uint16_t>(regs.begin() + 9, regs.end()),
            (std::vector<uint16_t>{0x0001, v, v, v, v}));
}

TEST_F(identity_requests, repeated_port_failures_at_the_unit_reopen_the_main_port) {
  robot_state_data state{};
  uint8_t ok = 0;
  // One silence per call is enough because a state read of the unit goes out once; with retries
  // the faults would run out early.
  auto fail = [&](int n) {
    sim.net.inject(devsim::fault::silence, n);
    for (int i = 0; i < n; ++i) mb_read_robot_state_data(255, &state, 0, &ok);
  };
  port->status_changed = 0;
  fail(5);
  mb_read_robot_state_data(255, &state, 0, &ok);  // a good answer resets the count
  ASSERT_EQ(ok, 1);
  // Ten failures by now but just five in a row, one short of the limit.
  fail(5);
  EXPECT_EQ(port->status_changed, 0);  // closing for the reopen would have set it
  // The sixth in a row closes the port, which sets status_changed, and opens it again.
  fail(1);
  EXPECT_EQ(port->status_changed, 1);
  EXPECT_EQ(robot_port_opened(), 1);
  mb_read_robot_state_data(255, &state, 0, &ok);
  EXPECT_EQ(ok, 1);

  // While the modem streams, the reopen waits.
  port_control().default_stream_active = [] { return true; };
  port->status_changed = 0;
  // Six failures reopened the port above; with the stream active they leave it alone.
  fail(6);
  EXPECT_EQ(port->status_changed, 0);
}

TEST_F(identity_requests, state_read_decodes_every_view_of_the_answer) {
  std::vector<uint8_t> a(36);
  // Byte i holds 0x40 + i, so an expected value shows which bytes it came from: 0x4342 is bytes 2
  // and 3, low byte first.
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(0x40 + i);
  a[0] = 0x18, a[1] = 0xFC;     // accel x -1000
  a[8] = 0x34, a[9] = 0x92;     // supply 0x9234: flag high, not low, 14 bits 0x1234
  a[11] = 0xF6;                 // temperature -10 + 23
  a[25] = 0x4A, a[26] = 0x01;   // 330: 3.3 V rail
  a[34] = 0b10010101;           // flags 0, 2, bit 4, mode 2
  a[35] = 0b10100011;           // extra value present, flags C, D and F
  sim.net.modem().set_register(0x0001, a);

  robot_state_data r;
  std::memset(&r, 0xCC, sizeof(r));
  uint8_t ok = 0;
  mb_read_robot_state_data(255, &r, 2, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(sim.net.requests().back().mode, 2);
  EXPECT_EQ(+r.accel_x_mg, -1000);
  EXPECT_EQ(+r.accel_y_mg, 0x4342);
  EXPECT_EQ(+r.mag_z_mgauss, int16_t(0x5352));
  EXPECT_EQ(+r.status_a, 0x4C);
  // Bytes 25 and 26 hold 330; the float view divides by ten, the two integer views keep it as it
  // is.
  EXPECT_FLOAT_EQ(+r.rail_3v3, 33.0f);
  EXPECT_EQ(+r.rail_3v3_raw, 330);
  EXPECT_EQ(+r.signed_word, 330);
  EXPECT_EQ(+r.supply_voltage_raw, 0x1234);
  EXPECT_EQ(+r.supply_flag_high, 1);
  EXPECT_EQ(+r.supply_flag_low, 0);
  EXPECT_EQ(+r.temperature_c, 13);
  // Bytes 30 to 33, low byte first.
  EXPECT_EQ(+r.time_since_reset, 0x61605F5Eu);
  // Bits 0 to 3 of 0b10010101, lowest first; the mode 2 below is the top two bits, 10.
  EXPECT_EQ(std::vector<uint8_t>(r.byte34_flags, r.byte34_flags + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
  EXPECT_EQ(+r.byte34_flag4, 1);
  EXPECT_EQ(+r.shared_flag, 0);
  EXPECT_EQ(+r.byte34_mode, 2);
  EXPECT_EQ(+r.extra_value_present, 1);
  EXPECT_EQ(+r.extra_value, 0x57565554);
  EXPECT_EQ(+r.flag_c, 1);
  EXPECT_EQ(+r.flag_d, 1);
  EXPECT_EQ(+r.flag_e, 0);
  EXPECT_EQ(+r.flag_f, 1);
  EXPECT_EQ(+r.flag_h, 0);
  // Bytes 27 and 28 are decoded several times, signed, unsigned and as a single byte, for the
  // different fields that show them.
  EXPECT_EQ(+r.answer_word27, int16_t(0x5C5B));
  EXPECT_EQ(+r.answer_byte27, 0x5B);
  EXPECT_EQ(+r.answer_byte27_copy, 0x5B);
  EXPECT_EQ(+r.unsigned_word, 0x5C5B);
  EXPECT_EQ(+r.answer_word15, 0x504F);
  EXPECT_EQ(+r.answer_long0, 0x4342FC18u);
  EXPECT_EQ(0, std::memcmp(r.raw_state, a.data(), 36));
  // Telemetry-only fields keep the caller's values.
  EXPECT_EQ(+r.telemetry_word16, 0xCCCC);
  EXPECT_EQ(+r.power_save, 0xCC);

  a[35] = 0;  // without the extra value its field is left alone
  sim.net.modem().set_register(0x0001, a);
  // A value of the caller's own, to show that the call does not even zero it.
  r.extra_value = 77;
  mb_read_robot_state_data(255, &r, 0, &ok);
  EXPECT_EQ(+r.extra_value_present, 0);
  EXPECT_EQ(+r.extra_value, 77);
}

TEST_F(identity_requests, beacon_telemetry_takes_one_of_two_forms_by_bit_1_of_byte_13) {
  struct telemetry_case {
    uint8_t byte13;
    bool second_form;
  };
  // Bit 1 is clear in the first pattern and set in the second, and bits 6 and 7 differ too, so the
  // flags taken from the same byte are checked in both states.
  for (const auto& c : {telemetry_case{0b11010001, false}, telemetry_case{0b00100010, true}}) {
    SCOPED_TRACE(int(c.byte13));
    std::vector<uint8_t> a(32);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(0x80 + i);
    a[6] = 2;                  // 25 degrees
    // The word is 0x4710: bit 14 is the low flag, bit 15 would be the high one.
    a[7] = 0x10, a[8] = 0x47;  // supply flag low, 14 bits 0x0710
    a[13] = c.byte13;
    a[18] = 0x10, a[19] = 0x27;  // 10000
    sim.net.device(3)->set_register(0x0003, a);
    robot_state_data r;
    std::memset(&r, 0xCC, sizeof(r));
    uint8_t ok = 0;
    mb_read_beacon_short_telemetry(3, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(sim.net.requests().back().mode, 2);
    EXPECT_EQ(+r.temperature_c, 25);
    EXPECT_EQ(+r.supply_voltage_raw, 0x0710);
    EXPECT_EQ(+r.supply_flag_low, 1);
    EXPECT_EQ(+r.supply_flag_high, 0);
    EXPECT_EQ(+r.time_since_reset, 0x83828180u);
    EXPECT_FLOAT_EQ(+r.telemetry_value18, 10000.0f);
    // Shifts bind tighter than &, so this takes bit 1.
    EXPECT_EQ(+r.telemetry_flags[0], c.byte13 >> 1 & 1);
    EXPECT_EQ(+r.telemetry_flag7, c.byte13 >> 7 & 1);
    EXPECT_EQ(+r.flag_c, c.byte13 >> 6 & 1);
    EXPECT_EQ(+r.power_save, 0x96);
    EXPECT_EQ(+r.telemetry_long24, 0x9B9A9998u);
    // Bytes 9 to 12 go to different fields by form: the second fills just telemetry_long9_alt, the
    // first fills telemetry_long9 and shows the same bytes as two words. The fields of the other
    // form keep 0xCC.
    if (c.second_form) {
      EXPECT_EQ(+r.telemetry_long9_alt, 0x8C8B8A89u);
      EXPECT_EQ(+r.signed_word, int32_t(0xCCCCCCCC));
      EXPECT_EQ(+r.unsigned_word, 0xCCCC);
      EXPECT_EQ(+r.telemetry_long9, 0xCCCCCCCCu);
    } else {
      EXPECT_EQ(+r.telemetry_long9_alt, 0xCCCCCCCCu);
      // 0x8A89 has its top bit set, so the word is sign-extended to a negative number.
      EXPECT_EQ(+r.signed_word, int16_t(0x8A89));
      EXPECT_EQ(+r.unsigned_word, 0x8C8B);
      EXPECT_EQ(+r.telemetry_long9, 0x8C8B8A89u);
    }
    EXPECT_EQ(+r.accel_x_mg, int32_t(0xCCCCCCCC));  // a state field
  }
}

TEST_F(identity_requests, extended_state_reads_its_pages_and_decodes_the_last) {
  for (uint8_t page = 0; page < 4; ++page) {
    std::vector<uint8_t> p(32, uint8_t(0x10 * (page + 1)));
    // The first value is the page number plus one, which tells below which page was decoded.
    p[0] = uint8_t(page + 1), p[1] = 0;     // first value
    p[10] = 0x05, p[11] = 0x00;             // sixth value, bit 0 set
    // Pages 0 to 2 are of kind 1 and the last of kind 0, so the one-page and the four-page read
    // take different branches.
    p[18] = page == 3 ? 0 : 1;              // block kind
    p[24] = 0x34, p[25] = 0x12;
    const float f = 1.5f;
    // memcpy, because byte 26 need not be aligned for a float.
    std::memcpy(&p[26], &f, 4);
    sim.net.device(3)->set_page(0x0002, page, p);
  }
  struct pages_case {
    uint8_t pages;
    std::vector<uint8_t> sent_pages;
  };
  // 0 still reads one page, and 9 is limited to four, which fill the 128 bytes of raw_pages.
  for (const auto& c : {pages_case{0, {0}}, pages_case{9, {0, 1, 2, 3}}}) {
    SCOPED_TRACE(int(c.pages));
    const size_t before = sim.net.request_count();
    robot_state_ext_data r;
    std::memset(&r, 0xCC, sizeof(r));
    r.pages = c.pages;
    // The page's own sixth value is 5 with bit 0 set, so the flag of 0 expected below can come
    // from here alone.
    r.first_block[5] = 0;  // the flag of a kind-1 page comes from here
    uint8_t ok = 0;
    mb_read_robot_state_ext_data(3, &r, 1, &ok);
    ASSERT_EQ(ok, 1);
    std::vector<uint8_t> sent;
    for (const auto& rq : sim.net.requests_since(before)) sent.push_back(rq.sub);
    EXPECT_EQ(sent, c.sent_pages);
    // The caller's number stays, 9 as well, although four pages were read.
    EXPECT_EQ(+r.pages, c.pages);
    // The last page read starts at 32 times its number: after four pages raw_pages[96] is 4.
    EXPECT_EQ(+r.raw_pages[32 * (c.sent_pages.size() - 1)], c.sent_pages.size());
    EXPECT_EQ(+r.common_word, 0x1234);
    EXPECT_FLOAT_EQ(+r.common_float, 1.5f);
    if (c.sent_pages.size() == 1) {  // kind 1
      EXPECT_EQ(+r.block_kind, 1);
      EXPECT_EQ(+r.second_block[0], 1);
      EXPECT_EQ(+r.block_flag, 0);
      EXPECT_EQ(+r.first_block[0], int32_t(0xCCCCCCCC));
      EXPECT_EQ(+r.raw_pages[32], 0xCC);
    } else {  // kind 0
      EXPECT_EQ(+r.block_kind, 0);
      EXPECT_EQ(+r.first_block[0], 4);
      EXPECT_EQ(+r.first_block[5], 5);
      EXPECT_EQ(+r.block_flag, 1);
      EXPECT_EQ(+r.second_block[0], int32_t(0xCCCCCCCC));
    }
  }

  // A failed page ends the read; the pages after it keep the caller's bytes.
  robot_state_ext_data r;
  std::memset(&r, 0xCC, sizeof(r));
  r.pages = 3;
  uint8_t ok = 1;
  const size_t before = sim.net.request_count();
  // The none fault takes up the first request, so the silence hits the second page.
  sim.net.inject(devsim::fault::none, 1);
  sim.net.inject(devsim::fault::silence, 1);
  mb_read_robot_state_ext_data(3, &r, 1, &ok);
  EXPECT_EQ(ok, 0);
  // The page that failed is not asked for again, and the third is not asked for at all.
  EXPECT_EQ(sim.net.request_count() - before, 2u);
  EXPECT_EQ(+r.raw_pages[0], 1);
  EXPECT_EQ(+r.raw_pages[64], 0xCC);
}

TEST_F(identity_requests, bootloader_status_reads_the_selected_register) {
  std::vector<uint8_t> a(16);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i + 1);
  sim.net.modem().set_register(0xFD10, a);
  bootloader_status r{};
  // The selector becomes the low byte of the register, 0x10 giving 0xFD10.
  r.selector = 0x10;
  uint8_t ok = 0;
  mb_read_bootloader_status(255, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(sim.net.requests().back().reg, 0xFD10);
  // The first two bytes, 01 and 02, low byte first; the other fourteen go to data unchanged.
  EXPECT_EQ(+r.status, 0x0201);
  EXPECT_EQ(+r.data[0], 3);
  EXPECT_EQ(+r.data[13], 16);
  EXPECT_EQ(+r.selector, 0x10);
}

TEST_F(identity_requests, interfaces_test_waits_with_slow_time_outs_then_returns_to_standard) {
  sim.net.modem().set_register(0x4320, std::vector<uint8_t>(16, 0x5A));
  uint8_t result = 0, ok = 0;
  mb_read_interfaces_test_res(255, &result, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(result, 0x5A);
  EXPECT_EQ(port->timeout_profile, kProfileStandard);
  // A slow unit is still heard: its answer arrives within the slow profile.
  const size_t before = sim.net.request_count();
  sim.net.inject(devsim::fault::late_answer, 1, 250);
  mb_read_interfaces_test_res(255, &result, &ok);
  EXPECT_EQ(ok, 1);
  // A single request means the late answer was waited for, not lost to a time-out and asked for
  // again.
  EXPECT_EQ(sim.net.request_count() - before, 1u);
}
