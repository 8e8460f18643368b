// A user payload record from the simulated modem's queue: announced in the coordinates
// pack, fetched with it by the library, handed by the map view to the payload area and on
// to the sending device's handler.
#include <gtest/gtest.h>

#include <memory>

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/view/map_view_fixture.h"
#include "map/view/polled_positions.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"
#include "support/sim_port.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/transport_state.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "tools/devsim/kubrel_records.h"
#include "tools/devsim/map_registers.h"

using namespace vz;

namespace {

constexpr uint8_t kModemOnPort = 255;
constexpr uint8_t kSender = 21;

// What the program's wiring plugs into the map view: the pack's area goes to the robots.
struct payload_feed : map_position_outputs {
  void rovik_position(int32_t, float, float, float, uint32_t, uint32_t) override {}
  void quality(uint16_t) override {}
  void beacon_position(int32_t, float, float, float, uint32_t) override {}
  void user_payload(const uint8_t* data, int32_t length) override {
    handle_user_payload_area(data, kPayloadAreaCapacity, length);
  }
};

struct list_devices : robot_device_list {
  trobots_list* list = nullptr;
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
  bool is_selected(const trobot_vodudoduz_parameters& d) override { return list->is_selected(&d); }
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters&) override { return nullptr; }
  void read_all(trobot_vodudoduz_parameters&) override {}
};

struct lock_values : imu_lock_slot {
  std::vector<std::pair<uint8_t, int16_t>> values;
  void set_imu_lock(double, uint8_t a, int16_t v, const std::array<uint8_t, 3>&) override { values.push_back({a, v}); }
};

}  // namespace

class payload_from_pack : public maptest::map_view_test {
 protected:
  payload_from_pack() {
    tessaro::library_init();
    tessaro::port_registry().reset();
    tessaro::port_control().reset();
    tessaro::transport_state::instance().reset();
    sim.open_in_registry();
    links.outputs = &feed;
    make_view();
    coordinates_pack_state() = {};
    reset_device_links();
    device_links().payloads = &payloads;
    list = std::make_unique<trobots_list>();
    devices_link.list = list.get();
    robot_links().devices = &devices_link;
    robot_links().imu_lock = &locks;
    payload_monitor() = {};
  }
  ~payload_from_pack() override {
    reset_robot_links();
    reset_device_links();
    payload_monitor() = {};
    tessaro::port_registry().reset();
  }
  // One poll of the pack with the announced payload fetched along, applied by the map view.
  bool poll() {
    devices_coordinates_pack pack{};
    uint8_t ok = 0;
    mb_read_devices_coordinates_pack_ext(kModemOnPort, 4, &pack, &ok);
    if (!ok) return false;
    apply_devices_coordinates_pack(*view, pack, sizeof pack);
    return true;
  }
  devsim::map_registers& modem_map() { return *sim.net.behaviour<devsim::map_registers>(); }

  testsupport::sim_port sim;
  payload_feed feed;
  record_payloads payloads;
  std::unique_ptr<trobots_list> list;
  list_devices devices_link;
  lock_values locks;
};

TEST_F(payload_from_pack, a_queued_record_reaches_the_senders_handler_and_the_monitor) {
  // An IMU-lock record (type code 0x3202, value -300), then a q58 status record.
  modem_map().queue_user_payload(kModemOnPort,
                                 devsim::map_registers::payload_answer(kSender, {0x02, 0x32, 0xD4, 0xFE}, 77, false));
  modem_map().queue_user_payload(kModemOnPort,
                                 devsim::map_registers::payload_answer(kSender, {0x02, 0x30, 9, 9, 9}, 78, true));
  ASSERT_TRUE(poll());
  ASSERT_EQ(list->device(kSender)->user_payload->kind(), payload_class::imu_lock);
  EXPECT_EQ(locks.values, (std::vector<std::pair<uint8_t, int16_t>>{{kSender, -300}}));
  ASSERT_TRUE(poll());
  EXPECT_EQ(list->device(kSender)->user_payload->kind(), payload_class::q58);
  EXPECT_EQ(modem_map().queued_user_payloads(kModemOnPort), 0u);
  // The history holds both records whole: type code, body and the modem's time stamp.
  const std::vector<uint16_t>* h = payload_monitor().history(kSender);
  ASSERT_NE(h, nullptr);
  const std::vector<uint16_t> first{0x02, 0x32, 0xD4, 0xFE, 77, 0, 0, 0, 256};
  ASSERT_GE(h->size(), first.size());
  EXPECT_EQ(std::vector<uint16_t>(h->begin(), h->begin() + long(first.size())), first);
  EXPECT_EQ(h->size(), first.size() + 5 + 8 + 1);
  // A poll with nothing queued hands nothing over.
  ASSERT_TRUE(poll());
  EXPECT_EQ(payload_monitor().history(kSender)->size(), first.size() + 5 + 8 + 1);
}

TEST_F(payload_from_pack, a_kubrel2_robots_records_reach_its_handler_through_the_modem) {
  // A movement record, then the check-summed status record with 12.0 V at (3, -4) m.
  std::vector<uint8_t> movement(45, 0);
  movement[26] = 2;  // path item 2
  movement[27] = 8;  // of 8
  std::vector<uint8_t> status(45, 0);
  status[26] = 120;
  status[40] = 0x2C, status[41] = 0x01;  // x 300
  status[43] = 0x70, status[44] = 0xFE;  // y -400
  devsim::send_robot_record(modem_map(), kModemOnPort, kSender, devsim::robot_record(0x3122, movement));
  devsim::send_robot_record(modem_map(), kModemOnPort, kSender, devsim::checked_robot_record(0x3161, status));
  ASSERT_TRUE(poll());
  auto* handler = dynamic_cast<tkubrel2_payload*>(list->device(kSender)->user_payload.get());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->get_path_item_index(), 2);
  EXPECT_EQ(handler->get_path_item_total(), 8);
  ASSERT_TRUE(poll());
  EXPECT_EQ(handler, list->device(kSender)->user_payload.get()) << "the same class keeps its handler";
  EXPECT_EQ(handler->records_taken, 2);
  EXPECT_FLOAT_EQ(handler->supply_voltage, 12.0f);
  float x = 0, y = 0, z = 0;
  handler->get_position(x, y, z);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, -4);
}
