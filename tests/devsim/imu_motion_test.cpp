// devsim's moving inertial unit: its gyroscope data turn a little with every read and
// carry the angles marker, its state carries accelerometer and magnetometer readings (a
// LIDARs unit's distances), and only the units made to move answer so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/transport/frame.h"
#include "tools/devsim/imu_motion.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"

using namespace devsim;

namespace {

using bytes = std::vector<uint8_t>;

// The data of a read of the unit on the port; empty for an exception.
bytes read_data(sim_network& net, uint16_t reg) {
  uint8_t buffer[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const size_t n = tessaro::build_request_frame(255, tessaro::request_template::read(reg, 0, 1), buffer, false, frame);
  const auto out = net.handle(frame, n);
  if (out.size() != 1 || (out[0].bytes[1] & 0x80)) return {};
  const bytes& a = out[0].bytes;
  return bytes(a.begin() + 3, a.begin() + 3 + a[2]);
}

int16_t i16(const bytes& b, size_t offset) { return tessaro::byte_view(b.data(), b.size()).i16(offset); }

}  // namespace

TEST(imu_motion, a_moving_unit_turns_with_every_gyroscope_read) {
  sim_network net;
  net.modem().id().type_code = 56;
  add_imu_motion(net, 0);
  const bytes first = read_data(net, 0x0806), second = read_data(net, 0x0806);
  ASSERT_EQ(first.size(), 32u);
  ASSERT_EQ(second.size(), 32u);
  EXPECT_EQ(i16(first, 18), 12345) << "the orientation comes as angles";
  EXPECT_EQ(i16(second, 10) - i16(first, 10), imu_motion::kTurnPerRead) << "the Z angle in tenths";
  EXPECT_EQ(i16(second, 14), i16(second, 10)) << "the yaw follows the Z angle";
  EXPECT_NE(i16(first, 0), i16(second, 0)) << "the rates wobble";
}

TEST(imu_motion, the_state_carries_sensor_readings_or_lidar_distances) {
  struct row {
    const char* what;
    uint8_t type;
    bool moving;
    int16_t at0, at14;  // accelerometer x, magnetometer x on the first read
  };
  const row rows[] = {
      {"a moving beacon", 56, true, 10, 200},
      {"a beacon at rest answers as stored", 56, false, 0, 0},
      {"a moving modem has no sensors", 48, true, 0, 0},
      // The first distance, 500 mm with status 0.
      {"a LIDARs unit", 55, true, 500, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sim_network net;
    net.modem().id().type_code = r.type;
    if (r.moving) add_imu_motion(net, 0);
    const bytes state = read_data(net, 0x0001);
    ASSERT_EQ(state.size(), 36u);
    EXPECT_EQ(i16(state, 0), r.at0);
    if (r.type != 55) EXPECT_EQ(i16(state, 14), r.at14);
  }
  // The LIDARs unit's second distance carries a non-zero status in its top 4 bits.
  const bytes lidars = imu_motion::state_answer(bytes(36, 0), 0, 55);
  const uint16_t second = tessaro::byte_view(lidars.data(), lidars.size()).u16(2);
  EXPECT_EQ(second >> 12, 1);
  EXPECT_EQ(second & 0x0FFF, imu_motion::kLidarStart + 10);
}
