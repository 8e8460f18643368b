// A whole automatic build against the simulated network, through the program's queue and
// the library: the window opens and reads the beacons' heights from their units, a mobile
// beacon carried to four points measures its true distances to beacons at known places
// (one beyond its reach from two of the points), the modem's position packs hand them to
// the distance table and on to the window, and the calculation writes each beacon it can
// place to its unit as a manual location near the true one.
#include "map/links/auto_build_links_on_device_list.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_fixture.h"
#include "devices/params/number_rows.h"
#include "devices/requests/modem_requests.h"
#include "map/data/range_matrix.h"
#include "map/tools/build_sm_by_rovik_form.h"
#include "support/qt_app.h"
#include "tools/devsim/map_registers.h"
#include "wire/bytes.h"
#include "wire/registers.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }
Tcoord_enter_form* the_coordinates = nullptr;
Tcoord_enter_form* coordinates_of_test() { return the_coordinates; }

constexpr uint8_t kBeaconType = 30, kRovikType = 23;
constexpr uint8_t kRovik = 6;
constexpr double kRovikHeight = 1.1;

// The beacons of the site: where they stand (heights as their units keep them).
const std::map<uint8_t, devsim::map_registers::place> kSite = {
    {2, {0.0, 0.0, 2.9}}, {3, {12.0, 0.5, 3.1}}, {4, {11.0, 9.0, 2.7}}, {5, {-1.0, 10.0, 3.0}}};
constexpr double kReach = 10.0;

// The distance table's device checks and the modem's distances, as the program plugs them.
struct devices_of_list : range_matrix_devices {
  range_device_info device_info(uint8_t a, bool) override {
    range_device_info i;
    const trobot_vodudoduz_parameters* d = the_list ? the_list->device_by_address(a) : nullptr;
    if (!d) return i;
    i.found = true;
    i.active = d->active;
    i.sleeping = d->sleeping;
    i.is_rovik = device_type_is_rovik(d->type_code);
    return i;
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 46000; }
};
struct ranges_to_table : map_data_stand_in {
  void store_coordinates_pack_ranges(const last_ultrasound_ranges& r, bool all_frozen) override {
    std::vector<range_pack_record> records;
    for (const distance_entry& e : r.entries)
      records.push_back({.rx = e.first, .rx_sub = e.first_channel, .tx = e.second, .tx_sub = e.second_channel,
                         .distance_mm = e.distance, .mode = e.zero});
    main_range_matrix().store_coordinates_pack(records, all_frozen, 0);
  }
  bool submap_by_rovik_shown() override { return form && form->isVisible(); }
  QWidget* form = nullptr;
};

class auto_build_run : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    the_list = &list;
    for (const auto& [a, at] : kSite) {
      confirmed(a, kBeaconType);
      // The unit's routed block: its height in millimetres.
      std::vector<uint8_t> routed(45, 0);
      tessaro::store_le<int16_t>(routed.data(), int16_t(std::lround(at.z * 1000)));
      sim.net.device(a)->set_register(tessaro::protocol::kRegRoutedDevice, routed);
      map().place_beacon(a, at);
    }
    rovik = confirmed(kRovik, kRovikType);
    rovik->rows.height->set_value(kRovikHeight);
    map().set_ranging_reach(kReach);
    main_range_matrix().set_devices(&range_devices);
    saved_map_data_ = device_links().map_data;
    device_links().map_data = &map_data;
    coordinates.links.devices = &coordinate_devices;
    coordinates.links.log_position_setup = [this](int32_t a, const std::string& text) {
      position_lines.push_back(std::to_string(a) + ": " + text);
    };
    the_coordinates = &coordinates;
    form.set_links(&links);
    map_data.form = &form;
  }
  void TearDown() override {
    form.close();
    main_range_matrix().set_devices(nullptr);
    device_links().map_data = saved_map_data_;
    the_list = nullptr;
    the_coordinates = nullptr;
    network_test::TearDown();
  }
  devsim::map_registers& map() { return *sim.net.behaviour<devsim::map_registers>(); }

  // The operator types the point, starts it, and the modem is polled until it completes.
  void record_at(int n, double x, double y) {
    for (auto [axis, value] : {std::pair{'x', x}, std::pair{'y', y}}) {
      auto* e = form.findChild<QLineEdit*>(QString("p%1_%2_edit").arg(n).arg(axis));
      e->selectAll();
      QTest::keyClicks(e, QString::number(value));
      QTest::keyClick(e, Qt::Key_Return);
    }
    map().place_mobile(kRovik, {x, y, kRovikHeight});
    QTest::mouseClick(form.findChild<QToolButton*>(QString("p%1_lock").arg(n)), Qt::LeftButton);
    for (int i = 0; i < 40 && form.points()[size_t(n - 1)].recording(); ++i) {
      d0->poll_coordinates_pack();
      drain();
    }
  }

  QApplication& app = testsupport::qt_app();
  trobot_vodudoduz_parameters* rovik = nullptr;
  devices_of_list range_devices;
  ranges_to_table map_data;
  coord_enter_devices_on_device_list coordinate_devices{&list_of_test};
  auto_build_links_on_device_list links{&list_of_test, &coordinates_of_test};
  Tcoord_enter_form coordinates;
  Tbuild_sm_by_rovik_form form;
  std::vector<std::string> position_lines;

 private:
  map_data_link* saved_map_data_ = nullptr;
};

}  // namespace

TEST_F(auto_build_run, beacons_are_written_where_the_mobile_beacons_distances_put_them) {
  form.open_window();
  EXPECT_EQ(form.points()[0].rovik, kRovik) << "the only awake mobile beacon";
  // The beacons offer their plain height row while the window is shown.
  EXPECT_TRUE(list.device(2)->rows.height->visible);
  drain();
  for (const auto& [a, at] : kSite) EXPECT_NEAR(list.device(a)->rows.height->value(), at.z, 1e-3) << int(a);

  // Beacon 4 is beyond reach from A and B, so it is heard at C and D only.
  record_at(1, 0.0, 2.0);
  record_at(2, 4.0, 0.0);
  record_at(3, 5.0, 5.0);
  record_at(4, 6.0, 6.0);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(form.points()[size_t(n)].state, tauto_build_submap_point::kComplete) << n;
  for (const auto& e : form.points()[0].entries) EXPECT_NE(e.address, 4);

  const size_t before = sim.net.request_count();
  QTest::mouseClick(form.findChild<QPushButton*>("calibrate_location_button"), Qt::LeftButton);
  EXPECT_EQ(form.message_text(), "Beacon n4 failed. At least 3 distances should be measured");
  EXPECT_TRUE(form.calculated());
  drain();

  std::map<uint8_t, std::vector<uint8_t>> written;
  std::map<uint8_t, int> read_after;  // routed block reads after the location write
  for (const auto& rq : sim.net.requests_since(before)) {
    if (rq.reg == tessaro::protocol::kRegRoutedLocation && rq.function != 0x03) written[rq.address] = rq.data;
    if (rq.reg == tessaro::protocol::kRegRoutedDevice && rq.function == 0x03 && written.count(rq.address))
      ++read_after[rq.address];
  }
  ASSERT_EQ(written.size(), 3u);
  for (const auto& [a, data] : written) {
    SCOPED_TRACE(int(a));
    ASSERT_GE(data.size(), 26u);
    const auto& truth = kSite.at(a);
    EXPECT_NEAR(tessaro::load_le<int32_t>(data.data()) / 1000.0, truth.x, 0.01);
    EXPECT_NEAR(tessaro::load_le<int32_t>(data.data() + 4) / 1000.0, truth.y, 0.01);
    EXPECT_EQ(tessaro::load_le<int32_t>(data.data() + 8), int32_t(std::lround(truth.z * 1000))) << "height kept";
    EXPECT_EQ(data[12], 255);
    EXPECT_EQ(data[25], 2) << "a manual location";
    EXPECT_EQ(read_after[a], 1) << "the unit's routed block is read again";
  }
  EXPECT_FALSE(written.count(4));
  EXPECT_EQ(position_lines.size(), 3u);

  form.close();
  EXPECT_FALSE(list.device(2)->rows.height->visible) << "the beacons' own height row comes back";
}
