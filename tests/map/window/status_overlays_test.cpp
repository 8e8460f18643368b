/*
 * Checks the text and colour of the status lines drawn over the map: clock, player notice, robot
 * and device alarms, lidar lines and small readouts. The functions get plain facts and return an
 * overlay text, or nothing when an alarm does not apply. The robot alarm also keeps a hold time in
 * a variable of the caller, so its calls form a sequence in which earlier ones affect later ones.
 */
#include "map/window/status_overlays.h"

#include <gtest/gtest.h>

#include "base/strings/string_table.h"

namespace vz {
namespace {

// Red sits in the low byte of these colours, so 0xFF0000 further down is blue.
constexpr uint32_t kGreen = 0x008000, kGrey = 0x808080, kRed = 0x0000FF;

TEST(ClockLine, TextsAndColours) {
  struct {
    clock_facts f;
    std::string text;
    uint32_t colour;
  } cases[] = {
      {{}, "  no data from rovik  ", kGrey},
      {{false, false, 0, 0, false}, "  no modem time  ", kGrey},
      // 3 h 5 min 7.250 s since the modem's reset, its time never set.
      {{false, false, 0, 11107250}, "  modem time not set (Time sync) - since reset 03h_05m_07s.250  ", kGrey},
      // 2024-05-06 07:08:09.010 UTC
      {{false, false, 0, 1714979289010}, "  2024Y_05M_06D_07h_08m_09s.010  ", kGreen},
      {{true, false, 1714979289010, 0}, "  2024Y_05M_06D_07h_08m_09s.010  (player, PAUSED)  ", 0xC06515},
      {{true, true, 1714979289010, 0}, "  2024Y_05M_06D_07h_08m_09s.010  (player, playing)  ", 0xC06515},
  };
  for (const auto& c : cases) {
    const overlay_text t = clock_line(c.f);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.colour, c.colour) << c.text;
  }
}

// Only the time within the UTC day is printed: 1714979289010 modulo 86400000 is 25689010 ms, which
// is 07:08:09.010.
TEST(PlayerNotice, TimeOfDayOfThePick) {
  EXPECT_EQ(player_notice_text(1714979289010), "Player mode ON  07:08:09.010  (>| at the end = live)");
  EXPECT_EQ(player_notice_text(0), "Player mode ON  00:00:00.000  (>| at the end = live)");
}

TEST(RobotAlarm, FirstThatAppliesAndTheHold) {
  robot_alarm_facts f;
  f.list_exists = f.device0_active = true;
  f.a = {true, false, false, 12};
  f.b = {true, true, true, 13};
  double hold = 0;
  // Beacon 13 is asleep here, but a beacon missing from the system comes first and is reported
  // alone.
  EXPECT_EQ(robot_alarm(f, 100, hold)->text, "Robot mobile beacon n12 not in system");
  f.b.active = false;
  EXPECT_EQ(robot_alarm(f, 100, hold)->text, "Robot mobile beacons n12, n13 not in system");
  f.a = {true, true, true, 12};
  f.b = {true, true, true, 13};
  EXPECT_EQ(robot_alarm(f, 100, hold)->text, "Robot mobile beacons n12, n13 are sleeping");
  f.b = {};  // address 0: no beacon
  EXPECT_EQ(robot_alarm(f, 100, hold)->text, "Robot mobile beacon n12 is sleeping");
  EXPECT_EQ(robot_alarm(f, 100, hold)->colour, 0x1158B8u);
  // The write button holds the alarm back until 3 s after it went.
  f.write_button_shown = true;
  // This call has to happen while the button is shown: it records 200 in hold, so 202.9 is still
  // silent and 203.1 is not.
  EXPECT_FALSE(robot_alarm(f, 200, hold));
  f.write_button_shown = false;
  EXPECT_FALSE(robot_alarm(f, 202.9, hold));
  EXPECT_TRUE(robot_alarm(f, 203.1, hold));
  f.device0_active = false;
  EXPECT_FALSE(robot_alarm(f, 300, hold));
}

TEST(DeviceAlarm, SleepingAndRadioWithTheBattery) {
  // The table is shared by the whole process, so it is built only if no earlier test did so.
  if (string_entry_count() == 0) build_string_table();
  device_alarm_facts f;
  f.request_address = 7;
  f.sleeping = true;
  EXPECT_EQ(sleeping_alarm(f)->text, "n7: sleeping mode");
  EXPECT_EQ(sleeping_alarm(f)->colour, 0xFF0000u);
  f.low_battery = true;
  EXPECT_EQ(sleeping_alarm(f)->text, "n7: sleeping mode - battery discharged");
  EXPECT_EQ(sleeping_alarm(f)->colour, kRed);
  // Deep sleep wins over the ordinary sleeping text even though both flags are set, and its line
  // leaves out the address.
  f.deep_sleep_low_battery = true;
  EXPECT_EQ(sleeping_alarm(f)->text, "deep sleeping mode - battery discharged");
  f = {};
  // The wait must be longer than 5 s, so exactly 5 raises nothing.
  f.radio_change_waiting_s = 5;
  EXPECT_FALSE(radio_alarm(f));
  f.radio_change_waiting_s = 5.5;
  EXPECT_EQ(radio_alarm(f)->text, "Radio setting changed. Change modem settings to reconnect");
  f.device0 = true;
  EXPECT_FALSE(radio_alarm(f));
}

TEST(LidarLines, DistanceAndStatus) {
  // The index counts from 0 and the label from 1. Millimetres print as metres with three decimals,
  // and a zero distance leaves the number out.
  struct {
    int index;
    int32_t mm;
    int status;
    std::string text;
    uint32_t colour;
  } cases[] = {{0, 1234, 0, "Lidar 01: 1.234", kGreen},      {0, 0, 15, "Lidar 01: not found", kRed},
               {0, 0, 3, "Lidar 01: ", kGrey},              {11, 0, 0, "Lidar 12: no signal", kGreen},
               {1, 500, 2, "Lidar 02: 0.500 signal fail", kGrey}, {2, 10, 9, "Lidar 03: 0.010 not measured", kGrey}};
  for (const auto& c : cases) {
    const overlay_text t = lidar_line(c.index, c.mm, c.status);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.colour, c.colour) << c.text;
  }
}

TEST(Readouts, Texts) {
  EXPECT_EQ(rovik_height_text(1.255), "Z= 1.25");  // 1.255 is a little below itself in binary
  EXPECT_EQ(rovik_height_text(-0.5), "Z= -0.50");
  // 0.125 is exact in binary, and this tie prints as 0.12, not 0.13.
  EXPECT_EQ(three_points_line(1, -2.5f, 0.125f), "X= 1.00, Y= -2.50, Z= 0.12");
  EXPECT_EQ(diag_lines(812, 40, -3), (std::array<std::string, 3>{"AMP=812", "TH=40", "ZERO=-3"}));
}

TEST(OverlayBase, AboveTheBars) {
  // The last flag lifts the base by 26 pixels, from 536 to 510.
  EXPECT_EQ(overlay_base_y(600, false, 0, false), 536);
  EXPECT_EQ(overlay_base_y(600, false, 0, true), 510);
  EXPECT_EQ(overlay_base_y(600, true, 520, true), 490);
}

}  // namespace
}  // namespace vz
