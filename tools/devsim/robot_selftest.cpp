#include "tools/devsim/robot_selftest.h"

#include <algorithm>
#include <cmath>

#include "tools/devsim/device_registers.h"
#include "tools/devsim/kubrel_records.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

namespace devsim {

namespace {

constexpr uint8_t kBenchCommand = 30, kBenchMode = 255;
constexpr uint16_t kBenchRecord = 0x3127, kMovementRecord = 0x3122;
constexpr uint16_t kStatusRecord = 0x3121, kExtendedRecord = 0x3123;
constexpr size_t kStatusLength = 45, kExtendedLength = 45;
constexpr uint8_t kCamera = 7;
// The modem on the port, which hands the robot's records to the workstation.
constexpr uint8_t kModemOnPort = 255;
// Records of the robot's own the modem may hold before the robot waits for them to go.
constexpr size_t kOwnReportsQueued = 3;
// The general settings register: bits 0..1 of its byte 2 select the external device the
// rovik controls (1: the robot).
constexpr size_t kControlLength = 16, kExternalControlByte = 2;
constexpr uint8_t kGeneralRobotControl = 1;
// The robot's identifiers: its own, then its main computer's, odometry's and lidars'; the
// last byte is the rovik's address, so that two robots differ.
constexpr uint8_t kIdHigh = 0x4B, kIdRobot = 0x32, kIdMain = 0x10, kIdOdometry = 0x11, kIdLidars = 0x12;

void put16(std::vector<uint8_t>& b, int16_t v) {
  b.push_back(uint8_t(uint16_t(v)));
  b.push_back(uint8_t(uint16_t(v) >> 8));
}
void put32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// The bench record: 7, 1, the record kind, then its fields.
std::vector<uint8_t> bench_body(uint8_t kind) { return {7, 1, kind}; }

}  // namespace

robot_selftest::robot_selftest(map_registers& modem_maps, uint8_t modem_address, uint8_t robot_address)
    : maps_(modem_maps), modem_address_(modem_address), robot_address_(robot_address) {}

void robot_selftest::set_values(const robot_selftest_values& v) {
  std::lock_guard<std::mutex> g(lock_);
  values_ = v;
}

void robot_selftest::set_faults(const robot_selftest_faults& f) {
  std::lock_guard<std::mutex> g(lock_);
  faults_ = f;
}

int robot_selftest::stops() const {
  std::lock_guard<std::mutex> g(lock_);
  return counts_[0];
}

int robot_selftest::commands(uint8_t code) const {
  std::lock_guard<std::mutex> g(lock_);
  return counts_[code];
}

void robot_selftest::send(const std::vector<uint8_t>& record) {
  send_robot_record(maps_, modem_address_, robot_address_, record);
}

std::optional<write_outcome> robot_selftest::write(sim_device&, const request_info& rq) {
  if (rq.address != robot_address_ || rq.reg != tessaro::protocol::kRegMoveControl || rq.data.size() < 6) return std::nullopt;
  if (rq.data[0] != kBenchCommand || rq.data[2] != 1 || rq.data[5] != kBenchMode) return std::nullopt;
  const uint8_t code = rq.data[1];
  std::lock_guard<std::mutex> g(lock_);
  ++counts_[code];
  if (code == kCamera && faults_.refuse_camera) return write_outcome{4, std::nullopt};
  // The command comes again every half second while the test runs: the test starts once.
  if (code != 0 && code != last_code_) run_test(code);
  last_code_ = code;
  return std::nullopt;
}

void robot_selftest::run_test(uint8_t code) {
  const robot_selftest_values& v = values_;
  switch (code) {
    case 1:
      for (int i = 0; i < 10; ++i) {
        std::vector<uint8_t> b = bench_body(1);
        for (int k = 0; k < 3; ++k) put16(b, int16_t(std::lround((v.gyro[size_t(k)] + 0.1f * float(i)) / 0.0175f)));
        put16(b, int16_t(faults_.frozen_axis ? v.accel[0] : v.accel[0] + i));
        put16(b, int16_t(v.accel[1] - i));
        put16(b, int16_t(v.accel[2] + 2 * i));
        send(robot_record(kBenchRecord, b));
      }
      break;
    case 2: {
      for (uint8_t step = 0; step <= 7; ++step) {
        if (step == 1) send_lidar_records_locked(1);
        std::vector<uint8_t> b = bench_body(2);
        b.push_back(step);
        if (step != 7) {
          put16(b, v.current_min);
          put16(b, v.current_max);
          put16(b, v.current_avg);
          while (b.size() < 28) b.push_back(0);
        } else if (faults_.zero_motors) {
          while (b.size() < 28) b.push_back(0);
        } else {
          for (int32_t x : {v.angle1, v.left1, v.right1, v.angle2, v.left2, v.right2}) put32(b, x);
        }
        b.push_back(uint8_t(step == 7 ? 100 : step * 14));
        send(robot_record(kBenchRecord, b));
      }
      break;
    }
    case 6: {
      std::vector<uint8_t> b = bench_body(6);
      b.push_back(uint8_t(v.wifi_rssi));
      for (char c : v.wifi_name.substr(0, 30)) b.push_back(uint8_t(c));
      b.push_back(0);
      send(robot_record(kBenchRecord, b));
      break;
    }
    default: break;  // the sounds and the camera picture leave no record
  }
}

void robot_selftest::send_lidar_records(int count) {
  std::lock_guard<std::mutex> g(lock_);
  send_lidar_records_locked(count);
}

void robot_selftest::send_lidar_records_locked(int count) {
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> b;
    for (uint16_t w : values_.lidar_words) put16(b, int16_t(w));
    b.resize(45, 0);
    send(robot_record(kMovementRecord, b));
  }
}

bool robot_selftest::send_own_reports() {
  std::lock_guard<std::mutex> g(lock_);
  if (maps_.queued_user_payloads(modem_address_) >= kOwnReportsQueued) return false;
  send_lidar_records_locked(1);
  send_status_records_locked();
  return true;
}

void robot_selftest::send_status_records() {
  std::lock_guard<std::mutex> g(lock_);
  send_status_records_locked();
}

void robot_selftest::send_status_records_locked() {
  const auto byte_of = [](float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  // Status: the lidars, flags A and status code 0, then the battery and the 5 V bus in tenths.
  std::vector<uint8_t> status;
  for (uint16_t w : values_.lidar_words) put16(status, int16_t(w));
  status.resize(kStatusLength, 0);
  status[26] = byte_of(values_.battery * 10);
  status[29] = byte_of(values_.bus * 10);
  send(robot_record(kStatusRecord, status));
  // Extended: the CPU supply at offset 33, in 10 mV steps above 1.5 V.
  std::vector<uint8_t> extended;
  for (int16_t a : values_.accel) put16(extended, a);
  for (float g : values_.gyro) put16(extended, int16_t(std::lround(g)));
  extended.resize(kExtendedLength, 0);
  extended[33] = byte_of((values_.cpu * 1000 - 1500) / 10);
  send(robot_record(kExtendedRecord, extended));
}

std::shared_ptr<robot_selftest> install_kubrel2_robot(sim_network& net, uint8_t address) {
  sim_device* rovik = net.device(address);
  auto* maps = net.behaviour<map_registers>();
  if (!rovik || !maps || kind_of_type(rovik->id().type_code) != kRovik) return nullptr;
  std::vector<uint8_t> control = rovik->get_register(tessaro::protocol::kRegControl);
  control.resize(std::max(control.size(), kControlLength), 0);
  control[kExternalControlByte] = uint8_t((control[kExternalControlByte] & ~3) | kGeneralRobotControl);
  rovik->set_register(tessaro::protocol::kRegControl, std::move(control));
  // Page 0: 0.5 m/s, 5732 odometer ticks a metre; page 1: the identifiers, none missing.
  std::array<uint8_t, 34> settings{};
  settings[5] = 5;
  settings[27] = uint8_t(5732 & 0xFF);
  settings[28] = uint8_t(5732 >> 8);
  keep_status_page(*rovik, settings);
  std::array<uint8_t, 34> identifiers{};
  identifiers[0] = 1;
  size_t at = 5;
  for (uint8_t id : {kIdMain, kIdOdometry, kIdLidars, kIdRobot}) {
    identifiers[at++] = kIdHigh;
    identifiers[at++] = id;
    identifiers[at++] = address;
  }
  keep_status_page(*rovik, identifiers);
  auto robot = std::make_shared<robot_selftest>(*maps, kModemOnPort, address);
  net.add_behaviour(robot);
  return robot;
}

}  // namespace devsim
