// The super-map's member modems as records of the device list, and the retranslator mode
// in which a member modem stands in for the unit on the main port.
#include <gtest/gtest.h>

#include <vector>

#include "devices/blocks/network_settings.h"
#include "devices/link_fakes.h"
#include "devices/params/number_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/text_rows.h"
#include "devices/request_fixture.h"
#include "tessaro.h"

using namespace vz;

namespace {

constexpr uint8_t kBeacon = 30;
constexpr uint8_t kHubrex = 46;
constexpr uint8_t kTarnex = 54;

// The super-map as the device list sees it: its current member modem, and what the list
// asked of it.
struct supermap_panel : map_data_stand_in {
  bool supermap_has_modems() override { return modems > 0; }
  int32_t supermap_current_modem() override { return current; }
  void supermap_select_modem(int32_t i) override { selected.push_back(i); }
  void supermap_relay_through_modem(int32_t i) override { relayed.push_back(i); }
  int32_t modems = 0;
  int32_t current = -1;
  std::vector<int32_t> selected, relayed;
};

}  // namespace

class supermap_devices : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    plug_.emplace(device_links().map_data, panel);
    trobot_vodudoduz_parameters::version_answer tarnex;
    tarnex.type_code = kTarnex;
    list.device0()->apply_version_answer(tarnex, false, false);
  }
  void TearDown() override {
    tessaro_force_retranslator_mode(0);
    plug_.reset();
    request_test::TearDown();
  }
  // The member modems as the super-map's modems file makes them.
  void add_members(std::initializer_list<uint32_t> cpu_ids) {
    for (uint32_t id : cpu_ids) list.add_supermap_device(id);
    panel.modems = list.supermap_device_count();
  }
  supermap_panel panel;
  std::optional<testsupport::plugged<map_data_link>> plug_;
};

TEST_F(supermap_devices, a_member_modem_is_a_hubrex_record_of_its_own_beside_the_radio_addresses) {
  add_members({0xA1B2C3, 0x0F0E0D});
  ASSERT_EQ(list.supermap_device_count(), 2);
  trobot_vodudoduz_parameters& second = *list.supermap_device(1);
  EXPECT_EQ(second.radio_address, 2);
  EXPECT_EQ(second.type_code, kHubrex);
  EXPECT_TRUE(second.active);
  EXPECT_EQ(second.rows.cpu_id->cpu_id_text(), "0F0E0D");
  EXPECT_EQ(second.button->group, 1001);
  // Address 2 of the radio network is still the radio device's record.
  EXPECT_NE(list.device(2), &second);
  EXPECT_EQ(list.find_device_by_address(2), list.device(2));
  EXPECT_TRUE(list.is_supermap_device(&second));
  EXPECT_FALSE(list.is_supermap_device(list.device(2)));
  EXPECT_EQ(list.supermap_device(2), nullptr);
}

// Only the member the super-map's panel has current shows, in the first cell of the bar.
TEST_F(supermap_devices, the_bar_shows_only_the_current_member_modem_in_its_first_cell) {
  add_members({0x000001, 0x000002, 0x000003});
  list.device_panel.width = 800;
  for (int32_t current : {-1, 0, 2}) {
    panel.current = current;
    list.layout_device_buttons(0, false);
    for (int32_t i = 0; i < 3; ++i) {
      const tbar_button& b = *list.supermap_device(i)->button;
      EXPECT_EQ(b.visible, i == current) << "current " << current << ", member " << i;
      if (i == current) {
        EXPECT_EQ(b.left, 4) << current;
      }
    }
  }
}

TEST_F(supermap_devices, a_click_on_the_shown_member_selects_it_and_relays_through_it) {
  add_members({0x111111, 0x222222});
  panel.current = 1;
  list.device_panel.width = 800;
  list.layout_device_buttons(0, false);
  trobot_vodudoduz_parameters* main = list.device0();
  trobot_vodudoduz_parameters* member = list.supermap_device(1);
  const tbar_button& b = *member->button;
  list.device_bar_mouse_down(b.left + 2, b.top + 2, false);

  ASSERT_EQ(list.explicit_selection(), member);
  EXPECT_TRUE(list.retranslator_mode_active());
  EXPECT_EQ(list.device0(), member);
  EXPECT_EQ(list.saved_main_unit(), main);
  EXPECT_EQ(member->radio_address, 0);
  EXPECT_EQ(member->request_address(), 255);
  EXPECT_EQ(list.retranslator_saved_address, 2);
  EXPECT_TRUE(list.device(5)->identification_pending);  // every record is asked again
  EXPECT_EQ(panel.selected, std::vector<int32_t>{1});
  EXPECT_EQ(panel.relayed, std::vector<int32_t>{1});
  // The member is still the super-map's record, and the main unit's button finds its owner.
  EXPECT_EQ(list.supermap_device(1), member);
  EXPECT_EQ(list.owner_of_control(main->button), main);
}

TEST_F(supermap_devices, another_member_or_device_keeps_the_first_relay_and_the_tarnex_ends_it) {
  add_members({0x111111, 0x222222});
  trobot_vodudoduz_parameters* main = list.device0();
  trobot_vodudoduz_parameters* first = list.supermap_device(0);
  list.set_selected_device(first);
  list.set_selected_device(list.supermap_device(1));
  EXPECT_EQ(list.device0(), first);  // entering twice keeps the first saved main unit
  EXPECT_EQ(list.saved_main_unit(), main);
  EXPECT_EQ(panel.relayed, std::vector<int32_t>{0});
  list.device(3)->apply_version_answer({.type_code = kBeacon}, false, false);
  list.set_selected_device(list.device(3));
  EXPECT_TRUE(list.retranslator_mode_active());

  list.set_selected_device(main);
  EXPECT_FALSE(list.retranslator_mode_active());
  EXPECT_EQ(list.device0(), main);
  EXPECT_EQ(first->radio_address, 1);
  EXPECT_FALSE(first->retranslator_mode);
  EXPECT_EQ(first->request_address(), 1);
  ASSERT_TRUE(main->network_settings);
  EXPECT_TRUE(main->network_settings->read_maps);  // the super-map is read afresh
}

TEST_F(supermap_devices, a_status_report_fills_the_members_supply_and_device_time) {
  add_members({0x111111});
  list.supermap_device_telemetry(0, 4.87, 1234);
  list.supermap_device_telemetry(5, 1.0, 1);  // no such member: nothing
  trobot_vodudoduz_parameters& m = *list.supermap_device(0);
  EXPECT_NEAR(m.rows.supply_voltage->value(), 4.87, 1e-9);
  EXPECT_FALSE(m.rows.supply_voltage->no_data);
  EXPECT_EQ(m.rows.time_from_reset->device_seconds, 1234);
}

// Device 0 is selected on its own only while nothing else claims the choice.
TEST_F(supermap_devices, device_0_is_not_chosen_for_the_operator_while_a_tarnex_has_members) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->active = true;
  list.auto_select_device0();
  EXPECT_EQ(list.explicit_selection(), d0);  // no members yet

  list.set_selected_device(nullptr);
  add_members({0x111111});
  list.auto_select_device0();
  EXPECT_EQ(list.explicit_selection(), nullptr);
}
