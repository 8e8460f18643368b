// Router and map requests beyond their frames: the paged device list, the corrections
// a write makes to the caller's record, submap angles and points, position packs in
// their three forms and the stream log's checksums.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tools/devsim/router_registers.h"

using namespace testsupport;

namespace {

// Fills a record with 0xCC bytes, so a test can tell a field that was written, even with 0, from
// one left alone. T must be plain data, as its bytes are overwritten directly.
template <typename T>
T sentinel() {
  T r;
  std::memset(&r, 0xCC, sizeof(r));
  return r;
}

// Builds entries whose bytes derive from their index with a different base per field, so mixed-up
// fields or entries show. The fourth byte has bits 6 and 7 set above the low six bits of the
// index: entry 9 gets 0xC9.
std::vector<devsim::router_registers::list_entry> list_of(size_t count) {
  std::vector<devsim::router_registers::list_entry> entries;
  for (size_t i = 0; i < count; ++i)
    entries.push_back({uint8_t(i), uint8_t(0x20 + i), uint8_t(0x40 + i), uint8_t(0xC0 | (i & 0x3F)),
                       uint8_t(0x60 + i), uint8_t(0x70 + i), uint8_t(0x80 + i)});
  return entries;
}

// A stream log entry as the modem keeps it: length, kind, time, payload, checksum.
std::vector<uint8_t> log_entry(uint8_t kind, uint32_t time, const std::vector<uint8_t>& payload, bool good = true) {
  std::vector<uint8_t> e{uint8_t(payload.size()), kind, uint8_t(time), uint8_t(time >> 8), uint8_t(time >> 16),
                         uint8_t(time >> 24)};
  e.insert(e.end(), payload.begin(), payload.end());
  // The checksum is the sum of the bytes before it, modulo 256. For kind 3, time 9 and payload
  // 0x5A it is 1 + 3 + 9 + 90 = 103. A bad entry gets a sum that is one too high.
  uint8_t sum = 0;
  for (uint8_t b : e) sum = uint8_t(sum + b);
  e.push_back(good ? sum : uint8_t(sum + 1));
  return e;
}

}  // namespace

class router_map_requests : public network_requests {
 protected:
  // Returns the simulator's own object by reference, so a list set here is what the following
  // reads receive.
  devsim::router_registers& router() { return *sim.net.behaviour<devsim::router_registers>(); }
};

TEST_F(router_map_requests, the_device_list_is_read_page_by_page_until_the_count_is_covered) {
  struct pages_case {
    size_t devices;
    size_t short_pages;
    size_t long_pages;
  };
  // Short pages hold 8 entries and long ones 16, so 9 devices need two short pages or one long.
  // The 300 devices test the limit: the count stops at 255, which takes 32 short or 16 long pages.
  for (const auto& c : {pages_case{9, 2, 1}, pages_case{8, 1, 1}, pages_case{17, 3, 2}, pages_case{300, 32, 16}}) {
    SCOPED_TRACE(c.devices);
    router().set_routed_devices(list_of(c.devices));
    auto list = sentinel<routed_devices_list>();
    auto list2 = sentinel<routed_devices_list2>();
    uint8_t ok = 0;
    EXPECT_EQ(registers_of([&] { mb_read_routed_devices_list(255, &list, &ok); }).size(), c.short_pages);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(registers_of([&] { mb_read_routed_devices_list2(255, &list2, &ok); }).size(), c.long_pages);
    EXPECT_EQ(ok, 1);
    const size_t count = std::min<size_t>(c.devices, 255);
    // The unary plus turns a byte into an int, so that a mismatch is printed as a number and not
    // as a character.
    EXPECT_EQ(+list.count, count);
    EXPECT_EQ(+list2.count, count);
    const size_t last = count - 1;
    // The last entry proves that the last page was stored at the right place. With 255 entries the
    // index is 254, where 0x40 + 254 passes 255; the cast wraps the expected value to 0x3E as
    // list_of does.
    const routed_device_entry& e = list.entries[last];
    EXPECT_EQ(+e.byte0, uint8_t(last));
    EXPECT_EQ(+e.byte2, uint8_t(0x40 + last));
    EXPECT_EQ(+e.byte3_low, last & 0x3F);
    EXPECT_EQ(+e.byte3_bit6, 1);
    EXPECT_EQ(+e.byte3_bit7, 1);
    const routed_device_entry2& f = list2.entries[last];
    EXPECT_EQ(+f.byte1, uint8_t(0x20 + last));
    EXPECT_EQ(+f.byte4, uint8_t(0x60 + last));
    EXPECT_EQ(+f.byte5, uint8_t(0x70 + last));
    EXPECT_EQ(+f.byte3_low, last & 0x3F);
    EXPECT_EQ(+f.byte6, uint8_t(0x80 + last));
    EXPECT_EQ(+f.byte3_bit7, 1);
  }

  // A failed page ends the read; the pages before it stay.
  router().set_routed_devices(list_of(20));
  auto list = sentinel<routed_devices_list>();
  uint8_t ok = 1;
  // Lets the first exchange through, so that the silence injected next hits the second page.
  // Twenty devices would need three short pages, but the third is not requested.
  sim.net.inject(devsim::fault::none, 1);
  sim.net.inject(devsim::fault::silence, 1);
  EXPECT_EQ(registers_of([&] { mb_read_routed_devices_list(255, &list, &ok); }),
            (std::vector<uint16_t>{0x3000, 0x3001}));
  EXPECT_EQ(ok, 0);
  // The count came with the first page and stays at 20, although only entries 0 to 7 were filled.
  // A caller has to check ok before relying on the count.
  EXPECT_EQ(+list.count, 20);
  EXPECT_EQ(+list.entries[7].byte0, 7);
  EXPECT_EQ(+list.entries[8].byte0, 0xCC);
}

TEST_F(router_map_requests, a_router_write_corrects_what_the_device_cannot_take_in_the_caller_s_record) {
  struct correction_case {
    int32_t value22, count24;
    int32_t sent_value22, sent_count24;  // as the record holds them after the write
  };
  // The record keeps 0x4ABC, but only 14 bits reach the device, so the wire holds 0x0ABC. Counts
  // below 1 are raised to 1 and sent less one: -3 becomes 1 and goes out as 0, 200 goes out as
  // 199.
  for (const auto& c : {correction_case{-5, 0, 0, 1}, correction_case{0x4ABC, -3, 0x4ABC, 1},
                        correction_case{7, 200, 7, 200}}) {
    SCOPED_TRACE(c.value22);
    router_params r{};
    r.value22 = c.value22, r.count24 = c.count24;
    uint8_t ok = 0;
    mb_write_router_params(255, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+r.value22, c.sent_value22);
    EXPECT_EQ(+r.count24, c.sent_count24);
    const auto sent = sim.net.modem().get_register(0x5000);
    EXPECT_EQ(le16(sent, 22), c.sent_value22 & 0x3FFF);
    EXPECT_EQ(sent[24], uint8_t(c.sent_count24 - 1));
  }
}

TEST_F(router_map_requests, a_submap_write_normalises_the_angle_and_sends_at_most_eight_points) {
  struct angle_case {
    int32_t angle;
    int32_t normalised;
  };
  // Angles are reduced to 0 through 35999. INT32_MIN leaves a remainder of -11648 when divided by
  // 36000, and adding 36000 gives 24352. For -36000 the remainder is already 0 and must not turn
  // into 36000.
  for (const auto& c : {angle_case{-100, 35900}, angle_case{72000, 0}, angle_case{35999, 35999},
                        angle_case{-36000, 0}, angle_case{INT32_MIN, 24352}}) {
    SCOPED_TRACE(c.angle);
    submap_params s{};
    s.number = 1, s.angle = c.angle;
    uint8_t ok = 0;
    mb_write_submap_params(255, &s, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+s.angle, c.normalised);
    EXPECT_EQ(le16(sim.net.modem().get_register(0x6001), 20), c.normalised);
  }

  submap_params s{};
  s.number = 1, s.points_count = 10, s.value61 = 0x0661;
  for (int k = 0; k < 8; ++k) s.points[k][0] = s.points[k][1] = k + 1;
  uint8_t ok = 0;
  mb_write_submap_params(255, &s, &ok);
  const auto sent = sim.net.modem().get_register(0x6001);
  // The count byte goes out as given, though only eight points follow. They fill bytes 29 to 60,
  // so a ninth would overwrite value61 right behind them.
  EXPECT_EQ(sent[28], 10);
  EXPECT_EQ(le16(sent, 57), 8);  // the eighth point
  EXPECT_EQ(le16(sent, 61), 0x0661);
}

TEST_F(router_map_requests, position_packs_decode_each_form_and_status_bit_0_moves_the_first_x) {
  struct form_case {
    uint8_t options;
    uint16_t reg;
    size_t length, entry, status;
  };
  // Each form holds six entries followed by four status bytes: 6 * 18 = 108 is the status offset
  // of the first form and 112 its length.
  const form_case forms[] = {{1, 0x4111, 112, 18, 108}, {2, 0x4112, 136, 22, 132}, {0, 0x4110, 100, 16, 96}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.reg);
    // The counting bytes differ at every offset, so a field decoded from the wrong place gives a
    // wrong value.
    auto a = counting(f.length, 1);
    a[1] = 0xE8, a[2] = 0x03, a[3] = 0, a[4] = 0;  // first X 1000
    a[14] = 0x9F;
    a[16] = 0xFB;
    // Bit 0 is set and adds one to the first X, 1000 to 1001. Bit 1 is clear, so its inverted
    // field reads 1, and bits 3 to 6 supply the four ones.
    a[f.status] = 0b01111001;
    sim.net.modem().set_register(f.reg, a);
    auto r = sentinel<devices_coordinates_pack>();
    uint8_t ok = 0;
    mb_read_devices_coordinates_pack_ext(255, f.options, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+r.devices[0].x, 1001);
    EXPECT_EQ(+r.devices[0].value14, 0x1F);
    EXPECT_EQ(+r.devices[0].flag14_7, 1);
    // Byte 16 means something different in each form: the 18-byte entry takes the channel from it,
    // the 22-byte entry reads it as the low byte of word16, and in the 16-byte form it already
    // belongs to the second device. Where there is no word16, the sentinel remains.
    EXPECT_EQ(+r.devices[0].channel, f.entry == 18 ? 3 : 0);
    EXPECT_EQ(+r.devices[0].word16, f.entry == 22 ? le16(a, 16) : 0xCCCC);
    const size_t d = 2 * f.entry;
    const device_coordinates& e = r.devices[2];
    EXPECT_EQ(+e.address, a[d]);
    EXPECT_EQ(+e.x, int32_t(le32(a, d + 1)));
    EXPECT_EQ(+e.y, int32_t(le32(a, d + 5)));
    EXPECT_EQ(+e.z, int32_t(le32(a, d + 9)));
    EXPECT_EQ(+e.byte13, a[d + 13]);
    EXPECT_EQ(+e.byte15, a[d + 15]);
    EXPECT_EQ(+e.long18, le32(a, d + 18));
    EXPECT_EQ(+r.status_bit0, 1);
    EXPECT_EQ(+r.status_bit1_inverted, 1);
    EXPECT_EQ(std::vector<uint8_t>(r.status_bits3_6, r.status_bits3_6 + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(+r.status_bytes[2], a[f.status + 3]);
    // No payload was asked for, yet the length must be written as 0 and not left at the sentinel.
    EXPECT_EQ(+r.payload_length, 0);
  }
}

// The step of status bit 0 on the highest X wraps as the device's 32-bit arithmetic does;
// the sanitizer build stops at a signed overflow.
TEST_F(router_map_requests, status_bit_0_on_the_highest_x_wraps_without_overflow) {
  auto a = counting(100, 1);
  a[1] = a[2] = a[3] = 0xFF, a[4] = 0x7F;  // first X 0x7FFFFFFF
  a[96] = 0b00000001;
  sim.net.modem().set_register(0x4110, a);
  auto r = sentinel<devices_coordinates_pack>();
  uint8_t ok = 0;
  mb_read_devices_coordinates_pack_ext(255, 0, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+r.devices[0].x, std::numeric_limits<int32_t>::min());
}

TEST_F(router_map_requests, the_stream_log_skips_entries_whose_checksum_fails) {
  std::vector<uint8_t> a{0x04, 0x03, 0x02, 0x01, 0x11, 0x12, 0x13, 3};
  // The entries take 7 bytes plus their payload, so they start at 8, 17 and 27. The middle one has
  // a bad checksum but a correct length, which the walk needs to reach the third.
  for (const auto& e : {log_entry(1, 0xA0B0C0D0, {0xAA, 0xBB}), log_entry(2, 7, {1, 2, 3}, false),
                        log_entry(3, 9, {0x5A})})
    a.insert(a.end(), e.begin(), e.end());
  a.resize(128, 0);
  sim.net.modem().set_register(0x4120, a);
  auto r = sentinel<stream_log>();
  uint8_t ok = 0;
  mb_read_stream_log(255, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+r.long0, 0x01020304u);
  EXPECT_EQ(+r.entry_count, 3);
  EXPECT_EQ(+r.entries[0].length, 2);
  EXPECT_EQ(+r.entries[0].kind, 1);
  EXPECT_EQ(+r.entries[0].time, 0xA0B0C0D0u);
  EXPECT_EQ(+r.entries[0].payload[1], 0xBB);
  // A rejected entry is marked by length 0; its other fields are not filled in, so kind keeps the
  // sentinel.
  EXPECT_EQ(+r.entries[1].length, 0);
  EXPECT_EQ(+r.entries[1].kind, 0xCC);
  EXPECT_EQ(+r.entries[2].length, 1);  // found where it is although the one before failed
  EXPECT_EQ(+r.entries[2].payload[0], 0x5A);
  EXPECT_EQ(+r.entries[3].length, 0xCC);  // beyond the count: untouched

  // A count beyond what the register holds and an entry longer than the register: the
  // walk stays inside both.
  auto b = bytes_at(128, {{7, 200}, {8, 200}});
  sim.net.modem().set_register(0x4120, b);
  r = sentinel<stream_log>();
  mb_read_stream_log(255, &r, &ok);
  ASSERT_EQ(ok, 1);
  // The claimed entry would need 207 bytes from offset 8, more than the register has. The count of
  // 200 covers every slot of the record, so each one ends up marked with length 0.
  for (const auto& e : r.entries) EXPECT_EQ(+e.length, 0);

  r = sentinel<stream_log>();
  sim.net.inject(devsim::fault::silence, 1);
  mb_read_stream_log(255, &r, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(+r.long0, 0xCCCCCCCCu);  // a failed read leaves the record as it was
}
