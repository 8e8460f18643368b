// Reads of the router, map, firmware and file registers decode their answers field by
// field into the packed records, and the records keep the layout that hosts rely on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tools/devsim/firmware_target.h"

using namespace testsupport;

// Sizes and offsets of the records as the host program lays them out.
static_assert(sizeof(router_params) == 94 && offsetof(router_params, flags) == 11 &&
              offsetof(router_params, value29) == 15 && offsetof(router_params, value22) == 20 &&
              offsetof(router_params, air_temperature_c) == 30 && offsetof(router_params, long35) == 46 &&
              offsetof(router_params, value40) == 52 && offsetof(router_params, word13) == 59 &&
              offsetof(router_params, read_second) == 64 && offsetof(router_params, second_float4) == 70 &&
              offsetof(router_params, second_word17) == 83 && offsetof(router_params, second_byte27) == 93);
// The extension closes the record: six 16-bit words from 41 to 52, then four bytes from 53 to 56.
static_assert(sizeof(routed_device_params) == 57 && offsetof(routed_device_params, word6) == 5 &&
              offsetof(routed_device_params, long16) == 16 && offsetof(routed_device_params, value13) == 27 &&
              offsetof(routed_device_params, value15) == 36 && offsetof(routed_device_params, ext_words) == 41 &&
              offsetof(routed_device_params, ext_bytes) == 53);
// The number in a field name is its byte in the answer, not its place in the record: long13 is
// read from answer byte 13 but stored at offset 16.
static_assert(sizeof(ext_routed_device_params) == 35 && offsetof(ext_routed_device_params, long13) == 16 &&
              offsetof(ext_routed_device_params, write_kind) == 28);
// One byte precedes room for 255 entries, so the lists take 1531 and 2296 bytes whatever number of
// entries is in use.
static_assert(sizeof(routed_device_entry) == 6 && sizeof(routed_device_entry2) == 9 &&
              sizeof(routed_devices_list) == 1 + 6 * 255 && sizeof(routed_devices_list2) == 1 + 9 * 255);
static_assert(sizeof(mask_devices_and_submaps) == 128 && sizeof(updates_mask) == 64 && sizeof(router_movetarget) == 13 &&
              offsetof(router_movetarget, word3) == 8 && offsetof(router_movetarget, byte5) == 12);
// Eight points of two 4-byte coordinates fill offsets 40 to 103, although the answer carries each
// coordinate in 16 bits.
static_assert(sizeof(submap_params) == 152 && offsetof(submap_params, angle) == 28 &&
              offsetof(submap_params, points_count) == 36 && offsetof(submap_params, points) == 40 &&
              offsetof(submap_params, value61) == 104 && offsetof(submap_params, byte79_out) == 114 &&
              offsetof(submap_params, values68) == 116 && offsetof(submap_params, word26) == 132 &&
              offsetof(submap_params, extended) == 138 && offsetof(submap_params, value80) == 140 &&
              offsetof(submap_params, bytes82) == 144);
// header and points share offset 8, so a part holds one or the other, and writing one overwrites
// the other.
static_assert(sizeof(zones_part) == 48 && offsetof(zones_part, header) == 8 && offsetof(zones_part, points) == 8 &&
              offsetof(zones_part, header.value6) == 12 && offsetof(zones_part, header.word14) == 24 &&
              offsetof(zones_part, header.name) == 28);
// Floors take 8 bytes plus 16 entries of 12, which gives 200. The last distances are 16 entries of
// 12 plus a count byte, and the pack form is 4 bytes plus 8 entries.
static_assert(sizeof(floors) == 200 && sizeof(floor_entry) == 12 && sizeof(distance_entry) == 12 &&
              offsetof(distance_entry, distance) == 4 && sizeof(last_ultrasound_ranges) == 193 &&
              sizeof(pack_ultrasound_ranges) == 100 && offsetof(pack_ultrasound_ranges, entries) == 4 &&
              sizeof(frozen_us_range) == 10 && offsetof(frozen_us_range, distance) == 4);
static_assert(sizeof(device_coordinates) == 36 && offsetof(device_coordinates, flag14_7) == 24 &&
              offsetof(device_coordinates, word16) == 30 && offsetof(device_coordinates, long18) == 32 &&
              sizeof(devices_coordinates_pack) == 368 && offsetof(devices_coordinates_pack, status_bit0) == 216 &&
              offsetof(devices_coordinates_pack, status_bit1_inverted) == 220 &&
              offsetof(devices_coordinates_pack, payload_length) == 225 &&
              offsetof(devices_coordinates_pack, payload) == 226 && offsetof(devices_coordinates_pack, payload_stamp) == 360);
static_assert(sizeof(stream_log_entry) == 136 && offsetof(stream_log_entry, time) == 4 &&
              offsetof(stream_log, entries) == 8);
// After the 4-byte start there is room for six beacons of 16 bytes, which is the limit the decoder
// has to clip the device's count to.
static_assert(sizeof(rovik_usb_beacons_coords) == 100 && offsetof(rovik_usb_beacons_coords, beacons) == 4 &&
              sizeof(rovik_usb_position_params) == 181 && offsetof(rovik_usb_position_params, items) == 40 &&
              offsetof(rovik_usb_position_params, byte39) == 172 && offsetof(rovik_usb_position_params, float40) == 176 &&
              offsetof(rovik_usb_position_params, byte44) == 180);
static_assert(sizeof(misc_command) == 205 && offsetof(misc_command, reply) == 202 &&
              offsetof(misc_command, args_length) == 204);
// The 256 block states end at 264, then come the state byte and 32 progress bytes, which makes
// 297. In the self form, bytes9 sits at offset 12 but comes from answer byte 9.
static_assert(sizeof(fw_buf32_multiprog) == 40 && offsetof(fw_buf32_multiprog, param2) == 38 &&
              sizeof(fw_update_multi_status) == 297 && offsetof(fw_update_multi_status, update_state) == 264 &&
              offsetof(fw_update_multi_status, progress) == 265 && sizeof(fw_update_multi_status_self) == 44 &&
              offsetof(fw_update_multi_status_self, long4) == 8 && offsetof(fw_update_multi_status_self, bytes9) == 12);
// The 120 data bytes follow a 12-byte head, in which length is one byte at 6 and the five header
// bytes run from 7 to 11.
static_assert(sizeof(filet_item) == 132 && offsetof(filet_item, length) == 6 && offsetof(filet_item, data) == 12);
static_assert(sizeof(user_payload_send) == 247 && sizeof(user_payload_fetch) == 266 &&
              offsetof(user_payload_fetch, length) == 9 && offsetof(user_payload_fetch, data) == 10);
static_assert(sizeof(kubrel_telemetry) == 76 && sizeof(kubrel_lidars) == 112 && sizeof(kubrel_location) == 78 &&
              offsetof(kubrel_location, extra) == 12 && sizeof(radio_location) == 48 &&
              sizeof(radio_telemetry) == 258 && sizeof(radio_user_payload) == 257);

namespace {

// One named step of the decoding test. run captures the test's locals by reference, so it must be
// called before the test body returns.
struct decode_case {
  std::string what;
  std::function<void()> run;
};

// Returns a record with all bytes set to 0xCC, so a field the decoder leaves alone is told apart
// from one it cleared to zero. T must be a plain record, since its bytes are overwritten directly.
template <typename T>
T sentinel() {
  T r;
  std::memset(&r, 0xCC, sizeof(r));
  return r;
}

// Works on its own copy of b and returns it. The float is stored in the host's byte order, and at
// + 4 must not pass the end, since at() checks just the first of the four bytes.
std::vector<uint8_t> with_float(std::vector<uint8_t> b, size_t at, float f) {
  std::memcpy(&b.at(at), &f, 4);
  return b;
}

}  // namespace

// Gives the cases the two devices they load with answers: the modem, which the reads address as
// 255, and the one at kRelayed. relayed() dereferences the lookup, so the fixture must have added
// that device first.
class request_decoding : public network_requests {
 protected:
  devsim::sim_device& modem() { return sim.net.modem(); }
  devsim::sim_device& relayed() { return *sim.net.device(kRelayed); }
};

// A case loads a register with known bytes, reads it through the exported function and compares
// the fields with the same bytes picked out by le16, le32 or index. counting() gives neighbouring
// bytes different values, so a decoder that is off by one byte fails.
TEST_F(request_decoding, reads_decode_their_answers_field_by_field) {
  uint8_t ok = 0;
  const std::vector<decode_case> cases = {
      {"router, both blocks", [&] {
         auto a = counting(48, 0x20);
         // These bytes replace the counting pattern where a field is scaled, signed or split into
         // bits, so that the expected results below can be written as plain numbers.
         a[20] = 0xFD, a[25] = 0xFF, a[29] = 0xD2, a[30] = 0x04, a[32] = 0xAC, a[33] = 0xFF, a[39] = 0xC5, a[40] = 25;
         modem().set_register(0x5000, a);
         // Starting at 0x80 sets the top bit of the 16-bit words, which separates signed from
         // unsigned fields. Bytes 4 to 7 hold the float.
         const auto b = with_float(counting(56, 0x80), 4, 1.5f);
         modem().set_register(0x5007, b);
         auto r = sentinel<router_params>();
         // The caller asks for the second block by setting this field, so it needs a definite
         // value after the sentinel fill.
         r.read_second = 1;
         mb_read_router_params(255, &r, &ok);
         // The unary plus yields a temporary value. EXPECT_EQ takes its arguments by reference,
         // which a packed field may not allow, and the promotion to int also prints bytes as
         // numbers instead of characters.
         EXPECT_EQ(+r.byte0, 0x20);
         EXPECT_EQ(+r.word1, le16(a, 1));
         EXPECT_EQ(+r.word3, le16(a, 3));
         EXPECT_EQ(+r.word7, le16(a, 7));
         EXPECT_EQ(+r.byte9, a[9]);
         EXPECT_EQ(+r.byte10, a[10]);
         EXPECT_EQ(+r.byte11, a[11]);
         EXPECT_EQ(+r.update_position_mode, a[12]);
         EXPECT_EQ(+r.word13, int16_t(le16(a, 13)));
         EXPECT_EQ(+r.byte18, a[18]);
         EXPECT_EQ(+r.axes_beacons[0], a[21]);
         EXPECT_EQ(+r.axes_beacons[1], a[26]);
         EXPECT_EQ(+r.axes_beacons[2], a[27]);
         // Three scattered bytes form one word, lowest first: 0x3C from byte 28, 0x33 from byte 19
         // and 0x25 from byte 5 give 0x0025333C.
         EXPECT_EQ(+r.flags, uint32_t(a[28] | a[19] << 8 | a[5] << 16));
         // Bytes 29 and 30 are 0xD2 and 0x04, so 0x04D2 = 1234, and the field is that number in
         // thousandths.
         EXPECT_FLOAT_EQ(+r.value29, 1.234f);
         EXPECT_EQ(+r.update_rate, a[31]);
         // Byte 20 is a signed offset from 23 degrees: 0xFD is -3, and 23 - 3 = 20.
         EXPECT_EQ(+r.air_temperature_c, 20);
         // Just the low five bits of byte 25 are kept, so 0xFF becomes 0x1F.
         EXPECT_EQ(+r.value25, 0x1F);
         // Byte 32 is 0xAC, binary 10101100: the upper four bits give 10, and bits 2 and 3 give 3.
         EXPECT_EQ(+r.value32_high, 0x0A);
         EXPECT_EQ(+r.value32_low, 0x03);
         EXPECT_EQ(+r.value33, 0x3F);
         EXPECT_EQ(+r.byte34, a[34]);
         EXPECT_EQ(+r.long35, le32(a, 35));
         // Byte 39 is 0xC5, binary 11000101: bits 7 and 6 become the two flags and the rest leaves
         // 5.
         EXPECT_EQ(+r.flag39_7, 1);
         EXPECT_EQ(+r.flag39_6, 1);
         EXPECT_EQ(+r.value39, 5);
         // Byte 40 counts tenths, so 25 reads as 2.5.
         EXPECT_FLOAT_EQ(+r.value40, 2.5f);
         EXPECT_EQ(+r.byte41, a[41]);
         EXPECT_EQ(+r.byte42, int8_t(a[42]));
         EXPECT_EQ(+r.bytes43[2], a[45]);
         EXPECT_EQ(+r.byte47, a[47]);
         EXPECT_EQ(+r.read_done, 1);
         // Written-only fields keep the caller's values.
         EXPECT_EQ(+r.byte6, 0xCC);
         EXPECT_EQ(+r.byte17, 0xCC);
         EXPECT_EQ(+r.count24, int32_t(0xCCCCCCCC));
         EXPECT_EQ(+r.mode22, 0xCC);
         EXPECT_EQ(+r.second_read, 1);
         // Bytes 0x80 and 0x81 make 0x8180, which is -32384 as a signed word. second_word17 below
         // has its top bit set too but must stay positive: 0x9291 is 37521.
         EXPECT_EQ(+r.second_word0, int16_t(le16(b, 0)));
         EXPECT_EQ(+r.second_word2, int16_t(le16(b, 2)));
         EXPECT_FLOAT_EQ(+r.second_float4, 1.5f);
         EXPECT_EQ(+r.second_bytes8[0], b[8]);
         EXPECT_EQ(+r.second_bytes8[8], b[16]);
         EXPECT_EQ(+r.second_word17, le16(b, 17));
         EXPECT_EQ(+r.second_word19, int16_t(le16(b, 19)));
         EXPECT_EQ(+r.second_words21[2], le16(b, 25));
         EXPECT_EQ(+r.second_byte27, b[27]);

         auto only_first = sentinel<router_params>();
         // Without the request for the second block, second_read is cleared while the other second
         // fields keep the caller's bytes. The flag is therefore what tells a caller whether those
         // fields mean anything.
         only_first.read_second = 0;
         mb_read_router_params(255, &only_first, &ok);
         EXPECT_EQ(+only_first.second_read, 0);
         EXPECT_EQ(+only_first.second_word17, 0xCCCC);
       }},
      {"routed device, long and short forms", [&] {
         auto a = counting(45, 1);
         // 0xFF9C is -100 as a signed height and 0xFE is -2. 0x9F splits into bit 7 and the low
         // value 0x1F, and 0xC3 into bits 7 and 6 and the value 3.
         a[0] = 0x9C, a[1] = 0xFF, a[13] = 0x9F, a[14] = 0xC3, a[15] = 0xFE;
         relayed().set_register(0x5002, a);
         auto r = sentinel<routed_device_params>();
         r.extended = 1;
         mb_read_routed_device_params(kRelayed, &r, 1, &ok);
         EXPECT_EQ(+r.height, -100);
         EXPECT_EQ(+r.byte2, a[2]);
         EXPECT_EQ(+r.word6, le16(a, 6));
         EXPECT_EQ(+r.word8, le16(a, 8));
         EXPECT_EQ(+r.bytes10[2], a[12]);
         EXPECT_EQ(+r.long16, int32_t(le32(a, 16)));
         EXPECT_EQ(+r.long20, int32_t(le32(a, 20)));
         EXPECT_EQ(+r.flag13_7, 1);
         EXPECT_EQ(+r.flag14_7, 1);
         EXPECT_EQ(+r.flag14_6, 1);
         EXPECT_EQ(+r.value13, 0x1F);
         EXPECT_EQ(+r.value14, 3);
         EXPECT_EQ(+r.byte24, a[24]);
         EXPECT_EQ(+r.value15, -2);
         // The extension starts at answer byte 28, so word 5 is at 28 + 2 * 5 = 38, and the four
         // bytes follow from 40 to 43.
         EXPECT_EQ(+r.ext_words[0], int16_t(le16(a, 28)));
         EXPECT_EQ(+r.ext_words[5], int16_t(le16(a, 38)));
         EXPECT_EQ(+r.ext_bytes[3], a[43]);
         r.extended = 0;
         mb_read_routed_device_params(kRelayed, &r, 0, &ok);  // relayed to the device itself
         EXPECT_EQ(+r.height, -100);
         // r still holds the nonzero extension of the first read, so these zeros show that the
         // short form clears the extension instead of leaving old values.
         EXPECT_EQ(+r.ext_words[5], 0);
         EXPECT_EQ(+r.ext_bytes[3], 0);
       }},
      {"routed location", [&] {
         const auto a = counting(32, 0x41);
         relayed().set_register(0x5003, a);
         auto r = sentinel<ext_routed_device_params>();
         r.selector = 0;
         mb_read_ext_routed_device_params(kRelayed, &r, &ok);
         EXPECT_EQ(+r.x, int32_t(le32(a, 0)));
         EXPECT_EQ(+r.z, int32_t(le32(a, 8)));
         // The answer overwrites the caller's selector: 0 went in and byte 12, 0x4D, comes out. A
         // caller that reads again has to set it anew.
         EXPECT_EQ(+r.selector, a[12]);
         EXPECT_EQ(+r.long13, int32_t(le32(a, 13)));
         EXPECT_EQ(+r.long21, int32_t(le32(a, 21)));
         EXPECT_EQ(+r.write_kind, 0xCC);
       }},
      {"second extension", [&] {
         const auto a = counting(128, 7);
         relayed().set_register(0x5006, a);
         std::vector<uint8_t> b(128);
         mb_read_ext2_routed_device_params(kRelayed, b.data(), &ok);
         EXPECT_EQ(b, a);
       }},
      {"masks, short and extended", [&] {
         const auto a = counting(128, 0x10);
         modem().set_register(0x5001, a);
         auto r = sentinel<mask_devices_and_submaps>();
         // The short form fills 16 words from 64 bytes and clears the rest, so word 16 goes from
         // the 0xCC pattern to 0. The extended form reaches word 31 at bytes 124 to 127.
         mb_read_mask_devices_and_submaps(255, &r, 0, &ok);
         EXPECT_EQ(+r.words[15], le32(a, 60));
         EXPECT_EQ(+r.words[16], 0u);
         mb_read_mask_devices_and_submaps(255, &r, 1, &ok);
         EXPECT_EQ(+r.words[31], le32(a, 124));
       }},
      {"updates mask", [&] {
         // The register holds more than the record: 16 words take the first 64 of its 100 bytes.
         const auto a = counting(100, 0x30);
         modem().set_register(0x5030, a);
         updates_mask r{};
         mb_read_updates_mask(255, &r, &ok);
         EXPECT_EQ(+r.words[0], le32(a, 0));
         EXPECT_EQ(+r.words[15], le32(a, 60));
       }},
      {"beacon sequence, zero-terminated", [&] {
         modem().set_register(0x5010, counting(32, 'A'));
         // Ten characters and a terminator. The 0xCC fill leaves no zero in the buffer, so the
         // comparison as a C string holds only if the read writes the terminator itself.
         uint8_t b[11];
         std::memset(b, 0xCC, sizeof(b));
         mb_read_router_beacons_seq(255, b, &ok);
         EXPECT_STREQ(reinterpret_cast<const char*>(b), "ABCDEFGHIJ");
       }},
      {"submap, extended, ten points stored", [&] {
         auto a = counting(100, 0x10);
         // 0x8C3C does not fit a signed 16-bit word, where it would read as -29636, so this checks
         // that the angle is taken as unsigned.
         a[20] = 0x3C, a[21] = 0x8C;  // 35900
         // The device reports ten points but the record has room for eight, so the count must come
         // out as 8 and the copy must stop there.
         a[28] = 10;
         modem().set_register(0x6005, a);
         auto r = sentinel<submap_params>();
         // The number selects the register: submap 5 is read from 0x6005, so it has to agree with
         // the one filled above.
         r.number = 5, r.extended = 1;
         mb_read_submap_params(255, &r, &ok);
         EXPECT_EQ(+r.bytes0[0], a[0]);
         EXPECT_EQ(+r.bytes0[14], a[14]);
         EXPECT_EQ(+r.byte15, a[15]);
         EXPECT_EQ(+r.value16, int16_t(le16(a, 16)));
         EXPECT_EQ(+r.value18, int16_t(le16(a, 18)));
         EXPECT_EQ(+r.angle, 35900);
         EXPECT_EQ(+r.bytes22[3], a[25]);
         EXPECT_EQ(+r.word26, le16(a, 26));
         EXPECT_EQ(+r.points_count, 8);
         EXPECT_EQ(+r.points[0][0], int16_t(le16(a, 29)));
         // Coordinate j of point i is at 29 + 4 * i + 2 * j, here 29 + 28 + 2 = 59. The eighth
         // point ends at byte 60, right before value61.
         EXPECT_EQ(+r.points[7][1], int16_t(le16(a, 59)));
         EXPECT_EQ(+r.value61, int16_t(le16(a, 61)));
         EXPECT_EQ(+r.value63, int16_t(le16(a, 63)));
         EXPECT_EQ(+r.byte65, a[65]);
         EXPECT_EQ(+r.value66, int16_t(le16(a, 66)));
         EXPECT_EQ(+r.values68[3], int16_t(le16(a, 74)));
         EXPECT_EQ(+r.bytes76[2], a[78]);
         EXPECT_EQ(+r.byte79_in, a[79]);
         // The answer's byte 79 goes to byte79_in alone; its _out partner keeps the caller's
         // value.
         EXPECT_EQ(+r.byte79_out, 0xCC);
         EXPECT_EQ(+r.value80, int16_t(le16(a, 80)));
         EXPECT_EQ(+r.bytes82[7], a[89]);
       }},
      {"zone parts and the more-parts flag", [&] {
         zones_part header{};
         // Zone 1 of two, with one point: the modem keeps a part only while it fits the
         // zone count and the zone's point count it was last sent.
         header.byte0 = 1, header.byte1 = 1, header.byte4 = 2;
         header.part_kind = -1, header.header.kind = 0, header.header.value6 = -6;
         header.header.long10 = 0x01020304, header.header.word14 = 0xBEEF;
         // Copies the ten letters without a terminator; the zeros from header{} end the string.
         std::memcpy(header.header.name, "north wing", 10);
         zones_part polygon{};
         polygon.byte0 = 1, polygon.byte1 = 1, polygon.byte4 = 2, polygon.points[3][1] = -123456;
         mb_write_zones_part(255, &header, &ok);
         mb_write_zones_part(255, &polygon, &ok);
         auto r = sentinel<zones_part>();
         uint8_t more = 0;
         // The order matters: the first-part read starts the walk and the next-part read continues
         // it. With two parts stored, more is 1 after the first and 0 after the second.
         mb_read_zones_part_first(255, &r, &more, &ok);
         EXPECT_EQ(+more, 1);
         EXPECT_EQ(+r.part_kind, -1);
         EXPECT_EQ(+r.header.kind, 0);
         EXPECT_EQ(+r.header.value6, -6);
         EXPECT_EQ(+r.header.long10, 0x01020304);
         EXPECT_EQ(+r.header.word14, 0xBEEFu);
         EXPECT_STREQ(reinterpret_cast<const char*>(r.header.name), "north wing");
         mb_read_zones_part_next(255, &r, &more, &ok);
         EXPECT_EQ(+more, 0);
         EXPECT_EQ(+r.byte1, 1);
         EXPECT_EQ(+r.part_kind, 0);
         // r held the header part a moment ago. The same bytes are now read as points, so
         // part_kind has to be looked at before choosing a view: -1 came with the header, 0 with
         // the polygon.
         EXPECT_EQ(+r.points[3][1], -123456);
       }},
      {"floors", [&] {
         const auto a = counting(168, 0x05);
         modem().set_register(0x5020, a);
         floors r{};
         mb_read_floors(255, &r, &ok);
         EXPECT_EQ(+r.bytes0[7], a[7]);
         EXPECT_EQ(+r.floor[0].value0, int32_t(le32(a, 8)));
         // A floor takes ten bytes in the answer but twelve in the record. Floor 15 starts at 8 +
         // 15 * 10 = 158, so value4 is at 162 and the last byte at 167.
         EXPECT_EQ(+r.floor[15].value4, int32_t(le32(a, 162)));
         EXPECT_EQ(+r.floor[15].byte8, a[166]);
         EXPECT_EQ(+r.floor[15].byte9, a[167]);
       }},
      {"last distances: the 4-byte form doubles on bit 0 of byte 32, the 6-byte form carries channels", [&] {
         // Entry i starts at 4 * i, with two addresses and a 16-bit distance. 0x2710 is 10000, and
         // bit 0 of byte 32 doubles it to 20000; entry 7 goes from 50 to 100.
         auto four = bytes_at(40, {{0, 1}, {1, 2}, {2, 0x10}, {3, 0x27}, {28, 7}, {29, 8}, {30, 50}, {32, 1}});
         modem().set_register(0x4000, four);
         // Entry i starts at 6 * i here. The third byte packs two 3-bit channels, low bits first:
         // 101011 gives 3 and 5. Byte 32 now belongs to entry 5, so its bit 0 must not double the
         // distance.
         auto six = bytes_at(56, {{0, 3}, {1, 4}, {2, 0b101011}, {3, 0x10}, {4, 0x27}, {32, 1}});
         modem().set_register(0x4010, six);
         auto r = sentinel<last_ultrasound_ranges>();
         mb_read_last_ultrasound_ranges(255, 0, &r, &ok);
         EXPECT_EQ(+r.entries[0].first, 1);
         EXPECT_EQ(+r.entries[0].second, 2);
         EXPECT_FLOAT_EQ(+r.entries[0].distance, 20000.0f);
         EXPECT_FLOAT_EQ(+r.entries[7].distance, 100.0f);
         EXPECT_EQ(+r.entries[0].first_channel, 0);
         EXPECT_EQ(+r.entries[0].zero, 0);
         EXPECT_EQ(+r.count, 8);
         mb_read_last_ultrasound_ranges(255, 1, &r, &ok);
         EXPECT_EQ(+r.entries[0].first, 3);
         EXPECT_EQ(+r.entries[0].first_channel, 3);
         EXPECT_EQ(+r.entries[0].second_channel, 5);
         EXPECT_FLOAT_EQ(+r.entries[0].distance, 10000.0f);
         EXPECT_EQ(get_last_us_ranges_num(&r), 8);
         // A count above the array's capacity is cut to 16, so a caller can use the result as a
         // loop bound over entries.
         r.count = 200;
         EXPECT_EQ(get_last_us_ranges_num(&r), 16);
       }},
      {"pack distances", [&] {
         // Entry 1 starts at byte 4, and its distance 0x1234 is not doubled, because byte 32 is
         // zero.
         modem().set_register(0x4001, bytes_at(40, {{4, 9}, {5, 10}, {6, 0x34}, {7, 0x12}}));
         auto r = sentinel<pack_ultrasound_ranges>();
         r.mode = 2;
         mb_read_pack_ultrasound_ranges(255, 0, &r, &ok);
         EXPECT_EQ(+r.mode, 2);
         EXPECT_EQ(+r.entries[1].first, 9);
         EXPECT_FLOAT_EQ(+r.entries[1].distance, float(0x1234));
       }},
      {"distance adjustments", [&] {
         const auto a = counting(64, 0x90);
         modem().set_register(0x4200, a);
         std::vector<uint8_t> b(64);
         mb_read_ranges_measure_adj(255, b.data(), &ok);
         EXPECT_EQ(b, a);
       }},
      {"mobile beacon on USB: its beacons and position parameters", [&] {
         auto a = counting(48, 0x10);
         // The count is cut to 6. Beacon i starts at 1 + 7 * i, so beacon 5 has its address at 36
         // and its z at 41.
         a[0] = 9;  // more than the record holds
         modem().set_register(0x4301, a);
         auto r = sentinel<rovik_usb_beacons_coords>();
         mb_read_rovik_usb_beacons_coords(255, &r, &ok);
         EXPECT_EQ(+r.count, 6);
         EXPECT_EQ(+r.beacons[0].address, a[1]);
         EXPECT_EQ(+r.beacons[0].x, int16_t(le16(a, 2)));
         EXPECT_EQ(+r.beacons[5].z, int16_t(le16(a, 41)));
         auto p = with_float(counting(48, 0x20), 40, -0.5f);
         // Seven items are announced, but the answer has room for four: item i starts at 19 + 5 *
         // i, and item 3 ends at byte 38, right before byte39. The fifth record entry must stay
         // untouched.
         p[18] = 7;
         modem().set_register(0x4302, p);
         auto q = sentinel<rovik_usb_position_params>();
         mb_read_rovik_usb_position_params(255, &q, &ok);
         EXPECT_EQ(+q.values[0], int16_t(le16(p, 0)));
         EXPECT_EQ(+q.values[8], int16_t(le16(p, 16)));
         EXPECT_EQ(+q.count, 4);
         EXPECT_EQ(+q.items[3].byte, p[34]);
         EXPECT_EQ(+q.items[3].value_a, int16_t(le16(p, 35)));
         EXPECT_EQ(+q.items[3].value_b, int16_t(le16(p, 37)));
         EXPECT_EQ(+q.items[4].byte, 0xCC);
         EXPECT_EQ(+q.byte39, p[39]);
         EXPECT_FLOAT_EQ(+q.float40, -0.5f);
         EXPECT_EQ(+q.byte44, p[44]);
       }},
      {"broadcast update status, with and without progress values", [&] {
         auto a = counting(128, 0);
         // Four states share a byte, lowest bits first. Block n is in byte 12 + n / 4, so block
         // 255 is the top two bits of byte 75: 0x4B >> 6 is 1.
         a[12] = 0b11100100;  // block states 0, 1, 2, 3
         a[76] = 2;
         a[77] = 1;
         modem().set_register(0xFA08, a);
         auto r = sentinel<fw_update_multi_status>();
         mb_read_fw_update_multi_status(255, &r, &ok);
         EXPECT_EQ(+r.finished, le32(a, 0));
         EXPECT_EQ(+r.device_count, le16(a, 8));
         EXPECT_EQ(+r.entries_per_device, le16(a, 10));
         EXPECT_EQ(std::vector<uint8_t>(r.block_states, r.block_states + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
         EXPECT_EQ(+r.block_states[255], a[75] >> 6);
         EXPECT_EQ(+r.update_state, 2);
         EXPECT_EQ(+r.progress[0], a[78]);
         EXPECT_EQ(+r.progress[31], a[109]);
         // Byte 77 says whether progress values are present. With it cleared, the 32 entries read
         // 255 although the device still sends bytes there; r keeps the earlier values, so the
         // decoder must write the 255s itself.
         a[77] = 0;
         modem().set_register(0xFA08, a);
         mb_read_fw_update_multi_status(255, &r, &ok);
         for (uint8_t p : r.progress) EXPECT_EQ(p, 255);
         auto s = sentinel<fw_update_multi_status_self>();
         s.value0 = 7;
         mb_read_fw_update_multi_status_self(255, &s, &ok);
         // The self form reads the same answer bytes differently: the first four, 0 to 3, replace
         // the 7 set above with 0x03020100.
         EXPECT_EQ(+s.value0, le32(a, 0));
         EXPECT_EQ(+s.long4, le32(a, 4));
         EXPECT_EQ(+s.byte8, a[8]);
         EXPECT_EQ(+s.bytes9[31], a[40]);
       }},
      {"file item", [&] {
         sim.net.behaviour<devsim::firmware_target>()->set_file_part(255, 0xF009, 2, counting(128, 0x50));
         auto item = sentinel<filet_item>();
         // file_code and part are inputs and survive the read: code 9 picks register 0xF009, where
         // part 2 was stored.
         item.file_code = 9, item.part = 2;
         mb_read_filet_item(255, &item, &ok);
         EXPECT_EQ(+item.file_code, 9);
         EXPECT_EQ(+item.part, 2);
         EXPECT_EQ(+item.parts, 0x5150);
         EXPECT_EQ(+item.length, 0x52);
         EXPECT_EQ(+item.header[0], 0x53);
         EXPECT_EQ(+item.header[4], 0x57);
         // The answer is two bytes of parts, one of length, five of header and 120 of data from
         // byte 8. The last data byte, 0x50 + 127 = 0xCF, arrives although length says 0x52, so
         // the block is copied whole.
         EXPECT_EQ(+item.data[0], 0x58);
         EXPECT_EQ(+item.data[119], 0xCF);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ok is shared by the cases through their captures. Clearing it here keeps an earlier success
    // from passing for this one, and the check after run() sees what the case's calls left in it.
    ok = 0;
    c.run();
    EXPECT_EQ(ok, 1);
  }
}
