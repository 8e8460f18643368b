// Radio settings against devsim: the item list that a write builds from the record's
// flags, as the device takes it apart again, and the register block read.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>

#include "device_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/ports/serial_port_item.h"

using namespace tessaro;

// The record is packed: item1, four bytes wide, starts at offset 1 right behind the one-byte
// address. Test and library exchange it by pointer, so one padded or resized field would shift
// those behind it.
static_assert(sizeof(radio_parameters_regs) == 31);
static_assert(offsetof(radio_parameters_regs, item1) == 1 && offsetof(radio_parameters_regs, item7) == 10 &&
              offsetof(radio_parameters_regs, item8) == 14 && offsetof(radio_parameters_regs, item11_present) == 18 &&
              offsetof(radio_parameters_regs, item16) == 24 && offsetof(radio_parameters_regs, omit_item1) == 28 &&
              offsetof(radio_parameters_regs, block) == 30);
// The option byte ends the record at 13 bytes; natural alignment of four-byte fields would round
// it up to 16.
static_assert(sizeof(radio_scan_freq) == 13);
static_assert(offsetof(radio_scan_freq, step) == 4 && offsetof(radio_scan_freq, value) == 8 &&
              offsetof(radio_scan_freq, option) == 12);

namespace {

// Values differ from item to item, so a swapped pair shows up. item1 and item7 use all four bytes
// although fewer are sent: 0xABCD1234 must arrive as 0x1234. The flags start at zero from r{}, so
// a case sets only its own.
radio_parameters_regs sample_items() {
  radio_parameters_regs r{};
  r.item0_address = 0x21, r.item1 = 0xABCD1234, r.item2 = 2, r.item3 = 3, r.item4 = 4, r.item5 = 5;
  r.item6 = 6, r.item7 = 0x99563412, r.item8 = 0x0908, r.item9 = 9, r.item10 = 10, r.item11 = 11;
  r.item12 = 12, r.item13 = 13, r.item14 = 14, r.item15 = 15, r.item16 = 0;
  return r;
}

}  // namespace

TEST_F(device_requests, radio_items_follow_the_flags_and_reach_the_device_with_their_widths) {
  // The items of the sample record as the device must read them: wider values keep
  // only the bytes their item carries.
  const std::map<uint8_t, uint32_t> always = {{0, 0x21}, {2, 2},    {3, 3},   {5, 5},   {6, 6},
                                              {7, 0x563412}, {8, 0x0908}, {9, 9}, {10, 10}, {12, 12},
                                              {13, 13}, {14, 14}, {15, 15}};
  struct items_case {
    const char* what;
    void (*adjust)(radio_parameters_regs&);
    // An item costs one byte for its number plus its value. The thirteen fixed items take 13
    // numbers and 16 value bytes (item 7 has three, item 8 two), so 29; item 1 adds 1 + 2 and
    // gives 32. Items 4 and 11 add two each, item 16 adds 1 + 3.
    size_t list_length;
    std::map<uint8_t, uint32_t> added;
    bool without_item1;
  };
  const items_case cases[] = {
      {"every flag clear", [](radio_parameters_regs&) {}, 32, {{1, 0x1234}}, false},
      {"item 1 left out", [](radio_parameters_regs& r) { r.omit_item1 = 1; }, 29, {}, true},
      {"item 4 asked for", [](radio_parameters_regs& r) { r.send_item4 = 1; }, 34, {{1, 0x1234}, {4, 4}}, false},
      {"item 11 present", [](radio_parameters_regs& r) { r.item11_present = 1; }, 34, {{1, 0x1234}, {11, 11}}, false},
      {"item 16 nonzero", [](radio_parameters_regs& r) { r.item16 = 0xFF0A0B0C; }, 36,
       {{1, 0x1234}, {16, 0x0A0B0C}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    radio_parameters_regs r = sample_items();
    c.adjust(r);
    r.block = 2;
    uint8_t ok = 0;
    mb_write_radio_parameters_regs(kBeacon, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(last().data.size(), c.list_length);
    // The frame wraps the list in nine more bytes, so a list of 32 goes out as 41.
    EXPECT_EQ(last().frame.size(), c.list_length + 9);
    EXPECT_EQ(last().sub, 2);
    std::map<uint8_t, uint32_t> expected = always;
    // insert() leaves existing keys alone, so the added numbers must be absent from the fixed set.
    // Comparing whole maps also proves that a left-out item did not arrive.
    expected.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(dev(kBeacon).registers().radio_items(2), expected);
  }

  // The address alone: item 0, and item 16 only when it is set.
  radio_parameters_regs r = sample_items();
  uint8_t ok = 0;
  mb_write_radio_address_only(kBeacon, &r, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(last().data, (std::vector<uint8_t>{0, 0x21}));
  // The record's block is zero here, so the item lands in block 0, apart from the lists the loop
  // wrote to block 2.
  EXPECT_EQ(dev(kBeacon).registers().radio_items(0), (std::map<uint8_t, uint32_t>{{0, 0x21}}));
  EXPECT_EQ(port_registry().current_port.load()->timeout_profile, kProfileStandard);  // the slow one is left
}

TEST_F(device_requests, radio_block_read_fills_only_the_callers_array) {
  const auto block = counting(48, 0x40);
  dev(kBeacon).set_page(0x0102, 1, block);
  struct read_case {
    // Last valid index of the caller's array, not its size: 9 means ten bytes.
    int32_t highest;
    size_t filled;
  };
  // The read yields at most 64 bytes: 48 from the device, then 16 zeros. Index 99 leaves the last
  // 36 bytes at 0xCC, and index 9 cuts the copy to ten.
  for (const auto& c : {read_case{63, 64}, read_case{99, 64}, read_case{9, 10}}) {
    SCOPED_TRACE(c.highest);
    const size_t size = size_t(c.highest) + 1;
    auto buffer = std::make_unique<uint8_t[]>(size);  // exactly the caller's size
    std::memset(buffer.get(), 0xCC, size);
    uint8_t ok = 0;
    mb_read_radio_parameters_regs(kBeacon, buffer.get(), c.highest, &ok, 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(last().sub, 1);
    for (size_t i = 0; i < c.filled; ++i) EXPECT_EQ(buffer[i], i < 48 ? block[i] : 0) << i;
    for (size_t i = c.filled; i < size; ++i) EXPECT_EQ(buffer[i], 0xCC) << i;
  }
}
