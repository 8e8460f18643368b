// The radio relay: relayed packets of each kind taken out of a processor and passed on, the
// fused records that travelled by radio entering the processor's ring, and the RHU feed
// frame as it reaches a serial port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "live/stream/gap_fill.h"
#include "live/stream/position_rules.h"
#include "live/stream/radio_relay.h"
#include "live/stream/stream_state.h"
#include "live/trackers/comeback.h"
#include "live/trackers/fix_buffers.h"
#include "live/live_fixture.h"
#include "support/sim_port.h"
#include "tessaro/ports/port_registry.h"
#include "tools/devsim/stream_source.h"
#include "wire/bytes.h"
#include "wire/crc16.h"

using namespace vz;

namespace {

// A processor of a USB unit's port that keeps what the drain hands over.
class capturing_processor : public tstream_process_class {
 public:
  // Copies the batch onto the end of the vector, so entries stay readable after the drain returns
  // and pile up over several passes; a test that passes three packets finds them at indexes 0, 1
  // and 2.
  bool on_imu_fusion(const fusion_entry* batch, int32_t count) override {
    fused.insert(fused.end(), batch, batch + count);
    return true;
  }
  bool on_raw_imu(const raw_imu_entry* batch, int32_t count) override {
    raw.insert(raw.end(), batch, batch + count);
    return true;
  }
  std::vector<fusion_entry> fused;
  std::vector<raw_imu_entry> raw;
};

// Takes the place of the program around the relay. Calls that carry something out are recorded in
// order of arrival, reduced to the parts the tests compare, while questions get fixed answers or
// the value a test has set.
class fake_relay_links : public relay_links {
 public:
  // Address 9 is the one known device, which is why the packets built below name 9 as their
  // sender.
  bool device_exists(int32_t address) override { return address == 9; }
  void mark_heard(int32_t address, bool ok) override { heard.push_back({address, ok}); }
  void send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) override {
    misc.push_back({code, payload});
  }
  void store_distance_pack(const std::vector<distance_pair>& pairs) override { packs.push_back(pairs); }
  void imu_log_position(int32_t address, int64_t stamp, int32_t, int32_t, int32_t) override {
    positions.push_back({address, stamp});
  }
  // Keeps the sample's time and the first gyro axis; the other axes and the second array are
  // dropped.
  void imu_log_sample(int32_t, int64_t time, const std::array<int16_t, 3>& gyro,
                      const std::array<int16_t, 3>&) override {
    samples.push_back({time, gyro[0]});
  }
  void note_stream_activity(int32_t) override {}
  // An empty rhu means that no RHU is present: the answer is then false, and the feed counts the
  // frame in no_rhu.
  bool rhu_port(std::string& port) override {
    port = rhu;
    return !rhu.empty();
  }
  // A recognisable constant: it turns up again as the reference of the sample stored from a
  // relayed fix batch.
  int64_t newest_fix_ms(int32_t) override { return 777; }
  std::vector<std::pair<int32_t, bool>> heard;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> misc;
  std::vector<std::vector<distance_pair>> packs;
  std::vector<std::pair<int32_t, int64_t>> positions;
  std::vector<std::pair<int64_t, int16_t>> samples;
  std::string rhu;
};

// A relayed radio packet: three bytes, the sender, the kind letter, then the kind's bytes.
radio_4modem radio_packet(uint8_t sender, char letter, const std::vector<uint8_t>& body) {
  radio_4modem r{};
  std::vector<uint8_t> p = {0x10, 0x20, 0x30, sender, uint8_t(letter)};
  p.insert(p.end(), body.begin(), body.end());
  // The length counts the five leading bytes as well as the body. The copy below takes the whole
  // vector, so a body must leave the packet within r.data.
  r.length = uint8_t(p.size());
  std::memcpy(r.data, p.data(), p.size());
  return r;
}

radio_4modem embedded(const std::vector<uint8_t>& stream_packet) {
  // One length byte goes ahead of the stream packet. After the five leading bytes it lands at
  // data[5] and the stream packet starts at data[6].
  std::vector<uint8_t> body = {uint8_t(stream_packet.size())};
  body.insert(body.end(), stream_packet.begin(), stream_packet.end());
  return radio_packet(9, '[', body);
}

// A fused record as a 0x85-layout packet of the given code.
std::vector<uint8_t> fused_packet(uint8_t code, uint8_t address, int64_t stamp, uint8_t counter = 0) {
  // Only the fields the tests read back are filled: x in millimetres at 0, the address at 32, the
  // counter at 33 and the eight-byte stamp at 34 to 41. The rest stays zero.
  std::vector<uint8_t> payload(46, 0);
  tessaro::store_le<uint32_t>(&payload[0], 1500);
  payload[32] = address;
  payload[33] = counter;
  tessaro::store_le<uint64_t>(&payload[34], uint64_t(stamp));
  return devsim::stream_packet(code, payload);
}

class radio_relay_test : public livetest::live_test {
 protected:
  // The relay, the stream status, the gap filling, COMEBACK and the fix buffers are reached
  // through global accessors and outlive a test, so each test starts by emptying them.
  void SetUp() override {
    live_test::SetUp();
    relay().reset();
    relay().links = &links;
    stream_status() = modem_stream_status{};
    stream_gap_fill().reset();
    comeback().reset();
    fix_buffers().clear_all();
  }
  void TearDown() override {
    relay().reset();
    relay().links = &shared_stand_in<relay_links_stand_in>();
    stream_gap_fill().reset();
    comeback().reset();
    live_test::TearDown();
  }
  void pass(const radio_4modem& r) {
    livetest::feed(p, 0x1115, r);
    p.drain();  // the relay appends to the rings
    p.drain();  // and the next pass hands them over
  }
  capturing_processor p;
  fake_relay_links links;
};

TEST_F(radio_relay_test, an_embedded_0x86_packet_enters_the_ring_as_restored_and_leaves_the_hears_time) {
  pass(embedded(fused_packet(0x86, 9, 1700000000123)));
  ASSERT_EQ(p.fused.size(), 1u);
  const fusion_entry& e = p.fused[0];
  // 134 is 0x86: the ring entry keeps the code of the packet that was embedded.
  EXPECT_EQ(e.code, 134);
  EXPECT_EQ(e.restored, 1);
  EXPECT_EQ(e.origin, 1u);
  EXPECT_EQ(e.record.address, 9);
  EXPECT_EQ(e.record.x_mm, 1500);
  EXPECT_EQ(e.record.realtime_stamp, 1);
  EXPECT_EQ(e.stamp, 1700000000123);
  EXPECT_EQ(stream_status().hears_time, 0);
  EXPECT_EQ(stream_gap_fill().states().at(0).restored, 1);
  // A 0x85 packet is a live frame: the RHU hears, the gap filling counts it, COMEBACK sees it.
  pass(embedded(fused_packet(0x85, 9, 1700000000135)));
  ASSERT_EQ(p.fused.size(), 2u);
  EXPECT_EQ(p.fused[1].code, 133);
  EXPECT_EQ(p.fused[1].restored, 0);
  // The exact comparison holds only because the test's clock stands still between the drain and
  // this line.
  EXPECT_EQ(stream_status().hears_time, livetest::stepped_clock::days());
  EXPECT_EQ(stream_gap_fill().states().at(0).second.real, 1);
  EXPECT_EQ(relay().last_relayed_fusion_address(), 9);
  EXPECT_TRUE(comeback().stream_live(datetime_now_ms()));
  pass(embedded(fused_packet(0x87, 9, 1700000000147)));
  EXPECT_EQ(p.fused.back().code, 135);
  // The 0x87 record is told apart by spare, which is 1 here, as well as by its code.
  EXPECT_EQ(p.fused.back().spare, 1);
}

TEST_F(radio_relay_test, the_main_processor_relays_without_guard_gap_filling_or_hears) {
  tstream_process_main main;
  livetest::feed(main, 0x1115, embedded(fused_packet(0x85, 9, 1700000000123)));
  // One drain is enough, since nothing is read back from the rings: the checks look at state the
  // relay would touch while passing the packet on. The same kind of packet changes all three in
  // the test above.
  main.drain();
  EXPECT_EQ(stream_status().hears_time, 0);
  EXPECT_TRUE(stream_gap_fill().states().empty());
  EXPECT_FALSE(comeback().stream_live(datetime_now_ms()));
}

TEST_F(radio_relay_test, relayed_fix_batches_own_fixes_and_raw_records_are_passed_on) {
  std::vector<uint8_t> batch(26 + 4 + 2, 0);
  // Built by hand, with the code in byte 2 and the sender's address in byte 5. The code 0x88 is
  // the 136 found in the log record below.
  batch[0] = 0xFF, batch[1] = 'G', batch[2] = 0x88, batch[5] = 9, batch[6] = 1, batch[7] = 1;
  batch[16] = 10;
  pass(embedded(batch));
  EXPECT_EQ(fix_buffers().count(9, 1), 1);
  fix_buffer_sample s;
  fix_buffers().get_sample(9, 1, 0, s);
  // The reference is not in the batch: it is the 777 answered by newest_fix_ms.
  EXPECT_EQ(s.reference, 777);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].code, 136);
  EXPECT_EQ(log.records[0].text, "9,1,1,0,0.000,0.000");

  std::vector<uint8_t> own(49, 0);
  own[0] = 0xFF, own[1] = 'G', own[2] = 0x8A, own[5] = 9, own[28] = 1;
  tessaro::store_le<uint64_t>(&own[6], 5000);
  pass(embedded(own));
  EXPECT_EQ(fix_rates().in, 1u);
  EXPECT_EQ(log.records.back().code, 138);

  std::vector<uint8_t> raw_payload(36, 0);
  // In a raw record the address sits at offset 18, not at 32 as in the fused layout.
  raw_payload[18] = 9;
  pass(embedded(devsim::stream_packet(0x0083, raw_payload)));
  ASSERT_EQ(p.raw.size(), 1u);
  EXPECT_EQ(p.raw[0].record.address, 9);

  // Other codes, a broken header and a length past the radio packet are ignored.
  auto wrong = fused_packet(0x84, 9, 1);
  pass(embedded(wrong));
  radio_4modem cut = embedded(fused_packet(0x85, 9, 1));
  // Byte 5 is the embedded packet's length. It now claims 250 bytes, while a radio packet of
  // length 20 has only 20 - 6 = 14 left after it, so reading on would run past the data received.
  cut.data[5] = 250;
  cut.length = 20;
  pass(cut);
  // Both the 0x84 packet and the cut 0x85 one would have shown up here, as nothing earlier in this
  // test adds a fused record.
  EXPECT_EQ(p.fused.size(), 0u);
}

TEST_F(radio_relay_test, a_position_moves_the_item_stores_its_distances_and_asks_for_the_imu_stream) {
  std::vector<uint8_t> body(47, 0);
  tessaro::store_le<uint32_t>(&body[0], 1234);
  // One byte carries two things: 0x80 | 90 is 218, whose low seven bits give the quality 90 and
  // whose top bit makes mark_heard receive false.
  body[12] = 0x80 | 90;  // quality 90, position invalid
  tessaro::store_le<uint64_t>(&body[13], 99);
  body[21] = 3;  // beacon 3 at 2000 mm
  tessaro::store_le<uint16_t>(&body[22], 2000);
  pass(radio_packet(9, 'q', body));
  ASSERT_EQ(map.updates.size(), 1u);
  EXPECT_EQ(map.updates[0].address, 9);
  // The packet holds millimetres and the map takes metres, so 1234 becomes 1.234.
  EXPECT_DOUBLE_EQ(map.updates[0].u.x, 1.234);
  EXPECT_EQ(map.updates[0].u.quality, 90);
  EXPECT_EQ(links.heard, (std::vector<std::pair<int32_t, bool>>{{9, false}}));
  ASSERT_EQ(links.misc.size(), 1u);
  EXPECT_EQ(links.misc[0].first, 48);
  ASSERT_EQ(links.packs.size(), 1u);
  // The body has room beyond the one filled entry, but entries whose beacon address is zero are
  // left out of the pack.
  ASSERT_EQ(links.packs[0].size(), 1u);
  EXPECT_EQ(links.packs[0][0].beacon, 3);
  EXPECT_EQ(links.packs[0][0].distance, 2000.0f);
  EXPECT_EQ(links.positions, (std::vector<std::pair<int32_t, int64_t>>{{9, 99}}));
  // No beacon addresses: no pack.
  body[21] = 0;
  // The distance of 2000 is still in the body; with its beacon address zero it is not stored, and
  // the count stays at the one pack from before.
  pass(radio_packet(9, 'q', body));
  EXPECT_EQ(links.packs.size(), 1u);
}

TEST_F(radio_relay_test, imu_payloads_set_a_time_base_and_time_their_samples_from_it) {
  // Wraps the data in four leading bytes, the third being the sequence and the fourth the kind: 1
  // for a time base, 0 for samples. The size byte counts those four too, so 24 bytes of data give
  // 28.
  auto payload = [](uint8_t sequence, uint8_t sub, std::vector<uint8_t> data) {
    std::vector<uint8_t> pl = {0x03, 0x32, sequence, sub};
    pl.insert(pl.end(), data.begin(), data.end());
    std::vector<uint8_t> body = {0, uint8_t(pl.size())};
    body.insert(body.end(), pl.begin(), pl.end());
    return radio_packet(9, 't', body);
  };
  std::vector<uint8_t> base(4);
  tessaro::store_le<uint32_t>(base.data(), 10000);
  pass(payload(0, 1, base));
  EXPECT_TRUE(links.samples.empty());  // a time base adds no sample
  EXPECT_EQ(relay().payload_state(9).time_base, 10000u);
  // Two samples of 12 bytes each, which is three gyro and three further 16-bit values per sample.
  std::vector<uint8_t> two(24, 0);
  tessaro::store_le<uint16_t>(&two[0], 1000);
  pass(payload(1, 0, two));
  ASSERT_EQ(links.samples.size(), 2u);
  // The first sample takes the time base itself and the next comes 10 later. The gyro value is
  // scaled on the way: 1000 in the packet is logged as 122.
  EXPECT_EQ(links.samples[0], (std::pair<int64_t, int16_t>{10000, 122}));
  EXPECT_EQ(links.samples[1].first, 10010);
  EXPECT_TRUE(links.misc.empty());  // sequence 0 then 1
  // Sequence 5 after 1 leaves out 2, 3 and 4, yet the whole gap leads to a single request.
  pass(payload(5, 0, two));
  EXPECT_EQ(links.misc.size(), 1u);  // a sequence gap asks for the stream
}

// Each call gets one obstacle further than the last: feed switched off, modem fixes held back, no
// RHU, a port that cannot be used. The counters are never cleared in between, so an unchanged one
// is also a result.
TEST_F(radio_relay_test, the_rhu_feed_counts_what_it_cannot_send) {
  rovik_coordinates r{};
  r.address = 7;
  r.timestamp_ms = 1;
  r.realtime_stamp = 1;
  // While the feed is off the fix is dropped before any counter, as the zeros below show.
  relay().rhu_feed_send(r);
  EXPECT_EQ(relay().rhu_feed_text(), "rhufeed=0 sent=0 failed=0 no_rhu=0");
  relay().rhu_feed_set(true);
  relay().rhu_feed_send(r);  // rovik_only_source holds the modem fixes back
  EXPECT_EQ(relay().held_back, 1u);
  gparams().rovik_only_source = false;
  relay().rhu_feed_send(r);
  EXPECT_EQ(relay().no_rhu, 1u);
  links.rhu = "ttyNONE";
  relay().rhu_feed_send(r);
  EXPECT_EQ(relay().failed, 1u);
  r.flags = 1;
  // A fix with this flag set is passed over before the port is tried; an attempt on ttyNONE would
  // have raised failed to 2.
  relay().rhu_feed_send(r);
  EXPECT_EQ(relay().failed, 1u);
  EXPECT_EQ(relay().rhu_feed_text(), "rhufeed=1 sent=0 failed=1 no_rhu=1");
  // A mobile beacon heard by its own fixes: the modem's are not carried.
  gparams().rovik_only_source = true;
  // Sets both the time for address 9 and the latest of all to now. With the rule switched on
  // again, the text gains its OFF part, which also reports the one fix held back earlier.
  own_fixes().last[9] = own_fixes().latest = livetest::stepped_clock::days();
  EXPECT_EQ(relay().rhu_feed_text(),
            "rhufeed=1 sent=0 failed=1 no_rhu=1 | OFF by rovik_only_source=1: the modem fixes are not carried (held "
            "back 1); the RHU takes the rovik's own 0x008A by radio");
}

class rhu_feed_over_pty : public testsupport::library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    // This fixture does not build on live_test, so it loads the parameter defaults itself; the
    // test then changes rovik_only_source.
    set_global_params_defaults();
    relay().reset();
    relay().links = &links;
  }
  void TearDown() override {
    relay().reset();
    relay().links = &shared_stand_in<relay_links_stand_in>();
    // The master end is still -1 if the pseudo-terminal could not be opened.
    if (master >= 0) close(master);
    library_test::TearDown();
  }
  fake_relay_links links;
  int master = -1;
};

TEST_F(rhu_feed_over_pty, the_frame_of_address_7_stamp_1_reaches_the_rhu_port_with_its_crc) {
  int slave = -1;
  char path[256] = {};
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  // Only the path of the slave end is needed: the port item opens it again by that path, and the
  // test plays the RHU on the master end.
  close(slave);
  auto* item = tessaro::port_registry().find_or_add_serial_port("ttyRHU0");
  item->device_path = path;
  ASSERT_EQ(item->open_device(), 0);
  links.rhu = "ttyRHU0";
  // With the rule on, the fix would be held back and never reach the port.
  gparams().rovik_only_source = false;
  relay().rhu_feed_set(true);
  rovik_coordinates r{};
  r.address = 7;
  r.timestamp_ms = 1;
  r.realtime_stamp = 1;
  relay().rhu_feed_send(r);
  // The frame already counts as sent here, before the outgoing bytes are flushed.
  EXPECT_EQ(relay().sent, 1u);
  item->flush_outgoing();  // what the port's stream reader does before its next read
  std::vector<uint8_t> got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The frame may arrive in pieces, so reading goes on until all 57 bytes are in. The short poll
  // lets the five-second limit be checked again when nothing comes.
  while (got.size() < 57 && std::chrono::steady_clock::now() < until) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    uint8_t buffer[128];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) got.insert(got.end(), buffer, buffer + n);
  }
  ASSERT_EQ(got.size(), 57u);
  // The seventh byte, 0x30, is 48, the number of bytes between it and the CRC: 7 + 48 = 55, and
  // the two CRC bytes make 57. Address 7 and stamp 1 open that stretch.
  const std::vector<uint8_t> head = {0xFF, 0x10, 0x21, 0x11, 0x00, 0x00, 0x30, 0x07, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 9), head);
  // Bytes 9 to 54 are 46 in number, so this count means that every one of them is zero.
  EXPECT_EQ(std::count(got.begin() + 9, got.begin() + 55, 0), 46);
  // The CRC covers the first 55 bytes and goes out low byte first: 0x21A7 is sent as A7, then 21.
  EXPECT_EQ(got[55], 0xA7);
  EXPECT_EQ(got[56], 0x21);
  EXPECT_EQ(tessaro::crc16(got.data(), 55), 0x21A7);
}

}  // namespace
