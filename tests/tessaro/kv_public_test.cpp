// The compact kv_ interface through its exports against devsim: the last error that
// each export leaves, the identity read that precedes many of them, and the records
// they repack from the register requests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "tessaro.h"
#include "kv_fixture.h"
#include "tools/devsim/stream_source.h"

using namespace tessaro;

// The records cross the export boundary as raw bytes, so their layouts are pinned at compile time.
// Offsets such as 5 for a CPU id or 45 for a word leave no room for alignment padding: a member
// added, reordered or padded stops the build here instead of shifting fields for callers.
static_assert(sizeof(kv_udp_open_params) == 108 && offsetof(kv_udp_open_params, host) == 6);
static_assert(sizeof(kv_fw_block) == 36);
static_assert(sizeof(kv_device_version_and_id) == 9 && offsetof(kv_device_version_and_id, cpu_id_short) == 5);
static_assert(sizeof(kv_beacon_telemetry) == 24);
static_assert(sizeof(kv_stream_entry) == 138);
static_assert(sizeof(ext_usb_device_state) == 79);
static_assert(offsetof(ext_usb_device_state, rail_3v3) == 25 && offsetof(ext_usb_device_state, temperature_c) == 33 &&
              offsetof(ext_usb_device_state, time_since_reset) == 36 && offsetof(ext_usb_device_state, flag_c) == 40 &&
              offsetof(ext_usb_device_state, word_g) == 45 && offsetof(ext_usb_device_state, answer_word15) == 52 &&
              offsetof(ext_usb_device_state, telemetry_long24) == 60 && offsetof(ext_usb_device_state, answer_long0) == 70 &&
              offsetof(ext_usb_device_state, byte34_mode) == 78);

using kv_public = testsupport::kv_fixture;
using testsupport::kv_error;
using testsupport::val;

// The steps form one sequence, not independent cases. A step that leaves the last error alone is
// checked against the value the step before it set: the predicate still sees the 2 of the nameless
// open, and closing still sees the 1 of the refused write. Reordering the table changes the
// expected errors.
TEST_F(kv_public, each_export_leaves_the_last_error_its_outcome_gives) {
  // Left uninitialised because the silent read fills it before a write step sends it. The write
  // steps therefore have to stay behind that read.
  uint8_t block[48];
  // Zeroed apart from the port, so the empty host is what makes this open fail with 2.
  kv_udp_open_params no_host{};
  no_host.udp_port = 1;
  struct step {
    const char* what;
    std::function<uint8_t()> run;
    uint8_t result;
    int32_t error;
  };
  const step steps[] = {
      {"open an unknown port", [] { return kv_open_port_by_name("ttyNOPE9"); }, 0, 2},
      {"the version resets it", [] { int32_t v = 0; return uint8_t(kv_api_version(&v) && v == 67); }, 1, 0},
      {"open without a name", [] { return kv_open_port_by_name(nullptr); }, 0, 2},
      {"predicates leave it", [] { return kv_device_is_modem(24); }, 1, 2},
      {"a UDP modem without host", [&] { return kv_open_port_udp(&no_host); }, 0, 2},
      {"no UDP record", [] { return kv_open_port_udp(nullptr); }, 0, 2},
      {"reopen", [] { return kv_open_port_by_name("ttyACM0"); }, 1, 0},
      {"a silent block read",
       [&] {
         inject(devsim::fault::silence, 2);
         return kv_param_block_read(255, 0x7102, 1, block);
       },
       0, 1},
      {"a block write", [&] { return kv_param_block_write(255, 0x7102, 1, block); }, 1, 0},
      {"a refused block write",
       [&] {
         inject(devsim::fault::exception, 2, 4);
         return kv_param_block_write(7, 0x7102, 0, block);
       },
       0, 1},
      {"closing leaves it", [] { return kv_close_port(); }, 1, 1},
  };
  // The call has to finish before kv_error is read, as the error checked is the one this step
  // leaves or inherits. EXPECT rather than ASSERT lets the later steps run after a mismatch.
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.run(), s.result);
    EXPECT_EQ(kv_error(), s.error);
  }
  // The silent read handed back 48 bytes of 255, the write after it sent them.
  EXPECT_EQ(sim.net.modem().get_register(0x7102), std::vector<uint8_t>(48, 255));
}

TEST_F(kv_public, a_block_goes_out_and_comes_back_through_the_generic_exports) {
  uint8_t out[48], in[48];
  // Counts down from 200 to 153, so each byte is different and a shifted or shortened block fails
  // the comparison.
  for (size_t i = 0; i < sizeof(out); ++i) out[i] = uint8_t(200 - i);
  ASSERT_EQ(kv_param_block_write(7, 0x1322, 1, out), 1);
  // Cleared first, so a match can come only from the read and not from old stack contents.
  std::memset(in, 0, sizeof(in));
  ASSERT_EQ(kv_param_block_read(7, 0x1322, 1, in), 1);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));
  // The latest request is the read, and it has to carry the 1 passed as the third argument.
  EXPECT_EQ(sim.net.requests().back().mode, 1);
  // A null block gives error 1, unlike the null record of the UDP open, which gives 2.
  EXPECT_EQ(kv_param_block_write(7, 0x1322, 1, nullptr), 0);
  EXPECT_EQ(kv_error(), 1);
}

TEST_F(kv_public, identities_come_back_in_short) {
  struct identity_case {
    uint8_t address;
    uint8_t seed;
    uint8_t type;
  };
  // The CPU id is packed with its lowest byte first: seed 0x20 gives 0x20, 0x42 and 0x64, so
  // 0x644220 is expected with nothing above bit 23.
  for (const identity_case& c : {identity_case{255, 0x20, 24}, {5, 0x50, 37}, {7, 0x70, 23}}) {
    SCOPED_TRACE(int(c.address));
    kv_device_version_and_id r;
    std::memset(&r, 0xEE, sizeof(r));
    ASSERT_EQ(kv_get_device_version_and_id(c.address, &r), 1);
    EXPECT_EQ(kv_error(), 0);
    EXPECT_EQ(val(r.fw_major), 6);
    EXPECT_EQ(val(r.fw_minor), 73);
    EXPECT_EQ(val(r.fw_build), 0xB4);
    EXPECT_EQ(val(r.device_type), c.type);
    EXPECT_EQ(val(r.hw_code), 0x40);
    // CPU-id bytes 0, 2 and 4: seed, seed + 0x22, seed + 0x44.
    EXPECT_EQ(uint32_t(r.cpu_id_short),
              uint32_t(c.seed) | uint32_t(uint8_t(c.seed + 0x22)) << 8 | uint32_t(uint8_t(c.seed + 0x44)) << 16);
  }
  kv_device_version_and_id kept;
  // The sentinel shows whether a failed read writes to the caller's record: the type has to be
  // 0xEE still.
  std::memset(&kept, 0xEE, sizeof(kept));
  EXPECT_EQ(kv_get_device_version_and_id(9, &kept), 0);  // nobody at 9
  EXPECT_EQ(kv_error(), 1);
  EXPECT_EQ(val(kept.device_type), 0xEE);
}

TEST_F(kv_public, beacon_telemetry_scales_signal_and_supply) {
  struct telemetry_case {
    uint8_t address;
    // Taken as a signed byte, halved and lowered by 74: 0xC0 is -64, so -32 - 74 = -106, and 0x20
    // is 32, so 16 - 74 = -58.
    uint8_t status_a;
    // Only the low 14 bits are the supply. The factor depends on the device type, which is why the
    // export needs the version read too: the same 0x0400 gives 4096 at address 5 (type 37) and
    // 1024 at address 7 (type 23).
    uint16_t supply_raw;
    int8_t temperature_raw;  // the device reports °C - 23
    int8_t rssi;
    uint16_t supply;
  };
  const telemetry_case cases[] = {
      {5, 0xC0, 0x0400, -30, -106, 4096},  // type 37 reports a quarter of the supply
      {7, 0x20, 0x0400, 10, -58, 1024},
      {7, 0x01, 0xC3FF, 0, -74, 0x3FF},  // 1 / 2 truncates; the two flag bits drop
      {7, 0xFF, 0x0001, 0, -74, 1},      // -1 / 2 truncates toward zero
  };
  for (const telemetry_case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.address) << " " << int(c.status_a));
    // The register image is little-endian: bytes 0 to 3 hold the work time 0x12345678, byte 4 the
    // signal, byte 6 the temperature and bytes 7 and 8 the supply.
    std::vector<uint8_t> a(32, 0);
    a[0] = 0x78;
    a[1] = 0x56;
    a[2] = 0x34;
    a[3] = 0x12;
    a[4] = c.status_a;
    // A negative value travels as two's complement: -30 is sent as 0xE2 and has to come back as
    // -30 + 23 = -7, so the export must widen it as signed.
    a[6] = uint8_t(c.temperature_raw);
    a[7] = uint8_t(c.supply_raw);
    a[8] = uint8_t(c.supply_raw >> 8);
    sim.net.device(c.address)->set_register(0x0003, a);
    kv_beacon_telemetry r;
    std::memset(&r, 0xEE, sizeof(r));
    ASSERT_EQ(kv_get_beacon_telemetry(c.address, &r), 1);
    EXPECT_EQ(val(r.work_time), 0x12345678u);
    EXPECT_EQ(val(r.rssi_dbm), c.rssi);
    EXPECT_EQ(val(r.temperature_c), c.temperature_raw + 23);
    EXPECT_EQ(val(r.supply_voltage), c.supply);
    // The record was filled with 0xEE, so zeros here prove that the export writes the reserved
    // bytes itself.
    EXPECT_EQ(std::vector<uint8_t>(r.zero, r.zero + 16), std::vector<uint8_t>(16, 0));
  }
}

// The telemetry read goes first and the version read second, and the caller's record is written
// only when both succeed. The two halves of the test fail one read each.
TEST_F(kv_public, beacon_telemetry_needs_both_reads) {
  kv_beacon_telemetry r;
  std::memset(&r, 0xEE, sizeof(r));
  // The telemetry answers, the six short version reads do not.
  inject(devsim::fault::none, 1);
  // Faults are used up in request order, so this silence starts after the one request let through
  // above.
  inject(devsim::fault::silence, 6);
  EXPECT_EQ(kv_get_beacon_telemetry(7, &r), 0);
  EXPECT_EQ(kv_error(), 1);
  // The telemetry did arrive, yet the sentinel remains: nothing is handed over in part.
  EXPECT_EQ(val(r.work_time), 0xEEEEEEEEu);
  // A failed telemetry read sends no version read.
  const size_t before = sim.net.request_count();
  // One silence is enough because the telemetry read is not repeated; the count below would show a
  // retry as well as a version read.
  inject(devsim::fault::silence, 1);
  EXPECT_EQ(kv_get_beacon_telemetry(7, &r), 0);
  EXPECT_EQ(sim.net.request_count(), before + 1);
}

// The same register is read twice, once through mb_read_robot_state_data as the reference and once
// through the export, and the two results are compared field by field. This checks the repacking,
// not the decoding of the answer.
TEST_F(kv_public, usb_device_state_layout_carries_the_state_fields) {
  std::vector<uint8_t> a(36);
  // A step of 13 is odd, so the 36 bytes stay distinct even after wrapping at 256, and swapped or
  // shifted fields show up.
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(0x91 + 13 * i);
  a[11] = uint8_t(-40);  // temperature -40 + 23 = -17
  sim.net.modem().set_register(0x0001, a);
  robot_state_data state{};
  uint8_t ok = 0;
  mb_read_robot_state_data(255, &state, 2, &ok);
  ASSERT_EQ(ok, 1);

  ext_usb_device_state layout;
  std::memset(&layout, 0xEE, sizeof(layout));
  ASSERT_EQ(kv_ext_get_usb_device_state(&layout), 1);
  // The export has to ask with the same mode 2 as the reference read above, or the two answers
  // would not be comparable.
  EXPECT_EQ(sim.net.requests().back().mode, 2);
  EXPECT_EQ(val(layout.accel_x_mg), val(state.accel_x_mg));
  EXPECT_EQ(val(layout.mag_z_mgauss), val(state.mag_z_mgauss));
  EXPECT_EQ(val(layout.status_a), val(state.status_a));
  EXPECT_EQ(val(layout.rail_3v3), val(state.rail_3v3));
  EXPECT_EQ(val(layout.supply_voltage_raw), val(state.supply_voltage_raw));
  EXPECT_EQ(val(layout.supply_current_raw), val(state.supply_current_raw));
  EXPECT_EQ(val(layout.temperature_c), -17);
  EXPECT_EQ(val(layout.time_since_reset), val(state.time_since_reset));
  EXPECT_EQ(val(layout.flag_c), val(state.flag_c));
  EXPECT_EQ(val(layout.flag_e), val(state.flag_e));
  EXPECT_EQ(val(layout.answer_byte28), val(state.answer_byte28));
  EXPECT_EQ(val(layout.word_g), val(state.word_g));
  EXPECT_EQ(val(layout.answer_word15), val(state.answer_word15));
  EXPECT_EQ(val(layout.shared_flag), val(state.shared_flag));
  EXPECT_EQ(val(layout.answer_long18), val(state.answer_long18));
  EXPECT_EQ(val(layout.answer_long0), val(state.answer_long0));
  EXPECT_EQ(val(layout.answer_byte27_copy), val(state.answer_byte27_copy));
  EXPECT_EQ(val(layout.byte34_mode), val(state.byte34_mode));
  EXPECT_EQ(val(layout.telemetry_long24), 0u);  // a telemetry field: the state read leaves it 0

  // Refilled, because the successful call has overwritten the sentinel that the failed one must
  // leave in place.
  std::memset(&layout, 0xEE, sizeof(layout));
  inject(devsim::fault::silence, 1);
  EXPECT_EQ(kv_ext_get_usb_device_state(&layout), 0);
  EXPECT_EQ(val(layout.status_a), 0xEE);
}

TEST_F(kv_public, beacon_short_telemetry_fills_the_same_layout) {
  std::vector<uint8_t> a(32);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(0x17 + 29 * i);
  a[13] = 0xB0;  // flags: bit 4, 5 and 7
  sim.net.device(5)->set_register(0x0003, a);
  robot_state_data state{};
  uint8_t ok = 0;
  mb_read_beacon_short_telemetry(5, &state, &ok);
  ASSERT_EQ(ok, 1);
  ext_usb_device_state layout;
  std::memset(&layout, 0xEE, sizeof(layout));
  ASSERT_EQ(kv_ext_get_beacon_short_telemetry(5, &layout), 1);
  EXPECT_EQ(val(layout.time_since_reset), val(state.time_since_reset));
  EXPECT_EQ(val(layout.status_a), val(state.status_a));
  EXPECT_EQ(val(layout.power_save), val(state.power_save));
  // The layout numbers its flags from 1 and the array from 0, so flag 3 is element 2.
  EXPECT_EQ(val(layout.telemetry_flags3), val(state.telemetry_flags[2]));
  // Flags arrive as 0 or 1, not as the masked bit: the bits set in 0xB0 have the values 0x10, 0x20
  // and 0x80.
  EXPECT_EQ(val(layout.telemetry_flag4), 1);
  EXPECT_EQ(val(layout.telemetry_flag7), 1);
  EXPECT_EQ(val(layout.telemetry_long24), val(state.telemetry_long24));
  EXPECT_EQ(val(layout.telemetry_byte31), val(state.telemetry_byte31));
  // Zero rather than 0xEE: the export also clears the fields that this read does not supply.
  EXPECT_EQ(val(layout.accel_x_mg), 0);  // a state field
}

TEST(kv_stream_records, stream_log_entries_of_kind_41_decode_as_stream_packets) {
  devsim::stream_source source({devsim::stream_kind::positions_ext});
  const std::vector<uint8_t> packet = source.next(devsim::stream_kind::positions_ext);
  kv_stream_entry entry{};
  entry.length = uint8_t(packet.size());
  entry.kind = 41;
  std::memcpy(entry.data, packet.data(), packet.size());

  const void* record = nullptr;
  ASSERT_EQ(kv_parse_stream_record(&entry, &record), 1);
  ASSERT_NE(record, nullptr);
  rovik_coordinates got;
  // Copied out before the reference decode below runs, so the comparison does not rely on the
  // returned pointer outliving another decode.
  std::memcpy(&got, record, sizeof(got));
  std::vector<uint8_t> whole(packet);
  whole.resize(256);  // the decoders read up to the bound
  // The type is passed explicitly here, while the export has to find it in the entry's data, at
  // bytes 2 and 3.
  const auto* want = static_cast<const rovik_coordinates*>(parse_streaming_packet(0x0011, whole.data(), 255));
  EXPECT_EQ(val(got.x_mm), val(want->x_mm));
  EXPECT_EQ(val(got.y_mm), val(want->y_mm));
  EXPECT_EQ(val(got.address), val(want->address));
  EXPECT_EQ(val(got.timestamp_ms), 1000000u);

  // Another kind: nothing is decoded and the pointer stays.
  entry.kind = 42;
  // Starts at a known non-null address, so an untouched pointer can be told from one set to null.
  const void* kept = &entry;
  EXPECT_EQ(kv_parse_stream_record(&entry, &kept), 0);
  EXPECT_EQ(kept, &entry);

  // A type without decoder gives a null record; a length beyond the entry's 128 data
  // bytes reads nothing behind the entry.
  entry.kind = 41;
  entry.length = 255;
  entry.data[2] = 0x77;
  entry.data[3] = 0x77;
  // The result is 1 although there is no record, so callers must test the pointer as well as the
  // result.
  EXPECT_EQ(kv_parse_stream_record(&entry, &kept), 1);
  EXPECT_EQ(kept, nullptr);
}
