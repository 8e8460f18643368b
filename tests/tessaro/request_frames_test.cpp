// Every router, map, command, firmware and payload export sends its frame byte for byte:
// register, mode byte, byte 5, data length and the data as the device must receive it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/requests/firmware_requests.h"
#include "tessaro/requests/user_payload.h"
#include "tools/devsim/map_registers.h"
#include "wire/protocol_constants.h"

using namespace testsupport;
namespace proto = tessaro::protocol;

namespace {

// Splits the value into four bytes, lowest first, the order in which the frames carry 32-bit
// numbers: 0x40020 becomes 20 00 04 00. Each conversion to uint8_t keeps only the low eight bits
// of the shifted value.
std::vector<uint8_t> le_bytes(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Takes the first block by value, so the caller's vector stays as it was and calls can be nested.
// A total of 0 means no padding. Any other total becomes the final length: it adds zeros after
// short data, but would also cut off data longer than itself.
std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b, size_t total = 0) {
  a.insert(a.end(), b.begin(), b.end());
  if (total) a.resize(total, 0);
  return a;
}

// Gives the fields values that expose a wrong offset or byte order in kRouterFirst and
// kRouterSecond. Several values are wider than the bits reserved for them on the wire, so the
// masking is tested as well.
router_params sample_router() {
  router_params r{};
  r.byte0 = 0x11;
  r.word1 = 0x2233;
  r.word3 = 0x4455;
  // The three low bytes travel apart: 0xAB lands in byte 5, 0xCD in byte 19 and 0xEF in byte 28.
  r.flags = 0x00ABCDEF;
  r.byte6 = 0x66;
  r.word7 = 0x7788;
  r.byte9 = 0x99;
  r.byte10 = 0x10;
  r.byte11 = 0x0B;
  r.update_position_mode = 0x0C;
  r.word13 = -2;
  r.byte17 = 0x17;
  r.byte18 = 0x18;
  // Sent relative to 23: 20 - 23 is -3, which is 0xFD in byte 20.
  r.air_temperature_c = 20;
  // These three are not neighbours on the wire; they go to bytes 21, 26 and 27.
  r.axes_beacons[0] = 1, r.axes_beacons[1] = 2, r.axes_beacons[2] = 3;
  r.value22 = -5;  // sent as 0
  // Shares byte 23 with the upper part of value22. As value22 goes out as 0, the 3 in the two
  // highest bits leaves 0xC0.
  r.mode22 = 3;
  r.count24 = 0;   // sent as 1 - 1
  // Only the low five bits are sent, so 0xFF arrives as 0x1F.
  r.value25 = 0xFF;
  // Sent in thousandths as a 16-bit number: 1.234 becomes 1234, or 0x04D2, in bytes 29 and 30.
  r.value29 = 1.234f;
  r.update_rate = 0x1F;
  // Byte 32 packs two fields: 0x0A fills the high nibble and value32_low is shifted left by two,
  // so 0xA0 | 0x0C gives 0xAC.
  r.value32_high = 0x0A;
  r.value32_low = 0x03;
  // Bit 6 does not fit: 0x7F is sent as 0x3F.
  r.value33 = 0x7F;
  r.byte34 = 0x34;
  r.long35 = 0x01020304;
  r.flag39_7 = 1;
  // Bit 5 of 0x25 is dropped, which leaves 5, and flag39_7 adds bit 7: byte 39 is 0x85.
  r.value39 = 0x25;
  // Sent in tenths in a single byte: 2.5 becomes 25.
  r.value40 = 2.5f;
  r.byte41 = 0x41;
  r.byte42 = -1;
  r.bytes43[0] = 0x43, r.bytes43[1] = 0x44, r.bytes43[2] = 0x45;
  r.byte47 = 0x47;
  // The second_ fields travel in the block for 0x5007, which has a write call of its own; their
  // numbers count from the start of that block.
  r.second_word0 = -1;
  r.second_word2 = 0x0102;
  // Goes out as the bits of the float, 0x3F800000, lowest byte first. Bytes 4 and 5 are therefore
  // 0 and the table lists only 6 and 7.
  r.second_float4 = 1.0f;
  for (int i = 0; i < 9; ++i) r.second_bytes8[i] = uint8_t(0x80 + i);
  r.second_word17 = 0x1718;
  r.second_word19 = -2;
  r.second_words21[0] = 0x2122, r.second_words21[1] = 0x2324, r.second_words21[2] = 0x2526;
  r.second_byte27 = 0x27;
  return r;
}

// Offsets missing from the table are expected to be 0, here 15, 16 and 46. Bytes 22 and 24 are
// listed although they are 0, because they hold the corrected value22 and count24.
const std::vector<uint8_t> kRouterFirst = bytes_at(
    48, {{0, 0x11},  {1, 0x33},  {2, 0x22},  {3, 0x55},  {4, 0x44},  {5, 0xAB},  {6, 0x66},  {7, 0x88},
         {8, 0x77},  {9, 0x99},  {10, 0x10}, {11, 0x0B}, {12, 0x0C}, {13, 0xFE}, {14, 0xFF}, {17, 0x17},
         {18, 0x18}, {19, 0xCD}, {20, 0xFD}, {21, 1},    {22, 0x00}, {23, 0xC0}, {24, 0},    {25, 0x1F},
         {26, 2},    {27, 3},    {28, 0xEF}, {29, 0xD2}, {30, 0x04}, {31, 0x1F}, {32, 0xAC}, {33, 0x3F},
         {34, 0x34}, {35, 0x04}, {36, 0x03}, {37, 0x02}, {38, 0x01}, {39, 0x85}, {40, 25},   {41, 0x41},
         {42, 0xFF}, {43, 0x43}, {44, 0x44}, {45, 0x45}, {47, 0x47}});
// The last field ends at byte 27, yet the block must be sent at its full 56 bytes, zeros included.
const std::vector<uint8_t> kRouterSecond =
    bytes_at(56, {{0, 0xFF},  {1, 0xFF},  {2, 0x02},  {3, 0x01},  {6, 0x80},  {7, 0x3F},  {8, 0x80},
                  {9, 0x81},  {10, 0x82}, {11, 0x83}, {12, 0x84}, {13, 0x85}, {14, 0x86}, {15, 0x87},
                  {16, 0x88}, {17, 0x18}, {18, 0x17}, {19, 0xFE}, {20, 0xFF}, {21, 0x22}, {22, 0x21},
                  {23, 0x24}, {24, 0x23}, {25, 0x26}, {26, 0x25}, {27, 0x27}});

routed_device_params sample_routed() {
  routed_device_params r{};
  r.height = -100;
  r.byte2 = 5;
  r.word6 = 0xFFFF;  // read only: not sent
  r.bytes10[0] = 1, r.bytes10[1] = 2, r.bytes10[2] = 3;
  r.flag13_7 = 1;
  // Shares byte 13 with flag13_7: 0x80 | 0x1F is 0x9F. Byte 14 is built the same way from bit 6
  // and value14: 0x40 | 3 is 0x43.
  r.value13 = 0x1F;
  r.flag14_6 = 1;
  r.value14 = 3;
  r.value15 = -2;
  r.long16 = 0x11223344;
  r.long20 = -1;
  r.byte24 = 0x24;
  // The ext_ fields go out only in the long form, so one sample record serves both forms; the test
  // sets extended on a second copy.
  for (int i = 0; i < 6; ++i) r.ext_words[i] = int16_t(0x0101 * (i + 1));
  for (int i = 0; i < 4; ++i) r.ext_bytes[i] = uint8_t(0xE0 + i);
  return r;
}
// The short form is 28 bytes. Bytes 3 to 9 stay 0, which is where word6 would show if it were
// sent. The long form is this block plus 17 bytes: six words, four single bytes and a closing 0.
const std::vector<uint8_t> kRoutedShort =
    bytes_at(28, {{0, 0x9C}, {1, 0xFF}, {2, 5},    {10, 1},   {11, 2},   {12, 3},   {13, 0x9F}, {14, 0x43},
                  {15, 0xFE}, {16, 0x44}, {17, 0x33}, {18, 0x22}, {19, 0x11}, {20, 0xFF}, {21, 0xFF},
                  {22, 0xFF}, {23, 0xFF}, {24, 0x24}});

submap_params sample_submap() {
  submap_params s{};
  // The number is not part of the data. It selects the register, 0x6000 + 2, so this record is
  // written to 0x6002.
  s.number = 2;
  for (int i = 0; i < 15; ++i) s.bytes0[i] = uint8_t(0xA0 + i);
  s.byte15 = 0x15;
  s.value16 = -3;
  s.value18 = 0x1234;
  s.angle = -100;  // sent as 35900
  s.bytes22[0] = 0x22, s.bytes22[3] = 0x25;
  s.word26 = 0x2627;
  s.points_count = 2;
  // Points start at byte 29 and take two 16-bit coordinates each: the second begins at 33, and a
  // third would begin at 37.
  s.points[0][0] = 1, s.points[0][1] = 2;
  s.points[1][0] = -1, s.points[1][1] = -2;
  s.points[2][0] = 77;  // beyond the count: not sent
  s.value61 = 0x0661;
  s.value63 = 0x0663;
  s.byte65 = 0x65;
  s.value66 = 0x0666;
  s.values68[0] = 0x0668, s.values68[3] = 0x0674;
  s.bytes76[0] = 0x76, s.bytes76[2] = 0x78;
  s.byte79_out = 0x79;
  // Differs from byte79_out on purpose: were the wrong one of the two sent, byte 79 would read
  // 0x55 and not 0x79.
  s.byte79_in = 0x55;  // read only
  s.value80 = 0x0880;  // extended form only
  return s;
}
// The angle 35900 is 0x8C3C, hence 0x3C and 0x8C in bytes 20 and 21. Bytes 37 to 60, the room for
// the six points past the count, must be 0, so the 77 in the sample's third point may not appear.
std::vector<uint8_t> submap_data() {
  auto d = bytes_at(80, {{15, 0x15}, {16, 0xFD}, {17, 0xFF}, {18, 0x34}, {19, 0x12}, {20, 0x3C}, {21, 0x8C},
                         {22, 0x22}, {25, 0x25}, {26, 0x27}, {27, 0x26}, {28, 2},    {29, 1},    {31, 2},
                         {33, 0xFF}, {34, 0xFF}, {35, 0xFE}, {36, 0xFF}, {61, 0x61}, {62, 0x06}, {63, 0x63},
                         {64, 0x06}, {65, 0x65}, {66, 0x66}, {67, 0x06}, {68, 0x68}, {69, 0x06}, {74, 0x74},
                         {75, 0x06}, {76, 0x76}, {78, 0x78}, {79, 0x79}});
  for (int i = 0; i < 15; ++i) d[i] = uint8_t(0xA0 + i);
  return d;
}

// With byte1 at 0 the part carries the header fields after its first five bytes; with byte1 at 1,
// as in the polygon record of the test, it carries points there. Both kinds fill a part of 37
// bytes.
zones_part sample_zone_header() {
  zones_part z{};
  z.byte0 = 4, z.byte1 = 0, z.part_kind = -1, z.byte3 = 3, z.byte4 = 9;
  z.header.kind = 0;
  z.header.value6 = -6;
  z.header.value8 = 8;
  z.header.long10 = 0x0A0B0C0D;
  z.header.word14 = 0x1415;
  // Copies the four letters without a terminator; the zeros expected after them come from the
  // zero-initialised record.
  std::memcpy(z.header.name, "hall", 4);
  return z;
}

// Each floor takes 10 bytes after the first eight, so floor 15 starts at 8 + 15 * 10 = 158 and
// ends the 168 bytes. Filling just the first and the last floor is enough to pin down that stride.
floors sample_floors() {
  floors f{};
  for (int i = 0; i < 8; ++i) f.bytes0[i] = uint8_t(i + 1);
  f.floor[0] = {-1, 0x01020304, 7, 8, {}};
  f.floor[15] = {5, 6, 0xF1, 0xF2, {}};
  return f;
}
std::vector<uint8_t> floors_data() {
  auto d = bytes_at(168, {{8, 0xFF}, {9, 0xFF}, {10, 0xFF}, {11, 0xFF}, {12, 0x04}, {13, 0x03}, {14, 0x02},
                          {15, 0x01}, {16, 7}, {17, 8}, {158, 5}, {162, 6}, {166, 0xF1}, {167, 0xF2}});
  for (int i = 0; i < 8; ++i) d[i] = uint8_t(i + 1);
  return d;
}

// Pairs one call, or a short run of calls, with the frames it must send, in order. The expected
// frames are built together with the table, before a call runs, so a correction that a write makes
// to its record cannot change what is expected of it.
struct frame_case {
  std::string what;
  std::function<void()> call;
  std::vector<std::vector<uint8_t>> frames;
};

}  // namespace

class request_frames : public network_requests {};

// The lambdas capture these locals by reference, so a case sees what earlier cases did to a shared
// record. That makes the order of cases matter: the zone header and the floors are written before
// reads are given the same records.
TEST_F(request_frames, each_export_sends_its_frames_byte_for_byte) {
  uint8_t ok = 0;
  router_params router = sample_router();
  routed_device_params routed = sample_routed();
  routed_device_params routed_ext = sample_routed();
  routed_ext.extended = 1;
  ext_routed_device_params location{};
  // In a write the selector is data byte 12 and byte 5 of the frame stays 0. A read has no data,
  // so there the selector travels in byte 5, which is why location_in needs its own 9.
  location.x = 1, location.y = -1, location.z = 0x01020304, location.selector = 9;
  location.long13 = 5, location.long17 = 6, location.long21 = 7;
  // The value 4 has bit 2 set, so the six extra bytes are sent at the end of the 32 bytes of data.
  location.write_kind = 4;
  for (int i = 0; i < 6; ++i) location.extra[i] = uint8_t(i + 1);
  ext_routed_device_params location_plain = location;
  // Reads fill records of their own: the records above are what the writes send.
  routed_device_params routed_in{}, routed_in_ext{};
  routed_in_ext.extended = 1;
  ext_routed_device_params location_in{};
  location_in.selector = 9;
  mask_devices_and_submaps masks_in{};
  location_plain.write_kind = 2;  // without bit 2 the extra bytes stay 0
  const std::vector<uint8_t> block128 = counting(128, 0x40);
  routed_devices_list list{};
  routed_devices_list2 list2{};
  mask_devices_and_submaps masks{};
  // Each word repeats a single byte, i + 1, so the cast to bytes in the expected frames gives the
  // same result in either host byte order. Sixteen words make up the 64 bytes of the short form,
  // all 32 the 128 bytes of the extended one.
  for (int i = 0; i < 32; ++i) masks.words[i] = 0x01010101u * uint32_t(i + 1);
  updates_mask updates{};
  uint8_t seq11[11] = {};
  // The write takes ten bytes and pads the data to 32 with zeros.
  const std::vector<uint8_t> seq = counting(10, 1);
  router_movetarget target{};
  target.byte0 = 1, target.word1 = -2, target.word3 = 0x0304, target.byte5 = 5;
  const std::vector<uint8_t> sleeping = counting(32, 0xC0);
  const std::vector<uint8_t> submaps_cmd = joined({1, 7}, counting(30, 0x90));
  submap_params submap = sample_submap();
  submap_params submap_read{};
  // Number 5 selects register 0x6005 and the extended flag becomes byte 5 of the read frame.
  submap_read.number = 5, submap_read.extended = 1;
  zones_part zone = sample_zone_header();
  zones_part polygon{};
  polygon.byte0 = 4, polygon.byte1 = 1, polygon.part_kind = 0;
  // Sets the first and the last coordinate. The last one starts at byte 5 + 3 * 8 + 4 = 33 and
  // ends at 36, the final byte of the part.
  polygon.points[0][0] = -1, polygon.points[3][1] = 0x7F000001;
  uint8_t more = 0;
  floors fl = sample_floors();
  last_ultrasound_ranges ranges{};
  pack_ultrasound_ranges pack_ranges{};
  // The mode is an input although the record is the target of a read: it is the mode byte of both
  // pack requests, and the second request shows that the first leaves it at 3.
  pack_ranges.mode = 3;
  distance_entry simulated[8] = {};
  // An entry shrinks to four bytes on the wire: the first and third fields as one byte each, then
  // the distance as a 16-bit number, so 100.4 becomes 100. The fields between them are not sent.
  simulated[0] = {10, 0, 11, 0, 100.4f, 0, {}};
  // The eighth entry begins at byte 7 * 4 = 28. Its distance does not fit 16 bits and goes out as
  // 0xFFFF, not as a wrapped value.
  simulated[7] = {17, 5, 18, 5, 1e9f, 0, {}};  // held to the field
  // The second and fourth fields are left out of the frame: 1 and 2 stand side by side, followed
  // by the 32-bit value, 8 and 9.
  frozen_us_range frozen{1, 0, 2, 0, 0x01020304, 8, 9};
  uint8_t adj[64] = {};
  const std::vector<uint8_t> adj_data = counting(64, 0x30);
  devices_coordinates_pack pack{};
  stream_log log{};
  rovik_usb_beacons_coords usb_beacons{};
  rovik_usb_position_params usb_position{};
  misc_command misc{};
  // On the wire the code is followed by its bitwise complement, 3 and then 0xFC, after the four
  // guard bytes. With args_length left at 0 the command carries 26 argument bytes, 32 bytes of
  // data in all.
  misc.code = 3;
  for (int i = 0; i < 201; ++i) misc.args[i] = uint8_t(i + 1);
  misc_command misc40 = misc;
  // A length that is set replaces the default of 26, so the same command carries 40 argument
  // bytes.
  misc40.args_length = 40;
  const std::vector<uint8_t> fw = counting(32, 0x60);
  fw_buf32_multiprog multiprog{};
  multiprog.offset = 0x00012340;
  // The block is followed by the low byte of the sum of its data: 0 + 1 + ... + 31 is 496, or
  // 0x1F0, hence the 0xF0 in the expected frame. The offset is not part of that sum.
  for (int i = 0; i < 32; ++i) multiprog.data[i] = uint8_t(i);
  multiprog.param1 = 0x0102, multiprog.param2 = 0x0304;
  fw_update_multi_status multi{};
  fw_update_multi_status_self multi_self{};
  // The low 16 bits of value0 become the address part of the read: 0x34 is the mode byte and 0x12
  // is byte 5. The upper half, 0xABCD, does not appear in the frame.
  multi_self.value0 = 0xABCD1234;
  // Both start at -1 so that the 0 expected after a success has to be written by the call.
  int32_t code = -1, detail = -1;
  uint8_t dump[5] = {};
  const uint8_t dump_data[5] = {9, 8, 7, 6, 5};
  filet_item item{};
  // The part number is split over the frame header, 0x03 as mode byte and 0x02 as byte 5, while
  // the file code shows in register 0xF010. The data begins with parts and length, then the five
  // header bytes.
  item.file_code = 0x0010, item.part = 0x0203, item.parts = 0x0405, item.length = 3;
  item.header[0] = 0xB0, item.header[4] = 0xB4;
  item.data[0] = 0xD0, item.data[2] = 0xD2, item.data[3] = 0xEE;  // past the length: not sent
  filet_item item_in = item;
  user_payload_send send{};
  send.length = 3, send.data[0] = 0xAA, send.data[1] = 0xBB, send.data[2] = 0xCC;
  user_payload_fetch fetched{};

  const std::vector<frame_case> cases = {
      // Router and routed devices.
      {"router read, both blocks",
       [&] {
         // With read_second set, a single call reads both blocks, 0x5000 and then 0x5007, so two
         // frames are expected.
         router_params r{};
         r.read_second = 1;
         mb_read_router_params(255, &r, &ok);
       },
       {read_frame(255, 0x5000, 0, 0), read_frame(255, 0x5007, 0, 0)}},
      {"router write, first block", [&] { mb_write_router_params(255, &router, &ok); },
       {write_frame(255, 0x5000, 0, 0, kRouterFirst)}},
      {"router write, second block", [&] { mb_write_router_params2(255, &router, &ok); },
       {write_frame(255, 0x5007, 0, 0, kRouterSecond)}},
      {"routed device read, the modem's copy in the long form",
       [&] { mb_read_routed_device_params(kRelayed, &routed_in_ext, 1, &ok); }, {read_frame(kRelayed, 0x5002, 2, 1)}},
      {"routed device read, relayed", [&] { mb_read_routed_device_params(kRelayed, &routed_in, 0, &ok); },
       {read_frame(kRelayed, 0x5002, 1, 0)}},
      {"routed device write to the modem's copy", [&] { mb_write_routed_device_params(kRelayed, &routed, 0, &ok); },
       {write_frame(kRelayed, 0x5002, 2, 0, kRoutedShort)}},
      {"routed device write, long form relayed", [&] { mb_write_routed_device_params(kRelayed, &routed_ext, 1, &ok); },
       {write_frame(kRelayed, 0x5002, 1, 1,
                    joined(kRoutedShort, {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06,
                                          0x06, 0xE0, 0xE1, 0xE2, 0xE3, 0}))}},
      {"routed location read", [&] { mb_read_ext_routed_device_params(kRelayed, &location_in, &ok); },
       {read_frame(kRelayed, 0x5003, 2, 9)}},
      {"routed location write with the extra bytes",
       [&] { mb_write_ext_routed_device_params(kRelayed, &location, &ok); },
       {write_frame(kRelayed, 0x5003, 2, 0,
                    {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 9, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 4,
                     1, 2, 3, 4, 5, 6})}},
      {"routed location write without them",
       [&] { mb_write_ext_routed_device_params(kRelayed, &location_plain, &ok); },
       {write_frame(kRelayed, 0x5003, 2, 0,
                    {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 9, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 2,
                     0, 0, 0, 0, 0, 0})}},
      {"second extension read", [&] {
         uint8_t b[128];
         mb_read_ext2_routed_device_params(kRelayed, b, &ok);
       }, {read_frame(kRelayed, 0x5006, 2, 0)}},
      {"second extension write", [&] { mb_write_ext2_routed_device_params(kRelayed, block128.data(), &ok); },
       {write_frame(kRelayed, 0x5006, 2, 0, block128)}},
      {"device list, short pages", [&] { mb_read_routed_devices_list(255, &list, &ok); },
       {read_frame(255, 0x3000, 0, 0)}},
      {"device list, long pages", [&] { mb_read_routed_devices_list2(255, &list2, &ok); },
       {read_frame(255, 0x3100, 0, 0)}},
      {"masks read, extended", [&] { mb_read_mask_devices_and_submaps(255, &masks_in, 1, &ok); },
       {read_frame(255, 0x5001, 0, 1)}},
      {"masks write, short", [&] { mb_write_mask_devices_and_submaps(255, &masks, 0, &ok); },
       {write_frame(255, 0x5001, 0, 0, std::vector<uint8_t>((uint8_t*)masks.words, (uint8_t*)masks.words + 64))}},
      {"masks write, extended: 128 bytes, byte 5 stays 0", [&] { mb_write_mask_devices_and_submaps(255, &masks, 1, &ok); },
       {write_frame(255, 0x5001, 0, 0, std::vector<uint8_t>((uint8_t*)masks.words, (uint8_t*)masks.words + 128))}},
      {"updates mask", [&] { mb_read_updates_mask(255, &updates, &ok); }, {read_frame(255, 0x5030, 2, 0)}},
      {"beacon sequence read", [&] { mb_read_router_beacons_seq(255, seq11, &ok); }, {read_frame(255, 0x5010, 0, 0)}},
      {"beacon sequence write", [&] { mb_write_router_beacons_seq(255, seq.data(), &ok); },
       {write_frame(255, 0x5010, 0, 0, joined(seq, {}, 32))}},
      {"movement target", [&] { mb_write_router_movetarget(255, &target, &ok); },
       {write_frame(255, 0x5100, 0, 0, joined({1, 0xFE, 0xFF, 0x04, 0x03, 5}, {}, 16))}},
      {"sleeping robots", [&] { mb_write_robots_sleeping_list(255, sleeping.data(), &ok); },
       {write_frame(255, 0x3103, 0, 0, joined(sleeping, {}, 42))}},
      // Map, distances and positions.
      {"submaps command", [&] { mb_write_submaps_command(255, submaps_cmd.data(), &ok); },
       {write_frame(255, 0x5004, 0, 0, submaps_cmd)}},
      {"submap read, extended", [&] { mb_read_submap_params(255, &submap_read, &ok); },
       {read_frame(255, 0x6005, 0, 1)}},
      {"submap write", [&] { mb_write_submap_params(255, &submap, &ok); },
       {write_frame(255, 0x6002, 0, 0, submap_data())}},
      {"zone header part", [&] { mb_write_zones_part(255, &zone, &ok); },
       {write_frame(255, 0x1210, 1, 0,
                    joined({4, 0, 0xFF, 3, 9, 0, 0xFA, 0xFF, 8, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0x15, 0x14, 'h', 'a',
                            'l', 'l'},
                           {}, 37))}},
      {"zone polygon part", [&] { mb_write_zones_part(255, &polygon, &ok); },
       {write_frame(255, 0x1210, 1, 0,
                    bytes_at(37, {{0, 4}, {1, 1}, {5, 0xFF}, {6, 0xFF}, {7, 0xFF}, {8, 0xFF}, {33, 0x01},
                                  {36, 0x7F}}))}},
      {"zone parts read", [&] {
         // The two calls differ in the register: the first part is asked for at 0x1210, a
         // following one at 0x1212.
         mb_read_zones_part_first(255, &zone, &more, &ok);
         mb_read_zones_part_next(255, &zone, &more, &ok);
       }, {read_frame(255, 0x1210, 2, 0), read_frame(255, 0x1212, 2, 0)}},
      {"floors write", [&] { mb_write_floors(255, &fl, &ok); }, {write_frame(255, 0x5020, 2, 0, floors_data())}},
      {"floors read", [&] { mb_read_floors(255, &fl, &ok); }, {read_frame(255, 0x5020, 2, 0)}},
      {"last distances, both forms", [&] {
         mb_read_last_ultrasound_ranges(255, 0, &ranges, &ok);
         mb_read_last_ultrasound_ranges(255, 1, &ranges, &ok);
       }, {read_frame(255, 0x4000, 0, 0), read_frame(255, 0x4010, 0, 0)}},
      {"pack distances with the record's mode", [&] {
         mb_read_pack_ultrasound_ranges(255, 1, &pack_ranges, &ok);
         mb_read_pack_ultrasound_ranges(255, 0, &pack_ranges, &ok);
       }, {read_frame(255, 0x4011, 3, 0), read_frame(255, 0x4001, 3, 0)}},
      {"simulated distances", [&] { mb_write_simulated_us_ranges(255, 3, simulated, &ok); },
       {write_frame(255, 0x4000, 0, 0, bytes_at(40, {{0, 10}, {1, 11}, {2, 100}, {28, 17}, {29, 18},
                                                     {30, 0xFF}, {31, 0xFF}, {32, 1}}))}},
      {"frozen distance", [&] { mb_write_frozen_us_range(255, &frozen, &ok); },
       {write_frame(255, 0x4003, 0, 0, joined({1, 2, 4, 3, 2, 1, 8, 9}, {}, 16))}},
      {"distance adjustments", [&] {
         mb_read_ranges_measure_adj(255, adj, &ok);
         mb_write_ranges_measure_adj(255, adj_data.data(), &ok);
       }, {read_frame(255, 0x4200, 0, 0), write_frame(255, 0x4200, 0, 0, adj_data)}},
      {"position packs in their three forms", [&] {
         mb_read_devices_coordinates_pack_ext(255, 0, &pack, &ok);
         mb_read_devices_coordinates_pack_ext(255, 1, &pack, &ok);
         mb_read_devices_coordinates_pack_ext(255, 2, &pack, &ok);
       }, {read_frame(255, 0x4110, 0, 0), read_frame(255, 0x4111, 0, 0), read_frame(255, 0x4112, 0, 0)}},
      {"position pack with the announced payload", [&] {
         // The payload has to be queued before the pack is read, because the same call goes on to
         // fetch it from 0x0004. Option 4 uses the same position register as option 0.
         sim.net.behaviour<devsim::map_registers>()->queue_user_payload(
             255, devsim::map_registers::payload_answer(9, {1, 2}, 5, false));
         mb_read_devices_coordinates_pack_ext(255, 4, &pack, &ok);
       }, {read_frame(255, 0x4110, 0, 0), read_frame(255, 0x0004, 2, 0)}},
      {"stream log", [&] { mb_read_stream_log(255, &log, &ok); }, {read_frame(255, 0x4120, 0, 0)}},
      {"mobile beacon on USB", [&] {
         mb_read_rovik_usb_beacons_coords(255, &usb_beacons, &ok);
         mb_read_rovik_usb_position_params(255, &usb_position, &ok);
       }, {read_frame(255, 0x4301, 0, 0), read_frame(255, 0x4302, 0, 0)}},
      // Commands.
      {"reset", [&] { mb_force_reset(255, &ok); },
       {write_frame(255, 0xB000, 1, 0, joined(le_bytes(proto::kResetGuard), {}, 8))}},
      {"wake", [&] { mb_force_sleep(255, 2, 1, &ok); },
       {write_frame(255, 0xB006, 2, 0, joined(le_bytes(proto::kSleepGuard), {2, 1, 0, 0}))}},
      {"sleep of an unknown kind goes out as kind 0", [&] { mb_force_sleep(255, 5, 0, &ok); },
       {write_frame(255, 0xB006, 1, 0, joined(le_bytes(proto::kSleepGuard), {0, 0, 0, 0}))}},
      {"numbered command, default length", [&] { mb_write_misc_command(255, &misc, &ok); },
       {write_frame(255, 0xB007, 1, 0, joined(joined(le_bytes(proto::kMiscGuard), {3, 0xFC}), counting(26, 1)))}},
      {"numbered command with 40 argument bytes", [&] { mb_write_misc_command(255, &misc40, &ok); },
       {write_frame(255, 0xB007, 1, 0, joined(joined(le_bytes(proto::kMiscGuard), {3, 0xFC}), counting(40, 1)))}},
      // Firmware, flash and files.
      {"flash address", [&] { mb_write_flash_adr(255, 0x08004000, &ok); },
       {write_frame(255, 0xFA01, 1, 0, le_bytes(0x08004000))}},
      {"flash address of a file image", [&] { mb_write_flash_adr_file(255, 0xC0000000, &ok); },
       {write_frame(255, 0xFA01, 1, 0, le_bytes(0xC0000000))}},
      {"firmware block", [&] { mb_fw_write_buf32(255, 0, 0x40020, fw.data(), 31, &ok); },
       {write_frame(255, 0xFA00, 1, 0, joined(le_bytes(0x40020), fw))}},
      {"embedded computer block", [&] { mb_fw_write_buf32_sbc(255, 0x20, fw.data(), 31, &ok); },
       {write_frame(255, 0xFA02, 1, 0, joined(le_bytes(0x20), fw))}},
      {"file image block of 5 bytes, then a full block again", [&] {
         // The file form sets the top bit of the offset, 0x100 to 0x80000100, and sends just five
         // bytes. The full block after it shows that neither the short length nor that bit carries
         // over to the next request.
         mb_fw_write_buf32_file(255, 0, 0x100, fw.data(), 31, 5, &ok);
         mb_fw_write_buf32(255, 0, 0x120, fw.data(), 31, &ok);
       }, {write_frame(255, 0xFA00, 1, 0, joined(le_bytes(0x80000100), {0x60, 0x61, 0x62, 0x63, 0x64})),
           write_frame(255, 0xFA00, 1, 0, joined(le_bytes(0x120), fw))}},
      {"start commands, each with its guard", [&] {
         // The three calls write the same register with the same mode, so the guard value alone
         // tells the device which update to start.
         mb_start_fw_update(255, &ok);
         mb_start_fw_update_sbc(255, &ok);
         mb_start_fw_update_file(255, &ok);
       }, {write_frame(255, 0xFB00, 1, 0, le_bytes(proto::kStartGuardMain)),
           write_frame(255, 0xFB00, 1, 0, le_bytes(proto::kStartGuardSbc)),
           write_frame(255, 0xFB00, 1, 0, le_bytes(proto::kStartGuardFile))}},
      {"broadcast block", [&] { mb_fw_write_buf32_multiprog(255, &multiprog, &ok); },
       {write_frame(255, 0xFA07, 2, 0,
                    joined(joined(le_bytes(0x00012340), counting(32, 0)), {0xF0, 0x02, 0x01, 0x04, 0x03, 0, 0}))}},
      {"broadcast status", [&] {
         mb_read_fw_update_multi_status(255, &multi, &ok);
         mb_read_fw_update_multi_status_self(255, &multi_self, &ok);
       }, {read_frame(255, 0xFA08, 0, 0), read_frame(255, 0xFA08, 0x34, 0x12)}},
      {"broadcast commands", [&] {
         // The size argument is the last index: 127 stands for 128 bytes. The second command takes
         // the same arguments but sends only the first 48 bytes.
         mb_write_multi_fw_command(255, block128.data(), 127, &code, &detail);
         mb_write_multi_fw_command2(255, block128.data(), 127, &code, &detail);
         ok = code == 0 && detail == 0;  // these report the outcome itself
       }, {write_frame(255, 0xFA20, 2, 0, block128),
           write_frame(255, 0xFA20, 2, 0, std::vector<uint8_t>(block128.begin(), block128.begin() + 48))}},
      {"flash dump of 5 bytes", [&] {
         ::flash_dump_read_request(255, 0x0102, 5, dump, &ok);
         ::flash_dump_write_request(255, 0x0102, 5, dump_data, &ok);
       }, {read_frame(255, 0xFA10, 0x02, 0x01), write_frame(255, 0xFA10, 0x02, 0x01, {5, 0, 0, 0, 9, 8, 7, 6, 5})}},
      {"file item read", [&] { mb_read_filet_item(255, &item_in, &ok); }, {read_frame(255, 0xF010, 0x03, 0x02)}},
      {"file item write, function 0x11", [&] { mb_write_filet_item(255, &item, 0, &ok); },
       {write_frame(255, 0xF010, 0x03, 0x02, {0x05, 0x04, 3, 0xB0, 0, 0, 0, 0xB4, 0xD0, 0, 0xD2}, 0x11)}},
      // User payloads.
      {"payload send", [&] { tessaro::user_payload_send_request(255, &send, &ok); },
       {write_frame(255, 0x0004, 2, 0, {0xAA, 0xBB, 0xCC})}},
      {"payload fetch", [&] { tessaro::user_payload_fetch_request(255, &fetched, &ok); },
       {read_frame(255, 0x0004, 2, 0)}},
  };
  // Expectations, not assertions, are used in the loop, so a case that fails does not keep the
  // later ones from running; the trace names the case in the failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the success left by the previous case, so each case has to report its own.
    ok = 0;
    EXPECT_EQ(frames_of(c.call), c.frames);
    EXPECT_EQ(ok, 1);
  }
}
