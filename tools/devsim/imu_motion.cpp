/*
 * Answers gyroscope and state reads of registered units with values computed from a read counter,
 * so a given read number gives the same motion readings in every run. A read is first matched by
 * register and unit, then takes its number under the lock, and the static answer builders turn
 * that number into bytes. Whatever does not match returns nullopt, which leaves the answer to
 * others.
 */
#include "tools/devsim/imu_motion.h"

#include "tools/devsim/device_registers.h"
#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"

namespace devsim {

namespace {

constexpr uint16_t kRegState = 0x0001;
constexpr uint16_t kRegGyroscope = 0x0806;
constexpr size_t kGyroscopeBytes = 32;
constexpr size_t kStateBytes = 36;
constexpr int16_t kAnglesMarker = 12345;
constexpr uint8_t kLidarsType = 55;
constexpr size_t kLidarOffsets[12] = {0, 2, 4, 6, 10, 14, 16, 18, 20, 22, 25, 34};

// Does not check bounds, so callers size the buffer first. The cast keeps the two's complement
// bits: -200 is stored as 0xFF38.
void put16(std::vector<uint8_t>& b, size_t offset, int32_t v) { tessaro::store_le<uint16_t>(b.data() + offset, uint16_t(v)); }

}  // namespace

void imu_motion::add(uint8_t address) {
  std::lock_guard<std::mutex> g(lock_);
  moving_.insert(address);
}

std::vector<uint8_t> imu_motion::gyroscope_answer(uint32_t n) {
  std::vector<uint8_t> b(kGyroscopeBytes, 0);
  const int32_t wobble = int32_t(n % 20) * 10;
  // Wraps after a full turn: read 239 gives 3585 tenths, read 240 gives 0 again.
  const int32_t turn = int32_t((n * kTurnPerRead) % 3600);
  put16(b, 0, 100 + wobble);  // rates x, y, z
  put16(b, 2, -200);
  put16(b, 4, 300 - wobble);
  put16(b, 6, 0);  // angles x, y, z in tenths
  put16(b, 8, 0);
  put16(b, 10, turn);
  put16(b, 12, 0);  // orientation: roll, yaw, pitch in tenths, then the marker
  put16(b, 14, turn);
  put16(b, 16, 0);
  put16(b, 18, kAnglesMarker);
  return b;
}

std::vector<uint8_t> imu_motion::state_answer(std::vector<uint8_t> b, uint32_t n, uint8_t type_code) {
  // Stored bytes that are not overwritten below stay in the answer; the size has to cover the last
  // LIDAR offset, 34 + 2 = 36.
  b.resize(kStateBytes, 0);
  if (type_code == kLidarsType) {
    for (size_t i = 0; i < 12; ++i) {
      const uint16_t status = i == 1 ? 1 : 0;
      const uint16_t distance = uint16_t(kLidarStart + 10 * i + n % 10);
      // Status sits in the top 4 bits, distance in the low 12: for i = 1 and n = 0 that is 1 << 12
      // | 510 = 0x11FE.
      put16(b, kLidarOffsets[i], int32_t(status << 12 | (distance & 0x0FFF)));
    }
    return b;
  }
  const int32_t wobble = int32_t(n % 5);
  put16(b, 0, 10 + wobble);  // accelerometer, milli-g
  put16(b, 2, -20);
  put16(b, 4, 1000 - wobble);
  put16(b, 14, 200 + wobble);  // magnetometer
  put16(b, 16, -150);
  put16(b, 18, 400);
  return b;
}

std::optional<std::vector<uint8_t>> imu_motion::read(sim_device& dev, const request_info& rq) {
  if (rq.reg != kRegGyroscope && rq.reg != kRegState) return std::nullopt;
  // The unit on the port is registered as 0 whatever its own address, so it is recognised by
  // identity.
  const bool on_port = &dev == &net_.modem();
  const uint8_t address = on_port ? 0 : dev.address();
  const uint8_t type = dev.id().type_code;
  const uint8_t kind = kind_of_type(type);
  uint32_t n = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!moving_.count(address)) return std::nullopt;
    // Each address and register pair counts separately, so state reads do not advance the
    // gyroscope's turn.
    n = reads_[{address, rq.reg}]++;
  }
  if (rq.reg == kRegGyroscope) {
    if (type == kLidarsType || !(kind & (kBeacon | kRovik | kRobot))) return std::nullopt;
    return gyroscope_answer(n);
  }
  if (kind == kModem) return std::nullopt;
  return state_answer(dev.get_register(kRegState), n, type);
}

void add_imu_motion(sim_network& net, uint8_t address) {
  imu_motion* motion = net.behaviour<imu_motion>();
  if (!motion) {
    auto added = std::make_shared<imu_motion>(net);
    // Taken before the move below, which leaves the shared pointer empty.
    motion = added.get();
    net.add_behaviour(std::move(added));
  }
  motion->add(address);
}

}  // namespace devsim
