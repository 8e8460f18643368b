// What a device file transfer leaves behind: the text files a received map, handover log
// or settings dump is written to (one line per part, the first part starting the file)
// with the progress and completion lines, and what the operator is told when an upload
// ends, by file id.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/gates/gates_config.h"
#include "base/util/program_folder.h"
#include "devices/blocks/state_answer.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 12;

// The notifications (information list) and warnings (left list) the map window is given.
class message_capture : public map_view_stand_in {
 public:
  void info_message(const std::string& text, int seconds, uint32_t colour) override {
    notifications.push_back(text + " /" + std::to_string(seconds) + " " + std::to_string(colour));
  }
  void left_panel_message(const std::string& text, int seconds, uint32_t colour) override {
    warnings.push_back(text + " /" + std::to_string(seconds) + " " + std::to_string(colour));
  }
  std::vector<std::string> notifications, warnings;
};

std::vector<uint8_t> part_bytes(uint16_t parts, std::vector<uint8_t> data) {
  std::vector<uint8_t> b(8 + 120, 0);
  b[0] = uint8_t(parts);
  b[1] = uint8_t(parts >> 8);
  b[2] = uint8_t(data.size());
  std::copy(data.begin(), data.end(), b.begin() + 8);
  return b;
}

std::string text_of(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class file_transfer : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    rovik = confirmed(kRovik, 23);
    for (size_t i = 0; i < rovik->cpu_id.size(); ++i) rovik->cpu_id[i] = uint8_t(0xA0 + i);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    device_links().map_view = &messages;  // the fixture puts its own back afterwards
  }
  // The device holds a file of these parts.
  void hold_file(uint16_t file_id, const std::vector<std::vector<uint8_t>>& parts) {
    for (size_t p = 0; p < parts.size(); ++p)
      target->set_file_part(kRovik, uint16_t(0xF000 + file_id), uint16_t(p), part_bytes(uint16_t(parts.size()), parts[p]));
  }
  bool read(uint16_t file_id) {
    if (!read_device_file(*rovik, file_id)) return false;
    drain();
    return rovik->request<trobot_async_filet_read>().ok;
  }
  // The settings dumps beside the program.
  static std::vector<std::string> dumps() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(program_file("x")).parent_path()))
      if (e.path().filename().string().ends_with("_settings_dump.txt")) out.push_back(e.path().string());
    return out;
  }

  trobot_vodudoduz_parameters* rovik = nullptr;
  devsim::firmware_target* target = nullptr;
  message_capture messages;
};

// A map read twice: each read starts the file afresh, one line of decimal bytes per part,
// and every part is reported with its number.
TEST_F(file_transfer, a_mobile_beacons_map_is_written_as_decimal_lines_and_restarted_by_each_read) {
  hold_file(128, {{1, 2, 255}, {10}});
  ASSERT_TRUE(read(128));
  hold_file(128, {{7, 8}, {9}});
  ASSERT_TRUE(read(128));
  EXPECT_EQ(text_of(program_file("read_map.txt")), "7 8\n9\n");
  const std::vector<std::string> progress = {
      "Loading map from n12 1/2 /5 16711680", "Loading map from n12 2/2 /5 16711680",
      "Loading map from n12 1/2 /5 16711680", "Loading map from n12 2/2 /5 16711680"};
  EXPECT_EQ(messages.notifications, progress);
  EXPECT_TRUE(messages.warnings.empty());
}

// A settings dump goes to a file named with the date stamp and the unit's CPU id, its
// parts as two-digit hexadecimal bytes; a failed read says so on the warnings list.
TEST_F(file_transfer, a_settings_dump_gets_a_file_of_its_own_and_a_completion_line) {
  for (const auto& old : dumps()) std::filesystem::remove(old);
  hold_file(133, {{0x0A, 0xFF}, {0x00}, {0x5A, 0x01, 0x02}});
  ASSERT_TRUE(read(133));
  const std::vector<std::string> files = dumps();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = std::filesystem::path(files[0]).filename().string();
  EXPECT_NE(name.find("_A4A2A0_settings_dump.txt"), std::string::npos) << name;
  EXPECT_EQ(text_of(files[0]), "0A FF\n00\n5A 01 02\n");
  ASSERT_EQ(messages.notifications.size(), 4u);
  EXPECT_EQ(messages.notifications[0], "Loading settings from n12 1/3 /5 16711680");
  EXPECT_EQ(messages.notifications[3], "Settings dump file loaded: " + name + " /5 16711680");
  EXPECT_TRUE(rovik->settings_dump_file.empty());

  sim.net.inject(devsim::fault::silence, 100);
  EXPECT_FALSE(read(133));
  sim.net.clear_faults();
  ASSERT_FALSE(messages.warnings.empty());
  EXPECT_EQ(messages.warnings.back(), "Failed to load settings dump from n12 /5 255");
}

// An upload's end by file id: success on the notifications list in blue, failure on the
// warnings list in red, the target named where the text asks for it; files kept by their
// own windows say nothing here.
TEST_F(file_transfer, an_upload_tells_its_end_by_file_id) {
  struct upload_case {
    uint16_t file_id;
    bool ok;
    bool modem;
    const char* notification;
    const char* warning;
  };
  const upload_case cases[] = {
      {6, true, false, "Roviks list uploaded successfully /5 16711680", nullptr},
      {6, false, false, nullptr, "Roviks list uploading failed /5 255"},
      {10, false, false, nullptr, "Gates config file uploading failed /5 255"},
      {10, true, false, "Gates config file uploaded successfully /5 16711680", nullptr},
      {130, true, false, "Absolute calibration file successfully loaded to n12 /5 16711680", nullptr},
      {130, false, true, nullptr, "Failed to load absolute calibration file to modem /5 255"},
      {132, true, true, " Log file successfully loaded to modem /5 16711680", nullptr},
      {134, false, false, nullptr, "Failed to load simulation log file to n12 /5 255"},
      {2, true, false, "Config file successfully loaded to n12 /5 16711680", nullptr},
      {4, true, false, nullptr, nullptr},
      {9, false, false, nullptr, nullptr},
      {3, true, true, nullptr, nullptr},
      {0, true, true, nullptr, nullptr},
      {1, false, false, nullptr, nullptr},
  };
  for (const upload_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file_id) + (c.ok ? " ok" : " failed"));
    messages.notifications.clear();
    messages.warnings.clear();
    trobot_vodudoduz_parameters& d = c.modem ? *d0 : *rovik;
    device_file_write_done(d, c.file_id, c.ok);
    EXPECT_EQ(messages.notifications, c.notification ? std::vector<std::string>{c.notification} : std::vector<std::string>{});
    EXPECT_EQ(messages.warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
}

// Through the library: a gates configuration upload that the device takes and one it
// refuses.
TEST_F(file_transfer, a_gates_configuration_upload_reports_what_the_device_did) {
  auto& write = rovik->request<trobot_async_filet_write>();
  write.parts = device_file_parts(10, std::vector<uint8_t>(50, 3));
  ASSERT_TRUE(write.start(10, 0));
  drain();
  EXPECT_EQ(messages.notifications, std::vector<std::string>{"Gates config file uploaded successfully /5 16711680"});

  sim.net.inject(devsim::fault::silence, 100);
  ASSERT_TRUE(write.start(10, 0));
  drain();
  sim.net.clear_faults();
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Gates config file uploading failed /5 255"});
}

// A state answer that asks for the gates configuration (file 10) gets it when the device
// holds another stamp: the modem names the file at byte 4, a newer-family mobile beacon at
// byte 20; the same stamp, another file or an older mobile beacon gets nothing.
TEST_F(file_transfer, a_state_answer_asking_for_the_gates_file_is_sent_it_when_its_stamp_differs) {
  const tgates_config saved = gates_config();
  std::istringstream text("[Gates]\nX = 1.25\n3, 2.5\n-2, -1\n[gates 2]\ny=4\n7, 0\n1, 1\n2, 2\n3, 3\n4, 4\n5, 5\n");
  tgates_config loaded;
  loaded.read_text(text);
  loaded.pack();
  ASSERT_TRUE(loaded.loaded);
  const size_t expected_parts = (loaded.packed.size() + 39) / 40;
  auto* new_rovik = confirmed(14, 57);  // newer family
  struct gates_case {
    const char* name;
    trobot_vodudoduz_parameters* device;
    int at;  // where the device names the file it wants
    uint8_t file;
    bool same_stamp;
    size_t parts;
  };
  const gates_case cases[] = {
      {"modem asks", d0, 4, 10, false, expected_parts},
      {"modem holds our stamp", d0, 4, 10, true, 0},
      {"modem asks another file", d0, 4, 9, false, 0},
      {"newer mobile beacon asks", new_rovik, 20, 10, false, expected_parts},
      {"older mobile beacon", rovik, 20, 10, false, 0},
  };
  for (const gates_case& c : cases) {
    SCOPED_TRACE(c.name);
    gates_config() = loaded;  // no pause left from the case before
    robot_state_data r{};
    const uint32_t stamp = c.same_stamp ? loaded.stamp : loaded.stamp ^ 0x5A5A;
    for (int i = 0; i < 4; ++i) r.raw_state[18 + i] = uint8_t(stamp >> (8 * i));
    r.raw_state[c.at] = c.file;
    const size_t before = sim.net.request_count();
    apply_state_answer(*c.device, r, state_layout::robot);
    drain();
    // Each part names the part count in its first two bytes; only the final part is "last".
    std::vector<int> counts, last;
    for (const auto& rq : seen(0xF00A, before)) {
      const uint8_t fn = rq.function & ~0x20;
      if ((fn == 0x10 || fn == 0x11) && rq.data.size() >= 3) {
        counts.push_back(rq.data[0] | rq.data[1] << 8);
        last.push_back(fn == 0x10);
      }
    }
    EXPECT_EQ(counts, std::vector<int>(c.parts, int(c.parts)));
    if (!last.empty()) {
      EXPECT_EQ(std::count(last.begin(), last.end(), 1), 1);
      EXPECT_EQ(last.back(), 1);
    }
  }
  gates_config() = saved;
}

// A file write holds the link from its first part to its last: a request that was already
// queued behind it goes out only after the last part, never between two parts.
TEST_F(file_transfer, a_request_queued_behind_a_file_write_waits_for_its_last_part) {
  masks_known();
  auto& write = rovik->request<trobot_async_filet_write>();
  write.parts = device_file_parts(4, std::vector<uint8_t>(100, 0x5A));
  ASSERT_EQ(write.parts.size(), 3u);
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(write.start(4, 1));
  ASSERT_TRUE(read_router_params(*d0));  // queued behind the write before its first part
  drain();
  ASSERT_TRUE(write.ok);
  std::vector<uint16_t> order;
  for (const auto& rq : sim.net.requests_since(before))
    if (rq.reg == 0xF004 || rq.reg == 0x5000) order.push_back(rq.reg);
  EXPECT_EQ(order, (std::vector<uint16_t>{0xF004, 0xF004, 0xF004, 0x5000}));
  EXPECT_FALSE(get_async_queue()->exclusive);
}
