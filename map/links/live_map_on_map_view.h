// The live data and the log player as the map takes them: live positions, headings and
// restored points move the map view's device items (a fix goes straight to
// apply_live_position), a tarnex modem's logged mobile beacons are placed, the player's
// samples and beacons are drawn, and the floor plans and map file a log names are loaded.
// A modem's position report waits in the device item until its next drawing; the player's
// fade shades the window's back buffer, and the extrapolation draws its dots on the map's
// first track path. The own fixes and the window's message lists have no place on the map
// yet and change nothing. The view and the window
// are looked up at every call: the live data starts before either exists. The main stream
// processor's IMU-lock record is the map's heading payload while it is fresh.
#pragma once

#include <cstdint>
#include <string>

#include "live/live_links.h"
#include "live/playback/playback_links.h"
#include "map/view/map_view_links.h"

namespace vz {

class trobot_map_view;
class Tvodudoduz_graph_form;
class tdrawitem_ultrasound_beacon_calc;
class tstream_process_main;

class live_map_on_map_view final : public live_map, public playback_map {
 public:
  live_map_on_map_view(trobot_map_view* (*view)(), Tvodudoduz_graph_form* (*form)())
      : view_(view), form_(form) {}

  // ---- The live data ----
  bool view_exists() override;
  // The distance calibration is no longer valid; its window tells why while it shows.
  void calibration_cleared(const std::string& text, int32_t seconds) override;
  bool update_device_position(int32_t address, const map_position_update& u) override;
  void set_heading(int32_t address, bool valid, double degrees) override;
  void add_restored_point(int32_t address, double x, double y, double z, int64_t stamp) override;
  void mark_repaint() override;
  void place_tarnex_rovik(int32_t address, double x, double y, double z, bool no_coordinates) override;
  // The item (got or created; none while the log player holds the map) places itself at the
  // reported position when drawn next.
  void apply_position_report(int32_t address, double x, double y, double z) override;
  void apply_own_fix(const own_fix&) override {}

  // ---- The log player ----
  void remove_all_device_items() override;
  // A logged beacon stands at its position, shown at once.
  void place_beacon(int32_t address, float x, float y, float z) override;
  void show_sample(const played_sample& s) override;
  void show_notice(const std::string& text, int32_t seconds, uint32_t colour) override;
  void clear_map(bool silent) override;
  void centre_on_devices() override;
  void set_fade(bool on, int32_t percent) override;
  void load_floor_plan(int32_t floor, const std::string& file, double a, double b, double c) override;
  void load_map_offline(const std::string& file) override;
  void keep_picture(bool on) override;
  // The map view's first track path.
  void clear_track_dots() override;
  void add_extrapolation_dot(int32_t address, double x, double y, double z, int64_t time, int64_t colour,
                             int32_t label) override;

 private:
  // The player's item of an address 0..255, made when first used.
  tdrawitem_ultrasound_beacon_calc* item_of(int32_t address) const;
  // The item a live position moves (none while the log player holds the map).
  tdrawitem_ultrasound_beacon_calc* live_item_of(int32_t address) const;

  trobot_map_view* (*view_)();
  Tvodudoduz_graph_form* (*form_)();
};

// The main stream processor's IMU-lock record as the map's heading payload, while a device
// streamed it within the last 5 s. The processor is looked up at every call.
class map_heading_source_on_stream_processor final : public map_heading_source {
 public:
  explicit map_heading_source_on_stream_processor(tstream_process_main* (*processor)())
      : processor_(processor) {}
  bool heading_payload(map_heading_payload& out) override;

 private:
  tstream_process_main* (*processor_)();
};

}  // namespace vz
