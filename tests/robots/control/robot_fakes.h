// A robot payload handler whose silence and reboot the test sets, and a device list that
// hands the robot control window such handlers by radio address.
#pragma once

#include <map>
#include <set>

#include "base/util/mono_clock.h"
#include "robots/control/robot_control_links.h"
#include "robots/payload/robot_payload_base.h"

namespace testsupport {

class scripted_robot_payload : public vz::tuser_payload_robot {
 public:
  explicit scripted_robot_payload(vz::payload_class model = vz::payload_class::q58) : tuser_payload_robot(model) {}
  double get_last_status_time() const override { return last_status; }
  double get_reset_time() const override { return reset_time; }
  void clear_motors_log() override { ++motors_log_clears; }
  // Read from the monotonic clock once, when the handler is built, and not refreshed; setting it
  // to now - 48 makes the robot 48 s silent.
  double last_status = vz::mono_now();
  double reset_time = 0;
  int motors_log_clears = 0;
};

class scripted_robot_devices : public vz::robot_control_devices {
 public:
  bool device_list_exists() override { return true; }
  bool robot_record_exists(int32_t address) override { return robots.count(address) > 0; }
  // Looks only in payloads, so an address listed in robots alone still gives nullptr.
  vz::tuser_payload_robot* robot_payload(int32_t address) override {
    const auto it = payloads.find(address);
    return it == payloads.end() ? nullptr : it->second;
  }
  // Tracked by default: with untracked = {6}, address 6 gives false and 7 gives true.
  bool beacon_tracked(int32_t address) override { return untracked.count(address) == 0; }
  bool device_awake(int32_t) override { return awake; }
  double good_exchange_age(int32_t) override { return exchange_age; }
  // Answers boot_ok on every call and uses nothing up; mark_boot_check only counts and leaves this
  // answer alone.
  bool take_boot_check(int32_t) override { return boot_ok; }
  void mark_boot_check(int32_t) override { ++boot_marks; }
  void clear_motors_log(int32_t address) override {
    if (auto* p = robot_payload(address)) p->clear_motors_log();
  }
  bool firmware_write_running() override { return firmware_writing; }

  std::set<int32_t> robots;
  // Not owned: the test keeps each handler alive while this list is in use.
  std::map<int32_t, vz::tuser_payload_robot*> payloads;
  std::set<int32_t> untracked;
  bool awake = false;
  // Seconds, far beyond the 30 s after which the boot check is asked again, so a device starts as
  // unheard.
  double exchange_age = 1e9;
  bool boot_ok = true;
  int boot_marks = 0;
  bool firmware_writing = false;
};

}  // namespace testsupport
