// The status texts the map window writes straight onto the map: the alarm line about the
// selected device, the lidar list, the clock line at the top centre and the rate cell. This
// file makes their texts and colours without widgets (colours 0x00BBGGRR); the window draws
// them. What they read of other areas comes through status_overlay_source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

struct overlay_text {
  std::string text;
  uint32_t colour = 0;
};

// ---- The clock line ----
struct clock_facts {
  bool player_mode = false, playing = false;
  int64_t player_ms = 0;  // the player's pick time, ms since 1970 (UTC)
  // The modem clock, ms since 1970 once set; before it is set the modem counts from its
  // reset, which reads as a time before 2020. 0: no modem time.
  int64_t modem_ms = 0;
  bool no_rovik_data_text = true;  // the setting clock_no_rovik_data_text
  bool rovik_streaming = false;    // rovik positions come, only the modem clock is missing
};
overlay_text clock_line(const clock_facts& f);
// The widest clock text: the box is at least this wide.
constexpr const char* kClockTemplate = "  0000Y_00M_00D_00h_00m_00s.000  ";

// The right list's line while the player holds a moment: "Player mode ON  ", the pick time
// of day "hh:nn:ss.zzz" (UTC) and how to get back to live.
std::string player_notice_text(int64_t pick_ms);

// ---- The alarm line ----
struct beacon_facts {
  bool exists = false, active = false, sleeping = false;
  int32_t address = 0;
};
struct robot_alarm_facts {
  bool write_button_shown = false;  // the parameter panel has unwritten changes
  bool list_exists = false, device0_active = false;
  beacon_facts a, b;
};
// The robot's alarm; none while held back. hold_until is the program-wide hold (mono seconds),
// moved on while the write button shows.
std::optional<overlay_text> robot_alarm(const robot_alarm_facts& f, double now, double& hold_until);

struct device_alarm_facts {
  int32_t request_address = 0;
  bool sleeping = false, deep_sleep_low_battery = false, low_battery = false;
  bool device0 = false;
  double radio_change_waiting_s = 0;  // how long a radio change has waited to be written
};
std::optional<overlay_text> sleeping_alarm(const device_alarm_facts& f);
// The radio alarm: shown (and the device asked to refresh) once a change waits over 5 s.
std::optional<overlay_text> radio_alarm(const device_alarm_facts& f);

// ---- The lidar list ----
overlay_text lidar_line(int index, int32_t distance_mm, int status);

// ---- Readouts ----
// "Z= " and the height in metres, two decimals.
std::string rovik_height_text(double metres);
// "X= x, Y= y, Z= z", two decimals each.
std::string three_points_line(float x, float y, float z);
// The administrator's diagnostic values of the selected device: "AMP=", "TH=", "ZERO=".
std::array<std::string, 3> diag_lines(int amp, int threshold, int zero);

// ---- Layout ----
// The line above which the bottom texts sit.
int overlay_base_y(int map_height, bool super_map_bar, int map_bar_top, bool submap_bar_two_rows);

// What the overlays read of other areas.
class status_overlay_source {
 public:
  virtual ~status_overlay_source() = default;
  virtual clock_facts clock() = 0;
  // The selected device is a robot: its alarm facts (false for any other device or none).
  virtual bool robot_alarm_of_selected(robot_alarm_facts& out) = 0;
  // The selected device otherwise (false: none). The radio alarm asks the device to refresh.
  virtual bool device_alarm_of_selected(device_alarm_facts& out) = 0;
  virtual void radio_alarm_shown() = 0;
  // Device 0 is a lidar unit: its twelve readings.
  virtual bool lidar_readings(std::array<int32_t, 12>& distance_mm, std::array<int, 12>& status) = 0;
  // The height readout is ticked and the selected device is an awake mobile beacon.
  virtual bool rovik_height(double& metres) = 0;
  // The three-points readout is ticked: its four points (x, y, z in metres).
  virtual bool three_points(std::array<std::array<float, 3>, 4>& points) = 0;
  // The selected device is awake (the diagnostic values are its).
  virtual bool selected_awake() = 0;
  // The rate cell may show: outside player mode, device 0 an active modem other than the
  // hw27 family.
  virtual bool rate_cell_allowed() = 0;
  // The map-build assistant records a track: its point count; -1 while it does not.
  virtual int track_record_points() = 0;
};

class status_overlay_source_stand_in : public status_overlay_source, public stand_in {
 public:
  status_overlay_source_stand_in() : stand_in("map overlays -> modem clock and devices") {}
  clock_facts clock() override { return {}; }
  bool robot_alarm_of_selected(robot_alarm_facts&) override { return false; }
  bool device_alarm_of_selected(device_alarm_facts&) override { return false; }
  void radio_alarm_shown() override {}
  bool lidar_readings(std::array<int32_t, 12>&, std::array<int, 12>&) override { return false; }
  bool rovik_height(double&) override { return false; }
  bool three_points(std::array<std::array<float, 3>, 4>&) override { return false; }
  bool selected_awake() override { return false; }
  bool rate_cell_allowed() override { return false; }
  int track_record_points() override { return -1; }
};

}  // namespace vz
