// User payload records from the coordinates pack's area: each is logged and forwarded,
// kept in its sender's history, and handed to the sender's handler, whose class follows
// the record's type code.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/util/bytes.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"

using namespace vz;

namespace {

// A handler that records what it was given.
class probe_payload : public tuser_payload {
 public:
  struct call {
    uint8_t address;
    uint16_t code;
    int32_t body_start, n;
    bool selected;
    std::vector<uint8_t> body;
  };
  void on_payload(uint8_t a, uint16_t c, const uint8_t* data, int32_t capacity, int32_t start, bool sel,
                  int32_t n) override {
    // n counts the two type code bytes too, so the body ends at start + n - 2: with start 4 and n
    // 5 the end is 7 and bytes 4 to 6 are the body.
    const int32_t end = std::min(capacity, start + n - 2);
    // The max keeps the range from running backwards: n below 2 puts end before start, and the
    // body then comes out empty. The bytes are copied because the caller's area does not outlive
    // the call.
    calls.push_back({a, c, start, n, sel, std::vector<uint8_t>(data + start, data + std::max(start, end))});
  }
  std::vector<call> calls;
};

// Stands in for the program's device list. The fixture must set list before a record arrives,
// since lookups go through it unchecked; selected and robot stay null until a test sets them.
struct fake_devices : robot_device_list {
  trobots_list* list = nullptr;
  trobot_vodudoduz_parameters* selected = nullptr;
  trobot_vodudoduz_parameters* robot = nullptr;  // the robot each device carries
  std::vector<int32_t> read_all_robots;
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
  // Selection is by identity: the very record object has to be the selected one, an equal address
  // is not enough.
  bool is_selected(const trobot_vodudoduz_parameters& d) override { return &d == selected; }
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters&) override { return robot; }
  void read_all(trobot_vodudoduz_parameters& r) override { read_all_robots.push_back(r.radio_address); }
};

struct fake_outputs : payload_outputs {
  std::vector<std::string> lines;
  // Prints the capacity and then n bytes from start in decimal. For forwarded records these begin
  // with the type code, so code 0x4242 shows as "66 66" ahead of the body.
  void note(const char* kind, uint8_t a, const uint8_t* area, int capacity, int start, int n) {
    std::string s = std::string(kind) + " " + std::to_string(a) + " cap " + std::to_string(capacity) + ":";
    for (int i = start; i < start + n; ++i) s += " " + std::to_string(area[i]);
    lines.push_back(s);
  }
  void log_user_payload(uint8_t a, const uint8_t* area, int c, int s, int n) override { note("log", a, area, c, s, n); }
  void output_user_payload(uint8_t a, const uint8_t* area, int c, int s, int n) override {
    note("out", a, area, c, s, n);
  }
};

struct fake_imu_lock : imu_lock_slot {
  std::vector<std::pair<uint8_t, int16_t>> values;
  std::array<uint8_t, 3> status{};
  // Values pile up, so their count tells how many records got through; status holds only the
  // latest call's bytes. The time argument is ignored.
  void set_imu_lock(double, uint8_t a, int16_t v, const std::array<uint8_t, 3>& s) override {
    values.push_back({a, v});
    status = s;
  }
};

// The area as the pack carries it: sender, N, the type code, the body.
std::vector<uint8_t> area_of(uint8_t sender, uint16_t code, std::vector<uint8_t> body) {
  // The filler is not zero, so a reader that runs past the record picks up visible garbage instead
  // of a harmless 0.
  std::vector<uint8_t> area(kPayloadAreaCapacity, 0xCC);  // what an earlier record left
  area[0] = sender;
  // N covers the type code and the body but not the sender or itself: a body of three bytes gives
  // N = 5. The code follows with its low byte first.
  area[1] = uint8_t(body.size() + 2);
  area[2] = uint8_t(code & 0xFF);
  area[3] = uint8_t(code >> 8);
  std::copy(body.begin(), body.end(), area.begin() + 4);
  return area;
}

}  // namespace

class user_payload_records : public ::testing::Test {
 protected:
  // The links and the monitor outlive a single test, so they are reset here as well as at the end;
  // otherwise histories or handlers' links of an earlier test would show up in this one. The
  // payload link is set before the list is built, because a fresh list is expected to carry plain
  // handlers already.
  user_payload_records() {
    reset_device_links();
    device_links().payloads = &payloads;
    list = std::make_unique<trobots_list>();
    devices.list = list.get();
    robot_links().devices = &devices;
    robot_links().outputs = &outputs;
    robot_links().imu_lock = &imu;
    payload_monitor() = {};
  }
  // The links point at members of this fixture. This body runs before the members are destroyed,
  // so no link is left pointing at a dead object.
  ~user_payload_records() override {
    reset_robot_links();
    reset_device_links();
    payload_monitor() = {};
  }
  // One record through the area, the filled length as the pack gives it.
  void arrive(uint8_t sender, uint16_t code, std::vector<uint8_t> body = {}) {
    const std::vector<uint8_t> area = area_of(sender, code, body);
    // The filled length is N + 2: sender, N, two code bytes and the body, so 7 for a body of
    // three.
    handle_user_payload_area(area.data(), kPayloadAreaCapacity, int32_t(body.size() + 4));
  }
  // Empty both for an address without a device and for a device without a handler, which keeps "no
  // handler" apart from the plain one.
  std::optional<payload_class> class_at(int a) {
    trobot_vodudoduz_parameters* d = list->device(a);
    return d && d->user_payload ? std::optional<payload_class>(d->user_payload->kind()) : std::nullopt;
  }

  // Declared ahead of the list and so destroyed after it: the list's records never outlast the
  // object that was linked as their payload maker.
  record_payloads payloads;
  std::unique_ptr<trobots_list> list;
  fake_devices devices;
  fake_outputs outputs;
  fake_imu_lock imu;
};

TEST_F(user_payload_records, every_record_gets_a_plain_handler_and_the_type_code_picks_the_class) {
  ASSERT_EQ(class_at(5), payload_class::plain);
  // The rows share device 5 and run in order, so each starts from the handler its predecessor
  // left. The codes that select nothing only prove something because they follow the 0x3202 row.
  // Model 0 is expected for the classes that are not robots.
  struct row {
    uint16_t code;
    payload_class cls;
    uint8_t model;
    bool kubrel;
  } rows[] = {
      {0x3001, payload_class::q58, kModelQ58, false},       {0x3005, payload_class::q58, kModelQ58, false},
      {0x3101, payload_class::kubrel, kModelKubrel, true},  {0x3106, payload_class::kubrel, kModelKubrel, true},
      {0x3121, payload_class::kubrel2, kModelKubrel2, true}, {0x3129, payload_class::kubrel2, kModelKubrel2, true},
      {0x3161, payload_class::kubrel2, kModelKubrel2, true}, {0x3163, payload_class::kubrel2, kModelKubrel2, true},
      {0x3167, payload_class::kubrel2, kModelKubrel2, true}, {0x3201, payload_class::rovik_info, 0, false},
      {0x3202, payload_class::imu_lock, 0, false},
      // Codes next to the ranges select nothing: the handler stays what the row above left.
      {0x3006, payload_class::imu_lock, 0, false},          {0x3100, payload_class::imu_lock, 0, false},
      {0x3107, payload_class::imu_lock, 0, false},          {0x312A, payload_class::imu_lock, 0, false},
      {0x3162, payload_class::imu_lock, 0, false},          {0x3203, payload_class::imu_lock, 0, false},
  };
  for (const row& r : rows) {
    arrive(5, r.code, {1});
    ASSERT_EQ(class_at(5), r.cls) << std::hex << r.code;
    // Taken anew for each row: the reference dies when a later record replaces the handler.
    const tuser_payload& h = *list->device(5)->user_payload;
    const model_descriptor d = h.get_model_descriptor();
    EXPECT_EQ(d[8], r.model) << std::hex << r.code;
    EXPECT_EQ(d[2], 1);
    EXPECT_EQ(get_u32_at(d.data(), 4), 0u);
    EXPECT_EQ(h.is_kubrel_model(), r.kubrel) << std::hex << r.code;
  }
  EXPECT_EQ(class_at(6), payload_class::plain);  // other devices keep theirs
}

TEST_F(user_payload_records, a_handler_lives_while_its_class_is_sent_and_is_replaced_on_a_change) {
  arrive(5, 0x3001);
  // Holding this pointer keeps the old handler alive after its replacement, so a new one cannot
  // land at the same address and the comparisons below stay meaningful.
  std::shared_ptr<tuser_payload> first = list->device(5)->user_payload;
  first->files.add(kFileRobotProgram);  // state the handler keeps
  arrive(5, 0x3003);
  EXPECT_EQ(list->device(5)->user_payload, first);
  arrive(5, 0x7777);  // unknown: kept
  EXPECT_EQ(list->device(5)->user_payload, first);
  arrive(5, 0x3121);
  EXPECT_NE(list->device(5)->user_payload, first);
  // The replacement starts with no files: nothing is carried over from the handler before it.
  EXPECT_EQ(list->device(5)->user_payload->files.find(kFileRobotProgram), nullptr);
  arrive(5, 0x3001);
  EXPECT_EQ(class_at(5), payload_class::q58);
  arrive(5, 0x3202);  // a robot handler gives way to the IMU-lock handler
  EXPECT_EQ(class_at(5), payload_class::imu_lock);
}

TEST_F(user_payload_records, the_robot_factory_has_the_carried_robot_read_again) {
  // Set before the record arrives, since the reread happens while the plain handler is being
  // replaced by the kubrel one.
  devices.robot = list->robot(3);
  arrive(5, 0x3101);
  EXPECT_EQ(devices.read_all_robots, (std::vector<int32_t>{list->robot(3)->radio_address}));
  arrive(5, 0x3102);  // same class: nothing again
  arrive(5, 0x3202);  // the info factory does not
  EXPECT_EQ(devices.read_all_robots.size(), 1u);
}

TEST_F(user_payload_records, a_record_is_logged_forwarded_and_handed_to_the_handler_with_its_body) {
  auto probe = std::make_shared<probe_payload>();
  list->device(9)->user_payload = probe;
  devices.selected = list->device(9);
  // 0x4242 selects no class, so the probe stays in place for both records.
  arrive(9, 0x4242, {10, 20, 30});
  arrive(9, 0x4242);  // type code only
  ASSERT_EQ(probe->calls.size(), 2u);
  EXPECT_EQ(probe->calls[0].address, 9);
  EXPECT_EQ(probe->calls[0].code, 0x4242);
  EXPECT_EQ(probe->calls[0].body_start, 4);
  EXPECT_EQ(probe->calls[0].n, 5);
  EXPECT_TRUE(probe->calls[0].selected);
  EXPECT_EQ(probe->calls[0].body, (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(probe->calls[1].n, 2);
  EXPECT_TRUE(probe->calls[1].body.empty());
  EXPECT_EQ(outputs.lines, (std::vector<std::string>{"log 9 cap 127: 66 66 10 20 30", "out 9 cap 127: 66 66 10 20 30",
                                                     "log 9 cap 127: 66 66", "out 9 cap 127: 66 66"}));
}

TEST_F(user_payload_records, areas_that_do_not_hold_their_record_are_dropped_before_anything_happens) {
  auto probe = std::make_shared<probe_payload>();
  list->device(9)->user_payload = probe;
  // A record needs N + 2 filled bytes. The third row has N = 3 and so needs 5 but gets 4; in the
  // last, N = 200 exceeds both the capacity of 4 and the stated length of 127.
  struct row {
    const char* name;
    std::vector<uint8_t> area;
    int32_t capacity, length;
  } rows[] = {
      {"nothing filled", {9, 2, 1, 0}, 127, 0},
      {"one byte", {9, 2, 1, 0}, 127, 1},
      {"N + 1 equal to the length", {9, 3, 1, 0, 0}, 127, 4},
      {"N past the area", std::vector<uint8_t>(4, 200), 4, 127},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> area = r.area;
    // Pads the buffer to the stated capacity, so the handler may look anywhere within it without
    // leaving the vector.
    area.resize(size_t(std::max(r.capacity, 4)), 0);
    handle_user_payload_area(area.data(), r.capacity, r.length);
    EXPECT_TRUE(probe->calls.empty()) << r.name;
    EXPECT_TRUE(outputs.lines.empty()) << r.name;
  }
  EXPECT_EQ(payload_monitor().history(9), nullptr);
}

TEST_F(user_payload_records, a_record_too_short_for_a_type_code_leaves_the_handler_alone) {
  arrive(5, 0x3001);
  // N = 1: area[3] still holds a byte of an earlier record; it is no type code.
  std::vector<uint8_t> area = area_of(5, 0x3121, {});
  // Lowers N from 2 to 1, and the length passed is 3 to match, so the record is well formed but
  // holds half a code.
  area[1] = 1;
  handle_user_payload_area(area.data(), kPayloadAreaCapacity, 3);
  EXPECT_EQ(class_at(5), payload_class::q58);
  EXPECT_EQ(outputs.lines.size(), 4u);  // still logged and forwarded
  // 256 ends each record in the history. No byte can have that value, which is why the history is
  // kept in 16-bit values.
  EXPECT_EQ(*payload_monitor().history(5), (std::vector<uint16_t>{0x01, 0x30, 256, 0x21, 256}));
}

TEST_F(user_payload_records, a_sender_without_a_record_is_logged_and_kept_but_reaches_no_handler) {
  // Address 255 has no device record in the list, yet its history is kept by address alone.
  arrive(255, 0x3001, {1});
  EXPECT_EQ(outputs.lines.size(), 2u);
  EXPECT_EQ(*payload_monitor().history(255), (std::vector<uint16_t>{0x01, 0x30, 1, 256}));
}

TEST_F(user_payload_records, the_imu_lock_value_goes_to_the_stream_slot_with_the_sender) {
  // Low byte first: 0xF830 is 63536, which as a signed 16-bit value is 63536 - 65536 = -2000.
  arrive(14, kImuLockCode, {0x30, 0xF8});  // -2000
  ASSERT_EQ(imu.values.size(), 1u);
  EXPECT_EQ(imu.values[0], (std::pair<uint8_t, int16_t>{14, -2000}));
  EXPECT_EQ(imu.status, (std::array<uint8_t, 3>{255, 255, 255}));
  // The filler after the code would read as 0xCCCC, or -13108, and add a second value.
  arrive(14, kImuLockCode);  // no value in the record: the bytes past it are not read as one
  EXPECT_EQ(imu.values.size(), 1u);
}

TEST_F(user_payload_records, a_device_without_a_handler_is_never_given_one) {
  // Both codes below would pick a class, one from each factory, but a missing handler is not
  // filled in.
  list->device(8)->user_payload.reset();
  arrive(8, 0x3121);
  arrive(8, 0x3202);
  EXPECT_EQ(list->device(8)->user_payload, nullptr);
}

TEST_F(user_payload_records, the_history_keeps_its_length_past_the_limit_dropping_the_oldest_values) {
  // A monitor of its own, apart from the shared one the fixture resets.
  user_payload_monitor m;
  const uint8_t record[3] = {1, 2, 3};
  // 2500 records of 3 bytes and their end marks: 10000 values.
  for (int i = 0; i < 2500; ++i) m.append(4, record, 3);
  ASSERT_EQ(m.history(4)->size(), 10000u);
  const uint8_t next[2] = {0xAA, 0xBB};
  // Two bytes and their end mark make 10003 values, so three must go from the front.
  m.append(4, next, 2);
  const std::vector<uint16_t>& v = *m.history(4);
  ASSERT_EQ(v.size(), 10000u);
  // The oldest three values dropped out: the first record's bytes, not its end mark.
  EXPECT_EQ(std::vector<uint16_t>(v.begin(), v.begin() + 2), (std::vector<uint16_t>{256, 1}));
  EXPECT_EQ(std::vector<uint16_t>(v.end() - 4, v.end()), (std::vector<uint16_t>{256, 0xAA, 0xBB, 256}));
  EXPECT_EQ(m.history(5), nullptr);
}

TEST_F(user_payload_records, the_monitor_shows_the_selected_senders_records_and_pause_takes_nothing_in) {
  user_payload_monitor& m = payload_monitor();
  arrive(9, 0x3201, {0xAB});  // collected while the window is closed
  list->set_selected_device(list->device(9));
  EXPECT_EQ(m.shown_address, list->device(9)->radio_address);
  EXPECT_EQ(m.caption(), "User payload data: N9");
  EXPECT_EQ(m.memo, "01 32 AB \n");
  // From here the memo has to follow arriving records, while the first line came from the stored
  // history when the device was selected.
  m.visible = true;
  arrive(9, 0x3201, {0x0F});
  arrive(10, 0x3201, {0x0F});  // another sender: not shown
  EXPECT_EQ(m.memo, "01 32 AB \n01 32 0F \n");
  m.paused = true;
  arrive(9, 0x3202, {1, 0});
  EXPECT_EQ(class_at(9), payload_class::rovik_info);  // the handlers see nothing either
  // Two records of three bytes, each with its end mark, make 8; the paused one would have made it
  // 12.
  EXPECT_EQ(m.history(9)->size(), 8u);
  m.paused = false;
  // Clears the shown sender only. Its history stays present but empty, and that of sender 10 keeps
  // its 4 values.
  m.clear();
  EXPECT_EQ(m.memo, "");
  EXPECT_TRUE(m.history(9)->empty());
  EXPECT_EQ(m.history(10)->size(), 4u);
  // Address 0 stands for no sender, so the caption loses its number.
  m.show_address(0);
  EXPECT_EQ(m.caption(), "User payload data");
}
