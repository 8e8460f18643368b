// Robots in the device list: a robot record comes to life when its mobile beacon is
// seen, keeps in step with that beacon and its pair, takes its power state from the robot
// payload and goes when the beacon goes. Devices heard only in the stream are made known
// here too, with an identity borrowed from the unit on the main port.
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"
#include "devices/requests/modem_requests.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr uint8_t kRobotTypeCode = 100;
// The identities a device heard only in the stream is given.
constexpr uint8_t kStreamBeaconType = 30;
constexpr uint8_t kStreamMobileType = 31;
// Written as a fraction of a day because it is added to now_local_days(): 3 seconds of 86400 is
// about 0.0000347 days.
constexpr double kSleepConfirmDays = 3.0 / 86400.0;

bool device0_is_modem(const trobots_list& list) {
  const trobot_vodudoduz_parameters* d0 = list.device0();
  return d0 && device_type_is_modem(d0->type_code);
}

trobot_vodudoduz_parameters::version_answer robot_answer(const trobot_vodudoduz_parameters& d0, uint8_t type,
                                                          uint8_t major, uint8_t minor, int32_t build) {
  trobot_vodudoduz_parameters::version_answer a;
  a.type_code = type;
  a.fw_major = major;
  a.fw_minor = minor;
  a.fw_build = build;
  // The hardware code is split into two bytes, and the lowest bit of the high one is forced on:
  // 0x1234 gives 0x34 here and 0x12 | 1 = 0x13 on the next line.
  a.hw_code = d0.hardware_code & 0xFF;
  a.hw_code_high = uint8_t(d0.hardware_code >> 8) | 1;
  return a;
}

}  // namespace

// Beacon address b picks slot b - 1, so addresses outside 1..kRobotCount are dropped. An active
// robot first has its pair refreshed and then takes the payload. An inactive one is brought up as
// version 0.1.0 and the call ends there, so a payload version counts from the next sighting on.
void trobots_list::robot_seen(int32_t b, const robot_payload_version* payload) {
  if (b < 1 || b > kRobotCount || !device0_is_modem(*this)) return;
  trobot_vodudoduz_parameters_robot& r = *robots_[size_t(b - 1)];
  if (robot_initialised[size_t(b - 1)] && r.active) {
    trobot_vodudoduz_parameters* beacon = device_by_address(b);
    if (!beacon) return;
    const int32_t paired = beacon->rows.address_of_paired_rovik->value();
    const bool linked = r.rows.slave_beacon && !r.rows.slave_beacon->children.empty();
    // Relinking happens only when the pair's address changed or the slave group is still empty. If
    // the pair is not in the list yet, nothing is stored, so the next sighting tries again.
    if (!(linked && paired == r.rows.imu_sensor->value())) {
      if (trobot_vodudoduz_parameters* pair = device_by_address(paired)) {
        r.rows.imu_sensor->set_value(paired);
        if (r.rows.slave_beacon) r.rows.slave_beacon->set_linked_group(pair->root.get());
      }
    }
  }
  if (!r.active) {
    r.beacon_address = b;
    r.apply_version_answer(robot_answer(*device0(), kRobotTypeCode, 0, 1, 0), false, false);
    robot_initialised[size_t(b - 1)] = true;
    r.rows.address_of_rovik_on_robot->set_value(b);
    if (trobot_vodudoduz_parameters* beacon = device_by_address(b); beacon && r.rows.master_beacon)
      r.rows.master_beacon->set_linked_group(beacon->root.get());
    return;
  }
  if (!payload) return;
  trobot_vodudoduz_parameters* beacon = device_by_address(b);
  // The sleeping flag drops only once the deadline has passed, the beacon itself is awake and no
  // sleep request is still queued. Otherwise a packet sent just before the robot fell asleep would
  // show it as awake.
  if (now_local_days() > r.sleep_confirm_deadline && beacon && !beacon->sleeping) {
    const auto* wake = beacon->find_request<trobot_async_force_sleep>();
    if (!wake || !wake->is_queued()) r.sleeping = false;
  }
  // A type code of 0 leaves the identity alone, and an unchanged version is not applied again.
  if (payload->type_code != 0 &&
      (payload->type_code != r.type_code || payload->fw_major != r.firmware_major ||
       payload->fw_minor != r.firmware_minor || payload->fw_build != r.firmware_build)) {
    auto answer = robot_answer(*device0(), payload->type_code, payload->fw_major, payload->fw_minor, payload->fw_build);
    answer.hw_variant = payload->hw_variant;
    r.apply_version_answer(answer, false, false);
  }
}

void trobots_list::declare_from_stream(int32_t address, bool mobile) {
  if (address == 0) return;
  trobot_vodudoduz_parameters* d = device_by_address(address);
  const trobot_vodudoduz_parameters* d0 = device0();
  // The main unit lends its own firmware version here, so it must not be given a stream identity
  // itself.
  if (!d || !d0 || d == d0) return;
  auto answer = robot_answer(*d0, mobile ? kStreamMobileType : kStreamBeaconType, d0->firmware_major,
                             d0->firmware_minor, d0->firmware_build);
  answer.hw_variant = d->variant;
  d->apply_version_answer(answer, false, false, true);
}

void trobots_list::robot_gone(int32_t a) {
  // This also makes remove_robot do nothing for a robot already given up, whose beacon address is
  // 0.
  if (a < 1 || a > kRobotCount) return;
  trobot_vodudoduz_parameters_robot& r = *robots_[size_t(a - 1)];
  if (r.active) r.set_active(false);
  r.beacon_address = 0;
  r.update_button();
}

void trobots_list::set_robot_power_state(int32_t a, double voltage, double current, double capacity, uint8_t bits) {
  for (auto& r : robots_) {
    // Robots are matched by beacon address and not by slot; with no active match the values are
    // dropped.
    if (!r->active || r->beacon_address != a) continue;
    r->rows.supply_voltage->set_value(voltage);
    r->rows.supply_current->set_value(current);
    r->rows.battery_capacity->set_value(capacity);
    r->power_status = bits;
  }
}

void trobots_list::robot_sleep(trobot_vodudoduz_parameters_robot& robot) {
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (d.controlled_robot() == &robot) d.sleep_wake(3, false);
  });
  robot.sleeping = true;
  // The deadline keeps robot_seen from clearing the flag set above for the next 3 seconds.
  robot.sleep_confirm_deadline = now_local_days() + kSleepConfirmDays;
  robot.update_button();
}

void trobots_list::robot_wake(trobot_vodudoduz_parameters_robot& robot) {
  if (trobot_vodudoduz_parameters* d = device(robot.radio_address)) {
    d->use_and_wake();
    d->waking_up = true;
  }
  robot.sleeping = false;
  robot.update_button();
}

// The removal command to the devices that drive the robot belongs to the request layer
// and is not sent from here yet; the robot itself is given up.
void trobots_list::remove_robot(trobot_vodudoduz_parameters_robot& robot) { robot_gone(robot.beacon_address); }

// A selected radio device matches by identity, any other selected entry by the beacon address it
// carries. The pair counts only in pairing mode 1: if device 5 is paired with 6, selecting a robot
// that carries 6 makes 5 selected too.
bool trobots_list::is_selected_rovik(const trobot_vodudoduz_parameters* device) const {
  if (!device) return false;
  const trobot_vodudoduz_parameters* pair = nullptr;
  if (device->rows.pairing_mode->value() == 1) pair = device_by_address(device->rows.address_of_paired_rovik->value());
  const int32_t own = device->rows.device_address->value();
  for (const trobot_vodudoduz_parameters* m : multi_selection_) {
    if (m->is_radio_device()) {
      if (m == device || (pair && m == pair)) return true;
    } else {
      const int32_t carried = m->rows.address_of_rovik_on_robot->value();
      if (carried == own || (pair && carried == pair->rows.device_address->value())) return true;
    }
  }
  return false;
}

std::vector<int32_t> trobots_list::selected_rovik_indexes() const {
  std::vector<int32_t> out;
  for (size_t i = 0; i < devices_.size(); ++i) {
    const trobot_vodudoduz_parameters& d = *devices_[i];
    if (d.active && device_type_is_rovik(d.type_code) && is_selected_rovik(&d)) out.push_back(int32_t(i));
  }
  // The closing -1 means the result is never empty: matches at positions 2 and 5 give 2, 5, -1.
  out.push_back(-1);
  return out;
}

void trobots_list::commit_pending() {
  for (trobot_vodudoduz_parameters* d : commit_queue_) d->write_changed_blocks();
  commit_queue_.clear();
}

}  // namespace vz
