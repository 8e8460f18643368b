// The network blocks through the program's queue and the library against a simulated
// network: device 0 is a modem whose version is known, the program has started, and the
// map's submap model is a small fake holding submap numbers and their state bits.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <cstdlib>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/state/global_state.h"
#include "base/util/data_folders.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_settings.h"
#include "devices/links/map_links.h"
#include "devices/links/port_link.h"
#include "devices/sim_request_fixture.h"
#include "tests/devices/blocks/fake_submaps.h"
#include "tools/devsim/command_registers.h"
#include "support/temp_folder.h"

namespace testsupport {

// The library's port, seen closed.
class closed_port : public vz::tessaro_port {
 public:
  bool port_opened() override { return false; }
};

// The map window's information list, caught.
class info_capture : public vz::map_view_stand_in {
 public:
  void info_message(const std::string& text, int seconds, uint32_t) override {
    lines.push_back(text + " /" + std::to_string(seconds));
  }
  std::vector<std::string> lines;
};

// The network settings' message slot, caught: each post as "text /seconds", with its colour.
class slot_capture : public vz::network_messages_link {
 public:
  void post(const std::string& text, int seconds, uint32_t colour) override {
    lines.push_back(text + " /" + std::to_string(seconds));
    colours.push_back(colour);
  }
  std::vector<std::string> lines;
  std::vector<uint32_t> colours;
};

class network_test : public sim_request_test {
 protected:
  static constexpr uint8_t kModemType = 48;
  static constexpr uint8_t kPortUnit = 255;  // device 0 as the network sees the unit on the port

  // The test's list as the program's classes look it up at every call; a test sets
  // tested_list to none to show them the program before its list exists.
  static vz::trobots_list* list_of_test() { return tested_list; }
  inline static vz::trobots_list* tested_list = nullptr;

  void SetUp() override {
    sim_request_test::SetUp();
    tested_list = &list;
    // The logs the commands write go to a folder of the test's own.
    const char* home = std::getenv("VODUDODUZ_HOME");
    old_home_ = home ? home : "";
    setenv("VODUDODUZ_HOME", home_.path().c_str(), 1);
    vz::reset_folder_cache();
    vz::set_app_running(true);
    sim.net.modem().id().type_code = kModemType;
    sim.net.modem().id().fw_major = 8;
    sim.net.modem().id().fw_minor = 47;
    d0 = list.device0();
    d0->type_code = kModemType;
    d0->retranslator_mode = true;  // asked as the unit on the port
    d0->firmware_major = 8;
    d0->firmware_minor = 47;
    d0->version_known = true;
    d0->active = true;
    d0->set_init_confirmed(true);
    for (size_t i = 0; i < d0->cpu_id.size(); ++i) d0->cpu_id[i] = uint8_t(0x10 + i);
    // The modem's blocks as a fresh modem holds them.
    sim.net.modem().set_register(0x5000, std::vector<uint8_t>(48));
    sim.net.modem().set_register(0x5007, std::vector<uint8_t>(56));
    sim.net.modem().set_register(0x5001, std::vector<uint8_t>(128));
    saved_submaps_ = vz::network_submaps_link();
    vz::network_submaps_link() = &submaps;
    saved_map_view_ = vz::device_links().map_view;
    vz::device_links().map_view = &info;
    vz::network_messages() = &slot;
  }
  void TearDown() override {
    tested_list = nullptr;
    vz::network_messages() = &vz::shared_stand_in<vz::network_messages_stand_in>();
    vz::network_submaps_link() = saved_submaps_;
    vz::device_links().map_view = saved_map_view_;
    vz::set_app_running(false);
    vz::actions_logger().close();
    vz::radio_change_logger().close();
    setenv("VODUDODUZ_HOME", old_home_.c_str(), 1);
    vz::reset_folder_cache();
    sim_request_test::TearDown();
  }
  // A device of the network, awake and init-confirmed.
  vz::trobot_vodudoduz_parameters* confirmed(uint8_t address, uint8_t type) {
    auto* d = add(address, type);
    d->set_init_confirmed(true);
    return d;
  }
  // The modem's masks count as read for the unit on the port, as after its first mask
  // answer: the writes that wait for them go out.
  void masks_known() {
    d0->mask_read = true;
    d0->mask_read_cpu = vz::uid_short_hex(d0->cpu_id.data());
  }
  // The masks as above and the modem's router parameters read, so that submap writes go
  // out from here on.
  void submap_writes_ready() {
    masks_known();
    ASSERT_TRUE(vz::read_router_params(*d0));
    drain();
  }
  // The commands of one command register a device accepted, in order.
  std::vector<devsim::command_registers::command> accepted(uint8_t address, uint16_t reg) {
    std::vector<devsim::command_registers::command> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address))
      if (c.reg == reg) out.push_back(c);
    return out;
  }
  // The requests the simulated network saw to a register since a request count.
  std::vector<devsim::request_info> seen(uint16_t reg, size_t since) const {
    std::vector<devsim::request_info> out;
    for (const auto& rq : sim.net.requests_since(since))
      if (rq.reg == reg) out.push_back(rq);
    return out;
  }

  vz::trobot_vodudoduz_parameters* d0 = nullptr;
  fake_submaps submaps;
  info_capture info;
  slot_capture slot;

 private:
  testsupport::temp_folder home_;
  std::string old_home_;
  vz::network_submaps* saved_submaps_ = nullptr;
  vz::map_view_link* saved_map_view_ = nullptr;
};

}  // namespace testsupport
