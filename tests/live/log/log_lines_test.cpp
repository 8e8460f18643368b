// The CSV log's lines, one golden line per line type and code: the bytes a stream record
// or event carries in, the line that goes to the file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/util/file_stamps.h"
#include "live/log/log_lines.h"
#include "live/log/loggers.h"
#include "live/log/tr_diag.h"
#include "tessaro.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

// Turns stream records and events into CSV log lines and compares them, character for character,
// with lines written out by hand. Most rows build a log_record from a struct or raw bytes, pass it
// with a fixed context through build_log_item, and compare what csv_line gives; other lines come
// straight from their item builders. The context supplies what a record does not carry, such as
// arrival time and radio counters, so the result does not depend on the clock. The time-reset
// diagnostics go one step further back, from payload bytes through a decoder to text and item.
constexpr double kT = 46000.5;  // 12:00:00.000 of a day in 2025

// The values differ so that each can be recognised in a golden line. In the IMU fusion rows they
// come out as -61, then 10,1,9,0, then the record's origin, then 1,3,5 and 50,0,2: of the six
// rhu_extra values the first, third and fifth are written.
log_line_context fixed_context() {
  log_line_context c;
  // Shows up as "arr=" when neither the record nor the context gives another arrival time.
  c.now_ms = 1700000000000;
  c.rhu_rssi = -61;
  c.rhu_counters = {10, 1, 9, 0};
  c.rhu_extra_valid = true;
  c.rhu_extra = {1, 2, 3, 4, 5, 6};
  c.fill_totals = {50, 0, 2};
  return c;
}

// The line from field 2 (the line type) on: the time and user are checked once apart.
std::string tail(const log_record& r, const log_line_context& c = fixed_context()) {
  log_item it;
  // A refused record becomes a text of its own, so a table row can expect "nothing is written"
  // like any other line.
  if (!build_log_item(r, c, it)) return "<none>";
  const std::string line = it.csv_line();
  const std::string head = "T" + file_stamp_ms(r.time) + ",user,";
  // A non-fatal check, because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  return line.substr(head.size());
}

// The base that the position rows alter. Millimetres are written as metres with three decimals, so
// 4675 becomes 4.675, while the flags, angle word and time shift appear as plain numbers:
// 2,975,100.
rovik_coordinates position() {
  rovik_coordinates p{};
  p.timestamp_ms = 123456;
  p.x_mm = 4675, p.y_mm = -250, p.z_mm = 250;
  p.flags = 2;
  p.address = 17;
  p.yaw_and_flags = 975;
  p.time_shift_ms = 100;
  return p;
}

// For line types whose bytes are laid out by hand. Stamp, arrival and guard keep the defaults of
// log_record.
log_record payload(int32_t line, int32_t code, std::vector<uint8_t> bytes) {
  log_record r;
  r.line_type = line;
  r.code = code;
  r.time = kT;
  r.data = std::move(bytes);
  return r;
}

struct golden {
  const char* what;
  std::function<log_record()> make;
  const char* line;
};

}  // namespace

TEST(log_lines, common_fields_lead_every_line) {
  log_item it = map_file_link_item(kT, "/maps/hall.mp");
  EXPECT_EQ(it.csv_line(), "T" + file_stamp_ms(kT) + ",user,1,/maps/hall.mp");
  EXPECT_EQ(file_stamp_ms(kT).substr(file_stamp_ms(kT).size() - 12), "__120000_000");
}

TEST(log_lines, golden_lines_of_every_type) {
  const golden cases[] = {
      {"position, 32-bit stamp, no velocity, no axis flags",
       [] { return make_log_record(kLineStream, 17, kT, position()); },
       "41,17,17,4.675,-0.250,0.250,2,975,100,0,na,na,na,0,na,ts32=123456,arr=1700000000000"},
      {"position without coordinates: na for X, Y, Z",
       [] {
         auto p = position();
         // Bit 0 blanks all three coordinates, and the flags value itself is still written after
         // them.
         p.flags = 1;
         return make_log_record(kLineStream, 17, kT, p);
       },
       "41,17,17,na,na,na,1,975,100,0,na,na,na,0,na,ts32=123456,arr=1700000000000"},
      {"axis flags 0x02 decide alone; velocity; real-time stamp; no angle",
       [] {
         auto p = position();
         // On its own this flag would blank X, Y and Z. With the second extension present, its
         // value 2 decides instead and blanks Y alone, giving 4.675,na,0.250.
         p.flags = 1;
         // Switches the stamp field from "ts32=" to "ts=", which carries the 64-bit value.
         p.realtime_stamp = 1;
         p.timestamp_ms = 1700000000123;
         p.yaw_and_flags = 0x2000;
         p.ext1_present = 1;
         p.ext1_mm[0] = 1500, p.ext1_mm[1] = -20, p.ext1_mm[2] = 0;
         p.ext2_present = 1;
         p.ext2_unavailable = 2;
         return make_log_record(kLineStream, 129, kT, p);
       },
       "41,129,17,4.675,na,0.250,1,na,100,1,1.500,-0.020,0.000,2,2,ts=1700000000123,arr=1700000000000"},
      {"EKF block with 9 entries writes 6",
       [] {
         auto p = position();
         p.ext3_present = 1;
         uint8_t* e = p.ext3_data;  // byte 37 of the record
         // The block's own values are written as raw integers, not metres: 1000,-2000,300 and not
         // 1.000. Bytes 15 to 18 stay zero and give the two zeros after -5.
         e[0] = 3;
         tessaro::store_le<int32_t>(e + 1, 1000);
         tessaro::store_le<int32_t>(e + 5, -2000);
         tessaro::store_le<int32_t>(e + 9, 300);
         tessaro::store_le<int16_t>(e + 13, -5);
         tessaro::store_le<uint16_t>(e + 19, 700);
         e[21] = 4;
         // Asks for more entries than the line takes. The count is not written itself, and the
         // golden line stops after the entry numbered 6.
         e[22] = 9;  // entries
         for (int k = 0; k < 9; ++k) {
           uint8_t* b = e + 23 + 28 * k;
           // Keeps the test from writing past the end of ext3_data, as nine entries of 28 bytes
           // after a 23-byte head need 275 bytes.
           if (23 + 28 * k + 28 > int(sizeof p.ext3_data)) break;
           // Number and first value change with k, so a wrong entry size shows at once: the third
           // entry must read 3,20,0,0,99,1.
           b[0] = uint8_t(k + 1);
           tessaro::store_le<int32_t>(b + 1, 10 * k);
           tessaro::store_le<uint32_t>(b + 13, 99);
           b[17] = 1;
         }
         return make_log_record(kLineStream, 17, kT, p);
       },
       "41,17,17,4.675,-0.250,0.250,2,975,100,0,na,na,na,0,na,EKF,3,1000,-2000,300,-5,0,0,700,4,"
       "1,0,0,0,99,1,0,0,0,0,2,10,0,0,99,1,0,0,0,0,3,20,0,0,99,1,0,0,0,0,4,30,0,0,99,1,0,0,0,0,"
       "5,40,0,0,99,1,0,0,0,0,6,50,0,0,99,1,0,0,0,0,ts32=123456,arr=1700000000000"},
      {"stationary beacon",
       [] {
         stream_beacon_position b{};
         b.address = 5;
         b.x_mm = 1000, b.y_mm = 2000, b.z_mm = -3000;
         return make_log_record(kLineStream, 18, kT, b);
       },
       "41,18,5,1.000,2.000,-3.000,0"},
      {"stationary beacon without coordinates",
       [] {
         stream_beacon_position b{};
         b.address = 5;
         // A non-zero value here turns the three coordinates into "na" and is written as the last
         // field.
         b.reserved = 1;
         return make_log_record(kLineStream, 2, kT, b);
       },
       "41,2,5,na,na,na,1"},
      {"raw distances: empty entries left out, na by flag",
       [] {
         raw_distances d{};
         d.address = 17;
         // The line gives 2, not this 3: it counts the entries written, and the one with address 0
         // is left out. The entry flagged 1 is kept and counted, with "na" for its distance.
         d.count = 3;
         d.distances[0] = {5, 4675, 0};
         d.distances[1] = {0, 1, 0};
         d.distances[2] = {6, 9, 1};
         auto r = make_log_record(kLineStream, 4, kT, d);
         // These two values are set by byte offset in the finished record. In the line they change
         // places: 12 first, then ts32=777.
         tessaro::store_le<uint32_t>(r.data.data() + 98, 777);
         tessaro::store_le<uint16_t>(r.data.data() + 107, 12);
         return r;
       },
       "41,4,17,2,5,4.675,6,na,12,ts32=777"},
      {"raw IMU, gyroscope unavailable",
       [] {
         raw_imu m{};
         auto r = make_log_record(kLineStream, 131, kT, m);
         // Gives -4 to 4 in order. The middle three, -1, 0 and 1, are the gyroscope's and must
         // come out as "na".
         for (int i = 0; i < 9; ++i) tessaro::store_le<int16_t>(r.data.data() + 2 * i, int16_t(i - 4));
         r.data[18] = 17;
         tessaro::store_le<uint32_t>(r.data.data() + 19, 5);
         r.data[23] = 6;
         tessaro::store_le<int64_t>(r.data.data() + 24, 1700000000001);
         r.data[32] = 1;
         // Written straight after the nine axis values, ahead of the 5 and 6 that stand before it
         // in the record.
         r.data[33] = 2;
         return r;
       },
       "41,131,17,-4,-3,-2,na,na,na,2,3,4,2,5,6,1700000000001"},
      {"IMU fusion, guard not handling: own stamp, no stg",
       [] {
         processed_imu f{};
         f.x_mm = 1000;
         f.quaternion[0] = 16384;
         f.address = 17;
         f.frame_counter = 7;
         f.timestamp_ms = 4242;
         // Written as 12, and it turns the two groups of three after the quaternion into "na"; the
         // next row has flags 0 and gets six zeros there.
         f.fusion_flags = 0x0C;
         // Written in decimal, as 53.
         f.fix_monitor = 0x35;
         f.heading_tenths_deg = 900;
         auto r = make_log_record(kLineStream, 133, kT, f);
         r.origin = 1;
         // The record's own arrival time wins over the context's now_ms, so the line ends in 500
         // and not 000.
         r.arrival_ms = 1700000000500;
         return r;
       },
       "41,133,17,1.000,0.000,0.000,16384,0,0,0,na,na,na,na,na,na,12,900,4242,53,7,-61,10,1,9,0,1,1,3,5,"
       "50,0,2,arr=1700000000500"},
      {"IMU fusion, guard result 1: stamp argument and stg last",
       [] {
         processed_imu f{};
         f.address = 3;
         // Must not appear in the line: the 5555 given as the record's stamp takes its place.
         f.timestamp_ms = 4242;
         auto r = make_log_record(kLineStream, 5, kT, f);
         r.stamp = 5555;
         r.guard = 1;
         return r;
       },
       "41,5,3,0.000,0.000,0.000,0,0,0,0,0,0,0,0,0,0,0,0,5555,0,0,-61,10,1,9,0,0,1,3,5,50,0,2,"
       "arr=1700000000000,stg=1"},
      {"telemetry",
       [] {
         telemetry m{};
         m.supply_mv = 3300;
         m.rssi_dbm = -70;
         m.address = 9;
         return make_log_record(kLineStream, 6, kT, m);
       },
       "41,6,9,3.300,-70"},
      {"quality with zone 0",
       [] {
         quality q{};
         q.address = 9;
         // The top bit is not part of the percentage: the byte holds 205 and the line says 77.
         q.quality_percent = 0x80 | 77;
         return make_log_record(kLineStream, 7, kT, q);
       },
       "41,7,9,77,na"},
      {"RHU telemetry without extra bytes",
       [] {
         rhu_telemetry m{};
         m.address = 1;
         m.supply_mv = 5000;
         m.work_time_s = 3600;
         m.rssi_register = 80;
         m.radio_rx_per_s = 40;
         m.pl_12 = 99;  // never written
         return make_log_record(kLineStream, 4374, kT, m);
       },
       "41,4374,1,5.000,3600,80,40,0,0,0,na,na,na,na,na,na,na"},
      {"fix batch text: one field per item",
       [] {
         log_record r;
         r.line_type = kLineStream;
         r.code = 137;
         r.time = kT;
         // Here commas do separate fields. The empty item stays as an empty field, and the line
         // feed is dropped so the text cannot break the line in two.
         r.text = "17,1.000,,x\ny";
         return r;
       },
       "41,137,17,1.000,,xy"},
      {"NMEA: commas cannot forge fields",
       [] {
         log_record r;
         r.line_type = kLineNmea;
         r.code = 4;
         r.time = kT;
         // Unlike the fix batch, this text is one field, so its commas become semicolons.
         r.text = "$GPGGA,1,2";
         return r;
       },
       "42,4,$GPGGA;1;2"},
      {"debug bytes kept whole", [] { return payload(kLineDebugBytes, 0, {1, 2, 255}); }, "45,1,2,255"},
      {"Wi-Fi status: name and address, RSSI 0 is na",
       [] {
         std::vector<uint8_t> p(70, 0);
         p[2] = 3;
         // Copies eight characters without a terminator; the zero-filled buffer ends the name. The
         // comma becomes a semicolon and the line ends vanish, leaving "Hall;5".
         std::memcpy(p.data() + 3, "Hall,\r\n5", 8);
         std::memcpy(p.data() + 35, "10.0.0.7", 8);
         return payload(kLineNetworkStatus, 0, p);
       },
       "46,na,3,Hall;5,10.0.0.7"},
      {"Wi-Fi status, not connected",
       [] {
         std::vector<uint8_t> p(70, 0);
         tessaro::store_le<int16_t>(p.data(), -55);
         // The name is in the bytes, but byte 2 is 0, so name and address are both written as
         // "na".
         std::memcpy(p.data() + 3, "Hall", 4);
         return payload(kLineNetworkStatus, 0, p);
       },
       "46,-55,0,na,na"},
      {"Wi-Fi scan, flags 0", [] { return payload(kLineNetworkStatus2, 0, std::vector<uint8_t>(20, 0)); },
       "52,na,0"},
      {"general event 4 writes nothing",
       [] { return payload(kLineGeneralEvent, 4, {4, 1, 2, 3, 4, 5, 6, 0}); }, "<none>"},
      {"hubrex telemetry", [] { return payload(kLineHubrexTelemetry, 0, {1, 2}); }, "50,1,2"},
      {"beacon event", [] { return payload(kLineBeaconEvent, 1, {9, 1}); }, "51,9,1"},
      {"tarnex beacon telemetry", [] { return payload(kLineTarnexTelemetry, 9, {9, 228, 12, 200}); },
       "55,9,228,12,200"},
      {"rovik log block",
       [] {
         stream_length_prefixed b{};
         // Two of the block's bytes are written, each padded to three digits: 7 becomes 007.
         b.length = 2;
         b.data[0] = 7;
         b.data[1] = 200;
         return make_log_record(kLineRovikLog, 2, kT, b);
       },
       "54,2,007,200"},
      {"rovik log block with no bytes",
       [] { return make_log_record(kLineRovikLog, 3, kT, stream_length_prefixed{}); }, "54,3"},
      {"fusion debug IA",
       [] {
         nt_imu_fusion_ia_debug d{};
         // The record carries 154 as its line type, yet the line goes out as type 41 with 154 as
         // its code.
         auto r = make_log_record(kLineFusionIaDebug, kLineFusionIaDebug, kT, d);
         r.data[0] = 8;
         // The last of the twelve values, so a shift in any field before it would move or change
         // the -900.
         tessaro::store_le<int16_t>(r.data.data() + 29, -900);
         return r;
       },
       "41,154,8,0,0,0,0,0,0,0,0,0,0,0,-900"},
  };
  for (const golden& g : cases) EXPECT_EQ(tail(g.make()), g.line) << g.what;
}

TEST(log_lines, fusion_debug_lines_have_their_value_counts) {
  struct row {
    int32_t line;
    size_t values;
  };
  for (row r : {row{kLineFusionNiaDebug, 83}, row{kLineFusionIaDebug, 12}, row{kLineFusionHf, 16}}) {
    log_record rec = payload(r.line, r.line, std::vector<uint8_t>(200, 0));
    log_item it;
    ASSERT_TRUE(build_log_item(rec, fixed_context(), it));
    // The five are time, user, type, code and address, so the three lines have 88, 17 and 21
    // fields.
    EXPECT_EQ(it.fields.size(), 5 + r.values) << r.line;  // common, code, address, values
  }
}

TEST(log_lines, arrival_column_switch_and_pump_arrival) {
  log_line_context c = fixed_context();
  // A pack's arrival time, once set, replaces now_ms; the fixed context leaves it unset.
  c.pack_arrival_ms = 1700000000999;
  EXPECT_EQ(tail(make_log_record(kLineStream, 17, kT, position()), c),
            "41,17,17,4.675,-0.250,0.250,2,975,100,0,na,na,na,0,na,ts32=123456,arr=1700000000999");
  // The column goes away altogether, with no empty field or trailing comma in its place.
  c.arrival_column = false;
  EXPECT_EQ(tail(make_log_record(kLineStream, 17, kT, position()), c),
            "41,17,17,4.675,-0.250,0.250,2,975,100,0,na,na,na,0,na,ts32=123456");
}

TEST(log_lines, byte_lists_are_kept_whole_past_255_characters) {
  std::vector<uint8_t> bytes(100, 255);
  log_item it = user_payload_item(kT, 4, bytes.data(), 0, 100);
  EXPECT_EQ(it.fields.size(), 4u + 100u);
  // Each 255 takes three characters and a comma, about 400 in all, well past the length at which a
  // short string would be cut.
  EXPECT_GT(it.csv_line().size(), 400u);
  for (int32_t line : {kLineHubrexTelemetry, kLineBeaconEvent, kLineTarnexTelemetry, kLineDebugBytes}) {
    log_item b;
    ASSERT_TRUE(build_log_item(payload(line, 0, bytes), fixed_context(), b));
    // One leading field fewer than the user payload's line: these types write no code.
    EXPECT_EQ(b.fields.size(), 3u + 100u) << line;
  }
}

TEST(log_lines, line_32_counts_from_the_previous_one_and_the_log_start) {
  // The log starts ten seconds before kT, and 0 means no earlier line. Each call updates the
  // clock, so the two items must be built in this order with the same object.
  modem49_clock clock{kT - 10.0 / 86400.0, 0};
  // Address 0 in the first entry leaves the list empty although beacon 3 follows it: the line goes
  // from the position straight to the closing 255.
  const std::vector<modem49_distance> none{{0, 1.5f}, {3, 2.0f}};
  log_item first = modem49_position_item(kT, clock, 7, 1.0f, 2.0f, 0.5f, none, 4, {1, 0, 0});
  EXPECT_EQ(first.csv_line(), std::to_string(datetime_to_unix_ms(kT)) + ",0,10000,7,1.000,2.000,0.500,255,4,1,0,0");
  const double t2 = kT + 0.25 / 86400.0;
  // A quarter of a second later: 250 ms since the previous line and 10250 since the start. This
  // line type carries no time stamp or user field in front.
  log_item second = modem49_position_item(t2, clock, 7, 1.0f, 2.0f, 0.5f, {{3, 2.0f}, {4, 0.25f}}, 0, {0, 0, 0});
  EXPECT_EQ(second.csv_line(),
            std::to_string(datetime_to_unix_ms(t2)) + ",250,10250,7,1.000,2.000,0.500,3,2.000,4,0.250,255,0,0,0,0");
}

TEST(log_lines, value_lines) {
  EXPECT_EQ(floorplan_link_item(kT, 2, "floor,2.png", 1.5f, -2.0f, 40.0f).fields.back(), "40.000");
  EXPECT_EQ(floorplan_link_item(kT, 2, "floor,2.png", 1.5f, -2.0f, 40.0f).fields[4], "floor;2.png");
  const log_item rtp = rtp_rovik_item(kT, 17, 1, 1.0, 2.25, -0.5);
  EXPECT_EQ(std::vector<std::string>(rtp.fields.begin() + 2, rtp.fields.end()),
            (std::vector<std::string>{"44", "17", "1", "1.000", "2.250", "-0.500"}));
  // Halves go to the nearest even integer, so 2.5 gives 2 while 3.5 gives 4, and -1.5 gives -2.
  log_item g = gyro_zero_item(kT, 17, {2.5, 3.5, -1.5});
  EXPECT_EQ(std::vector<std::string>(g.fields.begin() + 3, g.fields.end()),
            (std::vector<std::string>{"17", "2", "4", "-2"}));
  EXPECT_EQ(freeze_submap_item(kT, 3, true).fields.back(), "1");
  // An empty item leaves out even the time and user, which makes it a blank separator line.
  EXPECT_EQ(empty_item(kT).csv_line(), "");
}

// The time-reset diagnostics: decoders, texts, lines and the read-back.
TEST(tr_diag, timing_payloads_decode_with_their_signs) {
  // After the type byte 6 come little-endian fields of 2, 2, 2, 2, 4, 1 and 2 bytes, 16 in all.
  // The negative ones are there to catch a lost sign: FF FF is -1, a lone 80 is -128 and F6 FF is
  // -10.
  std::vector<uint8_t> p = {6, 10, 0, 20, 0, 0xFF, 0xFF, 3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x80, 0xF6, 0xFF};
  tr_timing_diag d;
  ASSERT_TRUE(decode_tr_timing_diag(p.data(), 16, d));
  EXPECT_EQ(tr_timing_diag_text(d),
            "wait_us=10,shift_us=20,err_us=-1,overrun_us=3,lost_ticks=-2,lost_delta=-128,rate_ppm=-10");
  EXPECT_FALSE(decode_tr_timing_diag(p.data(), 15, d));
  EXPECT_EQ(d.wait_us, 0);  // zeroed on refusal
  p[0] = 7;
  EXPECT_FALSE(decode_tr_timing_diag(p.data(), 16, d));
  p[0] = 6;
  // The same two bytes that mean -1 in err_us mean 65535 here, since a wait is unsigned.
  p[1] = p[2] = 0xFF;
  ASSERT_TRUE(decode_tr_timing_diag(p.data(), 16, d));
  EXPECT_EQ(d.wait_us, 65535);
  const log_item it = modem_time_diag_item(kT, d);
  // Time, user, line type and the payload type 6, then the seven name=value fields.
  EXPECT_EQ(it.fields.size(), 11u);
  EXPECT_EQ(it.fields[3], "6");
  EXPECT_EQ(it.fields[4], "wait_us=65535");
}

TEST(tr_diag, deferral_texts_and_causes) {
  struct row {
    uint8_t cause;
    const char* names;
  };
  // Names are listed from the lowest bit up: 0x0A has bits 1 and 3 set, giving EXCHANGE and then
  // WAKE_BURST.
  for (row r : {row{0, "none"}, row{0x0A, "EXCHANGE|WAKE_BURST"},
                row{0xFF, "EXT_PAUSE|EXCHANGE|RETRY|WAKE_BURST|ANYBODY_HOME|OTHER_PAUSE|OTHER|EXT_ABORTED"}})
    EXPECT_EQ(tr_defer_causes_text(r.cause), r.names);
  // The last byte holds two values: bit 0 is frozen, and bits 1 to 7 are the time since waking, so
  // FF gives 1 and 127.
  const uint8_t p[16] = {7, 0x0A, 5, 0, 0xE8, 0x03, 0xE8, 0x03, 255, 12, 0xF4, 0x01, 40, 3, 1, 0xFF};
  tr_defer_diag d;
  ASSERT_TRUE(decode_tr_defer_diag(p, 16, d));
  EXPECT_EQ(tr_defer_diag_text(d),
            "cause=0x0A,causes=EXCHANGE|WAKE_BURST,deferral_ms=5,elapsed_ms=1000,nominal_ms=1000,rq_id=255,"
            "rq_addr=12,ext_rq_us_delay_ms=500,exchange_timeout_ms_500k=40,lost_retry_max=3,"
            "wake_burst_tr_keep=1,frozen=1,since_wake_ms=127");
  uint8_t q[16] = {7};
  // Only bit 1 is set, which must read as not frozen and 1 ms, and not as 2.
  q[15] = 0x02;
  ASSERT_TRUE(decode_tr_defer_diag(q, 16, d));
  EXPECT_TRUE(tr_defer_diag_text(d).find(",frozen=0,since_wake_ms=1") != std::string::npos);
  // Four leading fields and thirteen name=value ones.
  EXPECT_EQ(modem_tr_defer_item(kT, d).fields.size(), 17u);
}

TEST(tr_diag, help_texts_continue_each_line_as_a_comment) {
  const std::string h = tr_defer_diag_help();
  // The first line has no ";" of its own, so whoever inserts the text has to write it. Later lines
  // bring theirs after each line end, which keeps the help a comment within the log header.
  EXPECT_EQ(h.rfind("    4\tcause=0x<hex>\t", 0), 0u);
  EXPECT_NE(h.find("\r\n;    15\tsince_wake_ms=<0..127>\tbits 1..7"), std::string::npos);
  EXPECT_EQ(h.substr(h.size() - 15), "an older modem)");  // no line end after the last
  EXPECT_NE(h.find("\"none\" when 0"), std::string::npos);
  EXPECT_NE(tr_timing_diag_help().find("\r\n;    10\trate_ppm=<ppm>\t"), std::string::npos);
}
