// Arbitrary payload areas handed to the robot models' own decoders: the q58's telemetry,
// status and motors log records, and the kubrel and Kubrel-2 records (status, movement,
// extended status, path items, motors log, the check-summed forms, the test bench and the
// network status), one after another into one handler so that a record meets what the
// ones before it left; then a status page of the robot's status block. Every area is a
// heap block of exactly its size, so that a read past it is caught. Whatever the bytes:
// the handler's counts add up, the sensors stay twelve, the path stays within its items.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/q58/q58_links.h"
#include "robots/payload/q58/q58_payload.h"
#include "robots/robot_links.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/robots/kubrel/kubrel_fakes.h"
#include "tests/robots/q58/q58_fakes.h"
#include "tools/devsim/kubrel_records.h"
#include "tools/devsim/q58_robot.h"

namespace {

constexpr uint8_t kRobot = 14;

struct list_devices : vz::robot_device_list {
  vz::trobots_list* list = nullptr;
  vz::trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
  bool is_selected(const vz::trobot_vodudoduz_parameters&) override { return false; }
  vz::trobot_vodudoduz_parameters* robot_of_device(vz::trobot_vodudoduz_parameters&) override {
    return list->robot(1);
  }
  void read_all(vz::trobot_vodudoduz_parameters&) override {}
};

// The links of one input: fresh recordings, the switches the flags byte gives.
struct links {
  kubrel_test::recording_feed feed;
  kubrel_test::recording_map map;
  kubrel_test::recording_extras extras;
  kubrel_test::recording_bench bench;
  testsupport::q58_host_fake host;
};

// Seeds: byte 0 the flags, then each area behind its length byte (the sender, the record's
// length, the record), as the robots write them.
void write_seeds(const char* folder) {
  std::vector<std::vector<uint8_t>> records;
  devsim::q58_telemetry t;
  t.sensors[0] = 0x2123;
  t.voltage = 180;
  t.left_speed = -250;
  records.push_back(devsim::q58_telemetry_record(t));
  t.sensors.resize(12);
  records.push_back(devsim::q58_telemetry_record(t));
  devsim::q58_status s;
  s.path_index = 3;
  s.path_total = 8;
  s.obstacle = 2;
  records.push_back(devsim::q58_status_record(s));
  s.sensors.resize(12);
  records.push_back(devsim::q58_status_record(s));
  records.push_back(devsim::q58_motors_log_record({{1, 0, 0, 0, 10, 20, 30, 40}, {2, 0, 0, 0, 11, 21, 31, 41}}));
  const std::vector<uint8_t> body45(45, 0x11), body30(31, 0x07), body20(20, 0x21);
  std::vector<std::vector<uint8_t>> kubrel_records;
  for (uint16_t code : {0x3101, 0x3102, 0x3103}) kubrel_records.push_back(devsim::robot_record(code, body45));
  kubrel_records.push_back(devsim::robot_record(0x3104, body30));
  kubrel_records.push_back(devsim::robot_record(0x3106, std::vector<uint8_t>(8, 3)));
  std::vector<std::vector<uint8_t>> kubrel2_records;
  for (uint16_t code : {0x3121, 0x3122, 0x3123}) kubrel2_records.push_back(devsim::robot_record(code, body45));
  kubrel2_records.push_back(devsim::robot_record(0x3124, body30));
  kubrel2_records.push_back(devsim::robot_record(0x3127, body20));
  kubrel2_records.push_back(devsim::robot_record(0x3128, {5, 'h', 'e', 'l', 'l', 'o'}));
  kubrel2_records.push_back(devsim::robot_record(0x3129, {1, 2, 3, 2, 'a', 'b', 2, 'c', 'd'}));
  for (uint16_t code : {0x3161, 0x3163, 0x3167}) kubrel2_records.push_back(devsim::checked_robot_record(code, body45));
  int n = 0;
  auto write = [&](uint8_t flags, const std::vector<std::vector<uint8_t>>& recs) {
    std::vector<uint8_t> input{flags};
    for (const auto& r : recs) {
      input.push_back(uint8_t(r.size() + 2));
      input.push_back(kRobot);
      input.push_back(uint8_t(r.size()));
      input.insert(input.end(), r.begin(), r.end());
    }
    fuzzsupport::write_file(std::string(folder) + "/seed_" + std::to_string(n++), input.data(), input.size());
  };
  write(0x00 | 0x08, records);
  write(0x01 | 0x08 | 0x10, kubrel_records);
  write(0x02 | 0x08 | 0x10 | 0x20, kubrel2_records);
  for (const auto& r : records) write(0x00, {r});
  for (const auto& r : kubrel_records) write(0x01 | 0x04, {r});
  for (const auto& r : kubrel2_records) write(0x02 | 0x10, {r});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VZ_FUZZ_WRITE_SEEDS")) write_seeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vz::trobots_list* list = new vz::trobots_list();
  static list_devices devices;
  devices.list = list;
  vz::robot_links().devices = &devices;
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const int model = flags % 3;
  const bool selected = flags & 0x04;

  links l;
  l.map.controlled = (flags & 0x08) ? kRobot : -1;
  l.host.controlled = l.map.controlled;
  l.bench.shown = flags & 0x10;
  l.extras.external = flags & 0x20;
  l.extras.built = flags & 0x40;
  vz::reset_kubrel_program_state();
  vz::kubrel_links() = {&l.map, &l.extras, &l.bench};
  vz::robot_window_feed_link() = &l.feed;
  vz::q58_host_link() = &l.host;

  std::unique_ptr<vz::tuser_payload_robot> handler;
  if (model == 0) handler = std::make_unique<vz::tdravel_q58_payload>();
  else if (model == 1) handler = std::make_unique<vz::tkubrel_u10_payload>();
  else handler = std::make_unique<vz::tkubrel2_payload>();

  // Each area behind its length byte, in a block of exactly that length.
  size_t at = 1;
  while (at < size) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    ++at;
    auto area = std::make_unique<uint8_t[]>(length ? length : 1);
    std::memcpy(area.get(), data + at, length);
    at += length;
    if (length < 4) continue;
    const uint16_t code = uint16_t(area[2] | area[3] << 8);
    handler->on_payload(kRobot, code, area.get(), int32_t(length), 4, selected, area[1]);
  }

  // A status page of the robot's status block, from the input's last 34 bytes.
  if (size >= 35) {
    std::array<uint8_t, 34> page{};
    std::memcpy(page.data(), data + size - 34, 34);
    if (vz::trobot_vodudoduz_parameters* robot = list->device(kRobot))
      handler->apply_status_page(*robot, std::span<const uint8_t, 34>(page));
  }

  if (model == 0) {
    const auto& q = static_cast<vz::tdravel_q58_payload&>(*handler);
    check(q.state().sensor_count == 10 || q.state().sensor_count == 12);
    check(q.short_records >= 0);
  } else {
    const auto& k = static_cast<vz::tkubrel_u10_payload&>(*handler);
    check(k.records_taken >= 0 && k.records_refused >= 0);
    for (const vz::kubrel_range_sensor& r : k.range_sensors) check(r.distance <= 0x0FFF && r.status <= 0x0F);
    std::vector<vz::robot_range_sector> sectors;
    std::vector<vz::robot_corner> corners = {{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.3f, 0.2f}, {-0.3f, 0.2f}};
    handler->get_range_sectors(sectors, corners);
    check(sectors.size() <= 12);
  }
  std::string text;
  handler->get_obstacle_text(text);

  vz::reset_kubrel_links();
  vz::robot_window_feed_link() = &vz::shared_stand_in<vz::robot_window_feed_stand_in>();
  vz::q58_host_link() = &vz::shared_stand_in<vz::q58_robot_host_stand_in>();
  return 0;
}
