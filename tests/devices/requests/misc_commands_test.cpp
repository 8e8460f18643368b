// The numbered commands that run sequences: which portions of a device's defaults go
// out, in which order, where a sequence stops, what is told afterwards, and that an
// EXT-USB unit's own port is chosen again before every later exchange of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/util/program_folder.h"
#include "devices/devsim_queue_fixture.h"
#include "devices/links/device_events.h"
#include "devices/request_fixture.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/defaults_fake.h"
#include "support/sim_port.h"
#include "support/temp_folder.h"
#include "tools/devsim/command_registers.h"

using namespace vz;
using testsupport::describe;
using testsupport::fake_defaults;

namespace {

constexpr uint8_t kBeacon = 30;
constexpr uint8_t kLumetor4 = 56;
constexpr uint8_t kImuVariant = 22;
constexpr uint8_t kModem = 48;
constexpr uint8_t kRobot = 10;

// The item with the device stood in for: every exchange is logged in the shared
// order of events, and the test says which parts the device refuses.
class recorded_misc : public trobot_async_write_misc_commands {
 public:
  recorded_misc(trobot_vodudoduz_parameters* d, std::vector<std::string>& events)
      : trobot_async_write_misc_commands(d), events_(events) {}

  std::vector<misc_command> sent;
  std::vector<uint8_t> sent_to;
  std::set<std::string> refused;  // described parts the device refuses
  int64_t now_ms = 0;
  bool mask_answer = true;

  std::vector<std::string> parts(bool with_id = false) const {
    std::vector<std::string> out;
    for (const auto& c : sent) out.push_back(describe(c, with_id));
    return out;
  }

 protected:
  uint8_t write_part(uint8_t a, misc_command& part) override {
    sent.push_back(part);
    sent_to.push_back(a);
    events_.push_back("write " + describe(part));
    return refused.count(describe(part)) ? 0 : 1;
  }
  uint8_t read_updates(uint8_t, updates_mask& mask) override {
    events_.push_back("updates");
    mask.words[0] = 0x33;
    return 1;
  }
  uint8_t read_routed(routed_devices_list2& list) override {
    events_.push_back("routed");
    list.count = 2;
    return 1;
  }
  uint8_t read_devices_mask(mask_devices_and_submaps& mask) override {
    events_.push_back("mask");
    mask.words[0] = 0x66;
    return mask_answer ? 1 : 0;
  }
  void settle(double seconds) override {
    std::ostringstream s;
    s << "settle " << seconds;
    events_.push_back(s.str());
  }
  int64_t unix_ms_now() override { return now_ms; }

 private:
  std::vector<std::string>& events_;
};

std::vector<std::string> trace_lines() {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::read_file(program_file("_def_trace.txt")));
  for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 9 ? line.substr(9) : line);
  return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const auto& l : lines) {
    if (l == wanted) return true;
  }
  return false;
}

misc_command command_of(uint8_t code, uint8_t first = 0) {
  misc_command c{};
  c.code = code;
  c.args[0] = first;
  return c;
}

struct shown {
  std::string text;
  int seconds;
  uint32_t colour;
};

// Devices are named "unit <address>".
struct named_rows : record_rows_stand_in {
  std::string display_name(const trobot_vodudoduz_parameters& d) override {
    return "unit " + std::to_string(d.radio_address);
  }
};

// Each port choice is an event "port <name>".
struct recording_port : tessaro_port {
  std::vector<std::string>& events;
  explicit recording_port(std::vector<std::string>& e) : events(e) {}
  void select_port_single_exchange(const std::array<uint8_t, 16>& name) override {
    const char* text = reinterpret_cast<const char*>(name.data());
    events.push_back("port " + std::string(text, strnlen(text, name.size())));
  }
};

// The map window's information list and its left and right panels.
struct map_lists : map_view_stand_in {
  std::vector<shown>& info;
  std::vector<shown>& left;
  std::vector<shown>& right;
  map_lists(std::vector<shown>& i, std::vector<shown>& l, std::vector<shown>& r)
      : info(i), left(l), right(r) {}
  void info_message(const std::string& t, int s, uint32_t c) override { info.push_back({t, s, c}); }
  void left_panel_message(const std::string& t, int s, uint32_t c) override { left.push_back({t, s, c}); }
  void right_panel_message(const std::string& t, int s, uint32_t c) override { right.push_back({t, s, c}); }
};

}  // namespace

class misc_commands : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    std::remove(program_file("_def_trace.txt").c_str());
    defaults = std::make_shared<fake_defaults>();
    events.clear();
    info.clear();
    left.clear();
    right.clear();
    device_link_set& links = device_links();
    links.defaults = defaults.get();
    links.rows = &rows;
    links.port = &port;
    links.map_view = &map;
  }

  trobot_vodudoduz_parameters* device(int address, uint8_t type, uint8_t variant = 0, int32_t firmware = 8400) {
    auto* d = awake(address, type);
    d->variant = variant;
    d->firmware_major = uint8_t(firmware / 1000);
    d->firmware_minor = uint8_t(firmware / 10 % 100);
    d->firmware_build = firmware % 10;
    d->mark_identification_read();
    return d;
  }
  // Runs one command through the queue to its finish.
  void run(recorded_misc& item, const misc_command& c, bool all_devices = false) {
    ASSERT_TRUE(item.start(all_devices, c));
    drain();
  }

  std::shared_ptr<fake_defaults> defaults = std::make_shared<fake_defaults>();
  std::vector<std::string> events;
  std::vector<shown> info, left, right;
  named_rows rows;
  recording_port port{events};
  map_lists map{info, left, right};
};

// A beacon's default settings: modes, ultrasound, misc, IMU (and EKF on new enough
// lumetor-4 firmware) each only after the one before went through; the gradient
// portions that exist whatever each gave; the distance calibration only after a good
// gradient step; then the radio whatever that gave, the second block first on IMU
// variants.
TEST_F(misc_commands, beacon_defaults_go_in_order_and_stop_where_a_step_fails) {
  using parts = std::vector<std::string>;
  struct beacon_case {
    const char* name;
    uint8_t type, variant;
    int32_t firmware;
    std::set<int> provided;
    std::set<std::string> refused;
    parts expected;
    bool ok;
  };
  const std::set<int> plain = {1, 2, 3, 4, 14, 16};
  const beacon_case cases[] = {
      {"all good", kBeacon, 0, 8400, plain, {}, {"34:1", "34:2", "34:3", "34:4", "34:14", "34:radio0"}, true},
      {"ultrasound refused", kBeacon, 0, 8400, plain, {"34:2"}, {"34:1", "34:2"}, false},
      {"IMU refused", kBeacon, 0, 8400, plain, {"34:4"}, {"34:1", "34:2", "34:3", "34:4"}, false},
      {"lumetor-4 at 8466: no EKF", kLumetor4, 0, 8466, plain, {}, {"34:1", "34:2", "34:3", "34:4", "34:14", "34:radio0"},
       true},
      {"lumetor-4 above 8466: EKF", kLumetor4, 0, 8467, plain, {},
       {"34:1", "34:2", "34:3", "34:4", "34:16", "34:14", "34:radio0"}, true},
      {"EKF refused", kLumetor4, 0, 8467, plain, {"34:16"}, {"34:1", "34:2", "34:3", "34:4", "34:16"}, false},
      {"gradient sent whatever the one before gave", kBeacon, 0, 8400, {1, 2, 3, 4, 8, 13, 14}, {"34:8"},
       {"34:1", "34:2", "34:3", "34:4", "34:8", "34:13", "34:14", "34:radio0"}, true},
      {"failed gradient skips calibration, not radio", kBeacon, 0, 8400, {1, 2, 3, 4, 8, 9, 14}, {"34:9"},
       {"34:1", "34:2", "34:3", "34:4", "34:8", "34:9", "34:radio0"}, true},
      {"calibration refused, radio still sent", kBeacon, 0, 8400, plain, {"34:14"},
       {"34:1", "34:2", "34:3", "34:4", "34:14", "34:radio0"}, true},
      {"radio refused", kBeacon, 0, 8400, plain, {"34:radio0"},
       {"34:1", "34:2", "34:3", "34:4", "34:14", "34:radio0"}, false},
      {"IMU variant: second block first", kLumetor4, kImuVariant, 8400, plain, {"34:radio1"},
       {"34:1", "34:2", "34:3", "34:4", "34:14", "34:radio1", "34:radio0"}, true},
      {"modes portion missing", kBeacon, 0, 8400, {2, 3, 4, 14}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    defaults->provided = c.provided;
    auto* d = device(5, c.type, c.variant, c.firmware);
    recorded_misc item(d, events);
    item.refused = c.refused;
    run(item, command_of(34));
    EXPECT_EQ(item.parts(), c.expected);
    EXPECT_EQ(item.ok, c.ok);
    for (const auto& m : item.sent) {
      if (describe(m).find("radio") != std::string::npos) {
        EXPECT_EQ(m.args[0], 0);            // not applied at once
        EXPECT_EQ(m.args[1], m.args[3]);    // the block number in the sub-index byte
      }
    }
    EXPECT_EQ(d->ultrasound_read, !c.ok);  // identification read again after success
    EXPECT_EQ(info.size(), c.ok ? 1u : 0u);
    if (c.ok) {
      EXPECT_EQ(info[0].text, "\"Default\" was applied to beacon n5");
      EXPECT_EQ(info[0].colour, 0xFF0000u);
    }
  }
}

TEST_F(misc_commands, beacon_defaults_trace_each_step) {
  defaults->provided = {1, 2, 3, 4, 14};
  auto* d = device(5, kBeacon);
  recorded_misc item(d, events);
  item.refused = {"41:14"};
  run(item, command_of(41));
  const std::vector<std::string> expected = {"apply dev 5 begin", "modes ok=TRUE",  "us ok=TRUE",
                                             "misc ok=TRUE",      "imu ok=TRUE",    "graduir/abc ok=TRUE",
                                             "distcal ok=FALSE",  "radio ok=TRUE", "CONFIRMED dev 5"};
  EXPECT_EQ(trace_lines(), expected);
  EXPECT_EQ(item.sent.front().code, 41);  // every portion goes out under the code given
}

// Keeping the radio: its block is written back as it is, no radio portion goes out and
// the result is that of the steps before; the one-shot option after a firmware update
// also shows a note, and is cleared however the sequence ended.
TEST_F(misc_commands, beacon_defaults_keep_the_radio_when_asked) {
  struct keep_case {
    const char* name;
    bool keep, once;
    std::set<std::string> refused;
    bool ok;
  };
  for (const auto& c : {keep_case{"keep option", true, false, {}, true},
                        keep_case{"once after an update", false, true, {}, true},
                        keep_case{"once, calibration refused", false, true, {"34:14"}, false},
                        keep_case{"once, modes refused", false, true, {"34:1"}, false}}) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    struct keep_option : device_list_stand_in {
      bool keep = false;
      bool keep_radio_option() override { return keep; }
    } profiles;
    struct update_option : firmware_stand_in {
      bool once = false;
      int clears = 0;
      bool keep_radio_after_update_once() override { return once; }
      void clear_keep_radio_after_update_once() override { ++clears; }
    } firmware;
    struct radio_rows : named_rows {
      int rewrites = 0;
      void write_radio_block(trobot_vodudoduz_parameters&) override { ++rewrites; }
    } radio;
    profiles.keep = c.keep;
    firmware.once = c.once;
    testsupport::plugged<device_list_link> plug_profiles(device_links().device_list, profiles);
    testsupport::plugged<firmware_link> plug_firmware(device_links().firmware, firmware);
    testsupport::plugged<record_rows_link> plug_rows(device_links().rows, radio);
    const int& rewrites = radio.rewrites;
    const int& clears = firmware.clears;
    auto* d = device(5, kLumetor4, kImuVariant);
    recorded_misc item(d, events);
    item.refused = c.refused;
    run(item, command_of(34));
    const bool reached_radio = !c.refused.count("34:1");
    for (const auto& p : item.parts()) EXPECT_EQ(p.find("radio"), std::string::npos);
    EXPECT_EQ(item.ok, c.ok);
    EXPECT_EQ(rewrites, reached_radio ? 1 : 0);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(has_line(trace_lines(), "radio KEPT (regs rewrite)"), reached_radio);
    ASSERT_EQ(right.size(), c.once && reached_radio ? 1u : 0u);
    if (!right.empty()) {
      EXPECT_EQ(right[0].text,
                "Note: radio settings remain the same after the firmware update. To default press "
                "the\xC2\xA0"
                "Default\xC2\xA0"
                "button");
      EXPECT_EQ(right[0].colour, 0x1158B8u);
    }
  }
}

// A modem's default settings: modes, router, the router extra above 8431, the timings
// above 8636, the floors only for 34, each after the one before went through; then its
// radio portions, those of the other chip kinds first and its own last.
TEST_F(misc_commands, modem_defaults_follow_firmware_and_code) {
  using parts = std::vector<std::string>;
  struct modem_case {
    const char* name;
    uint8_t code;
    int32_t firmware;
    std::set<std::string> refused;
    parts expected;
    bool ok;
  };
  const modem_case cases[] = {
      {"8431: no extra", 34, 8431, {}, {"34:5", "34:6", "34:7", "34:chip0", "34:chip2", "34:chip1"}, true},
      {"8432: extra", 34, 8432, {}, {"34:5", "34:6", "34:15", "34:7", "34:chip0", "34:chip2", "34:chip1"}, true},
      {"8636: no timings", 34, 8636, {}, {"34:5", "34:6", "34:15", "34:7", "34:chip0", "34:chip2", "34:chip1"}, true},
      {"8637: timings", 34, 8637, {},
       {"34:5", "34:6", "34:15", "34:17", "34:7", "34:chip0", "34:chip2", "34:chip1"}, true},
      {"41: no floors", 41, 8637, {}, {"41:5", "41:6", "41:15", "41:17", "41:chip0", "41:chip2", "41:chip1"}, true},
      {"router refused", 34, 8637, {"34:6"}, {"34:5", "34:6"}, false},
      {"timings refused", 34, 8637, {"34:17"}, {"34:5", "34:6", "34:15", "34:17"}, false},
      {"other chip refused, own good", 34, 8400, {"34:chip0"}, {"34:5", "34:6", "34:7", "34:chip0", "34:chip2", "34:chip1"},
       true},
      {"own chip refused", 34, 8400, {"34:chip1"}, {"34:5", "34:6", "34:7", "34:chip0", "34:chip2", "34:chip1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    auto* d = device(0, kModem, 0, c.firmware);
    d->radio_chip_kind = 1;
    recorded_misc item(d, events);
    item.refused = c.refused;
    run(item, command_of(c.code));
    EXPECT_EQ(item.parts(), c.expected);
    EXPECT_EQ(item.ok, c.ok);
    EXPECT_EQ(d->ultrasound_read, !c.ok);
  }
}

TEST_F(misc_commands, modem_defaults_trace_device_write_lines) {
  auto* d = device(0, kModem, 3, 8637);
  d->cpu_id[0] = 0xAB;
  d->cpu_id[2] = 0xCD;
  d->cpu_id[4] = 0xEF;
  struct update_news : firmware_stand_in {
    std::array<uint8_t, 12> told{};
    void defaults_applied_to_cpu(const std::array<uint8_t, 12>& id) override { told = id; }
  } firmware;
  testsupport::plugged<firmware_link> plug(device_links().firmware, firmware);
  const std::array<uint8_t, 12>& told = firmware.told;
  recorded_misc item(d, events);
  item.refused = {"34:7"};
  run(item, command_of(34));
  const auto lines = trace_lines();
  const std::string unit = "(unit=unit 0, addr=0, port=none (the bound port), bytes=3)";
  const std::vector<std::string> expected = {
      "apply modem-class unit 0 (trobot_vodudoduz_parameters, rhu=FALSE, type=48, usecase=3, cpu=EFCDAB) begin",
      "DEVICE-WRITE modem modes ok=TRUE " + unit, "DEVICE-WRITE modem router ok=TRUE " + unit,
      "DEVICE-WRITE modem router_extra ok=TRUE " + unit, "DEVICE-WRITE modem floors ok=FALSE " + unit};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(info.empty());
  EXPECT_EQ(told, (std::array<uint8_t, 12>{}));

  item.refused.clear();
  run(item, command_of(34));
  EXPECT_TRUE(has_line(trace_lines(), "CONFIRMED modem-class unit 0 cpu=EFCDAB"));
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].text, "\"Default\" was applied to unit 0");
  EXPECT_EQ(told, d->cpu_id);
}

TEST_F(misc_commands, modem_defaults_keep_the_radio_when_asked) {
  struct keep_option : device_list_stand_in {
    bool keep_radio_option() override { return true; }
  } profiles;
  struct radio_rows : named_rows {
    int rewrites = 0;
    void write_radio_block(trobot_vodudoduz_parameters&) override { ++rewrites; }
  } radio;
  testsupport::plugged<device_list_link> plug_profiles(device_links().device_list, profiles);
  testsupport::plugged<record_rows_link> plug_rows(device_links().rows, radio);
  const int& rewrites = radio.rewrites;
  auto* d = device(0, kModem);
  recorded_misc item(d, events);
  run(item, command_of(41));
  EXPECT_EQ(item.parts(), (std::vector<std::string>{"41:5", "41:6"}));
  EXPECT_EQ(rewrites, 1);
  EXPECT_TRUE(item.ok);
  EXPECT_FALSE(d->ultrasound_read);
}

TEST_F(misc_commands, defaults_of_other_devices_are_skipped_with_a_trace) {
  auto* d = device(7, kRobot);
  recorded_misc item(d, events);
  run(item, command_of(34));
  EXPECT_TRUE(item.sent.empty());
  EXPECT_FALSE(item.ok);
  EXPECT_EQ(trace_lines(), std::vector<std::string>{
                               "apply SKIPPED: unit 7 (trobot_vodudoduz_parameters, type=10) is neither a beacon "
                               "nor a modem-class device - no defaults payload exists for it"});
}

// Radio defaults: 36 sends the radio portion with id 0, 37 with id 10 (apply it); a
// modem gets the other chip kinds' portions first, its own last.
TEST_F(misc_commands, radio_defaults_36_and_37) {
  struct radio_case {
    uint8_t code, type;
    std::vector<std::string> expected;
  };
  for (const auto& c : {radio_case{36, kBeacon, {"36:radio0/id0"}}, radio_case{37, kBeacon, {"37:radio0/id10"}},
                        radio_case{36, kModem, {"36:chip1/id0", "36:chip2/id0", "36:chip0/id0"}},
                        radio_case{37, kModem, {"37:chip1/id10", "37:chip2/id10", "37:chip0/id10"}}}) {
    SCOPED_TRACE(std::to_string(c.code) + " type " + std::to_string(c.type));
    reset();
    SetUp();
    auto* d = device(c.type == kModem ? 0 : 5, c.type);
    d->radio_chip_kind = 0;
    recorded_misc item(d, events);
    run(item, command_of(c.code));
    EXPECT_EQ(item.parts(true), c.expected);
    EXPECT_TRUE(item.ok);
    EXPECT_FALSE(d->ultrasound_read);
  }
}

// Gradient upload (38) and distance correction (56): beacons only, the result shown.
TEST_F(misc_commands, distance_correction_uploads_announce_their_result) {
  struct upload_case {
    const char* name;
    uint8_t code, type;
    std::set<int> provided;
    std::set<std::string> refused;
    std::vector<std::string> expected;
    int outcome;  // 1 success shown, 0 failure shown, -1 nothing shown
  };
  const upload_case cases[] = {
      {"all three", 38, kBeacon, {8, 9, 13}, {}, {"38:8", "38:9", "38:13"}, 1},
      {"first refused stops", 38, kBeacon, {8, 9, 13}, {"38:8"}, {"38:8"}, 0},
      {"second refused stops", 38, kBeacon, {8, 9, 13}, {"38:9"}, {"38:8", "38:9"}, 0},
      {"only ABC", 38, kBeacon, {13}, {}, {"38:13"}, 1},
      {"nothing provided", 38, kBeacon, {}, {}, {}, 0},
      {"not a beacon", 38, kRobot, {8, 9, 13}, {}, {}, -1},
      {"calibration", 56, kBeacon, {14}, {}, {"56:14"}, 1},
      {"calibration refused", 56, kBeacon, {14}, {"56:14"}, {"56:14"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    defaults->provided = c.provided;
    auto* d = device(5, c.type);
    recorded_misc item(d, events);
    item.refused = c.refused;
    run(item, command_of(c.code));
    EXPECT_EQ(item.parts(), c.expected);
    EXPECT_EQ(item.ok, c.outcome == 1);
    ASSERT_EQ(info.size(), c.outcome == 1 ? 1u : 0u);
    ASSERT_EQ(left.size(), c.outcome == 0 ? 1u : 0u);
    if (c.outcome == 1) {
      EXPECT_EQ(info[0].text, "Distance correction uploaded successfully");
      EXPECT_EQ(info[0].seconds, 10);
      EXPECT_EQ(info[0].colour, 0xFF0000u);
    }
    if (c.outcome == 0) {
      EXPECT_EQ(left[0].text, "Upload distance correction failed");
      EXPECT_EQ(left[0].colour, 0x0000FFu);
    }
  }
}

TEST_F(misc_commands, time_sync_carries_the_hundredths_of_the_send_time) {
  auto* d = device(5, kBeacon);
  recorded_misc item(d, events);
  item.now_ms = 1'700'049'600'999;  // 2023-11-15 12:00:00.999
  run(item, command_of(29));
  ASSERT_EQ(item.sent.size(), 1u);
  uint32_t seconds = 0;
  std::memcpy(&seconds, item.sent[0].args, 4);
  EXPECT_EQ(seconds, 1'700'049'600u);
  EXPECT_EQ(item.sent[0].args[4], 99);
}

// A map erase (6) on device 0 drops what waits in the queue; after it went through the
// modem's mask is read and, unless data byte 1 is 1, the submaps go and the work waits
// for the modem to rebuild; the finish clears the erase marks.
TEST_F(misc_commands, map_erase_follow_ups) {
  struct erase_case {
    const char* name;
    uint8_t mode;
    bool refused;
    std::vector<std::string> work;
    std::vector<std::string> finish;
  };
  // The refused case first: device 0 keeps the mask a later case reads.
  const erase_case cases[] = {
      {"refused", 0, true, {"reset submap state", "write 6", "routed"}, {"submap pending clear", "erase done 0"}},
      {"erase",
       0,
       false,
       {"reset submap state", "write 6", "routed", "mask", "clear submaps", "reset submap state", "settle 1.5"},
       {"submap pending clear", "erase done 0", "erase pending clear"}},
      {"mode 1 keeps the submaps",
       1,
       false,
       {"reset submap state", "write 6", "routed", "mask"},
       {"submap pending clear", "erase done 1", "erase pending clear"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    struct erase_marks : device_list_stand_in {
      std::vector<std::string>& events;
      explicit erase_marks(std::vector<std::string>& e) : events(e) {}
      void reset_submap_state() override { events.push_back("reset submap state"); }
      void submap_pending_clear() override { events.push_back("submap pending clear"); }
      void map_erase_command_done(bool one) override {
        events.push_back("erase done " + std::to_string(one));
      }
      void map_erase_pending_clear() override { events.push_back("erase pending clear"); }
    } marks(events);
    struct submaps : map_data_stand_in {
      std::vector<std::string>& events;
      explicit submaps(std::vector<std::string>& e) : events(e) {}
      void clear_submaps_list() override { events.push_back("clear submaps"); }
    } map_data(events);
    testsupport::plugged<device_list_link> plug_marks(device_links().device_list, marks);
    testsupport::plugged<map_data_link> plug_map(device_links().map_data, map_data);
    auto* d0 = device(0, kModem);
    testsupport::probe_request waiting(device(5, kBeacon));
    ASSERT_TRUE(waiting.submit());
    recorded_misc item(d0, events);
    if (c.refused) item.refused = {"6"};
    ASSERT_TRUE(item.start(false, command_of(6, c.mode)));
    EXPECT_FALSE(waiting.is_queued());
    EXPECT_EQ(q->count(), 1);
    step();
    run_posted();
    EXPECT_EQ(events, c.work);
    events.clear();
    const int verdicts = list.verdict_count;
    step();
    EXPECT_EQ(events, c.finish);
    EXPECT_EQ(list.verdict_count, verdicts + 1);  // the routed list read after the command
    EXPECT_EQ(d0->kept_answer<mask_devices_and_submaps>().has_value(), !c.refused);
    EXPECT_TRUE(waiting.called_at.empty());
  }
}

// A map erase on device 0 also frees the link of the run under way: the erase goes out
// at the next step instead of waiting for an answer that nobody expects any more.
TEST_F(misc_commands, a_map_erase_on_device_0_frees_the_link_of_the_run_under_way) {
  auto* d0 = device(0, kModem);
  testsupport::probe_request running(device(5, kBeacon));
  ASSERT_TRUE(running.submit());
  step();
  ASSERT_TRUE(q->busy);
  posted.clear();  // its work never comes back
  recorded_misc item(d0, events);
  ASSERT_TRUE(item.start(false, command_of(6, 1)));
  EXPECT_FALSE(q->busy);
  step();
  run_posted();
  EXPECT_EQ(item.parts(), std::vector<std::string>{"6"});
}

// The finish tells each code's receiver, with the ok byte where it wants it.
TEST_F(misc_commands, the_finish_tells_each_code_its_receiver) {
  // Each receiver tells what it heard as an event.
  struct told_base {
    explicit told_base(std::vector<std::string>& e) : events(e) {}
    void tell(const std::string& line) { events.push_back(line); }
    std::vector<std::string>& events;
  };
  struct scan_window : told_base {
    using told_base::told_base;
    void radio_scan_started(bool ok) { tell("scan " + std::to_string(ok)); }
  } diagnostics(events);
  scoped_listener scan(device_events().radio_scan_started, "scan window",
                       [&](bool ok) { diagnostics.radio_scan_started(ok); });
  struct record_rows : told_base, named_rows {
    using told_base::told_base;
    void report_yaw_setup(trobot_vodudoduz_parameters&, bool ok) override {
      tell("yaw " + std::to_string(ok));
    }
  } record(events);
  struct supermap : told_base, map_data_stand_in {
    using told_base::told_base;
    void supermap_command_completed(bool ok) override { tell("supermap " + std::to_string(ok)); }
  } map_data(events);
  struct cpu_gated : told_base, device_list_stand_in {
    using told_base::told_base;
    void cpu_gated_command_done(uint8_t v) override { tell("cpu gated " + std::to_string(v)); }
  } devices(events);
  struct command_file : told_base, automation_stand_in {
    using told_base::told_base;
    void router_timings_done(bool ok, uint8_t bytes, const std::string& name) override {
      tell("timings " + std::to_string(ok) + " " + std::to_string(bytes) + " " + name);
    }
  } automation(events);
  testsupport::plugged<record_rows_link> plug_rows(device_links().rows, record);
  testsupport::plugged<map_data_link> plug_map(device_links().map_data, map_data);
  testsupport::plugged<device_list_link> plug_list(device_links().device_list, devices);
  testsupport::plugged<automation_link> plug_automation(device_links().automation, automation);
  struct finish_case {
    uint8_t code;
    bool refused;
    std::string told;
  };
  auto* d0 = device(0, kModem);
  auto* d = device(5, kBeacon);
  for (const auto& c : {finish_case{7, true, "scan 0"},
                        finish_case{44, true, "supermap 0"}, finish_case{51, false, "cpu gated 9"},
                        finish_case{61, false, "yaw 1"}, finish_case{250, false, "timings 1 125 unit 5"}}) {
    SCOPED_TRACE(int(c.code));
    events.clear();
    recorded_misc item(d, events);
    if (c.refused) item.refused = {std::to_string(c.code)};
    misc_command m = command_of(c.code);
    m.args[4] = 9;
    ASSERT_TRUE(item.start(false, m));
    step();
    run_posted();
    events.clear();
    step();
    EXPECT_EQ(events, std::vector<std::string>{c.told});
    drain();
  }
  // The radio scan also asks device 0 for its state.
  auto* state = d0->find_request<trobot_async_read_state_data>();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->mode, 2);
  // Code 14 leaves the device's architecture row unmodified: the device holds it now.
  d->rows.architecture->modified = true;
  recorded_misc item(d, events);
  ASSERT_TRUE(item.start(false, command_of(14)));
  step();
  run_posted();
  step();
  drain();
  EXPECT_FALSE(d->rows.architecture->modified);
}

TEST_F(misc_commands, router_timings_go_out_as_a_defaults_command) {
  auto* d = device(0, kModem);
  recorded_misc item(d, events);
  run(item, command_of(250));
  ASSERT_GE(item.sent.size(), 1u);
  EXPECT_EQ(item.sent[0].code, 41);
  EXPECT_EQ(item.sent[0].args_length, 125);
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"DEVICE-WRITE modem router_timings (standalone portion 17) "
                                                    "ok=TRUE (unit=unit 0, addr=0, port=none (the bound port), "
                                                    "bytes=125)"});
}

// After every command to a modem its routed list is read and applied; after 33 the
// updates mask is read and handed to device 0; 49 sends the RF-scan profile when the
// store has one, to modems only.
TEST_F(misc_commands, modem_reads_after_the_command) {
  auto* d0 = device(0, kModem);
  recorded_misc item(d0, events);
  run(item, command_of(33));
  EXPECT_EQ(events, (std::vector<std::string>{"write 33", "updates", "routed"}));
  EXPECT_EQ(list.verdict_count, 1);
  ASSERT_TRUE(d0->kept_answer<updates_mask>().has_value());
  EXPECT_EQ(d0->kept_answer<updates_mask>()->words[0], 0x33u);

  events.clear();
  defaults->rf_profile = true;
  d0->radio_chip_kind = 2;
  run(item, command_of(49));
  EXPECT_EQ(item.parts().back(), "49:profile");
  EXPECT_EQ(item.sent.back().args[3], 2);
  EXPECT_FALSE(d0->ultrasound_read);

  recorded_misc beacon_item(device(5, kBeacon), events);
  run(beacon_item, command_of(49));
  EXPECT_TRUE(beacon_item.sent.empty());
}

// An EXT-USB unit's own port is chosen for the first exchange by the run's start and
// again before every later exchange, and before every modem radio portion; a device on
// the main port gets no port choice at all.
TEST_F(misc_commands, an_ext_usb_unit_gets_its_port_before_every_exchange) {
  struct port_case {
    const char* name;
    uint8_t type;
    uint8_t code;
  };
  for (const auto& c : {port_case{"beacon defaults", kBeacon, 34}, port_case{"modem defaults", kModem, 34},
                        port_case{"modem radio", kModem, 36}, port_case{"modem updates", kModem, 33}}) {
    SCOPED_TRACE(c.name);
    reset();
    SetUp();
    auto unit = std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0);
    unit->port_name = "ttyUSB3";
    auto& u = list.add_unit(std::move(unit));
    u.active = true;
    u.type_code = c.type;
    recorded_misc item(&u, events);
    run(item, command_of(c.code));
    ASSERT_GE(events.size(), 2u);
    size_t ports = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].rfind("port", 0) == 0) {
        EXPECT_EQ(events[i], "port ttyUSB3");
        ++ports;
        continue;
      }
      ASSERT_GT(i, 0u) << events[i];
      EXPECT_EQ(events[i - 1], "port ttyUSB3") << "before " << events[i];
    }
    // A modem radio portion as the first exchange is pointed at the port by the run's
    // start and once more by itself.
    const bool radio_first = c.type == kModem && c.code == 36;
    EXPECT_EQ(ports, events.size() - ports + (radio_first ? 1 : 0));
    for (uint8_t a : item.sent_to) EXPECT_EQ(a, 255);
  }
  reset();
  SetUp();
  recorded_misc plain(device(5, kBeacon), events);
  run(plain, command_of(34));
  for (const auto& e : events) EXPECT_EQ(e.rfind("port", 0), std::string::npos) << e;
}

// Through the library and the queue to a simulated beacon: the portions arrive in the
// order of the sequence, each under the code given.
class misc_commands_devsim : public testsupport::devsim_queue_test {};

TEST_F(misc_commands_devsim, beacon_defaults_arrive_in_order) {
  constexpr uint8_t kAddress = 3;
  devsim::identity id;
  id.type_code = kBeacon;
  sim.net.add_device(kAddress, id);
  auto* d = list.device(kAddress);
  d->active = true;
  d->type_code = kBeacon;
  auto defaults = std::make_shared<fake_defaults>();
  defaults->provided = {1, 2, 3, 4, 8, 14};
  device_links().defaults = defaults.get();

  auto& item = d->request<trobot_async_write_misc_commands>();
  ASSERT_TRUE(item.start(false, command_of(34)));
  drain(50);
  EXPECT_TRUE(item.ok);
  EXPECT_EQ(testsupport::arrived_commands(*sim.net.behaviour<devsim::command_registers>(), kAddress), (std::vector<std::string>{"34:1", "34:2", "34:3", "34:4", "34:8", "34:14", "34:radio0"}));
}
