#include "map/window/sensor_panel.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

constexpr int kW = 800;

sensor_device transmitter() {
  sensor_device d;
  d.exists = d.identified = d.settings_read = d.active = true;
  d.address = 7;
  d.normal = {true, true, true, true, false};
  return d;
}

sensor_device receiver(int mode) {
  sensor_device d = transmitter();
  d.new_gen = true;
  d.rx_mode = mode;
  return d;
}

// The press in the middle of a cell of the device's panel.
sensor_press_input at(const sensor_device& d, int column, int row, bool ctrl = false) {
  const cell_rect r = panel_geometry{kW, sensor_channels(d)}.cell(column, row);
  sensor_press_input in;
  in.x = (r.left + r.right) / 2;
  in.y = (r.top + r.bottom) / 2;
  in.ctrl = ctrl;
  in.full_panel_drawn = true;
  return in;
}

TEST(SensorPanel, ChannelsAndWidth) {
  sensor_device d = transmitter();
  d.five_channels = true;
  EXPECT_EQ(sensor_channels(d), 5);
  EXPECT_EQ((panel_geometry{kW, 5}.panel_width()), 210);
  EXPECT_EQ((panel_geometry{kW, 5}.cell(0, 0).left), kW - 220);
  d.new_gen = true;  // not switchable: works as a receiver, four channels
  EXPECT_EQ(sensor_channels(d), 4);
  d.role_switchable = true;
  EXPECT_EQ(sensor_channels(d), 5);
}

TEST(SensorPanel, TransmitterSwitches) {
  const sensor_device d = transmitter();
  // The header of channel 2 turns its normal and frozen switches off together.
  sensor_press_result r = sensor_panel_press(d, kW, at(d, 2, 0));
  EXPECT_TRUE(r.used && r.changed);
  EXPECT_FALSE(r.after.normal[2]);
  EXPECT_FALSE(r.after.frozen[2]);
  EXPECT_EQ(r.countdown_ticks, 10);
  EXPECT_EQ(r.log, sensor_press_result::logged::tx_sensors);
  EXPECT_EQ(r.log_text, "1101-0000");
  // Row 1 inverts normal, row 2 frozen.
  r = sensor_panel_press(d, kW, at(d, 0, 1));
  EXPECT_FALSE(r.after.normal[0]);
  r = sensor_panel_press(d, kW, at(d, 3, 2));
  EXPECT_TRUE(r.after.frozen[3]);
  // A newer beacon with Ctrl on row 2 flips the toggle row instead.
  sensor_device n = d;
  n.new_gen = n.role_switchable = true;
  r = sensor_panel_press(n, kW, at(n, 3, 2, true));
  EXPECT_TRUE(r.toggle_row_changed && r.after.toggle_row);
  EXPECT_FALSE(r.after.frozen[3]);
}

TEST(SensorPanel, WhatIsNotUsed) {
  const sensor_device d = transmitter();
  // The show/hide cell toggles the panel and leaves the press to the map.
  sensor_press_result r = sensor_panel_press(d, kW, at(d, 4, 0));
  EXPECT_TRUE(r.toggle_hide_sensors && r.click_taken);
  EXPECT_FALSE(r.used);
  // The label block takes the press without using it.
  r = sensor_panel_press(d, kW, at(d, 4, 1));
  EXPECT_TRUE(r.click_taken);
  EXPECT_FALSE(r.used || r.changed);
  // A sleeping device, a transmit-only unit, a panel not drawn in full: switches do nothing.
  for (auto change : {+[](sensor_device& x) { x.sleeping = true; }, +[](sensor_device& x) { x.tx_only = true; },
                      +[](sensor_device& x) { x.identified = false; }}) {
    sensor_device s = d;
    change(s);
    r = sensor_panel_press(s, kW, at(s, 1, 1));
    EXPECT_FALSE(r.used || r.changed);
  }
  sensor_press_input in = at(d, 1, 1);
  in.full_panel_drawn = false;
  EXPECT_FALSE(sensor_panel_press(d, kW, in).used);
}

TEST(SensorPanel, ReceiverChannels) {
  // Mode 4 keeps exactly the pressed channel.
  sensor_device d = receiver(4);
  d.rx_channel = {false, true, false, false};
  sensor_press_result r = sensor_panel_press(d, kW, at(d, 3, 1));
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.after.rx_channel, (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(r.log, sensor_press_result::logged::none);
  // Ctrl on the second shortcut channel goes to mode 6, option 2.
  r = sensor_panel_press(d, kW, at(d, 2, 1, true));
  EXPECT_EQ(r.after.rx_mode, 6);
  EXPECT_EQ(r.after.rx_channel, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_TRUE(r.stamp_mode_change);
  // Mode 0 inverts the channel and logs the microphones.
  d = receiver(0);
  r = sensor_panel_press(d, kW, at(d, 1, 0));
  EXPECT_TRUE(r.after.rx_channel[1]);
  EXPECT_EQ(r.log_text, "0100(0)");
  // Mode 6 without Ctrl: the option's channel alone, in mode 4.
  d = receiver(6);
  r = sensor_panel_press(d, kW, at(d, 2, 1));
  EXPECT_EQ(r.after.rx_mode, 4);
  EXPECT_EQ(r.after.rx_channel, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(r.countdown_ticks, 20);
}

TEST(SensorPanel, ModeCellCycles) {
  for (bool ctrl : {false, true}) {
    sensor_device d = receiver(0);
    d.rx_channel = {false, false, true, true};
    std::vector<int> modes;
    for (int i = 0; i < 4; ++i) {
      const cell_rect m = panel_geometry{kW, 4}.mode_cell();
      sensor_press_input in;
      in.x = m.left + 100;  // the wide cell under the channel rows
      in.y = m.top + 10;
      in.ctrl = ctrl;
      in.full_panel_drawn = true;
      const sensor_press_result r = sensor_panel_press(d, kW, in);
      EXPECT_TRUE(r.used && r.stamp_mode_change && r.refresh_rx_windows);
      d = r.after;
      modes.push_back(d.rx_mode);
      if (d.rx_mode == 4) EXPECT_EQ(d.rx_channel, (std::array<bool, 4>{false, false, true, false}));
    }
    EXPECT_EQ(modes, ctrl ? (std::vector<int>{1, 5, 7, 2}) : (std::vector<int>{5, 7, 4, 0}));
  }
  EXPECT_EQ(next_rx_mode(6, false), 0);
  EXPECT_EQ(next_rx_mode(3, true), 4);
}

TEST(SensorPanel, RoleCellOutsideUserMode) {
  sensor_device d = transmitter();
  d.role_switchable = true;
  sensor_press_input in = at(d, 4, 3);
  EXPECT_FALSE(sensor_panel_press(d, kW, in).used);  // user mode
  in.interface_mode = 1;
  sensor_press_result r = sensor_panel_press(d, kW, in);
  EXPECT_TRUE(r.used && r.role_changed);
  EXPECT_EQ(r.after.role, 1);
  d.role_switchable = false;
  d.rx_only = true;
  r = sensor_panel_press(d, kW, in);
  EXPECT_EQ(r.after.role, 1);
  EXPECT_EQ(r.message, "Beacon is RX only. Can't switch to TX");
}

TEST(SensorPanel, HeadsOfAMultiHeadDevice) {
  sensor_device d = transmitter();
  d.multi_head = true;
  d.head_mask = 0b0001;
  sensor_press_result r = sensor_panel_press(d, kW, at(d, 2, 1));
  EXPECT_TRUE(r.used && r.heads_changed);
  EXPECT_EQ(r.after.head_mask, 0b0101);
  r = sensor_panel_press(d, kW, at(d, 4, 0));
  EXPECT_TRUE(r.toggle_hide_heads);
  EXPECT_FALSE(r.click_taken);
  d.sleeping = true;
  EXPECT_FALSE(sensor_panel_press(d, kW, at(d, 2, 1)).used);
}

}  // namespace
}  // namespace vz
