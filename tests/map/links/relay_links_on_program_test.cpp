// The radio relay's needs as the program serves them: the distances of a relayed position
// reach the distance table (not while frozen distances wait to be written), the records of
// the device list take what is heard of them, and the RHU is the first unit on a port of
// its own that is one.
#include "map/links/relay_links_on_program.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/frozen_ranges.h"
#include "map/data/range_matrix.h"
#include "support/qt_core_app.h"

using namespace vz;

namespace {

class known_devices : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t address, bool) override {
    range_device_info info;
    info.found = info.active = address == 10 || address == 40;
    info.is_rovik = address == 40;
    return info;
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 1000; }
};

class busy_writer : public frozen_range_hook {
 public:
  void write(uint8_t, uint8_t, uint8_t, uint8_t, int32_t) override {}
  bool busy() override { return busy_now; }
  bool busy_now = true;
};

class relay_links_on_program_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_core_app();
    main_range_matrix().set_devices(&devices);
    main_range_matrix().sync_devices({{10}, {40}});
  }
  void TearDown() override {
    main_distance_popup().set_frozen_range_hook(nullptr);
    main_range_matrix().clear();
    main_range_matrix().set_devices(nullptr);
  }
  known_devices devices;
};

}  // namespace

TEST_F(relay_links_on_program_test, distances_reach_the_table_unless_frozen_ones_wait) {
  busy_writer writer;
  main_distance_popup().set_frozen_range_hook(&writer);
  program_relay_links().store_distance_pack({{10, 40, 1500.0f}});
  EXPECT_LT(main_range_matrix().distance_between(40, 10), 0.1);  // held back
  writer.busy_now = false;
  program_relay_links().store_distance_pack({{10, 40, 1500.0f}});
  EXPECT_NEAR(main_range_matrix().distance_between(40, 10), 1.5, 1e-6);
}

TEST_F(relay_links_on_program_test, heard_devices_are_marked_and_the_rhu_found_by_its_port) {
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(12);
  EXPECT_TRUE(program_relay_links().device_exists(12));
  program_relay_links().mark_heard(12, false);
  EXPECT_TRUE(d.communication_status.good);
  EXPECT_FALSE(d.location_status.good);
  program_relay_links().mark_heard(12, true);
  EXPECT_TRUE(d.location_status.good);
  program_relay_links().note_stream_activity(12);
  EXPECT_TRUE(d.stream_seen);

  std::string port;
  EXPECT_FALSE(program_relay_links().rhu_port(port));
  list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, "ttyACM3"));
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(2, &list, "ttyACM4"));
  rhu.type_code = 48;
  rhu.variant = 0x20;
  ASSERT_TRUE(program_relay_links().rhu_port(port));
  EXPECT_EQ(port, "ttyACM4");
}
