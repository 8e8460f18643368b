// The radio records' parameter trees wait for their first need: where a record gets its
// tree, the list's walks that leave the others without one, and what a late tree holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/util/radio_change_log.h"
#include "base/messages/message_slots.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_fixture.h"
#include "devices/params/choice_rows.h"
#include "devices/records/applicability.h"
#include "devices/request_fixture.h"
#include "support/temp_folder.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;
using testsupport::identity;
using testsupport::listed;

namespace {

constexpr uint8_t kBeacon = 30;
constexpr uint8_t kRovik = 31;
constexpr uint8_t kFusionRovik = 57;  // a mobile beacon with the fusion firmware

int trees_built(const trobots_list& list) {
  int n = 0;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) n += list.device_record(a)->has_tree();
  return n;
}

// Device 0 is a modem on the main port, as on a radio network.
void modem_on_main_port(trobots_list& l) {
  l.device0()->active = true;
  l.device0()->type_code = 48;
}

}  // namespace

class radio_record_trees : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    create_message_slots();
    modem_on_main_port(list);
  }
};

// A radio record's tree is built where the record is first needed, and only there: the
// list's walks over all 254 radio records leave the records no device answered at
// without one.
TEST_F(radio_record_trees, a_radio_record_gets_its_tree_where_it_is_first_needed_and_nowhere_else) {
  struct entry {
    const char* name;
    void (*use)(trobots_list&, trobot_vodudoduz_parameters&);
  };
  const entry entries[] = {
      {"a version answer at the address",
       [](trobots_list&, trobot_vodudoduz_parameters& d) { d.apply_version_answer(identity(kBeacon), false, false); }},
      {"the modem lists the address", [](trobots_list& l, trobot_vodudoduz_parameters& d) {
         l.modem_verdict(listed({{uint8_t(d.radio_address), kBeacon}}));
       }},
      {"heard in the stream", [](trobots_list& l, trobot_vodudoduz_parameters& d) {
         l.declare_from_stream(d.radio_address, true);
       }},
      {"the record activated", [](trobots_list&, trobot_vodudoduz_parameters& d) { d.set_active(true); }},
      {"the record selected", [](trobots_list& l, trobot_vodudoduz_parameters& d) { l.set_selected_device(&d); }},
      {"the record asked for by index", [](trobots_list& l, trobot_vodudoduz_parameters& d) {
         l.device(d.radio_address);
       }},
      {"the record asked for by address", [](trobots_list& l, trobot_vodudoduz_parameters& d) {
         l.device_by_address(d.radio_address);
       }},
      {"the record searched for by address", [](trobots_list& l, trobot_vodudoduz_parameters& d) {
         l.find_device_by_address(d.radio_address);
       }},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.name);
    trobots_list fresh;
    modem_on_main_port(fresh);
    trobot_vodudoduz_parameters& d = *fresh.device_record(12);
    ASSERT_FALSE(d.has_tree());
    e.use(fresh, d);
    ASSERT_TRUE(d.has_tree());
    ASSERT_NE(d.rows.device_address, nullptr);
    EXPECT_EQ(d.rows.device_address->value(), 12);
    EXPECT_EQ(trees_built(fresh), 2);  // device 0 and this one

    // The walks over every record: bars, buttons, masks, counts, searches, applicability,
    // the fusion switch, backoffs, the TX block policy, the modem's use mask, the system
    // check, deactivation.
    fresh.layout_device_buttons(0, true);
    fresh.refresh_all_buttons();
    fresh.refresh_connection_flags();
    fresh.refresh_bars_and_selection();
    address_mask mask{};
    fresh.collect_excluded_mask(mask);
    fresh.apply_excluded_mask(mask);
    int32_t active = 0, roviks = 0, awake = 0, awake_roviks = 0;
    fresh.device_counts(active, roviks, awake, awake_roviks);
    fresh.active_beacon_count();
    fresh.collect_active_addresses(true);
    fresh.any_channel_capable_device();
    fresh.waking_devices_pending();
    fresh.sleep_wake_queued();
    fresh.first_awake_beacon_or_rovik();
    fresh.other_awake_beacon(nullptr);
    fresh.find_device_by_name("0123456789AB", false);
    fresh.find_latest_device_by_name("0123456789AB");
    fresh.device_by_address(300);
    refresh_applicability_of_all(fresh);
    set_imu_fusion_for_all_roviks(fresh, true);
    fresh.collapse_all_trees();
    fresh.reset_all_exchange_backoffs();
    fresh.read_tx_blocks_once();
    apply_devices_submaps_mask(*fresh.device0(), pack_devices_submaps_mask(*fresh.device0()));
    testsupport::fake_check_window window;
    testsupport::fake_check_map_data map;
    testsupport::fake_check_live live;
    live.now_seconds = [] { return 0.0; };
    check_links links;
    links.window = &window;
    links.map_data = &map;
    links.live = &live;
    tsystem_check(fresh, links).run();
    fresh.set_selected_device(nullptr);
    fresh.deactivate_all();
    fresh.forget_radio_devices();
    EXPECT_EQ(trees_built(fresh), 2);
  }
}

// A record without a tree names its own address on its button, as the address row of a
// built tree would.
TEST_F(radio_record_trees, a_radio_button_reads_the_same_before_and_after_its_tree_is_built) {
  for (uint8_t type : {kBeacon, kRovik}) {
    SCOPED_TRACE(int(type));
    trobot_vodudoduz_parameters& d = *list.device_record(type == kBeacon ? 21 : 22);
    ASSERT_FALSE(d.has_tree());
    d.type_code = type;
    d.update_button();
    const std::string caption = d.button->caption, hint = d.button->hint;
    d.ensure_tree();
    d.update_button();
    EXPECT_EQ(d.button->caption, caption);
    EXPECT_EQ(d.button->hint, hint);
    EXPECT_NE(caption.find(type == kBeacon ? "21" : "22"), std::string::npos) << caption;
  }
}

// Every record's tree shows the device-wide fusion switch; a tree built after the switch
// was set shows it as the trees built before did.
TEST_F(radio_record_trees, a_late_tree_shows_the_fusion_switch_the_others_took) {
  struct entry {
    const char* name;
    void (*set)(trobots_list&);
    bool on;
  };
  const entry entries[] = {
      {"switched on for all", [](trobots_list& l) { set_imu_fusion_for_all_roviks(l, true); }, true},
      {"switched off for all", [](trobots_list& l) { set_imu_fusion_for_all_roviks(l, false); }, false},
      {"an active mobile beacon's own switch on",
       [](trobots_list& l) {
         trobot_vodudoduz_parameters& r = *l.device(9);
         r.apply_version_answer(identity(kFusionRovik), false, false);
         r.rows.imu_sensor_fusion_master->set_enabled(true);
         refresh_applicability_of_all(l);
       },
       true},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.name);
    trobots_list fresh;
    modem_on_main_port(fresh);
    trobot_vodudoduz_parameters& early = *fresh.device(5);
    early.rows.imu_sensor_fusion->set_enabled(!e.on);
    e.set(fresh);
    ASSERT_EQ(early.rows.imu_sensor_fusion->is_enabled(), e.on);

    trobot_vodudoduz_parameters& late = *fresh.device_record(40);
    ASSERT_FALSE(late.has_tree());
    late.ensure_tree();
    EXPECT_EQ(late.rows.imu_sensor_fusion->is_enabled(), e.on);
    EXPECT_EQ(late.rows.imu_sensor_fusion->no_data, early.rows.imu_sensor_fusion->no_data);
  }
  // Before any switch was set a late tree starts as every tree did.
  trobot_vodudoduz_parameters& untouched = *list.device(41);
  EXPECT_EQ(untouched.rows.imu_sensor_fusion->is_enabled(), list.device(42)->rows.imu_sensor_fusion->is_enabled());
  EXPECT_TRUE(untouched.rows.imu_sensor_fusion->no_data);
}

// A tree built late sets its rows' first values as a tree built with the list does: no
// row of the radio change journal says the device changed.
TEST_F(radio_record_trees, a_late_tree_writes_no_change_to_the_radio_change_journal) {
  testsupport::temp_folder dir;
  const auto folder = radio_change_logger().links().folder;
  radio_change_logger().close();
  radio_change_logger().links().folder = [&dir] { return dir.path() + "/"; };
  set_imu_fusion_for_all_roviks(list, true);
  radio_change_logger().close();
  auto journal = [&dir] {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::stringstream text;
      text << std::ifstream(e.path()).rdbuf();
      all += text.str();
    }
    return all;
  };
  const std::string before = journal();

  list.device(20);
  list.device_record(21)->set_active(true);
  list.device_by_address(22);
  radio_change_logger().close();
  const std::string after = journal();
  radio_change_logger().links().folder = folder;
  EXPECT_EQ(after, before);
}
