// Inertial unit, position filter, gyroscope, debug registers and calibration starts
// against devsim: blocks written and read back, which blocks go out, the bytes a write
// has no field for, and the broadcast rule of the calibration starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "device_requests_fixture.h"
#include "tessaro.h"

using namespace tessaro;

// Pins the byte layout of the inertial records at compile time, then drives the mb_ calls against
// simulated devices. A test fills a record or a device register, makes the call and looks at the
// register numbers sent, the bytes the device then holds, or the caller's record with its ok flag.
// Injected faults are used up frame by frame, so their counts rely on the order in which a call
// sends its blocks: main, second, extra A, extra B, tables. A change of that order or of the
// number of tries moves the faults onto other blocks.
static_assert(sizeof(imu_table_block) == 50);
// The nine table blocks close the record without padding: 189 + 9 * 50 = 639.
static_assert(sizeof(imu_parameters) == 639);
static_assert(offsetof(imu_parameters, main_words) == 4 && offsetof(imu_parameters, main_floats) == 16 &&
              offsetof(imu_parameters, main19) == 28 && offsetof(imu_parameters, main21) == 30 &&
              offsetof(imu_parameters, main22_26) == 31 && offsetof(imu_parameters, main28) == 36 &&
              offsetof(imu_parameters, main27) == 37 && offsetof(imu_parameters, with_second) == 38 &&
              offsetof(imu_parameters, second0_16) == 40 && offsetof(imu_parameters, second17) == 58 &&
              offsetof(imu_parameters, second19_32) == 60 && offsetof(imu_parameters, second33) == 74 &&
              offsetof(imu_parameters, main29) == 76 && offsetof(imu_parameters, second35) == 78 &&
              offsetof(imu_parameters, second36) == 80 && offsetof(imu_parameters, second38) == 82 &&
              offsetof(imu_parameters, second39) == 84 && offsetof(imu_parameters, extra_a) == 88 &&
              offsetof(imu_parameters, extra_b) == 136 && offsetof(imu_parameters, extra_a_present) == 184 &&
              offsetof(imu_parameters, with_blocks) == 188 && offsetof(imu_parameters, tables) == 189);
// In a table the 48 data bytes come first, then present, then changed. Table 3 starts at 189 +
// 150, so its present flag lies at 189 + 150 + 48 = 387.
static_assert(offsetof(imu_parameters, tables[3].present) == 237 + 150 &&
              offsetof(imu_parameters, tables[8].changed) == 238 + 400);
// The record is wider than the wire: words spans 36 bytes for nine values, four bytes for a value
// that takes two in the register.
static_assert(sizeof(imu_via_modem) == 108 && offsetof(imu_via_modem, value2) == 4 &&
              offsetof(imu_via_modem, words) == 8 && offsetof(imu_via_modem, longs) == 44 &&
              offsetof(imu_via_modem, words18) == 56 && offsetof(imu_via_modem, floats) == 96);
static_assert(sizeof(gyroscope_data) == 40 && offsetof(gyroscope_data, value12) == 24);
static_assert(sizeof(debug_regs) == 64 && offsetof(debug_regs, words) == 32);

namespace {

using bytes = std::vector<uint8_t>;

// Every field of the main and second blocks set, within what the wire carries.
imu_parameters sample_imu() {
  // Value-initialised, so the extra blocks, the tables and their flags start at zero and a test
  // turns on just what it needs.
  imu_parameters r{};
  r.main0 = 0x10;
  r.main_words[0] = -300, r.main_words[1] = 2, r.main_words[2] = 32767;
  r.main_floats[0] = 1.5f, r.main_floats[1] = -0.25f, r.main_floats[2] = 1e6f;
  r.main19 = 19, r.main20 = 0x0B, r.main21 = 21, r.main27 = 27, r.main28 = 28, r.main29 = 29, r.main30 = 30;
  for (int i = 0; i < 5; ++i) r.main22_26[i] = uint8_t(22 + i);
  for (int i = 0; i < 17; ++i) r.second0_16[i] = uint8_t(0x80 + i);
  r.second17 = 0xBEEF;
  for (int i = 0; i < 14; ++i) r.second19_32[i] = uint8_t(0xA0 + i);
  // The negative values show a lost sign, and the last one has its top bit set to show a lost
  // upper half.
  r.second33 = -2, r.second35 = 35, r.second36 = -3000, r.second38 = 38, r.second39 = 0xDEADBEEF;
  r.with_second = 1;
  return r;
}

// Compares field by field because a written and a read record may differ in their flags and extra
// blocks. main0 is not among the compared fields. The unary plus turns a packed field into a
// temporary, so gtest does not bind a reference to an unaligned address.
void expect_same_blocks(const imu_parameters& a, const imu_parameters& b) {
  EXPECT_EQ(0, std::memcmp(a.main_words, b.main_words, sizeof(a.main_words)));
  EXPECT_EQ(0, std::memcmp(a.main_floats, b.main_floats, sizeof(a.main_floats)));
  EXPECT_EQ(+a.main19, +b.main19);
  EXPECT_EQ(+a.main20, +b.main20);
  EXPECT_EQ(+a.main21, +b.main21);
  EXPECT_EQ(0, std::memcmp(a.main22_26, b.main22_26, 5));
  EXPECT_EQ(+a.main27, +b.main27);
  EXPECT_EQ(+a.main28, +b.main28);
  EXPECT_EQ(+a.main29, +b.main29);
  EXPECT_EQ(+a.main30, +b.main30);
  EXPECT_EQ(0, std::memcmp(a.second0_16, b.second0_16, 17));
  EXPECT_EQ(+a.second17, +b.second17);
  EXPECT_EQ(0, std::memcmp(a.second19_32, b.second19_32, 14));
  EXPECT_EQ(+a.second33, +b.second33);
  EXPECT_EQ(+a.second35, +b.second35);
  EXPECT_EQ(+a.second36, +b.second36);
  EXPECT_EQ(+a.second38, +b.second38);
  EXPECT_EQ(+a.second39, +b.second39);
}

}  // namespace

TEST_F(device_requests, imu_parameters_written_with_their_blocks_read_back_unchanged) {
  imu_parameters w = sample_imu();
  w.with_blocks = 1;
  std::memset(w.extra_a, 0xA1, 48);
  std::memset(w.extra_b, 0xB2, 48);
  w.extra_a_present = w.extra_a_changed = 1;
  w.extra_b_present = 1;  // unchanged: not written
  for (int k = 0; k < 9; ++k) {
    // Table k is filled with 16k + 5, from 0x05 to 0x85, so two swapped tables would not compare
    // equal.
    std::memset(w.tables[k].data, 0x10 * k + 5, 48);
    w.tables[k].present = k != 3;  // changed but not present: not written
    w.tables[k].changed = 1;
  }
  // Dirties the request buffers first; a byte that the write does not set itself would then reach
  // the device as 0xEE instead of 0.
  fill_request_buffers(0xEE);
  uint8_t ok = 0;
  const size_t before = sim.net.request_count();
  mb_write_imu_parameters(kBeacon, &w, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+w.second_done, 1);
  // Extra A is 0x1323 and table k is 0x1325 + k. The gaps are extra B at 0x1324, which is
  // unchanged, and table 3 at 0x1328, which is not present.
  EXPECT_EQ(registers_since(before),
            (std::vector<uint16_t>{0x1320, 0x1322, 0x1323, 0x1325, 0x1326, 0x1327, 0x1329, 0x132A, 0x132B, 0x132C,
                                   0x132D}));
  // The write clears the changed flag of a block it has sent. Table 3 was held back, so its flag
  // stays set.
  EXPECT_EQ(+w.extra_a_changed, 0);
  EXPECT_EQ(+w.tables[0].changed, 0);
  EXPECT_EQ(+w.tables[3].changed, 1);
  // No byte of an earlier request rides along.
  const bytes main = dev(kBeacon).get_register(0x1320);
  // The fields of the main block fill bytes 0 to 30 of a 40-byte register, which leaves 9 bytes
  // that must be zero. In the second block 43 of 48 bytes are filled, which leaves 5.
  EXPECT_EQ(bytes(main.begin() + 31, main.end()), bytes(9, 0));
  const bytes second = dev(kBeacon).get_register(0x1322);
  EXPECT_EQ(bytes(second.begin() + 43, second.end()), bytes(5, 0));

  imu_parameters r{};
  r.with_second = 1, r.with_blocks = 1;
  mb_read_imu_parameters(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+r.second_done, 1);
  expect_same_blocks(r, w);
  EXPECT_EQ(0, std::memcmp(r.extra_a, w.extra_a, 48));
  EXPECT_EQ(+r.extra_a_present, 1);
  EXPECT_EQ(r.extra_b[0], 0);  // never written: the device's zeros
  EXPECT_EQ(0, std::memcmp(r.tables[8].data, w.tables[8].data, 48));
  // On a read, present means that the device answered for the block. Table 3 was never written,
  // yet it counts as present.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(+r.tables[k].present, 1) << k;

  // A read-modify-write leaves the bytes that only the read names as they were.
  r.main_words[0] = 5;
  mb_write_imu_parameters(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  const bytes again = dev(kBeacon).get_register(0x1320);
  // Bytes 21 and 27 still hold the values of main21 and main27 from the sample, while byte 1, the
  // low byte of main_words[0], has become 5.
  EXPECT_EQ(again[21], 21);
  EXPECT_EQ(again[27], 27);
  EXPECT_EQ(again[1], 5);
}

TEST_F(device_requests, imu_blocks_that_cannot_be_read_or_written_are_marked) {
  imu_parameters r;
  std::memset(&r, 0, sizeof(r));
  r.with_second = 1, r.with_blocks = 1;
  uint8_t ok = 0;

  // A beacon on the port answers extra block A with an exception: one try only, 255s,
  // absent.
  sim.net.change([&] { dev(255).id().type_code = 30; });
  size_t before = sim.net.request_count();
  // The first two frames, main and second block, pass untouched; the exception then meets the
  // third, extra A.
  sim.net.inject(devsim::fault::none, 2);
  sim.net.inject(devsim::fault::exception, 1);
  mb_read_imu_parameters(255, &r, &ok);
  EXPECT_EQ(ok, 1);  // main and second block were read
  auto regs = registers_since(before);
  EXPECT_EQ(std::count(regs.begin(), regs.end(), 0x1323), 1);
  EXPECT_EQ(r.extra_a[0], 255);
  EXPECT_EQ(r.extra_a[47], 255);
  EXPECT_EQ(+r.extra_a_present, 0);
  // The failure of extra A does not end the read: extra B is still asked for and arrives.
  EXPECT_EQ(+r.extra_b_present, 1);

  // Without the extra and table blocks asked for, they are 255 and absent.
  r.with_blocks = 0;
  // The record is reused, so extra_b_present has to go from 1 back to 0; a flag left over from the
  // previous read would show here.
  mb_read_imu_parameters(kBeacon, &r, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(+r.extra_b_present, 0);
  EXPECT_EQ(r.tables[4].data[0], 255);

  // The main block fails: nothing more is asked and ok says so.
  before = sim.net.request_count();
  // Both tries of the main block are used up, which gives the two requests counted below.
  // with_second is still 1, yet second_done ends as 0 because the second block was never reached.
  sim.net.inject(devsim::fault::exception, 2);
  mb_read_imu_parameters(kBeacon, &r, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(since(before).size(), 2u);
  EXPECT_EQ(+r.second_done, 0);

  // A block that fails to be written keeps its changed flag for the next write.
  imu_parameters w = sample_imu();
  w.with_blocks = 1;
  w.extra_a_present = w.extra_a_changed = 1;
  w.extra_b_present = w.extra_b_changed = 1;
  // Main, second and extra A pass, then extra B fails three times. ok is 0 although three blocks
  // have reached the device, so a caller has to look at the changed flags to learn what is still
  // to be sent.
  sim.net.inject(devsim::fault::none, 3);
  sim.net.inject(devsim::fault::exception, 3);  // every try of extra block B
  mb_write_imu_parameters(kBeacon, &w, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(+w.extra_a_changed, 0);
  EXPECT_EQ(+w.extra_b_changed, 1);
}

TEST_F(device_requests, imu_data_through_the_modem_has_two_forms) {
  bytes a(40, 0);
  a[0] = 0x77;
  // Little-endian on the wire: bytes 04 03 02 01 are read as 0x01020304.
  a[2] = 0x04, a[3] = 0x03, a[4] = 0x02, a[5] = 0x01;
  for (size_t i = 6; i < 40; ++i) a[i] = uint8_t(i);
  for (uint8_t kind : {uint8_t(0), uint8_t(3)}) {
    SCOPED_TRACE(int(kind));
    a[1] = kind;
    dev(255).set_register(0x1321, a);
    imu_via_modem r;
    // The 0xCC filling tells fields that the call sets to zero from fields that it leaves alone.
    std::memset(&r, 0xCC, sizeof(r));
    uint8_t ok = 0;
    mb_read_imu_via_modem(255, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+r.byte0, 0x77);
    EXPECT_EQ(+r.kind, kind);
    EXPECT_EQ(+r.value2, 0x01020304u);
    if (kind) {
      // With kind 3 the data from byte 6 on are 16-bit words: word 0 is bytes 6 and 7, and word 8
      // is bytes 22 and 23, thus 0x1716. The fields of the other form are zeroed.
      EXPECT_EQ(+r.words[0], 0x0706);
      EXPECT_EQ(+r.words[8], 0x1716);
      EXPECT_EQ(+r.longs[2], 0);
      EXPECT_EQ(+r.words18[9], 0);
      uint32_t raw;
      std::memcpy(&raw, &r.floats[0], 4);
      EXPECT_EQ(raw, 0xCCCCCCCCu);  // the float view stays the caller's
    } else {
      EXPECT_EQ(+r.words[8], 0);
      // With kind 0 three 32-bit values start at byte 6, so the third takes bytes 14 to 17. Ten
      // words follow from byte 18, the last at bytes 36 and 37.
      EXPECT_EQ(+r.longs[0], 0x09080706);
      EXPECT_EQ(+r.longs[2], 0x11100F0E);
      uint32_t raw;
      std::memcpy(&raw, &r.floats[2], 4);
      EXPECT_EQ(raw, 0x11100F0Eu);  // the same bytes seen as a float
      EXPECT_EQ(+r.words18[0], 0x1312);
      EXPECT_EQ(+r.words18[9], 0x2524);
    }
  }
}

TEST_F(device_requests, filter_gyroscope_and_debug_registers) {
  // The position filter block goes and comes back unchanged.
  const bytes filter = counting(83, 0x20);
  uint8_t ok = 0;
  mb_write_ekf_parameters(kRovik, filter.data(), &ok);
  ASSERT_EQ(ok, 1);
  bytes back(83, 0);
  mb_read_ekf_parameters(kRovik, back.data(), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(back, filter);

  // Gyroscope value 12 is taken only in -10000 <= v < 10000.
  struct gyro_case {
    int16_t value;
    // 77 is the value put in before the call, so finding it again means that the reading was
    // refused.
    int32_t stored;
  };
  for (const auto& c : {gyro_case{-10000, -10000}, gyro_case{9999, 9999}, gyro_case{10000, 77},
                        gyro_case{-10001, 77}}) {
    SCOPED_TRACE(c.value);
    bytes a = counting(32, 0);
    // Stored low byte first: -10000 is 0xD8F0, so byte 12 gets 0xF0 and byte 13 gets 0xD8.
    a[12] = uint8_t(c.value), a[13] = uint8_t(uint16_t(c.value) >> 8);
    dev(kBeacon).set_register(0x0806, a);
    gyroscope_data g{};
    g.value12 = 77;
    mb_read_gyroscope_data(kBeacon, &g, &ok);
    // A refused value 12 is no failure of the read: ok is still 1 and the neighbouring values are
    // delivered.
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+g.value12, c.stored);
    EXPECT_EQ(+g.values[5], 0x0B0A);
    EXPECT_EQ(+g.values14[2], 0x1312);
  }

  debug_regs d{};
  for (int i = 0; i < 8; ++i) d.floats[i] = 0.5f * float(i) - 1.0f, d.words[i] = -1000 * i;
  mb_write_debug_regs(kBeacon, &d, &ok);
  ASSERT_EQ(ok, 1);
  debug_regs back_d{};
  mb_read_bebug_regs(kBeacon, &back_d, &ok);
  ASSERT_EQ(ok, 1);
  // Eight floats and eight 4-byte words fill the 64 bytes without padding, so the whole record can
  // be compared at once.
  EXPECT_EQ(0, std::memcmp(&back_d, &d, sizeof(d)));
}

TEST_F(device_requests, calibration_starts_to_the_broadcast_address_report_failure_after_their_tries) {
  // With a unit answering at address 0, a reported failure comes from the library's own rule and
  // not from silence on the line.
  add(0, 30);  // a unit that answers even at the broadcast address
  struct start_case {
    const char* what;
    void (*call)(uint8_t, uint8_t*);
    // Requests expected when the start goes to address 0; a start to a real address takes one.
    size_t tries;
    bool needs_address;
  };
  const start_case cases[] = {
      {"compass calibration", [](uint8_t a, uint8_t* ok) { mb_start_compass_calibration(a, 1, ok); }, 8, true},
      {"compass rotation",
       [](uint8_t a, uint8_t* ok) {
         const int16_t v = 90;
         mb_start_compass_rel_rotation(a, &v, ok);
       },
       5, true},
      {"gyroscope calibration", [](uint8_t a, uint8_t* ok) { mb_start_gyroscope_calibration(a, 3, ok); }, 8, true},
      {"compass correction",
       [](uint8_t a, uint8_t* ok) {
         const int16_t v = 1;
         mb_start_compass_correction(a, &v, ok);
       },
       1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t ok = 9;
    size_t before = sim.net.request_count();
    c.call(kBeacon, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(since(before).size(), 1u);
    before = sim.net.request_count();
    c.call(0, &ok);
    // The first three starts spend all their tries and report 0 even though the unit answers. The
    // compass correction accepts the answer and is done after one request.
    EXPECT_EQ(ok, c.needs_address ? 0 : 1);
    EXPECT_EQ(since(before).size(), c.tries);
  }
  uint8_t ok = 1;
  const size_t before = sim.net.request_count();
  // A null value pointer is turned down before anything is sent, and ok is overwritten from 1 to
  // 0.
  mb_start_compass_rel_rotation(kBeacon, nullptr, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(sim.net.request_count(), before);
}
