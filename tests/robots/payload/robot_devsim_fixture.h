// A robot on a pseudo-terminal for the payload handlers' tests: device 0 a modem, the
// robot's device and its robot record active, the record's settings rows built by the
// handler the test makes, the device list's polling tick driving the robot's turns, and
// the simulated robot keeping its settings files. The clock is the test's own.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_rows.h"
#include "tools/devsim/firmware_target.h"

namespace robot_devsim {

class map_window_up : public vz::polling_host_stand_in {
 public:
  bool map_window_exists() override { return true; }
};

class list_for_robots : public vz::robot_device_list_stand_in {
 public:
  explicit list_for_robots(vz::trobots_list& l) : list(l) {}
  vz::trobot_vodudoduz_parameters* find_device_by_address(uint8_t address) override { return list.device(address); }
  // Only when asked: a device then finds the robot record at its radio address.
  vz::trobot_vodudoduz_parameters* robot_of_device(vz::trobot_vodudoduz_parameters& device) override {
    return robots_of_devices ? list.robot(device.radio_address) : nullptr;
  }
  void read_all(vz::trobot_vodudoduz_parameters& robot) override {
    ++read_alls;
    robot.read_all_blocks(true);
  }
  vz::trobots_list& list;
  bool robots_of_devices = false;
  int read_alls = 0;
};

class robot_devsim_test : public testsupport::network_test {
 protected:
  static constexpr uint8_t kRobot = 14;
  static constexpr uint8_t kRobotType = 23;
  static constexpr uint16_t kFileRegister = 0xF000;
  static constexpr uint8_t kItemHeader = 8;

  // The handler the robot's device holds from the start.
  virtual std::shared_ptr<vz::tuser_payload> make_handler() = 0;

  void SetUp() override {
    network_test::SetUp();
    vz::mono_clock_hook() = [this] { return now; };
    vz::device_links().payloads = &payloads;
    vz::robot_links().devices = &devices;
    device = confirmed(kRobot, kRobotType);
    device->user_payload = make_handler();
    robot = list.robot(kRobot);
    robot->active = true;
    device->user_payload->configure_device_rows(*robot);
    rows = vz::settings_rows_of(*robot);
    ASSERT_NE(rows, nullptr);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
  }
  void TearDown() override {
    vz::reset_robot_links();
    vz::mono_clock_hook() = {};
    network_test::TearDown();
  }
  void tick() {
    scheduler.polling_tick();
    drain();
  }
  // The requests to a file's register since a count, reads or writes.
  size_t file_requests(vz::device_file_id id, size_t since, bool writes) const {
    size_t n = 0;
    for (const auto& rq : seen(kFileRegister + id, since))
      if (rq.address == kRobot && (rq.function == 0x10 || rq.function == 0x11) == writes) ++n;
    return n;
  }
  // The device keeps the line as its file: item 0 of 1.
  void device_keeps(vz::device_file_id id, const std::vector<uint8_t>& line) {
    std::vector<uint8_t> item(kItemHeader, 0);
    item[0] = 1;
    item[2] = uint8_t(line.size());
    item.insert(item.end(), line.begin(), line.end());
    target->set_file_part(kRobot, kFileRegister + id, 0, item);
  }
  std::vector<uint8_t> device_line(vz::device_file_id id) const {
    const std::vector<uint8_t> item = target->file_part(kRobot, kFileRegister + id, 0);
    if (item.size() < kItemHeader) return {};
    return {item.begin() + kItemHeader, item.end()};
  }
  static std::string config_text(const std::string& name) {
    std::ifstream in(vz::config_folder() + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write_config(const std::string& name, const std::string& text) {
    std::ofstream out(vz::config_folder() + name, std::ios::binary);
    out << text;
  }

  double now = 1000;
  vz::record_payloads payloads;
  list_for_robots devices{list};
  vz::item_poll_requests requests;
  map_window_up host;
  vz::tpolling_scheduler scheduler{list, requests, host};
  vz::trobot_vodudoduz_parameters* device = nullptr;
  vz::trobot_vodudoduz_parameters_robot* robot = nullptr;
  vz::trobot_settings_rows* rows = nullptr;
  devsim::firmware_target* target = nullptr;
};

}  // namespace robot_devsim
