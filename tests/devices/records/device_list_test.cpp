// The device list's lookups, selection and Write all, and what device 0 going away does
// to the requests that wait in the queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/util/switches.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/request_fixture.h"

using namespace vz;
using testsupport::probe_request;

namespace {

constexpr uint8_t kBeacon = 30;
constexpr uint8_t kRovik = 31;
constexpr uint8_t kModem = 48;

}  // namespace

class device_list : public testsupport::request_test {};

TEST_F(device_list, the_selected_device_stands_in_with_device_0_only_while_device_0_is_inactive) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  ASSERT_EQ(list.explicit_selection(), nullptr);
  d0->active = false;
  EXPECT_EQ(list.selected_device(), d0);
  EXPECT_EQ(list.shown_device(), d0);
  d0->active = true;
  EXPECT_EQ(list.selected_device(), nullptr);
  EXPECT_EQ(list.shown_device(), d0);  // the panel still shows device 0's tree
  EXPECT_FALSE(list.is_selected(d0));
}

TEST_F(device_list, lookups_say_none_outside_and_for_relayed_records) {
  list.device(7)->retranslator_mode = true;  // its requests go to 255
  EXPECT_EQ(list.device_by_address(7), nullptr);
  EXPECT_EQ(list.device_by_address(8), list.device(8));
  EXPECT_EQ(list.device_by_address(-1), nullptr);
  EXPECT_EQ(list.device_by_address(255), nullptr);
  EXPECT_EQ(list.robot_by_address(0), nullptr);
  EXPECT_EQ(list.robot_by_address(256), nullptr);
  EXPECT_EQ(list.robot_by_address(255), list.robot(255));
  EXPECT_EQ(list.awake_device_by_address(8), nullptr);  // present, inactive
  awake(8);
  EXPECT_EQ(list.awake_device_by_address(8), list.device(8));
}

TEST_F(device_list, addresses_counts_and_bounds_leave_device_0_and_the_inactive_out) {
  awake(0, kBeacon);
  awake(3, kBeacon);
  awake(4, kRovik);
  awake(5, kBeacon)->sleeping = true;
  EXPECT_EQ(list.collect_active_addresses(false), 1);
  EXPECT_EQ(list.address_buffer[0], 3);
  EXPECT_EQ(list.collect_active_addresses(true), 2);
  int32_t active, roviks, awake_n, awake_roviks;
  list.device_counts(active, roviks, awake_n, awake_roviks);
  EXPECT_EQ(active, 3);
  EXPECT_EQ(roviks, 1);
  EXPECT_EQ(awake_n, 2);
  EXPECT_EQ(awake_roviks, 1);

  struct no_positions : trobots_list::map_positions {
    bool position_of(int32_t, double&, double&) override { return false; }
  } none;
  double min_x, min_y, max_x, max_y;
  list.active_beacons_bounds(none, min_x, min_y, max_x, max_y);
  EXPECT_EQ(min_x, 100500);
  EXPECT_EQ(min_y, 100500);
  EXPECT_EQ(max_x, -100500);
  EXPECT_EQ(max_y, -100500);
}

// A Ctrl+click on a device already in the multi-selection takes it out and leaves the
// selection where it was.
TEST_F(device_list, a_multi_click_on_a_selected_device_removes_it_and_keeps_the_selection) {
  auto* a = awake(3);
  auto* b = awake(4);
  auto* c = awake(5);
  list.set_selected_device(a);
  list.set_selected_device(b, true);
  list.set_selected_device(c, true);
  ASSERT_EQ(list.multi_selection(), (std::vector<trobot_vodudoduz_parameters*>{a, b, c}));
  EXPECT_TRUE(b->button->down);

  list.set_selected_device(b, true);
  EXPECT_EQ(list.selected_device(), c);
  EXPECT_EQ(list.multi_selection(), (std::vector<trobot_vodudoduz_parameters*>{a, c}));
  EXPECT_FALSE(b->button->down);
  EXPECT_TRUE(a->button->down);

  list.set_selected_device(b);  // a plain click replaces the multi-selection
  EXPECT_EQ(list.multi_selection(), std::vector<trobot_vodudoduz_parameters*>{b});
  EXPECT_FALSE(a->button->down);
}

TEST_F(device_list, a_selection_runs_its_stages_in_order_and_writes_what_the_previous_device_marked) {
  auto* a = awake(3);
  auto* b = awake(4);
  list.set_selected_device(a);
  list.set_selected_device(b);
  const std::vector<std::string> want = {"ssd_lock",  "ssd_pre",         "ssd_prev_write_changed",
                                         "ssd_prev_not_selected", "ssd_multi", "ssd_as_selected",
                                         "ssd_us_tdma", "ssd_imu_buttons", "ssd_amplifier"};
  EXPECT_EQ(list.selection_stages, want);
  EXPECT_TRUE(read_selected_device_snapshot().present);
}

// Device 0's RSSI row shows the link to the selected device, the raw byte converted as
// the row converts it: a modem selected after a beacon without RSSI has none; re-selecting
// the same device changes nothing.
TEST_F(device_list, device_0s_rssi_row_follows_the_selection) {
  tvodudoduz_parameter_rssi& rssi = *list.device0()->rows.rssi;
  auto* beacon = awake(3, kBeacon);
  auto* modem = awake(4, kModem);
  beacon->raw_rssi = 40;
  list.set_selected_device(beacon);
  EXPECT_EQ(rssi.raw, 40);
  tvodudoduz_parameter_rssi same(nullptr, nullptr, rssi.facts);
  same.set_raw_rssi(40);
  EXPECT_EQ(rssi.value(), same.value());
  EXPECT_FALSE(rssi.no_data);
  rssi.set_value(7);
  list.set_selected_device(beacon);
  EXPECT_EQ(rssi.value(), 7);
  beacon->raw_rssi = -1;
  list.set_selected_device(modem);
  EXPECT_TRUE(rssi.no_data);
}

// Write all with a mobile beacon selected spreads the listed settings to the active
// mobile beacons only; beacons, sleeping-out devices and device 0 keep theirs.
TEST_F(device_list, write_all_to_all_from_a_rovik_reaches_the_active_roviks_only) {
  auto* source = awake(3, kRovik);
  auto* rovik = awake(4, kRovik);
  auto* beacon = awake(5, kBeacon);
  auto* gone = list.device(6);
  gone->type_code = kRovik;  // inactive
  source->rows.duty->set_value(70);
  source->rows.status_led->set_value(0);
  for (auto* d : {rovik, beacon, gone}) d->rows.duty->set_value(30);
  list.set_selected_device(source);

  list.write_all(true);
  EXPECT_EQ(rovik->rows.duty->value(), 70);
  EXPECT_EQ(rovik->rows.status_led->value(), 0);
  EXPECT_EQ(beacon->rows.duty->value(), 30);
  EXPECT_EQ(gone->rows.duty->value(), 30);
  EXPECT_EQ(source->write_all_requests, 1);
  EXPECT_EQ(rovik->write_all_requests, 1);
  EXPECT_EQ(beacon->write_all_requests, 0);
  EXPECT_EQ(list.device0()->write_all_requests, 0);

  list.write_all(false);
  EXPECT_EQ(source->write_all_requests, 2);
  EXPECT_EQ(rovik->write_all_requests, 1);
}

// Device 0 going inactive drops what waits in the queue: a waiting item is not left
// "started" without a start time (which would never time out), so the record can send it
// again. An item that already runs finishes as it would.
TEST_F(device_list, device_0_going_inactive_drops_waiting_requests_which_can_be_sent_again) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->active = true;
  awake(5);
  probe_request running(list.device(5));
  probe_request waiting0(d0);
  probe_request waiting5(list.device(5));
  ASSERT_TRUE(running.submit());
  ASSERT_TRUE(waiting0.submit());
  ASSERT_TRUE(waiting5.submit());
  step();  // the first one starts; its work is posted
  ASSERT_TRUE(running.started);

  d0->set_active(false);
  EXPECT_TRUE(running.is_queued());
  EXPECT_FALSE(waiting0.is_queued());
  EXPECT_FALSE(waiting5.is_queued());
  EXPECT_FALSE(waiting0.started);
  EXPECT_EQ(q->count(), 1);

  run_posted();
  drain();
  EXPECT_EQ(q->count(), 0);
  EXPECT_TRUE(waiting0.submit());  // device 0's cached item goes out again
  EXPECT_TRUE(waiting0.is_queued());
  drain();
  EXPECT_EQ(waiting0.finished_with.size(), 1u);  // it ran to its finish
}

TEST_F(device_list, deactivation_forgets_the_identity_and_greys_the_button) {
  auto* d = awake(9, kBeacon);
  d->set_active(true);
  d->firmware_major = 7;
  d->button->face = 0x123456;
  d->set_active(false);
  EXPECT_EQ(d->type_code, 255);
  EXPECT_EQ(d->firmware_version_number(), 0);
  EXPECT_FALSE(d->button->enabled);
  EXPECT_EQ(d->face_colour, 0xFCF7F4u);
  EXPECT_TRUE(d->rows.duty->no_data);
}

// The map forgets a device that went away; robots have no map item of their own.
class hidden_items : public map_view_stand_in {
 public:
  void hide_device_item(int32_t address) override { hidden.push_back(address); }
  std::vector<int32_t> hidden;
};

TEST_F(device_list, deactivation_hides_the_map_item_and_deactivate_all_shows_the_demonstration_modem) {
  hidden_items map;
  testsupport::plugged<map_view_link> plug(device_links().map_view, map);
  struct changes : map_data_stand_in {
    std::vector<bool> set;
    void set_map_changed(bool on) override { set.push_back(on); }
  } map_data;
  testsupport::plugged<map_data_link> plug_data(device_links().map_data, map_data);
  awake(9, kBeacon)->set_active(false);
  EXPECT_EQ(map.hidden, std::vector<int32_t>{9});

  list.device0()->set_active(false);
  map.hidden.clear();
  awake(4, kRovik);
  list.robot(3)->set_active(true);
  list.deactivate_all();
  EXPECT_EQ(map.hidden, std::vector<int32_t>{4});  // the robot's record hides nothing
  const trobot_vodudoduz_parameters& d0 = *list.device0();
  EXPECT_TRUE(d0.demo_mark);
  EXPECT_EQ(d0.type_code, kModem);
  EXPECT_FALSE(d0.active);
  EXPECT_EQ(map_data.set, std::vector<bool>{false});  // nothing waits to be applied any more
}

// A followed selection of another device asks the map data for the device's submap; the
// same device again, or a selection not followed, does not.
TEST_F(device_list, a_followed_selection_takes_the_submaps_along) {
  struct submap_follower : map_data_stand_in {
    void select_submap_of_device(const trobot_vodudoduz_parameters& d) override { asked.push_back(d.radio_address); }
    std::vector<int32_t> asked;
  } map;
  testsupport::plugged<map_data_link> plug(device_links().map_data, map);
  auto* a = awake(3, kBeacon);
  auto* b = awake(4, kBeacon);
  list.set_selected_device(a, false, true);
  list.set_selected_device(a, false, true);
  list.set_selected_device(b);
  list.set_selected_device(a, false, true);
  EXPECT_EQ(map.asked, (std::vector<int32_t>{3, 3}));
  EXPECT_NE(std::find(list.selection_stages.begin(), list.selection_stages.end(), "ssd_reselect_submap"),
            list.selection_stages.end());
}

// A new selection brings its map item to the front, a paired mobile beacon's partner
// with it when the partner has the higher address, and starts the zone editors on the
// first zone; the same device selected again leaves the zone editors where they are.
TEST_F(device_list, a_new_selection_brings_its_item_and_partner_to_the_front) {
  struct front_order : map_view_stand_in {
    void bring_device_to_front(int32_t address) override { order.push_back(address); }
    std::vector<int32_t> order;
  } view;
  struct zones : map_data_stand_in {
    void select_first_zone() override { ++first_zone; }
    int first_zone = 0;
  } data;
  testsupport::plugged<map_view_link> plug_view(device_links().map_view, view);
  testsupport::plugged<map_data_link> plug_data(device_links().map_data, data);
  struct pair_case {
    int address, partner, mode;
    std::vector<int32_t> order;
  };
  for (const pair_case& c : {pair_case{4, 6, 1, {4, 6}}, pair_case{6, 4, 1, {6}}, pair_case{5, 9, 0, {5}}}) {
    auto* d = awake(c.address, kRovik);
    ASSERT_NE(d->rows.pairing_mode, nullptr);
    d->rows.device_address->set_value(c.address);
    d->rows.pairing_mode->set_value(c.mode);
    d->rows.address_of_paired_rovik->set_value(c.partner);
    view.order.clear();
    const int zones_before = data.first_zone;
    list.set_selected_device(d);
    EXPECT_EQ(view.order, c.order) << c.address;
    EXPECT_EQ(data.first_zone, zones_before + 1) << c.address;
  }
  list.set_selected_device(list.selected_device());
  EXPECT_EQ(data.first_zone, 3);  // the same device again: the zone editors stay where they are
}

// A selection that takes more than 300 ms is journalled with its stages of 20 ms or more.
TEST_F(device_list, a_slow_selection_is_journalled_with_its_slow_stages) {
  struct slow_editors : tparameter_grid_sink {
    testsupport::fake_clock* clock = nullptr;
    double lock_seconds = 0;
    void set_caption_cell(int32_t, const std::string&) override {}
    void set_value_cell(int32_t, const std::string&) override {}
    void cancel_editing() override { clock->advance(lock_seconds); }
  } sink;
  sink.clock = &clock;
  list.attach_to_presenter(&sink);
  auto* d = awake(5);
  struct timing_case {
    double lock_seconds;
    size_t lines;
  };
  for (const timing_case c : {timing_case{0.25, 0}, timing_case{0.301, 1}}) {
    SCOPED_TRACE(c.lock_seconds);
    journal.clear();
    list.set_selected_device(nullptr);
    sink.lock_seconds = c.lock_seconds;
    d->select(false);
    ASSERT_EQ(journal.size(), c.lines);
  }
  EXPECT_EQ(journal[0], "SELECT TIMING " + d->display_name + " total 301 ms: ssd_lock=301");
  list.attach_to_presenter(nullptr);
}

// The zero-IMU button follows the selected device: a beacon or mobile beacon whose IMU
// reports no failure may zero it; another device's rules running leave the button alone.
TEST_F(device_list, the_zero_imu_button_follows_the_selected_device) {
  struct imu_button : tparameter_grid_sink {
    void set_caption_cell(int32_t, const std::string&) override {}
    void set_value_cell(int32_t, const std::string&) override {}
    void set_zero_imu_button(bool on) override { states.push_back(on); }
    std::vector<bool> states;
  } sink;
  list.attach_to_presenter(&sink);
  auto* beacon = awake(5, kBeacon);
  auto* rovik = awake(6, kRovik);
  auto* modem_unit = awake(7, kModem);
  rovik->gyro_fail = true;
  struct selection_case {
    trobot_vodudoduz_parameters* device;
    bool enabled;
  };
  for (const selection_case c : {selection_case{beacon, true}, selection_case{rovik, false},
                                 selection_case{modem_unit, false}, selection_case{nullptr, false}}) {
    sink.states.clear();
    list.set_selected_device(c.device);
    ASSERT_FALSE(sink.states.empty());
    EXPECT_EQ(sink.states.back(), c.enabled) << (c.device ? c.device->radio_address : -1);
  }
  list.set_selected_device(list.robot(3));
  EXPECT_FALSE(sink.states.back());

  list.set_selected_device(beacon);
  sink.states.clear();
  rovik->update_applicability(false);  // not the selected device: the button stays
  EXPECT_TRUE(sink.states.empty());
  beacon->accel_fail = true;
  beacon->update_applicability(false);
  EXPECT_EQ(sink.states, std::vector<bool>{false});
  list.attach_to_presenter(nullptr);
}

// The windows that follow a selection hear of it: the UWB calibration window for a UWB
// beacon the operator's selection follows, the mobile-beacon status window for a mobile
// beacon, and the open benches for every selection.
TEST_F(device_list, the_windows_that_follow_the_selection_hear_of_it) {
  struct followers {
    std::vector<int32_t> uwb, roviks;
  } windows;
  scoped_listener uwb_follow(
      device_events().uwb_beacon_selected, "UWB calibration",
      [&](const trobot_vodudoduz_parameters& d) { windows.uwb.push_back(d.radio_address); });
  scoped_listener rovik_follow(
      device_events().mobile_beacon_selected, "mobile beacon status",
      [&](const trobot_vodudoduz_parameters& d) { windows.roviks.push_back(d.radio_address); });
  struct benches {
    std::vector<bool> refreshes;
  } bench;
  scoped_listener refresh(device_events().refresh_test_benches, "benches",
                          [&](bool all) { bench.refreshes.push_back(all); });
  auto* uwb = awake(4, 52);
  auto* rovik = awake(5, kRovik);
  auto* beacon = awake(6, kBeacon);
  list.set_selected_device(uwb);                // not followed: the calibration window stays
  list.set_selected_device(beacon, false, true);
  list.set_selected_device(uwb, false, true);
  list.set_selected_device(uwb, false, true);   // the same one again: nothing new
  list.set_selected_device(rovik, false, true);
  EXPECT_EQ(windows.uwb, std::vector<int32_t>{4});
  EXPECT_EQ(windows.roviks, std::vector<int32_t>{5});
  EXPECT_EQ(bench.refreshes, std::vector<bool>(5, false));
}
