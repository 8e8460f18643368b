// kv_ exports that read the network's data, run commands and repack register blocks,
// against devsim: what devsim holds comes out of the exports exactly, and each export
// sends what its records say.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "kv_fixture.h"
#include "tessaro.h"
#include "tessaro/core/device_types.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/firmware_target.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/router_registers.h"
#include "tools/devsim/stream_source.h"

using namespace tessaro;
using testsupport::kv_error;
using testsupport::val;
using testsupport::kv_sentinel;

// Checks the kv_ exports from both ends: a test loads registers or queues in the simulated
// network, calls an export and compares the caller's record byte for byte, or sends data out and
// asks the simulator what arrived. Records start filled with 0xEE, so a field the export left
// alone can be told from one it set to zero. Most results come with kv_error(), which reads the
// library's last error. Faults go through the fixture's inject(), which first waits for frames
// still under way so that they meet the right step. The radio packet cases are plain parsing and
// need no port.
static_assert(sizeof(kv_devices_list) == 2296 && sizeof(kv_location) == 18 && sizeof(kv_location2) == 20);
// Six entries of 18 bytes end at 108, and six status bytes follow up to 114.
static_assert(sizeof(kv_last_locations) == 243 && offsetof(kv_last_locations, status) == 108 &&
              offsetof(kv_last_locations, payload_length) == 114);
// The longer entry adds two bytes for each of six devices, which moves the payload length from 114
// to 126 and the total from 243 to 255.
static_assert(sizeof(kv_last_locations2) == 255 && offsetof(kv_last_locations2, payload_length) == 126);
static_assert(sizeof(kv_last_distances) == 73 && sizeof(kv_user_payload_data) == 257 && sizeof(kv_user_payload) == 266);
// The last 8 bytes, 2209 to 2216, are the tail that the export sets to zero.
static_assert(sizeof(kv_stream_data) == 2217 && offsetof(kv_stream_data, zero) == 2209);
static_assert(sizeof(kv_radio_packet) == 259);
// The sizes are sums of the parts compared in the last test: router 38 + 52 = 90, radio registers
// 48 + 80 = 128, ultrasound 54 + 20 = 74.
static_assert(sizeof(ext_control_parameters) == 21 && sizeof(ext_router_parameters) == 90 &&
              sizeof(ext_radio_parameters_regs) == 128 && sizeof(ext_ultrasound_parameters) == 74);

namespace {

constexpr uint16_t kRegPackLong = 0x4112;
// The status bytes come right after the six entries: 6 * 22 = 132.
constexpr size_t kPackEntry = 22, kPackStatus = 132;
constexpr uint16_t kRegRanges = 0x4000;
constexpr uint16_t kRegStreamLog = 0x4120;

// Overwrites four bytes in place and does not grow the vector, so at + 4 must not pass its end.
// The bytes are in host order, which matches the registers on a little-endian machine.
void put_i32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// A stream-log entry as the modem keeps it: length, kind, time, data, checksum.
void put_log_entry(std::vector<uint8_t>& b, size_t& at, uint8_t kind, const std::vector<uint8_t>& data) {
  // at is the caller's cursor and ends just behind the checksum, ready for the next entry. An
  // entry takes data.size() + 7 bytes, and the vector must already be long enough.
  const size_t start = at;
  b[at++] = uint8_t(data.size());
  b[at++] = kind;
  put_i32(b, at, 0x01020304);
  at += 4;
  for (uint8_t v : data) b[at++] = v;
  uint8_t sum = 0;
  // The sum covers length, kind, time and data, modulo 256. For kind 7 with data AB CD: 2 + 7 + 10
  // + 171 + 205 = 395, stored as 139.
  for (size_t i = start; i < at; ++i) sum = uint8_t(sum + b[i]);
  b[at++] = sum;
}

}  // namespace

class kv_network : public testsupport::kv_fixture {
 protected:
  // The simulator's own handlers, used to queue answers and to look at what a device accepted. The
  // pointers are dereferenced unchecked, so the network must have both behaviours.
  devsim::map_registers& map() { return *sim.net.behaviour<devsim::map_registers>(); }
  devsim::command_registers& commands() { return *sim.net.behaviour<devsim::command_registers>(); }

  // A position pack of the long form: device k at address 20 + k, and a status byte.
  std::vector<uint8_t> long_pack(uint8_t status) {
    // Six entries of 22 bytes and four status bytes. Bytes 18 to 21 of an entry stay zero.
    std::vector<uint8_t> p(136, 0);
    for (size_t k = 0; k < 6; ++k) {
      const size_t d = kPackEntry * k;
      p[d] = uint8_t(20 + k);
      // k is unsigned, so the product wraps; the cast to int32_t brings it back to -1000 through
      // -6000.
      put_i32(p, d + 1, int32_t(-1000 * (k + 1)));
      put_i32(p, d + 5, int32_t(2000 * (k + 1)));
      put_i32(p, d + 9, int32_t(300 + k));
      p[d + 13] = uint8_t(0x40 + k);
      // One byte carries two fields: for device 0 it is 0x83, which comes out as flag 1 and value
      // 3.
      p[d + 14] = uint8_t(0x80 | (k + 3));  // flag 14.7 and value 14
      p[d + 15] = uint8_t(0x60 + k);
      p[d + 16] = uint8_t(0x10 + k);        // word 16, low byte
      p[d + 17] = 0x02;
    }
    p[kPackStatus] = status;
    p[kPackStatus + 1] = 0xA1;
    p[kPackStatus + 2] = 0xA2;
    p[kPackStatus + 3] = 0xA3;
    return p;
  }
};

TEST_F(kv_network, an_identity_read_that_never_answers_stops_the_export_before_its_request) {
  struct identity_first {
    const char* name;
    std::function<uint8_t()> run;
  };
  kv_user_payload payload = kv_sentinel<kv_user_payload>();
  uint8_t dump[16];
  const identity_first cases[] = {
      {"erase map", [] { return kv_erase_map(); }},
      {"fetch payload", [&] { return kv_get_user_payload_data(&payload); }},
      {"read flash dump", [&] { return kv_read_flash_dump(0, sizeof(dump), dump); }},
  };
  for (const identity_first& c : cases) {
    SCOPED_TRACE(c.name);
    kv_api_version(nullptr);
    // Far more silences than there are tries, so no try gets an answer. What remains is cleared
    // after the run and does not reach the next case.
    inject(devsim::fault::silence, 100);
    const auto t0 = std::chrono::steady_clock::now();
    // Starts at 1 so that the 0 expected below must come from the export.
    uint8_t result = 1;
    const auto rqs = requests_of([&] { result = c.run(); });
    const auto waited = std::chrono::steady_clock::now() - t0;
    sim.net.clear_faults();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(kv_error(), 1);
    // Six identity reads (the port layer's own reconnect may add a version request of
    // its own), and nothing of the export.
    size_t identity_reads = 0;
    for (const auto& rq : rqs) {
      EXPECT_TRUE(rq.reg == 0xFE01 || rq.reg == 0xFE02) << rq.reg;
      // Adds 1 for a read of 0xFE01 and 0 for the other register.
      identity_reads += rq.reg == 0xFE01;
    }
    EXPECT_EQ(identity_reads, 6u);
    // The waits add up to at least 225 ms. There is no upper limit, because a busy machine may
    // take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(15 + 30 + 60 + 60 + 60));
  }
  // The fetch gave up before touching the caller's record.
  EXPECT_EQ(val(payload.source), 0xEE);
  EXPECT_TRUE(commands().accepted(255).empty());
  // An identity that answers at last is enough.
  inject(devsim::fault::silence, 3);
  EXPECT_EQ(kv_erase_map(), 1);
  EXPECT_EQ(kv_error(), 0);
  // The three silences were spent on identity reads, so the erase command itself went out once and
  // was accepted once.
  ASSERT_EQ(commands().accepted(255).size(), 1u);
  EXPECT_EQ(commands().accepted(255)[0].code, 6);
}

TEST_F(kv_network, the_device_list_comes_in_the_public_entry_order) {
  // devsim's own list: the devices of its network, each with its own hardware code and
  // its variant (1, in the flags' bits 3..7) beside the initialised flag (bit 0).
  kv_devices_list own = kv_sentinel<kv_devices_list>();
  ASSERT_EQ(kv_get_devices_list(&own), 1);
  ASSERT_EQ(val(own.count), 2);
  // Entry order: address, duplicate, asleep, firmware major, minor, build, type, hardware code,
  // flags. The last byte is variant 1 in bits 3 to 7 plus the initialised bit: 8 + 1 = 0x09.
  const uint8_t own_want[2][9] = {{5, 0, 0, 6, 73, 0xB4, 37, 0x40, 0x09}, {7, 0, 0, 6, 73, 0xB4, 23, 0x40, 0x09}};
  EXPECT_EQ(0, std::memcmp(&own.devices[0], own_want, sizeof(own_want)));

  sim.net.behaviour<devsim::router_registers>()->set_routed_devices({
      {5, 2, 17, 37 | 0x40, 9, 0x33, 0x44},  // duplicate address
      {7, 3, 18, 23 | 0x80, 10, 0x55, 0x66},  // asleep
  });
  kv_devices_list list = kv_sentinel<kv_devices_list>();
  ASSERT_EQ(kv_get_devices_list(&list), 1);
  EXPECT_EQ(kv_error(), 0);
  ASSERT_EQ(val(list.count), 2);
  // The routed list packs the type with two marks: 37 | 0x40 becomes type 37 with duplicate = 1,
  // and 23 | 0x80 becomes type 23 with asleep = 1. The build number also moves in front of the
  // type.
  const uint8_t want[2][9] = {{5, 1, 0, 2, 17, 9, 37, 0x33, 0x44}, {7, 0, 1, 3, 18, 10, 23, 0x55, 0x66}};
  EXPECT_EQ(0, std::memcmp(&list.devices[0], want, sizeof(want)));
  EXPECT_EQ(val(list.devices[2].address), 0);  // past the count: no data
}

TEST_F(kv_network, positions_come_out_as_the_modem_holds_them) {
  sim.net.modem().set_register(kRegPackLong, long_pack(0x79));  // bits 0, 3, 4, 5, 6; bit 1 clear
  // The short pack is all zeros, so the short read further down cannot be mistaken for the long
  // one.
  sim.net.modem().set_register(0x4110, std::vector<uint8_t>(100, 0));
  kv_last_locations2 loc = kv_sentinel<kv_last_locations2>();
  // The address field of the first entry is also an input. 0xEE with bit 0 clear asks for nothing,
  // while the next test puts 1 there to have a payload fetched as well.
  loc.devices[0].address = 0xEE & ~1;  // no payload asked for
  ASSERT_EQ(kv_get_last_locations2(&loc), 1);
  EXPECT_EQ(kv_error(), 0);
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const kv_location2& e = loc.devices[k];
    EXPECT_EQ(val(e.address), 20 + k);
    // The modem's status bit 0 marks the first device's X as one too small.
    EXPECT_EQ(val(e.x), int32_t(-1000 * (k + 1)) + (k == 0 ? 1 : 0));
    EXPECT_EQ(val(e.y), int32_t(2000 * (k + 1)));
    EXPECT_EQ(val(e.z), int32_t(300 + k));
    EXPECT_EQ(val(e.byte13), 0x40 + k);
    EXPECT_EQ(val(e.byte15), 0x60 + k);
    // Byte 14 is 0x80 | (k + 3); the top bit is split off into flag14_7 and the rest stays here.
    EXPECT_EQ(val(e.value14), k + 3);
    EXPECT_EQ(val(e.flag14_7), 1);
    // Low byte first: 0x10 + k and 0x02 give 0x0210 + k.
    EXPECT_EQ(val(e.word16), 0x0210 + k);
    EXPECT_EQ(val(e.channel), 0);
  }
  const uint8_t status[6] = {1, 1, 1, 0xA1, 0xA2, 0xA3};  // bit 3, bit 1 inverted, bit 0, S+1..S+3
  EXPECT_EQ(0, std::memcmp(loc.status, status, sizeof(status)));
  EXPECT_EQ(loc.payload_length, 0);
  // The position read was the last request, so no payload request followed it.
  EXPECT_EQ(sim.net.requests().back().reg, kRegPackLong);

  // The short record: the short form of the pack, without the extra word.
  kv_last_locations short_loc = kv_sentinel<kv_last_locations>();
  ASSERT_EQ(kv_get_last_locations(&short_loc), 1);
  EXPECT_EQ(sim.net.requests().back().reg, 0x4110);
  // 0 replaces the 0xEE filling, which shows that the entries were written up to the last one.
  EXPECT_EQ(short_loc.devices[5].address, 0);

  // A failed read leaves the record.
  inject(devsim::fault::silence, 1);
  kv_last_locations kept = kv_sentinel<kv_last_locations>();
  // One lost answer is enough to fail the call, so the read is not tried again within it.
  EXPECT_EQ(kv_get_last_locations(&kept), 0);
  EXPECT_EQ(kv_error(), 1);
  EXPECT_TRUE(testsupport::same_bytes(kept, kv_sentinel<kv_last_locations>()));
}

TEST_F(kv_network, a_payload_rides_with_the_positions_when_asked_for) {
  sim.net.modem().set_register(kRegPackLong, long_pack(0));
  const std::vector<uint8_t> data = {9, 8, 7, 6, 5};
  map().queue_user_payload(255, devsim::map_registers::payload_answer(7, data, 123456, false));
  kv_last_locations2 loc{};
  loc.devices[0].address = 1;
  ASSERT_EQ(kv_get_last_locations2(&loc), 1);
  // The payload as the ring keeps it: source, count, data, stamp.
  ASSERT_EQ(loc.payload_length, 2 + data.size() + 4);
  // The source byte is the address the payload was queued with. With count, five data bytes and a
  // four-byte stamp the length is 2 + 5 + 4 = 11.
  EXPECT_EQ(loc.payload[0], 7);
  EXPECT_EQ(std::vector<uint8_t>(loc.payload + 2, loc.payload + 7), data);
  // Fetching the payload removes it from the modem's queue.
  EXPECT_EQ(map().queued_user_payloads(255), 0u);
}

TEST_F(kv_network, user_payloads_go_out_and_come_back) {
  // Nothing queued: nothing to return, and the caller's record stays.
  kv_user_payload got = kv_sentinel<kv_user_payload>();
  EXPECT_EQ(kv_get_user_payload_data(&got), 0);
  // An empty queue has its own error, 4, while a failed request gives 1.
  EXPECT_EQ(kv_error(), 4);
  EXPECT_TRUE(testsupport::same_bytes(got, kv_sentinel<kv_user_payload>()));

  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
  map().queue_user_payload(255, devsim::map_registers::payload_answer(5, data, -77, true));
  ASSERT_EQ(kv_get_user_payload_data(&got), 1);
  EXPECT_EQ(kv_error(), 0);
  EXPECT_EQ(val(got.source), 5);
  // A negative stamp shows that the sign survives the way out.
  EXPECT_EQ(val(got.stamp), -77);
  ASSERT_EQ(val(got.length), data.size());
  EXPECT_EQ(std::vector<uint8_t>(got.data, got.data + got.length), data);

  kv_user_payload_data out{};
  out.length = 3;
  out.data[0] = 0x31;
  out.data[1] = 0x32;
  out.data[2] = 0x33;
  ASSERT_EQ(kv_send_user_payload_data(7, &out), 1);
  EXPECT_EQ(map().sent_user_payloads(7), (std::vector<std::vector<uint8_t>>{{0x31, 0x32, 0x33}}));
  // A length that no request frame can carry is refused.
  out.length = 250;
  EXPECT_EQ(kv_send_user_payload_data(7, &out), 0);
  // The refused length is reported with error 1, not with the 4 of an empty queue.
  EXPECT_EQ(kv_error(), 1);
}

// A mobile beacon on the port takes a payload itself, whatever address it names.
class kv_rovik_on_port : public testsupport::kv_fixture {
 protected:
  // Type 23 puts a mobile beacon where the other tests have a modem.
  kv_rovik_on_port() : kv_fixture(23) {}
};

TEST_F(kv_rovik_on_port, a_payload_for_another_address_goes_to_the_unit_on_the_port) {
  kv_user_payload_data out{};
  out.length = 1;
  out.data[0] = 0x5A;
  ASSERT_EQ(kv_send_user_payload_data(7, &out), 1);
  auto* map = sim.net.behaviour<devsim::map_registers>();
  // The network does have a device at 7, but nothing reaches it; the payload is found under 255,
  // the unit on the port.
  EXPECT_TRUE(map->sent_user_payloads(7).empty());
  EXPECT_EQ(map->sent_user_payloads(255), (std::vector<std::vector<uint8_t>>{{0x5A}}));
}

TEST_F(kv_network, distances_keep_their_pairs_and_swap_them_in_an_inverse_system) {
  // An entry is four bytes: two addresses and a 16-bit distance, low byte first. 1500 is 0x05DC,
  // stored as DC 05. The entries not filled here stay zero.
  std::vector<uint8_t> ranges(40, 0);
  const uint8_t pairs[][2] = {{3, 7}, {7, 9}};
  for (size_t k = 0; k < 2; ++k) {
    ranges[4 * k] = pairs[k][0];
    ranges[4 * k + 1] = pairs[k][1];
    ranges[4 * k + 2] = uint8_t(1500 + k);
    ranges[4 * k + 3] = uint8_t((1500 + k) >> 8);
  }
  sim.net.modem().set_register(kRegRanges, ranges);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse);
    // This setting is global to the library. The fixture's TearDown puts it back to false, so
    // later tests do not see swapped pairs.
    set_inverse_system(inverse);
    kv_last_distances d = kv_sentinel<kv_last_distances>();
    ASSERT_EQ(kv_get_last_distances(&d), 1);
    // The count is 8 although two pairs are filled; unused entries come out with address 0.
    EXPECT_EQ(val(d.count), 8);
    const kv_distance& first = d.entries[0];
    EXPECT_EQ(val(first.first_address), inverse ? 7 : 3);
    EXPECT_EQ(val(first.second_address), inverse ? 3 : 7);
    EXPECT_EQ(val(first.first_head), 0);
    EXPECT_EQ(val(first.second_head), 0);
    // Swapping the pair changes the addresses but not the distance.
    EXPECT_EQ(val(first.distance), 1500);
    EXPECT_EQ(val(d.entries[1].distance), 1501);
    EXPECT_EQ(val(d.entries[7].first_address), 0);
  }
}

TEST_F(kv_network, stream_log_entries_come_back_and_parse_as_the_packets_they_carry) {
  devsim::stream_source source({devsim::stream_kind::telemetry});
  const std::vector<uint8_t> packet = source.next(devsim::stream_kind::telemetry);
  std::vector<uint8_t> log(128, 0);
  // Entries start behind an 8-byte header whose last byte, log[7], is the entry count.
  // put_log_entry checks no bounds, so both entries have to fit into the remaining 120 bytes.
  size_t at = 8;
  put_log_entry(log, at, 41, packet);
  put_log_entry(log, at, 7, {0xAB, 0xCD});
  log[7] = 2;
  sim.net.modem().set_register(kRegStreamLog, log);

  kv_stream_data data = kv_sentinel<kv_stream_data>();
  ASSERT_EQ(kv_get_stream_data(&data), 1);
  ASSERT_EQ(val(data.count), 2);
  EXPECT_EQ(val(data.entries[0].length), packet.size());
  EXPECT_EQ(val(data.entries[0].kind), 41);
  EXPECT_EQ(std::vector<uint8_t>(data.entries[0].data, data.entries[0].data + packet.size()), packet);
  EXPECT_EQ(val(data.entries[1].kind), 7);
  EXPECT_EQ(val(data.entries[1].data[1]), 0xCD);
  EXPECT_EQ(std::vector<uint8_t>(data.zero, data.zero + 8), std::vector<uint8_t>(8, 0));

  const void* record = nullptr;
  // The parser hands back a pointer to the parsed record through its second argument. The bytes
  // are copied into a telemetry object before use, so the test needs no particular alignment of
  // that pointer.
  ASSERT_EQ(kv_parse_stream_record(&data.entries[0], &record), 1);
  ASSERT_NE(record, nullptr);
  telemetry t;
  std::memcpy(&t, record, sizeof(t));
  EXPECT_EQ(val(t.supply_mv), 3700);  // devsim's first telemetry packet
  EXPECT_EQ(val(t.rssi_dbm), -60);
  // Kind 7 has no packet form that the parser knows: the entry is listed in the log, but parsing
  // it returns 0.
  EXPECT_EQ(kv_parse_stream_record(&data.entries[1], &record), 0);

  // A count beyond the record's sixteen entries is cut to them.
  log[7] = 200;
  sim.net.modem().set_register(kRegStreamLog, log);
  ASSERT_EQ(kv_get_stream_data(&data), 1);
  EXPECT_EQ(val(data.count), 16);
}

TEST_F(kv_network, sleep_wake_and_reset_reach_the_device_as_commands) {
  ASSERT_EQ(kv_send_to_sleep_device(7), 1);
  ASSERT_EQ(kv_wake_device(7), 1);
  ASSERT_EQ(kv_reset_device(5), 1);
  EXPECT_EQ(kv_error(), 0);
  // Commands are kept in the order they were accepted, so the sleep must come before the wake.
  const auto at7 = commands().accepted(7);
  ASSERT_EQ(at7.size(), 2u);
  EXPECT_EQ(at7[0].code, 0);  // power kind: sleep
  EXPECT_EQ(at7[1].code, 2);  // wake
  ASSERT_EQ(commands().accepted(5).size(), 1u);
  EXPECT_EQ(commands().accepted(5)[0].reg, 0xB000);
  // A broadcast is never confirmed.
  EXPECT_EQ(kv_wake_device(0), 0);
  EXPECT_EQ(kv_error(), 1);
}

TEST_F(kv_network, flash_dump_and_firmware_blocks_reach_the_unit_on_the_port) {
  auto* target = sim.net.behaviour<devsim::firmware_target>();
  // 300 bytes are more than one request frame can carry, so the dump has to travel in pieces. The
  // pattern runs through 256 values before it repeats, so pieces that were swapped or shifted a
  // little would show.
  std::vector<uint8_t> dump(300);
  for (size_t i = 0; i < dump.size(); ++i) dump[i] = uint8_t(i * 3 + 1);
  ASSERT_EQ(kv_write_flash_dump(0x100, uint32_t(dump.size()), dump.data()), 1);
  EXPECT_EQ(target->dump_bytes(255, 0x100, dump.size()), dump);
  std::vector<uint8_t> back(dump.size(), 0);
  ASSERT_EQ(kv_read_flash_dump(0x100, uint32_t(back.size()), back.data()), 1);
  EXPECT_EQ(back, dump);

  const uint32_t address = 0x08004000;
  ASSERT_EQ(kv_write_fw_address(&address), 1);
  EXPECT_EQ(target->flash_address(255), address);
  kv_fw_block block{};
  for (size_t i = 0; i < sizeof(block.data); ++i) block.data[i] = uint8_t(0xC0 + i);
  block.offset = 64;
  ASSERT_EQ(kv_write_fw_buffer(&block), 1);
  // The image is read back at offset 64, the block's own offset, and compared with its first 32
  // bytes.
  EXPECT_EQ(target->image_bytes(255, devsim::firmware_target::image::main, 64, 32),
            std::vector<uint8_t>(block.data, block.data + 32));
  // A unit that echoes another sum did not store the block.
  target->wrong_sum_echo = true;
  EXPECT_EQ(kv_write_fw_buffer(&block), 0);
  EXPECT_EQ(kv_error(), 1);
  // The wrong echo has to be switched off again before the update is started.
  target->wrong_sum_echo = false;
  ASSERT_EQ(kv_write_fw_start_update(), 1);
  // The start of the update is what commits the image, and it does so once.
  EXPECT_EQ(target->commits(255, devsim::firmware_target::image::main), 1);
}

TEST(kv_radio_packets, each_kind_is_copied_behind_its_kind_byte) {
  struct radio_case {
    const char* name;
    std::vector<uint8_t> packet;
    uint8_t kind;
    // Left empty where the parser is expected to recognise nothing and leave the record alone.
    std::vector<uint8_t> record;  // the record's leading bytes
  };
  // The first three bytes are skipped, and the letter after the address selects the kind. A
  // location also needs 0x03 behind its letter; with 0x04 it counts as kind 0. Telemetry loses the
  // letter and the byte after it, so 22 't' 9 2 50 51 becomes 22 2 50 51. A user payload record
  // begins with 7, equal to the length byte of that packet.
  const radio_case cases[] = {
      {"location", {1, 2, 3, 0x21, 'q', 0x03, 0x10, 0x11}, 1, {0x21, 0x03, 0x10, 0x11}},
      {"location not ready", {1, 2, 3, 0x21, 'q', 0x04, 0x10}, 0, {}},
      {"telemetry", {1, 2, 3, 0x22, 't', 9, 2, 0x50, 0x51}, 2, {0x22, 2, 0x50, 0x51}},
      {"user payload", {1, 2, 3, 0x23, '[', 0x60, 0x61}, 3, {7, 0x60, 0x61}},
      {"other", {1, 2, 3, 0x24, 'x'}, 0, {}},
  };
  for (const radio_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> in(c.packet.size() + 1);
    // The input is prefixed with its length, which tells the parser how far it may read.
    in[0] = uint8_t(c.packet.size());
    std::copy(c.packet.begin(), c.packet.end(), in.begin() + 1);
    kv_radio_packet out = kv_sentinel<kv_radio_packet>();
    // The call returns 1 for an unrecognised packet too; the kind byte is what tells the cases
    // apart.
    ASSERT_EQ(kv_parse_radio_packet(in.data(), &out), 1);
    EXPECT_EQ(val(out.kind), c.kind);
    if (c.record.empty()) EXPECT_EQ(out.record[0], 0xEE);
    else EXPECT_EQ(std::vector<uint8_t>(out.record, out.record + c.record.size()), c.record);
  }
  // The longest input: a length byte of 255 and the bytes behind it, nothing more is read.
  std::vector<uint8_t> longest(256, 0x5B);
  longest[0] = 255;
  kv_radio_packet out{};
  // 0x5B is '[', so the letter position also holds the user payload mark and kind 3 is expected.
  // The vector ends with the last byte the length allows.
  EXPECT_EQ(kv_parse_radio_packet(longest.data(), &out), 1);
  EXPECT_EQ(val(out.kind), 3);
}

TEST_F(kv_network, extended_layouts_follow_their_records) {
  // Router parameters: the layout drops the record's bytes 38 to 41.
  std::vector<uint8_t> router(48);
  for (size_t i = 0; i < router.size(); ++i) router[i] = uint8_t(0x30 + i);
  sim.net.modem().set_register(0x5000, router);
  router_params r{};
  uint8_t ok = 0;
  // The record read by the mb_ call serves as the reference for the kv_ext_ layout below.
  mb_read_router_params(255, &r, &ok);
  ASSERT_EQ(ok, 1);
  ext_router_parameters layout = kv_sentinel<ext_router_parameters>();
  ASSERT_EQ(kv_ext_read_router_parameters(&layout), 1);
  EXPECT_EQ(val(layout.tail[0]), val(r.byte34));  // layout offset 38
  EXPECT_EQ(0, std::memcmp(layout.head, &r, 38));
  // Record bytes 0 to 37 are followed in the layout by record bytes 42 to 93, so layout offset 38
  // is record offset 42.
  EXPECT_EQ(0, std::memcmp(layout.tail, reinterpret_cast<const uint8_t*>(&r) + 42, 52));

  // Ultrasound parameters: a short version read that fails sends no settings read.
  const size_t before = sim.net.request_count();
  inject(devsim::fault::silence, 6);
  ext_ultrasound_parameters us = kv_sentinel<ext_ultrasound_parameters>();
  EXPECT_EQ(kv_ext_read_ultrasound_parameters(7, &us), 0);
  // Six silent tries of the version read account for all the requests; a settings read would make
  // it seven.
  EXPECT_EQ(sim.net.request_count(), before + 6);
  EXPECT_EQ(val(us.flag_4_0), 0xEE);

  // With the 46-byte settings the layout carries the record's bytes 3 to 56 and 58 to 77.
  sim.net.device(7)->registers().set_ultrasound_version(1);
  std::vector<uint8_t> settings(46);
  for (size_t i = 0; i < settings.size(); ++i) settings[i] = uint8_t(0x81 + 5 * i);
  sim.net.device(7)->set_register(0x0301, settings);
  ultrasound_parameters up{};
  // The mb_ read is told type, variant and settings version by its caller, while the kv_ext_ read
  // is given just the address and the record.
  up.device_type = 23;
  up.sub_variant = 1;
  up.settings_version = 1;
  mb_read_ultrasound_parameters(7, &up, &ok);
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(kv_ext_read_ultrasound_parameters(7, &us), 1);
  EXPECT_EQ(sim.net.requests().back().sub, 1);
  // Record bytes 3 to 56 are 54 bytes. Byte 57 has no place in the layout, and the 20 bytes from
  // 58 to 77 follow directly.
  EXPECT_EQ(0, std::memcmp(&us, reinterpret_cast<const uint8_t*>(&up) + 3, 54));
  EXPECT_EQ(0, std::memcmp(us.settings58, reinterpret_cast<const uint8_t*>(&up) + 58, 20));

  // Control parameters: the record's bytes from 5 on.
  std::vector<uint8_t> control(16);
  for (size_t i = 0; i < control.size(); ++i) control[i] = uint8_t(0xB3 + 11 * i);
  sim.net.device(7)->set_register(0x1201, control);
  control_parameters c{};
  // The reference read has to ask for the long form, since the layout is compared with record
  // bytes 5 to 25.
  c.long_form = 1;
  mb_read_control_parameters(7, &c, &ok);
  ASSERT_EQ(ok, 1);
  ext_control_parameters cl = kv_sentinel<ext_control_parameters>();
  ASSERT_EQ(kv_ext_read_control_parameters(7, &cl), 1);
  EXPECT_EQ(0, std::memcmp(&cl, reinterpret_cast<const uint8_t*>(&c) + 5, sizeof(cl)));

  // Radio registers: the 48-byte block, then zeros.
  std::vector<uint8_t> radio(48);
  for (size_t i = 0; i < radio.size(); ++i) radio[i] = uint8_t(0x61 + i);
  sim.net.device(7)->set_register(0x0102, radio);
  ext_radio_parameters_regs rl = kv_sentinel<ext_radio_parameters_regs>();
  ASSERT_EQ(kv_ext_read_radio_parameters_regs(7, &rl), 1);
  const auto* rb = reinterpret_cast<const uint8_t*>(&rl);
  EXPECT_EQ(std::vector<uint8_t>(rb, rb + 48), radio);
  // The 80 zeros take the place of the 0xEE filling, so the export clears the rest of the 128-byte
  // layout itself.
  EXPECT_EQ(std::vector<uint8_t>(rb + 48, rb + sizeof(rl)), std::vector<uint8_t>(80, 0));
}
