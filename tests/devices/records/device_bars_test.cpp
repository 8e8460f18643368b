// The device bar's pages and modem slot, the robot bar, the clicks on the bars and the
// mask of the devices the modem is not to serve.
#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "devices/params/number_rows.h"
#include "devices/request_fixture.h"

using namespace vz;

namespace {

constexpr int kPitch = 73;

}  // namespace

class device_bars : public testsupport::request_test {
 protected:
  // The device bar with room for this many columns.
  void columns(int n) {
    list.device_panel.page_control_width = 20;
    list.device_panel.width = n * kPitch + 20;
  }
};

TEST_F(device_bars, a_narrow_panel_still_gives_one_column_of_two_rows) {
  list.device_panel.width = 50;
  list.device_panel.page_control_width = 40;
  list.layout_device_buttons(0, false);
  EXPECT_TRUE(list.device(1)->button->visible);
  EXPECT_EQ(list.device(1)->button->left, 4);
  EXPECT_EQ(list.device(1)->button->top, 7);
  EXPECT_EQ(list.device(2)->button->left, 4);
  EXPECT_EQ(list.device(2)->button->top, 32);
  EXPECT_FALSE(list.device(3)->button->visible);
  EXPECT_EQ(list.device(3)->button->top, 1000);
}

// With three columns the 7th cell (row 2) is on the page only at offsets 1 and 2; an
// offset past the last row is pulled back to it.
TEST_F(device_bars, paging_shows_a_cell_only_on_the_pages_that_hold_its_row) {
  columns(3);
  struct page_case {
    int delta_from_0;
    int offset_after;
    bool seventh_shown;
    int seventh_top;
  };
  const page_case cases[] = {{0, 0, false, 1000}, {1, 1, true, 32}, {2, 2, true, 7}, {3, 3, false, -100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta_from_0);
    list.device_bar_offset = 0;
    list.layout_device_buttons(c.delta_from_0, false);
    EXPECT_EQ(list.device_bar_offset, c.offset_after);
    const tbar_button& seventh = *list.device(7)->button;
    EXPECT_EQ(seventh.visible, c.seventh_shown);
    EXPECT_EQ(seventh.top, c.seventh_top);
  }
  // 254 cells in 3 columns end in row 84 (two cells there): an offset of 200 comes back.
  list.layout_device_buttons(200, false);
  EXPECT_EQ(list.device_bar_offset, 84);
  EXPECT_TRUE(list.device(254)->button->visible);
  EXPECT_EQ(list.device(254)->visible_row, 0);
}

TEST_F(device_bars, scrolling_into_view_pages_until_the_button_shows) {
  columns(4);
  list.layout_device_buttons(0, false);
  list.scroll_into_view(list.device(40));
  EXPECT_TRUE(list.device(40)->button->visible);
  EXPECT_EQ(list.device_bar_offset, 8);  // cell 40 is in row 9: the page of rows 8 and 9
}

// The modem slot: a plain modem keeps it; an unknown device 0 leaves it as it is; a
// beacon on the main port with a modem on a USB port of its own gives the slot to that
// modem, and device 0 moves into the cells on the spare button.
TEST_F(device_bars, the_modem_slot_goes_to_a_usb_modem_while_device_0_is_no_plain_modem) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  tbar_button* slot = d0->button;
  d0->type_code = 255;
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);

  d0->type_code = 48;  // a plain modem
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);
  EXPECT_EQ(d0->button, slot);

  d0->type_code = 30;  // a beacon on the main port, no modem on USB: the slot stays
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);

  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  tbar_button own;
  usb.button = &own;
  usb.type_code = 48;
  list.modem_slot_update();
  EXPECT_TRUE(list.modem_slot_swapped);
  EXPECT_EQ(d0->button, list.spare_button());
  EXPECT_EQ(usb.button, slot);
  EXPECT_EQ(list.modem_slot_unit, &usb);
  EXPECT_FALSE(own.visible);

  usb.type_code = 255;  // the unit no longer qualifies: a beacon on the main port keeps the slot
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);
  EXPECT_EQ(d0->button, slot);
  EXPECT_EQ(usb.button, &own);

  const global_params saved = gparams();
  gparams().usb_beacon_in_modem_slot = false;  // only a modem may stand in the slot
  list.modem_slot_update();
  EXPECT_TRUE(list.modem_slot_swapped);
  EXPECT_EQ(list.modem_slot_unit, nullptr);
  EXPECT_EQ(slot->caption, "Device0");
  EXPECT_FALSE(slot->enabled);
  usb.type_code = 48;
  list.modem_slot_update();
  EXPECT_EQ(usb.button, slot);
  EXPECT_TRUE(slot->enabled);
  gparams() = saved;

  d0->type_code = 48;  // a modem again: device 0 has its slot back
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);
  EXPECT_EQ(d0->button, slot);
  EXPECT_EQ(usb.button, &own);
  EXPECT_FALSE(list.spare_button()->visible);
}

TEST_F(device_bars, a_second_modem_slot_update_while_one_runs_does_nothing) {
  list.device0()->type_code = 30;
  list.modem_slot_busy = true;
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  tbar_button own;
  usb.button = &own;
  usb.type_code = 48;
  list.modem_slot_update();
  EXPECT_FALSE(list.modem_slot_swapped);
}

// The mask the modem is sent says which devices are not in use; read back, it sets the
// boxes again. Bits the caller set stay set.
TEST_F(device_bars, the_excluded_mask_round_trips_through_the_use_boxes) {
  for (int a = 1; a < 255; ++a) list.device(a)->use_checkbox->checked = true;
  for (int a : {3, 40, 200, 254}) list.device(a)->use_checkbox->checked = false;
  for (int a : {4, 41}) list.device(a)->use_checkbox->checked = true;
  address_mask mask{};
  mask[7] = 0x80000000u;  // address 255: not a device, the caller's bit
  list.collect_excluded_mask(mask);
  EXPECT_EQ(mask[0], 1u << 3);
  EXPECT_EQ(mask[1], 1u << 8);
  EXPECT_EQ(mask[6], 1u << 8);
  EXPECT_EQ(mask[7], 0x80000000u | 1u << 30);

  for (int a = 1; a < 255; ++a) list.device(a)->use_checkbox->checked = true;
  list.apply_excluded_mask(mask);
  address_mask again{};
  again[7] = 0x80000000u;
  list.collect_excluded_mask(again);
  EXPECT_EQ(again, mask);
  EXPECT_FALSE(list.device(40)->use_checkbox->checked);
  EXPECT_TRUE(list.device(41)->use_checkbox->checked);
}

TEST_F(device_bars, a_click_on_the_bar_selects_the_device_under_it) {
  columns(4);
  list.layout_device_buttons(0, false);
  const tbar_button& b = *list.device(6)->button;  // row 1, column 1
  list.device_bar_mouse_down(b.left + 5, b.top + 5, false);
  EXPECT_EQ(list.explicit_selection(), list.device(6));
  EXPECT_EQ(list.last_clicked, list.device(6));
  list.device_bar_mouse_down(b.left, b.top + 5, false);  // on the edge: not inside
  EXPECT_EQ(list.explicit_selection(), list.device(6));
  list.device_bar_mouse_down(b.left + 80, b.top + 5, false);
  EXPECT_EQ(list.explicit_selection(), list.device(7));
}

TEST_F(device_bars, the_robot_bar_hides_robots_below_its_panel_and_above_its_offset) {
  list.robot_panel.height = 52 + 8 + 3 * 20;  // room for three buttons of 18 + 2
  list.layout_robot_buttons(0, false);
  EXPECT_TRUE(list.robot(1)->button->visible);
  EXPECT_TRUE(list.robot(3)->button->visible);
  EXPECT_FALSE(list.robot(4)->button->visible);
  list.layout_robot_buttons(2, false);
  EXPECT_FALSE(list.robot(2)->button->visible);
  EXPECT_TRUE(list.robot(3)->button->visible);
  EXPECT_EQ(list.robot(3)->button->top, 8);
  EXPECT_EQ(list.robot_panel.page_control_top, list.robot(5)->button->bottom());
}
