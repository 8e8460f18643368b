// A position pack from the simulated modem through the library, the program's request
// queue and the device code's map link into the map's device items.
#include <gtest/gtest.h>

#include <vector>

#include "devices/sim_request_fixture.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"
#include "tessaro.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint8_t kRovik = 4;   // type 23
constexpr uint16_t kRegPackWide = 0x4112;
constexpr size_t kPackLength = 136, kStatusAt = 132, kEntry = 22;

// The map's view of the device list, read from the records.
struct records_for_map : map_device_list {
  trobots_list& list;
  explicit records_for_map(trobots_list& l) : list(l) {}
  bool exists() override { return true; }
  bool device_state(int32_t a, map_device_state& out) override {
    if (a < 0 || a >= trobots_list::kDeviceCount) return false;
    const trobot_vodudoduz_parameters* d = list.device(a);
    if (!d->active) return false;
    out = {};
    out.active = true;
    out.rovik = device_type_is_rovik(d->type_code) != 0;
    out.beacon = device_type_is_beacon(d->type_code) != 0;
    return true;
  }
  bool selected_is_modem() override { return true; }
  void device_left_map(int32_t) override {}
  void set_fail_marks(int32_t, bool, int) override {}
  bool grid_visible() override { return false; }
  bool axes_visible() override { return false; }
};

// The device code's link to the map as the program plugs it.
struct map_view_into : map_view_stand_in {
  trobot_map_view& view;
  explicit map_view_into(trobot_map_view& v) : view(v) {}
  void apply_devices_coordinates_pack(const devices_coordinates_pack& pack) override {
    vz::apply_devices_coordinates_pack(view, pack);
  }
};

class pack_to_map : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    add(kBeacon, 30);
    add(kRovik, 23);
    d0 = list.device0();
    d0->active = true;
    d0->type_code = 48;
    d0->firmware_major = 8;
    d0->firmware_minor = 47;
    coordinates_pack_state() = {};
  }
  // The modem's pack in its wide form: one entry per (address, x mm, y mm).
  void modem_pack(std::initializer_list<std::tuple<uint8_t, int32_t, int32_t>> entries) {
    std::vector<uint8_t> pack(kPackLength, 0);
    size_t at = 0;
    for (auto [address, x, y] : entries) {
      pack[at] = address;
      tessaro::store_le<int32_t>(&pack[at + 1], x);
      tessaro::store_le<int32_t>(&pack[at + 5], y);
      pack[at + 15] = 100;  // quality
      at += kEntry;
    }
    pack[kStatusAt] = 0;
    sim.net.modem().set_register(kRegPackWide, pack);
  }
  void poll() {
    d0->poll_coordinates_pack();
    drain();
  }

  trobot_vodudoduz_parameters* d0 = nullptr;
  taffine_transform_screen transform;
};

TEST_F(pack_to_map, polled_positions_move_the_map_items) {
  records_for_map devices(list);
  map_view_links links;
  links.devices = &devices;
  trobot_map_view view(links, transform);
  map_view_into link(view);
  testsupport::plugged<map_view_link> plug(device_links().map_view, link);

  modem_pack({{kRovik, 2500, -1000}, {kBeacon, 1000, 3000}});
  poll();
  ASSERT_EQ(view.device_items.size(), 2u);
  tdrawitem_ultrasound_beacon_calc* rovik = view.find_device_item(kRovik);
  ASSERT_NE(rovik, nullptr);
  EXPECT_TRUE(rovik->is_rovik);
  EXPECT_FLOAT_EQ(float(rovik->map_position().x), 2.5f);
  EXPECT_FLOAT_EQ(float(rovik->map_position().y), -1.0f);
  EXPECT_FALSE(rovik->position_hidden);
  EXPECT_FLOAT_EQ(float(view.find_device_item(kBeacon)->map_position().y), 3.0f);
  // The mobile beacon left a track dot; the stationary one did not.
  const track_dot* dot = view.track_path()->newest_dot();
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->source, kRovik);

  // The mobile beacon moves with the next pack; a map edit holds the packs back.
  hold_coordinates_packs(1);
  modem_pack({{kRovik, 3000, -500}});
  poll();
  EXPECT_FLOAT_EQ(float(rovik->map_position().x), 2.5f);
  lower_coordinates_pack_hold();
  poll();
  EXPECT_FLOAT_EQ(float(rovik->map_position().x), 3.0f);
  EXPECT_FLOAT_EQ(float(rovik->map_position().y), -0.5f);
}

}  // namespace
