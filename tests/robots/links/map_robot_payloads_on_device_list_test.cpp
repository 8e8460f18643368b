// A robot drawn from its payload handler: the body's speeds and placing, and the range
// sensors about the body (one reporting a status shows no distance); a device without a
// robot handler, or no device list, draws no robot.
#include "robots/links/map_robot_payloads_on_device_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/payload/robot_payload_base.h"

using namespace vz;

namespace {

// Null stands for a program without a device list; the tests switch it while the object under test
// stays the same.
trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

// A handler with two sensors: the first reads 1.2 m from the body's first corner, the
// second reports a status.
class sensing_robot : public tuser_payload_robot {
 public:
  explicit sensing_robot(payload_class model) : tuser_payload_robot(model) {}
  float get_left_speed() const override { return 0.25f; }
  float get_right_speed() const override { return -0.5f; }
  void get_range_sectors(std::vector<robot_range_sector>& sectors,
                         std::vector<robot_corner>& corners) const override {
    // Kept so a test can see which corners the caller passed; the member is mutable because this
    // method is const. Indexes 0 and 2 are read unchecked, so the caller must pass at least three
    // corners.
    seen_corners = corners;
    robot_range_sector a;
    a.base = corners[0];
    a.direction_deg = 30;
    a.distance = 1200;
    a.alarm = true;
    robot_range_sector b;
    b.base = corners[2];
    b.direction_deg = kRangeSensorDownward;
    // A plausible distance beside a non-zero status: the reading has to be dropped because of the
    // status, not because the distance is missing.
    b.distance = 77;
    b.status = 4;
    sectors = {a, b};
  }
  mutable std::vector<robot_corner> seen_corners;
};

class map_robot_payloads_on_device_list_test : public ::testing::Test {
 protected:
  void SetUp() override { g_list = &list; }
  void TearDown() override { g_list = nullptr; }
  // The device record shares ownership of the handler, so the returned reference stays valid until
  // that record's user_payload is replaced or the list is destroyed.
  sensing_robot& robot_at(int32_t address, payload_class model) {
    auto handler = std::make_shared<sensing_robot>(model);
    list.device(address)->user_payload = handler;
    return *handler;
  }
  trobots_list list;
  map_robot_payloads_on_device_list payloads{&the_list};
};

TEST_F(map_robot_payloads_on_device_list_test, a_robot_body_comes_from_its_handler_and_its_model) {
  robot_at(12, payload_class::kubrel2);
  robot_at(13, payload_class::q58);
  list.device(14)->user_payload = make_user_payload(payload_class::plain);
  // 12 and 13 report the same speeds and differ only in model, which alone decides centring. 14
  // has a handler that is not a robot's, and 15 is given none.
  const struct {
    int32_t address;
    bool body;
    bool centred;
  } rows[] = {{12, true, true}, {13, true, false}, {14, false, false}, {15, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.address);
    map_robot_body body;
    ASSERT_EQ(payloads.robot_body(r.address, body), r.body);
    if (!r.body) continue;
    EXPECT_EQ(body.centred_on_base, r.centred);
    EXPECT_DOUBLE_EQ(body.left_speed, 0.25);
    EXPECT_DOUBLE_EQ(body.right_speed, -0.5);
  }
  // Address 12 gave a body in the loop above, so the refusal here comes from the missing list
  // alone.
  g_list = nullptr;
  map_robot_body body;
  EXPECT_FALSE(payloads.robot_body(12, body)) << "no device list";
}

TEST_F(map_robot_payloads_on_device_list_test, range_sensors_sit_on_the_body_and_a_status_hides_the_reading) {
  sensing_robot& robot = robot_at(12, payload_class::kubrel2);
  const std::array<tvector_3d, 4> corners{{{1, 2, 0.5}, {3, 2, 0.5}, {3, 4, 0.5}, {1, 4, 0.5}}};
  // Starts with five entries so that the size of 2 below proves the old contents are replaced, not
  // appended to.
  std::vector<map_range_sensor> out(5);
  payloads.range_sensors(12, corners, out);
  ASSERT_EQ(robot.seen_corners.size(), 4u);
  // The handler gets flat corners: {3, 4, 0.5} arrives as {3, 4}, and the height returns only in
  // the sensor's place.
  EXPECT_EQ(robot.seen_corners[2], (robot_corner{3, 4}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].place.x, 1);
  EXPECT_DOUBLE_EQ(out[0].place.y, 2);
  EXPECT_DOUBLE_EQ(out[0].place.z, 0.5) << "sensors sit at the body's height";
  EXPECT_DOUBLE_EQ(out[0].direction_deg, 30);
  EXPECT_DOUBLE_EQ(out[0].reading_mm, 1200);
  EXPECT_FALSE(out[0].no_reading);
  EXPECT_TRUE(out[0].marked);
  EXPECT_DOUBLE_EQ(out[1].place.x, 3);
  EXPECT_DOUBLE_EQ(out[1].direction_deg, kRangeSensorLooksDown);
  EXPECT_TRUE(out[1].no_reading);
  EXPECT_FALSE(out[1].marked);

  // out still holds the two sensors of robot 12 here, so an early return that left it untouched
  // would fail.
  payloads.range_sensors(15, corners, out);
  EXPECT_TRUE(out.empty()) << "a device without a robot handler leaves no stale sensors";
}

}  // namespace
