// The device side of the channel panel and the status texts painted on the map: the selected
// device's ultrasound switches read from and written into its record, its alarms, and the
// modem's and the track player's clocks.
#pragma once

#include "base/state/stand_ins.h"
#include "base/util/switches.h"
#include "map/engine/map_view_transform.h"
#include "map/view/map_view_links.h"
#include "map/window/sensor_panel.h"
#include "map/window/status_overlays.h"

namespace vz {

class trobot_vodudoduz_parameters;

class sensor_panel_link_on_device_list : public sensor_panel_link {
 public:
  sensor_device selected() override;
  void apply(const sensor_press_result& r) override;

  // The record's switches as the panel reads them, and a press's result put into the record:
  // each changed switch marked for the next ultrasound write.
  static sensor_device read(const trobot_vodudoduz_parameters& d, bool busy);
  static void store(trobot_vodudoduz_parameters& d, const sensor_press_result& r, double now_mono);
};

class Tvodudoduz_graph_form;

// The status texts read the map window's administrator boxes and the map-build assistant's
// track record; both are looked up at every call (the window and the assistant come later).
class status_overlay_source_on_map_window : public status_overlay_source {
 public:
  status_overlay_source_on_map_window(Tvodudoduz_graph_form* (*form)(), int (*track_record_points)())
      : form_(form), track_record_points_(track_record_points) {}
  clock_facts clock() override;
  bool robot_alarm_of_selected(robot_alarm_facts& out) override;
  bool device_alarm_of_selected(device_alarm_facts& out) override;
  void radio_alarm_shown() override;
  // While a LIDARs unit is on the port: the readings of its last state answer.
  bool lidar_readings(std::array<int32_t, 12>& distance_mm, std::array<int, 12>& status) override;
  bool rovik_height(double& metres) override;
  bool three_points(std::array<std::array<float, 3>, 4>& points) override;
  bool selected_awake() override;
  bool rate_cell_allowed() override;
  int track_record_points() override { return track_record_points_(); }

 private:
  Tvodudoduz_graph_form* (*form_)();
  int (*track_record_points_)();
};

// The drawing modes the map window and device 0 decide; what no window keeps yet gives the
// neutral answer.
class map_draw_rules_on_map_window : public map_draw_rules, public stand_in {
 public:
  // Which addresses the map window would hide is nowhere told: none is hidden.
  map_draw_rules_on_map_window()
      : stand_in("map view -> drawing modes: the addresses the map window hides") {}
  bool tarnex_system() override;
  // The streaming port's coordinate resolution while a stream runs, else device 0's
  // "High resolution mode (mm)" row (on without a device list).
  bool highres_mode() override;
  bool triple_cases_on() override { return triple_cases(); }
  bool hidden_by_window(int32_t) override { return false; }
  bool rhu_active() override;
  // The map window's mobile-beacon view 2 shows the sleeping ones.
  bool show_sleeping_roviks() override;
  // The library reads a stream on some port.
  bool serial_stream_active() override;
  // The robots view of the map's switch: 0 all, 2 no labels of a robot's beacons, 3 none.
  int32_t robot_display_level() override;
};

}  // namespace vz
