// The kubrel and Kubrel-2 payload records decoded from bytes written by hand: each record
// kind into the handler's getters, check-summed records refused on a wrong CRC, short
// records refused without a read past their end, what the robot control window, the map
// and the bench receive, the motors log, and the boot check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"
#include "tests/devices/link_fakes.h"
#include "tests/robots/kubrel/kubrel_fakes.h"
#include "tools/devsim/kubrel_records.h"

using namespace vz;
using kubrel_test::body;

namespace {

// The fixture points the clock, the kubrel links and the control window feed at its own members,
// so a test delivers a record and then looks at the handler's fields and at what the fakes
// received. The record builders hold one full layout per kind; a test varies it by chaining
// another setter, the later write winning. Handlers carry state from record to record, so table
// tests build new ones where cases must not affect each other, and keep the same one where the
// sequence itself is under test.
constexpr uint8_t kRobot = 14;

class kubrel_records : public testing::Test {
 protected:
  // The order matters: clock and links are in place before fresh() constructs the handlers, and
  // the previous feed is saved before it is replaced.
  void SetUp() override {
    // The lambda reads `now` at each call, so a test moves time by adding to the member and never
    // waits.
    mono_clock_hook() = [this] { return now; };
    reset_kubrel_program_state();
    kubrel_links() = {&map, &extras, &bench};
    saved_feed_ = robot_window_feed_link();
    robot_window_feed_link() = &feed;
    fresh();
  }
  // New handlers and empty recordings.
  void fresh() {
    // The handlers are built before the recordings are emptied, so whatever construction might
    // send does not count in a test.
    kubrel = std::make_unique<tkubrel_u10_payload>();
    kubrel2 = std::make_unique<tkubrel2_payload>();
    // Assignment keeps each fake at its address, so the pointers set in SetUp stay valid. It also
    // resets the answers, for example `controlled` to -1, so a test sets those after this call.
    feed = {};
    map = {};
    extras = {};
    bench = {};
  }
  void TearDown() override {
    robot_window_feed_link() = saved_feed_;
    reset_kubrel_links();
    reset_kubrel_program_state();
    // The hook holds a pointer to this fixture and must be gone before the fixture is destroyed.
    mono_clock_hook() = {};
  }
  // Returns the base type because the Kubrel-2 handler derives from the kubrel one; any model
  // other than kubrel2 gives the kubrel handler.
  tkubrel_u10_payload& handler(payload_class model) {
    return model == payload_class::kubrel2 ? *kubrel2 : *kubrel;
  }
  // The record as the payload area carries it (sender, length, record); the area ends
  // where the record does, so a read past the record is a read past the buffer.
  static void deliver(tuser_payload& h, const std::vector<uint8_t>& record, bool selected = false,
                      uint8_t address = kRobot) {
    auto area = std::make_unique<uint8_t[]>(record.size() + 2);
    area[0] = address;
    // Only the low eight bits fit here, so a record must stay within 255 bytes for this byte to
    // agree with the length passed as the last argument.
    area[1] = uint8_t(record.size());
    std::copy(record.begin(), record.end(), area.get() + 2);
    // The code is read back from the record, low byte first: 01 31 gives 0x3101. A record of fewer
    // than two bytes throws here, before the handler is reached.
    const uint16_t code = uint16_t(record.at(0) | record.at(1) << 8);
    h.on_payload(address, code, area.get(), int32_t(record.size() + 2), 4, selected, int32_t(record.size()));
  }
  // Frames a body under its code and sends it through the overload above, with kRobot as the
  // sender.
  static void deliver(tuser_payload& h, uint16_t code, const body& b, bool selected = false) {
    deliver(h, devsim::robot_record(code, b.bytes), selected);
  }

  // In seconds, as the tests on three-second and fifteen-second rules use it. The start value is
  // well above zero, so times can be moved back without turning negative.
  double now = 5000;
  kubrel_test::recording_feed feed;
  kubrel_test::recording_map map;
  kubrel_test::recording_extras extras;
  kubrel_test::recording_bench bench;
  std::unique_ptr<tkubrel_u10_payload> kubrel;
  std::unique_ptr<tkubrel2_payload> kubrel2;

 private:
  robot_window_feed* saved_feed_ = nullptr;
};

// The status record of either model: sensors, flags and the power and motion fields.
body status_record() {
  // The setters return a reference to the temporary, so std::move is what lets the result take
  // over its bytes instead of copying them. Speeds at 32 and 34 are thousandths, 250 giving 0.25;
  // the path lengths at 36 and 38 are hundredths, 1234 giving 12.34 and -99 giving -0.99.
  return std::move(body(45)
                       .i16(0, 0x2123)   // sensor 1: status 2, distance 0x123
                       .i16(22, 0x0050)  // sensor 12: status 0, distance 80
                       .u8(24, 0x05)
                       .u8(25, 7)
                       .u8(26, 118)     // 11.8 V
                       .i16(27, -150)   // -1.5 A
                       .u8(29, 42)      // Kubrel-2: 4.2
                       .u8(30, uint8_t(-20))
                       .u8(31, 30)
                       .i16(32, 250)
                       .i16(34, -250)
                       .i16(36, 1234)
                       .i16(38, -99)
                       .i16(40, 1234)   // x 12.34 m
                       .u8(42, 0x90)    // tracking interrupted, bit 7
                       .i16(43, -500)); // y -5 m
}

body movement_record() {
  // Positions are in hundredths: 150 and -250 at 35 and 37 give 1.5 and -2.5. Threshold and
  // distance count in steps of 0.02 m, so 25 is 0.5 m and 20 is 0.4 m. A yaw above 180 wraps to
  // the negative side: 350 - 360 = -10.
  return std::move(body(45)
                       .u8(25, 3)
                       .u8(26, 4)    // path item 4
                       .u8(27, 10)   // of 10
                       .u8(28, 0x66)
                       .u8(29, 3)    // obstacle by sensor 3
                       .u8(30, 25)   // threshold 0.5 m
                       .u8(31, 20)   // distance 0.4 m
                       .i16(32, 350) // yaw: -10
                       .u8(34, 30)
                       .i16(35, 150)
                       .i16(37, -250)
                       .i16(39, 777)   // kubrel: target x; Kubrel-2: odometry x raw
                       .i16(41, -333)
                       .i16(43, 12));
}

body extended_record(uint8_t selector) {
  // The two models read the same bytes differently: the word at 10 is the third gyro value for the
  // Kubrel-2 but the first imu_median value for the kubrel, whose other two come from 41 and 43.
  // The selector at 38 governs the word at 39: with 1 the kubrel case keeps 0xBEEF as program
  // checksum, with 0 the Kubrel-2 case stays at -1.
  return std::move(body(45)
                       .i16(0, 11)
                       .i16(2, 12)
                       .i16(4, 13)
                       .i16(6, 440)  // kubrel: odometry x; Kubrel-2: gyro X
                       .i16(8, -220)
                       .i16(10, 16)
                       .u8(12, 1)
                       .u8(13, 9)
                       .u8(14, 6)
                       .u8(15, 8)
                       .i16(31, 1250)  // deviation 12.5
                       .u8(33, 50)     // Kubrel-2: (500 + 1500) / 1000 = 2
                       .i16(34, 271)
                       .i16(36, 37)
                       .u8(38, selector)
                       .i16(39, 0xBEEF)
                       .i16(41, -41)
                       .i16(43, 43));
}

// `check` takes the base type so that one table serves both models; a check of Kubrel-2 fields has
// to cast down first.
struct decode_case {
  const char* name;
  payload_class model;
  uint16_t code;
  body record;
  std::function<void(const tkubrel_u10_payload&)> check;
};

TEST_F(kubrel_records, each_record_kind_lands_in_the_getters) {
  // Shared by the two status cases: the models agree on these fields and differ at offset 29 only
  // as far as this table checks.
  const auto both_status = [](const tkubrel_u10_payload& h) {
    EXPECT_EQ(h.range_sensors[0].distance, 0x123);
    EXPECT_EQ(h.range_sensors[0].status, 2);
    EXPECT_EQ(h.range_sensors[11].distance, 80);
    // Sensor numbers start at 1 while the array starts at 0, so the last of the twelve sits at
    // index 11.
    EXPECT_EQ(h.range_sensors[11].number, 12);
    EXPECT_EQ(h.get_status_code(), 7);
    EXPECT_FLOAT_EQ(h.supply_voltage, 11.8f);
    EXPECT_FLOAT_EQ(h.supply_current, -1.5f);
    EXPECT_EQ(h.left_power, -20);
    EXPECT_EQ(h.right_power, 30);
    EXPECT_FLOAT_EQ(h.get_left_speed(), 0.25f);
    EXPECT_FLOAT_EQ(h.get_right_speed(), -0.25f);
    EXPECT_TRUE(h.is_tracking_interrupted());
    EXPECT_TRUE(h.get_flag_bit7());
    float x = 0, y = 0, z = 1;
    EXPECT_TRUE(h.get_position(x, y, z));
    EXPECT_FLOAT_EQ(x, 12.34f);
    EXPECT_FLOAT_EQ(y, -5.0f);
  };
  std::vector<decode_case> cases;
  cases.push_back({"kubrel status", payload_class::kubrel, 0x3101, status_record(), [&](const tkubrel_u10_payload& h) {
                     both_status(h);
                     EXPECT_FLOAT_EQ(h.bus_voltage, 0) << "the kubrel does not read offset 29";
                   }});
  cases.push_back({"Kubrel-2 status", payload_class::kubrel2, 0x3121, status_record(),
                   [&](const tkubrel_u10_payload& h) {
                     both_status(h);
                     EXPECT_FLOAT_EQ(h.bus_voltage, 4.2f);
                   }});
  cases.push_back({"kubrel movement", payload_class::kubrel, 0x3102, movement_record(),
                   [](const tkubrel_u10_payload& h) {
                     EXPECT_EQ(h.get_path_item_index(), 4);
                     EXPECT_EQ(h.get_path_item_total(), 10);
                     EXPECT_EQ(h.further_state, 0x66);
                     EXPECT_FLOAT_EQ(h.ultrasound_yaw, -10);
                     EXPECT_EQ(h.wanted_speed, 30);
                     EXPECT_FLOAT_EQ(h.deviation_angle, 12);
                     float x, y, z;
                     h.get_position(x, y, z);
                     EXPECT_FLOAT_EQ(x, 1.5f);
                     EXPECT_FLOAT_EQ(y, -2.5f);
                     h.get_target_position(x, y, z);
                     EXPECT_FLOAT_EQ(x, 7.77f);
                     EXPECT_FLOAT_EQ(y, -3.33f);
                     std::string text;
                     h.get_obstacle_text(text);
                     EXPECT_EQ(text, "Obstable by lidar 3 on distance 0.40 meters is closer than 0.50 meters");
                   }});
  cases.push_back({"Kubrel-2 movement", payload_class::kubrel2, 0x3122, movement_record(),
                   [](const tkubrel_u10_payload& h) {
                     float x, y, z;
                     h.get_odometry_position(x, y, z);
                     EXPECT_FLOAT_EQ(x, 7.77f);
                     EXPECT_FLOAT_EQ(y, -3.33f);
                     h.get_target_position(x, y, z);
                     // Offsets 39 and 41 went to the odometry for this model, so the target must
                     // remain at its initial zero.
                     EXPECT_EQ(x, 0);
                     EXPECT_EQ(y, 0);
                     EXPECT_TRUE(h.has_data());
                   }});
  cases.push_back({"kubrel extended", payload_class::kubrel, 0x3103, extended_record(1),
                   [](const tkubrel_u10_payload& h) {
                     EXPECT_EQ(h.imu_noise, (std::array<int16_t, 3>{11, 12, 13}));
                     float x, y, z;
                     h.get_odometry_position(x, y, z);
                     EXPECT_FLOAT_EQ(x, 4.4f);
                     EXPECT_FLOAT_EQ(y, -2.2f);
                     EXPECT_EQ(h.imu_median, (std::array<int16_t, 3>{16, -41, 43}));
                     EXPECT_EQ(h.get_status_code(), 9);
                     EXPECT_EQ(h.get_path_item_index(), 6);
                     EXPECT_FLOAT_EQ(h.deviation_angle, 12.5f);
                     EXPECT_FLOAT_EQ(h.get_heading(), 271);
                     EXPECT_FLOAT_EQ(h.kept_tenth, 3.7f);
                     EXPECT_EQ(h.get_stored_program_checksum(), 0xBEEF);
                   }});
  cases.push_back({"Kubrel-2 extended, no checksum selected", payload_class::kubrel2, 0x3123, extended_record(0),
                   [](const tkubrel_u10_payload& h) {
                     // The cast has no run-time check; it holds because this row's model makes
                     // handler() return the Kubrel-2 object.
                     const auto& k2 = static_cast<const tkubrel2_payload&>(h);
                     EXPECT_EQ(k2.accel, (std::array<int16_t, 3>{11, 12, 13}));
                     EXPECT_EQ(k2.gyro, (std::array<int16_t, 3>{440, -220, 16}));
                     // The byte counts in tens: 50 * 10 + 1500 = 2000, divided by 1000.
                     EXPECT_FLOAT_EQ(k2.cpu_voltage, 2);
                     // The same word that the kubrel divides by ten into 3.7 is taken here
                     // unscaled.
                     EXPECT_FLOAT_EQ(k2.imu_lock_level, 37);
                     EXPECT_EQ(h.get_stored_program_checksum(), -1);
                     EXPECT_FLOAT_EQ(h.get_heading(), 271);
                   }});
  // An item also vouches for its successor: storing item 5 sets predecessor_valid on item 6, while
  // item 5 still lacks a predecessor because item 4 never came.
  cases.push_back({"path item", payload_class::kubrel, 0x3104, std::move(body(30).u8(0, 5).u8(10, 8)),
                   [](const tkubrel_u10_payload& h) {
                     EXPECT_TRUE(h.path_items[5].valid);
                     EXPECT_EQ(h.path_items[5].item[10], 8);
                     EXPECT_TRUE(h.path_items[6].predecessor_valid);
                     EXPECT_FALSE(h.path_items[5].predecessor_valid);
                   }});
  // Index 250 lies outside the table. The record still counts as taken, but neither an entry nor a
  // successor flag may be written.
  cases.push_back({"path item out of the table", payload_class::kubrel2, 0x3124, std::move(body(30).u8(0, 250)),
                   [](const tkubrel_u10_payload& h) {
                     for (const auto& e : h.path_items) EXPECT_FALSE(e.valid || e.predecessor_valid);
                   }});
  // Code 255 at offset 25 shortens the record: 26 bytes are enough where other codes need 45, and
  // the voltage behind them keeps its old value, here 0. The word 0x1040 splits into status 1 and
  // distance 0x040.
  cases.push_back({"Kubrel-2 status with code 255 ends after the sensors", payload_class::kubrel2, 0x3121,
                   std::move(body(26).i16(0, 0x1040).u8(24, 3).u8(25, 255)),
                   [](const tkubrel_u10_payload& h) {
                     EXPECT_EQ(h.range_sensors[0].distance, 0x040);
                     EXPECT_EQ(h.status_flags_a, 3);
                     EXPECT_EQ(h.get_status_code(), 255);
                     EXPECT_FLOAT_EQ(h.supply_voltage, 0);
                   }});
  for (decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    // New handlers for each case let the counters below be compared with plain 1 and 0.
    fresh();
    tkubrel_u10_payload& h = handler(c.model);
    deliver(h, c.code, c.record);
    EXPECT_EQ(h.records_taken, 1);
    EXPECT_EQ(h.records_refused, 0);
    c.check(h);
  }
}

TEST_F(kubrel_records, the_factory_gives_each_model_its_handler) {
  auto k = make_user_payload(payload_class::kubrel);
  auto k2 = make_user_payload(payload_class::kubrel2);
  // This cast would succeed for a Kubrel-2 handler as well, since it derives from this class; the
  // descriptor byte checked below is what tells the two apart.
  ASSERT_NE(dynamic_cast<tkubrel_u10_payload*>(k.get()), nullptr);
  ASSERT_NE(dynamic_cast<tkubrel2_payload*>(k2.get()), nullptr);
  EXPECT_EQ(k2->kind(), payload_class::kubrel2);
  EXPECT_EQ(k->get_model_descriptor()[8], kModelKubrel);
  EXPECT_EQ(k2->get_model_descriptor()[8], kModelKubrel2);
  // Only the Kubrel-2 keeps the range sensor alarms file.
  EXPECT_EQ(k->files.find(kFileRangeAlarms), nullptr);
  EXPECT_NE(k2->files.find(kFileRangeAlarms), nullptr);
  // The Kubrel-2 has no data until its first movement record; the kubrel starts at item 0.
  EXPECT_FALSE(k2->has_data());
  EXPECT_TRUE(k->has_data());
  // A run start also gives the Kubrel-2 data, but only for a while: 2.5 seconds later, with no
  // movement record in between, has_data() is false again.
  k2->on_run_started();
  EXPECT_TRUE(k2->has_data());
  now += 2.5;
  EXPECT_FALSE(k2->has_data());
}

TEST_F(kubrel_records, a_check_summed_record_is_taken_only_whole_and_intact) {
  // The record is laid out as two code bytes, one length byte, the body and a two-byte CRC.
  const std::vector<uint8_t> good = devsim::checked_robot_record(0x3161, status_record().bytes);
  deliver(*kubrel2, good);
  EXPECT_EQ(kubrel2->records_taken, 1);
  EXPECT_FLOAT_EQ(kubrel2->supply_voltage, 11.8f);
  EXPECT_FLOAT_EQ(kubrel2->x, 12.34f);

  struct spoil {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
  };
  // Index 3 + 26 is the voltage byte at body offset 26, behind code and length. deliver() computes
  // the outer length from the spoiled bytes, so the outer frame is consistent in each case and the
  // refusal has to come from the record's own length or CRC.
  const spoil spoils[] = {
      {"a flipped body byte", [](std::vector<uint8_t>& r) { r[3 + 26] ^= 0x01; }},
      {"a flipped CRC byte", [](std::vector<uint8_t>& r) { r.back() ^= 0x80; }},
      {"a length past the record", [](std::vector<uint8_t>& r) { r[2] = uint8_t(r[2] + 4); }},
      {"a length too short for a CRC", [](std::vector<uint8_t>& r) { r[2] = 2; }},
      {"the CRC cut off", [](std::vector<uint8_t>& r) { r.resize(r.size() - 2); }},
  };
  for (const spoil& s : spoils) {
    SCOPED_TRACE(s.name);
    // The spoiled records carry 10.0 V against the 11.8 V already stored, so a value taken from a
    // refused record would show.
    std::vector<uint8_t> bad = devsim::checked_robot_record(0x3161, status_record().u8(26, 100).bytes);
    s.change(bad);
    // One handler serves all five cases and its counter keeps growing, so each case compares with
    // the count just before it.
    const int32_t refused = kubrel2->records_refused;
    deliver(*kubrel2, bad);
    EXPECT_EQ(kubrel2->records_refused, refused + 1);
    EXPECT_FLOAT_EQ(kubrel2->supply_voltage, 11.8f);
  }
  // The kubrel knows no check-summed codes.
  deliver(*kubrel, good);
  EXPECT_EQ(kubrel->records_taken, 0);
}

TEST_F(kubrel_records, a_short_record_is_refused_and_changes_nothing) {
  struct short_case {
    payload_class model;
    uint16_t code;
    size_t length;  // one byte short of what the record needs
  };
  // Code 0x3121 appears twice for its two lengths: 44 is one short of the full record, 25 is one
  // short of the form with code 255, whose code byte sits at offset 25.
  const short_case cases[] = {
      {payload_class::kubrel, 0x3101, 44}, {payload_class::kubrel, 0x3102, 44}, {payload_class::kubrel, 0x3103, 44},
      {payload_class::kubrel, 0x3104, 29}, {payload_class::kubrel2, 0x3121, 44}, {payload_class::kubrel2, 0x3121, 25},
      {payload_class::kubrel2, 0x3123, 13}, {payload_class::kubrel2, 0x3124, 29}, {payload_class::kubrel2, 0x3126, 14},
      {payload_class::kubrel2, 0x3127, 14}, {payload_class::kubrel2, 0x3129, 2},  {payload_class::kubrel2, 0x3128, 0},
  };
  for (const short_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << std::dec << c.length);
    fresh();
    tkubrel_u10_payload& h = handler(c.model);
    body b(c.length);
    // The filler runs from 0x41 to 0x54. It is never 0, so a field taken from a short record would
    // differ from the zeros expected below, and never 255, so no record passes for the shortened
    // status form.
    for (size_t i = 0; i < c.length; ++i) b.u8(i, uint8_t(0x41 + i % 20));
    // A bench record must open with 7, 1 to be recognised; without this the length check would not
    // be what is tested.
    if (c.code == 0x3127 && c.length >= 3) b.u8(0, 7).u8(1, 1).u8(2, 1);
    deliver(h, c.code, b);
    EXPECT_EQ(h.records_taken, 0);
    EXPECT_EQ(h.records_refused, 1);
    EXPECT_FLOAT_EQ(h.supply_voltage, 0);
    EXPECT_EQ(h.range_sensors[0].distance, 0);
    EXPECT_EQ(h.motors_log.count(), 0u);
    // Nothing may be passed on either: the device list hears of power only from a status record
    // that was accepted.
    EXPECT_TRUE(map.powers.empty());
  }
}

TEST_F(kubrel_records, the_controlled_robot_feeds_the_window_unless_its_telemetry_is_fresh) {
  struct feed_case {
    const char* name;
    int32_t controlled;
    bool fresh;
    size_t samples, labels;
  };
  // The columns show two separate conditions: the labels need only the controlled robot, while
  // samples and statuses also need the window's own telemetry to be stale.
  const feed_case cases[] = {
      {"controlled", kRobot, false, 1, 1},
      {"controlled, the window's own telemetry is fresh", kRobot, true, 0, 1},
      {"another robot controlled", kRobot + 1, false, 0, 0},
      {"none controlled", -1, false, 0, 0},
  };
  for (const feed_case& c : cases) {
    SCOPED_TRACE(c.name);
    // This also sets `fresh` back to false, so the case's value has to be assigned afterwards.
    feed = {};
    map.controlled = c.controlled;
    map.powers.clear();
    feed.fresh = c.fresh;
    // A new handler per case keeps the voltage of one case from being smoothed into the next.
    kubrel2 = std::make_unique<tkubrel2_payload>();
    // The movement record goes first because it supplies the wanted speed and the deviation angle;
    // the sample sent on the status record combines them with the status fields.
    deliver(*kubrel2, 0x3122, movement_record());
    deliver(*kubrel2, 0x3121, status_record());
    EXPECT_EQ(feed.samples.size(), c.samples);
    EXPECT_EQ(feed.statuses.size(), c.samples);
    EXPECT_EQ(feed.labels.size(), c.labels);
    if (!feed.samples.empty()) {
      const robot_telemetry_sample& s = feed.samples[0];
      EXPECT_EQ(s.robot_address, kRobot);
      EXPECT_FLOAT_EQ(s.left_path_m, 12.34f);
      EXPECT_FLOAT_EQ(s.right_path_m, -0.99f);
      EXPECT_FLOAT_EQ(s.left_speed, 0.25f);
      EXPECT_EQ(s.left_motor_power, -20);
      // The raw 30 of the movement record reaches the sample as 0.3, though the handler's own
      // wanted_speed keeps 30.
      EXPECT_FLOAT_EQ(s.wanted_speed, 0.3f);
      EXPECT_EQ(s.flags, 0x90);
      EXPECT_FLOAT_EQ(s.deviation_yaw, 12);
      EXPECT_FLOAT_EQ(feed.statuses[0].supply_voltage, 11.8f);
    }
    if (!feed.labels.empty()) {
      // The speeds arrive in hundredths here: 0.25 becomes 25.
      EXPECT_EQ(feed.labels[0], (std::array<float, 5>{11.8f, -20, 30, 25, -25}));
    }
  }
  // Every status record reaches the device list, controlled or not.
  ASSERT_EQ(map.powers.size(), 1u);
  // The list was cleared for each case, so this one entry comes from the last case, in which no
  // robot was controlled. The movement record added none.
  EXPECT_EQ(map.powers[0].address, kRobot);
  EXPECT_DOUBLE_EQ(map.powers[0].capacity, 81);  // 11.8 V on the discharge table, rounded
  EXPECT_EQ(map.powers[0].bits, 0x90);
}

TEST_F(kubrel_records, battery_capacity_and_voltage_smoothing) {
  EXPECT_DOUBLE_EQ(kubrel2_battery_capacity(12.50), 100);
  // Voltages between two table points are interpolated, so a capacity need not be a whole number
  // here; the device list gets it rounded.
  EXPECT_NEAR(kubrel2_battery_capacity(11.18), 47.5, 1e-9);
  EXPECT_DOUBLE_EQ(kubrel2_battery_capacity(9.0), 0);
  // The table's lower end: 9.52 V is already empty, and lower voltages stay at 0 instead of going
  // negative. In the same way 12.30 V is already full and 12.50 V stays at 100.
  EXPECT_DOUBLE_EQ(kubrel2_battery_capacity(9.52), 0);
  EXPECT_DOUBLE_EQ(kubrel2_battery_capacity(12.30), 100);
  // Between 9.52 V at 0 and 10.53 V at 5 the result is 5 * 0.48 / 1.01, about 2.38.
  EXPECT_NEAR(kubrel2_battery_capacity(10.0), 5.0 * (10.0 - 9.52) / (10.53 - 9.52), 1e-9);
  EXPECT_DOUBLE_EQ(kubrel_battery_capacity(11.0), 75);
  EXPECT_DOUBLE_EQ(kubrel_battery_capacity(12.5), 100);
  EXPECT_DOUBLE_EQ(kubrel_battery_capacity(7.0), 0);

  // The Kubrel-2 smooths a small step, takes a large one; the kubrel takes every value.
  const std::vector<std::pair<uint8_t, float>> steps = {{110, 11.0f}, {113, 11.06f}, {116, 11.6f}};
  for (const auto& [tenths, expected] : steps) {
    deliver(*kubrel2, 0x3121, status_record().u8(26, tenths));
    deliver(*kubrel, 0x3101, status_record().u8(26, tenths));
    EXPECT_NEAR(kubrel2->supply_voltage, expected, 1e-5) << int(tenths);
    EXPECT_NEAR(kubrel->supply_voltage, tenths / 10.0f, 1e-5);
  }
}

TEST_F(kubrel_records, bench_sensor_states_follow_the_readings_during_a_test) {
  struct state_case {
    uint8_t before;
    int32_t sensor;
    uint16_t word;
    uint8_t after;
  };
  // A sensor under test starts at 255. The limits differ by sensor: number 4 turns from 3 to 0
  // between words 5 and 6, number 5 between 30 and 31. States 0 and 3 hold against a later word in
  // the rows that start there, whereas state 1 still moves on to 3 when the word becomes 0.
  const state_case cases[] = {
      {255, 4, 5, 3},        {255, 5, 5, 3},       {255, 4, 6, 0},   {255, 5, 30, 3}, {255, 5, 31, 0},
      {255, 7, 0x0005, 3},   {255, 2, 0xF000, 1},  {255, 2, 0x1001, 2}, {0, 2, 0x1001, 0}, {3, 2, 0xF123, 3},
      {1, 2, 0x0000, 3},
  };
  for (const state_case& c : cases)
    EXPECT_EQ(kubrel_bench_sensor_state(c.before, c.sensor, c.word), c.after)
        << int(c.before) << " sensor " << c.sensor << " word " << c.word;

  // A bench test (kind 2, step 1) marks every sensor under test; the next status record
  // settles them and the visible bench hears each record's states.
  deliver(*kubrel2, 0x3127, std::move(body(29).u8(0, 7).u8(1, 1).u8(2, 2).u8(3, 1).i16(4, 500)));
  EXPECT_TRUE(kubrel2->bench_running);
  EXPECT_EQ(kubrel2->bench_states[0], 255);
  ASSERT_EQ(bench.live.size(), 1u);
  EXPECT_EQ(bench.live[0][0], 500);
  // Sensor n has its word at offset 2 * (n - 1), so 6 and 8 belong to sensors 4 and 5. A word of 5
  // is within the limit of both and gives state 3.
  deliver(*kubrel2, 0x3121, status_record().i16(6, 5).i16(8, 5));  // sensors 4 and 5 at 5
  ASSERT_FALSE(bench.states.empty());
  EXPECT_EQ(kubrel2->bench_states[3], 3);
  EXPECT_EQ(kubrel2->bench_states[4], 3);
  EXPECT_EQ(kubrel2->bench_states[0], 2);  // sensor 1 reports status 2
  // Step 7 ends the test; texts reach the bench to their first zero.
  deliver(*kubrel2, 0x3127, std::move(body(29).u8(0, 7).u8(1, 1).u8(2, 2).u8(3, 7)));
  EXPECT_FALSE(kubrel2->bench_running);
  body text(40);
  // The text starts at offset 4. Its ten characters end at 13, and the zeroed rest of the body
  // supplies the terminator at 14.
  text.u8(0, 7).u8(1, 1).u8(2, 6).u8(3, 9);
  const std::string said = "LIDAR 4 ok";
  for (size_t i = 0; i < said.size(); ++i) text.u8(4 + i, uint8_t(said[i]));
  deliver(*kubrel2, 0x3127, text);
  ASSERT_EQ(bench.texts.size(), 1u);
  EXPECT_EQ(bench.texts[0], said);
  // A bench record of another frame is not taken.
  deliver(*kubrel2, 0x3127, std::move(body(29).u8(0, 6).u8(1, 1).u8(2, 2).u8(3, 1)));
  // Still the single entry from step 1: neither the step 7 record nor the one that opens with 6
  // added live values.
  EXPECT_EQ(bench.live.size(), 1u);
}

TEST_F(kubrel_records, motors_log_samples_and_texts_reach_the_window_of_the_controlled_robot) {
  map.controlled = kRobot;
  // Fifteen bytes is the least a sample may have; fourteen are refused in the short record test.
  body sample(15);
  sample.i32(0, 1000).u8(4, 2).u8(6, 5).u8(7, uint8_t(-5)).i16(8, 100).i16(10, -100);
  deliver(*kubrel2, 0x3126, sample);
  ASSERT_EQ(kubrel2->motors_log.count(), 1u);
  body text(12);
  const std::string line = "motor stall";
  // A length byte precedes the characters: 11 for this line, which fills the twelve-byte body
  // exactly and leaves no terminator.
  text.u8(0, uint8_t(line.size()));
  for (size_t i = 0; i < line.size(); ++i) text.u8(1 + i, uint8_t(line[i]));
  deliver(*kubrel2, 0x3128, text);
  ASSERT_EQ(kubrel2->motors_log.count(), 2u);
  // Samples and texts share one list in order of arrival, so the text is the second entry.
  EXPECT_EQ(kubrel2->motors_log.items()[1].text, line);
  // The window was shown the log after each of the two records, first with one entry and then with
  // two.
  EXPECT_EQ(feed.motor_logs_shown, (std::vector<size_t>{1, 2}));
  // The kubrel takes samples too; a robot not controlled keeps its log to itself.
  map.controlled = 3;
  // Code 0x3106 is the kubrel's counterpart of 0x3126. Each handler has its own log, so the count
  // starts at 1 again.
  deliver(*kubrel, 0x3106, sample);
  EXPECT_EQ(kubrel->motors_log.count(), 1u);
  EXPECT_EQ(feed.motor_logs_shown.size(), 2u);
}

TEST_F(kubrel_records, a_network_status_record_goes_to_the_log_with_its_two_texts) {
  body b(20);
  b.i16(0, 0x0102).u8(2, 7);
  // The zero is added as a character because a string literal would end at it. It separates the
  // two texts; the zeros left in the body end the second one.
  const std::string texts = std::string("wlan0") + '\0' + "up";
  for (size_t i = 0; i < texts.size(); ++i) b.u8(3 + i, uint8_t(texts[i]));
  deliver(*kubrel2, 0x3129, b);
  ASSERT_EQ(extras.network.size(), 1u);
  // 0x0102 is printed in decimal as 258.
  EXPECT_EQ(extras.network[0], "14:258:7:wlan0|up");
  // A text cut by the record's end keeps what arrived.
  body cut(6);
  // Three characters fill the body to its last byte, so the first text has no terminator and the
  // second is empty. Reading must stop at the record's length, not look for a zero.
  cut.i16(0, 1).u8(2, 0).u8(3, 'a').u8(4, 'b').u8(5, 'c');
  deliver(*kubrel2, 0x3129, cut);
  EXPECT_EQ(extras.network.back(), "14:1:0:abc|");
}

TEST_F(kubrel_records, obstacles_are_posted_after_each_record_and_path_items_draw_the_path) {
  deliver(*kubrel2, 0x3122, movement_record());
  ASSERT_EQ(map.messages.size(), 1u);
  EXPECT_EQ(map.messages[0],
            "Robot 14 lidars info:Obstable by lidar 3 on distance 0.40 meters is closer than 0.50 meters /5 #" +
                std::to_string(0x1158B8));
  // The obstacle from the movement record is kept in the handler, so a record that brings nothing
  // new repeats the message.
  deliver(*kubrel2, 0x3125, body(4));  // an ignored record still posts
  EXPECT_EQ(map.messages.size(), 2u);
  // Sensor 0 means no obstacle. It clears the kept one, and the count stays at 2.
  deliver(*kubrel2, 0x3122, movement_record().u8(29, 0));
  EXPECT_EQ(map.messages.size(), 2u);

  // Item 3 of kind 8 from (100, 200) / 100 / scale along 45 degrees.
  body item(30);
  // The factor is about 0.00104: 9615 comes out as 9.9996 and -19231 as -20.0002. Whole counts
  // cannot hit the round values exactly, hence the tolerance of 1e-3 below.
  item.u8(0, 3).u8(10, 8).i32(11, 9615).i32(19, 9615).i32(23, -19231).i16(27, 45);
  deliver(*kubrel, 0x3104, item);
  ASSERT_EQ(extras.paths.size(), 1u);
  ASSERT_EQ(extras.paths[0].size(), 1u);
  EXPECT_NEAR(extras.paths[0][0].x, 10.0, 1e-3);
  EXPECT_NEAR(extras.paths[0][0].y, -20.0, 1e-3);
  EXPECT_NEAR(extras.paths[0][0].length, 10.0, 1e-3);
  EXPECT_FLOAT_EQ(extras.paths[0][0].angle, 45);
  // Item 3 had marked item 4 as having a predecessor; clearing the path must drop that mark too.
  kubrel->clear_path_points();
  EXPECT_FALSE(kubrel->path_items[4].predecessor_valid);
  // The item itself is still delivered, but no second path may be sent once the extras report the
  // path as built.
  extras.built = true;
  deliver(*kubrel, 0x3104, item);
  EXPECT_EQ(extras.paths.size(), 1u) << "a path marked built is left alone";
}

TEST_F(kubrel_records, the_extended_record_of_the_selected_robot_feeds_the_imu_windows) {
  testsupport::device_events_cleared cleared;
  std::vector<std::array<float, 3>> accels;
  std::vector<std::array<int16_t, 3>> gyros;
  std::vector<int32_t> addresses;
  // The callback writes to the three vectors above by reference, so it must not be called after
  // this test ends.
  device_events().selected_robot_imu.add(
      "imu windows", [&](int32_t address, const std::array<float, 3>& a, const std::array<int16_t, 3>& g) {
        addresses.push_back(address);
        accels.push_back(a);
        gyros.push_back(g);
      });
  deliver(*kubrel2, 0x3123, extended_record(0), true);
  ASSERT_EQ(accels.size(), 1u);
  EXPECT_EQ(addresses[0], kRobot);
  // Acceleration is scaled by 0.061 per count before it is sent, while the gyro values go out raw.
  EXPECT_FLOAT_EQ(accels[0][0], 11 * 0.061f);
  EXPECT_EQ(gyros[0], (std::array<int16_t, 3>{440, -220, 16}));
  // The same record without the selected flag must leave the count at 1: selection, not the
  // controlled robot, opens this path.
  deliver(*kubrel2, 0x3123, extended_record(0), false);
  EXPECT_EQ(accels.size(), 1u);
}

TEST_F(kubrel_records, mounted_beacons_stand_across_the_robot_ahead_of_its_point) {
  struct beacon_case {
    const char* name;
    float heading, forward, drawn;
    std::array<float, 4> expected;  // left x, y, right x, y
  };
  // Half of the 0.27 spacing: each beacon stands this far to one side of the centre line.
  const float h = 0.135f;
  // From the point (1, 2), heading 0 runs along x, so the left beacon has the larger y: 2.135
  // against 1.865. At 90 the robot faces along y and left is the smaller x, 0.865. Drawn at 0.54
  // the ratio to the spacing is 2, the extra shift is 2 * 0.135 * 3 - 0.135 = 0.675, and x becomes
  // 2.175.
  const beacon_case cases[] = {
      {"heading east", 0, 0.5f, 0.1f, {1.5f, 2 + h, 1.5f, 2 - h}},
      {"heading north", 90, 0.5f, 0.1f, {1 - h, 2.5f, 1 + h, 2.5f}},
      // Drawn larger than their spacing, they move forward by (m / s) h 3 - h.
      {"drawn large", 0, 0.5f, 0.54f, {1 + 0.5f + 2 * h * 3 - h, 2 + h, 1 + 0.5f + 2 * h * 3 - h, 2 - h}},
  };
  for (const beacon_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = mounted_beacon_points(1, 2, c.heading, 0.27f, c.forward, c.drawn);
    EXPECT_NEAR(p[0][0], c.expected[0], 1e-5);
    EXPECT_NEAR(p[0][1], c.expected[1], 1e-5);
    EXPECT_NEAR(p[1][0], c.expected[2], 1e-5);
    EXPECT_NEAR(p[1][1], c.expected[3], 1e-5);
  }
}

TEST_F(kubrel_records, the_boot_check_moves_the_last_status_back_once) {
  now += 30;  // the settings activity of construction lies behind
  // Even a record whose content is ignored counts as a sign of life and sets the last status time.
  deliver(*kubrel2, 0x3125, body(4));
  EXPECT_DOUBLE_EQ(kubrel2->get_last_status_time(), now);
  // Without a mark the check reports nothing and must leave the time alone.
  EXPECT_FALSE(kubrel2->take_boot_check());
  EXPECT_DOUBLE_EQ(kubrel2->get_last_status_time(), now);
  kubrel2->set_boot_check_mark();
  now += 1;
  EXPECT_TRUE(kubrel2->take_boot_check());
  // The fifteen seconds are taken from the time of the last record, not from the present; the
  // record is one second old, so the result lies 16 seconds back.
  EXPECT_DOUBLE_EQ(kubrel2->get_last_status_time(), now - 1 - 15);
  // The first call used up the mark. A second shift would bring the robot closer to being reported
  // silent.
  EXPECT_FALSE(kubrel2->take_boot_check());
  int32_t seconds = 0;
  EXPECT_TRUE(kubrel2->get_silence_countdown(seconds));
  // The countdown starts at 60 and sees 16 seconds of silence, the real second plus the shift,
  // which leaves 44.
  EXPECT_EQ(seconds, 60 - 16);
}

TEST_F(kubrel_records, status_bit_0_counts_as_held_after_three_seconds) {
  // The builder's flags are 0x05, with bit 0 set, so the first record clears the bit and the
  // second gives a definite moment at which it rises.
  deliver(*kubrel2, 0x3121, status_record().u8(24, 0));
  deliver(*kubrel2, 0x3121, status_record().u8(24, 1));
  EXPECT_FALSE(kubrel2->is_status_bit0_held());
  // Time alone completes the hold; no further record is needed. One record with the bit clear ends
  // it at once.
  now += 3.5;
  EXPECT_TRUE(kubrel2->is_status_bit0_held());
  deliver(*kubrel2, 0x3121, status_record().u8(24, 0));
  EXPECT_FALSE(kubrel2->is_status_bit0_held());
}

}  // namespace

namespace {

TEST_F(kubrel_records, range_sectors_sit_on_the_robots_outline_and_the_obstacle_sensor_alarms) {
  // The movement record carries the range words as well. 0x3100 splits into status 3 and distance
  // 0x100 = 256, and offset 29 names sensor 4 as the obstacle.
  deliver(*kubrel2, 0x3122, movement_record().i16(6, 0x3100).u8(29, 4));  // sensor 4: status 3, 256
  // C1 rear left, C2 rear right, C3 front right, C4 front left.
  std::vector<robot_corner> corners = {{0, 0}, {2, 0}, {2, 10}, {0, 10}};
  std::vector<robot_range_sector> sectors;
  kubrel2->get_range_sectors(sectors, corners);
  ASSERT_EQ(sectors.size(), 12u);
  // The outline is 2 wide and 10 long, so the expected points are fractions of its edges: sensor 2
  // at 0.9 of the left side is (0, 9), sensor 3 at 0.1 of the front is (0.2, 10), sensor 4 a
  // quarter of the way from P2 to P1 is (0.5, 7). Direction 0 is ahead, negative is left, positive
  // is right and 180 is behind.
  struct sector_case {
    size_t sensor;
    float x, y, direction;
  };
  // P1 = 0.3 C2 + 0.7 C3 = (2, 7), P2 = 0.3 C1 + 0.7 C4 = (0, 7).
  const sector_case cases[] = {
      {1, 0, 7, -90},   {2, 0, 9, -70},  {3, 0.2f, 10, -20}, {4, 0.5f, 7, kRangeSensorDownward},
      {5, 0.5f, 10, 0}, {6, 1.5f, 10, 0}, {7, 1.5f, 7, kRangeSensorDownward}, {8, 1.8f, 10, 20},
      {9, 2, 9, 70},    {10, 2, 7, 90},   {11, 1.5f, 0, 180}, {12, 0.5f, 0, 180},
  };
  for (const sector_case& c : cases) {
    const robot_range_sector& s = sectors[c.sensor - 1];
    EXPECT_NEAR(s.base[0], c.x, 1e-5) << c.sensor;
    EXPECT_NEAR(s.base[1], c.y, 1e-5) << c.sensor;
    EXPECT_FLOAT_EQ(s.direction_deg, c.direction) << c.sensor;
    EXPECT_EQ(s.sensor, int32_t(c.sensor));
    // Only the sensor named by the movement record raises the alarm; a range status of its own is
    // reported separately.
    EXPECT_EQ(s.alarm, c.sensor == 4) << c.sensor;
  }
  EXPECT_FLOAT_EQ(sectors[3].distance, 256);
  EXPECT_EQ(sectors[3].status, 3);
  // Without the four corners there is nothing to draw.
  corners.resize(3);
  // The vector still holds twelve sectors from the first call, so this also proves that old ones
  // are removed when the outline is incomplete.
  kubrel2->get_range_sectors(sectors, corners);
  EXPECT_TRUE(sectors.empty());
}

}  // namespace
