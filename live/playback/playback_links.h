// What the log player needs of the areas around it: the map view and the map window (the
// played positions, the beacons and floor plans a log names, notices), the player window
// with its control frame (track bar, buttons, time labels, the open dialog, the play
// timer, the drawing options), the progress window of a load and the robot statistics
// window. Each is a small interface; the program's wiring and the windows plug the real
// ones, and the named stand-ins give the neutral answer until then.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class tlog_roviks;

// One sample drawn as a device item's playback position.
struct played_sample {
  int32_t address = 0;
  uint8_t sub_key = 0;
  int64_t time = 0;  // Unix ms
  float x = 0, y = 0, z = 0;
  uint32_t display_flags = 0;
  bool unusable = false;
  int32_t generated = 0;
};

class playback_map {
 public:
  virtual ~playback_map() = default;
  virtual bool view_exists() = 0;
  // The map's device items come from the player now (or from the live data again).
  virtual void remove_all_device_items() = 0;
  // A stationary beacon's position from the log.
  virtual void place_beacon(int32_t address, float x, float y, float z) = 0;
  virtual void show_sample(const played_sample& s) = 0;
  // A notice on the map (seconds, colour 0x00BBGGRR, font size 12).
  virtual void show_notice(const std::string& text, int32_t seconds, uint32_t colour) = 0;
  virtual void mark_repaint() = 0;
  // Clears the map's track dots (silent: without the "Map cleared at" notice).
  virtual void clear_map(bool silent) = 0;
  virtual void centre_on_devices() = 0;
  // The back buffer's fading: off, or on with the saturation per pass (percent).
  virtual void set_fade(bool on, int32_t percent) = 0;
  // A floor plan the log names (a file inside the floor-plans folder) for the floor id,
  // with the layer's three placement values.
  virtual void load_floor_plan(int32_t floor, const std::string& file, double a, double b, double c) = 0;
  // The map file in force when the log was written (inside the maps folder), loaded
  // without writing anything to the devices.
  virtual void load_map_offline(const std::string& file) = 0;
  // The extrapolation's drawing: while it draws, the map window keeps its picture between
  // paints; the map's dotted path is emptied first; a dot goes on it only for an address the
  // device list holds, in the device's marker colour, or in the given colour (0x00BBGGRR,
  // negative: the marker colour) with the label (-1 none); the time is the log's (ms).
  virtual void keep_picture(bool on) = 0;
  virtual void clear_track_dots() = 0;
  virtual void add_extrapolation_dot(int32_t address, double x, double y, double z, int64_t time, int64_t colour,
                                     int32_t label) = 0;
};

class playback_map_stand_in : public playback_map, public stand_in {
 public:
  playback_map_stand_in() : stand_in("log player -> map view and map window") {}
  bool view_exists() override { return false; }
  void remove_all_device_items() override {}
  void place_beacon(int32_t, float, float, float) override {}
  void show_sample(const played_sample&) override {}
  void show_notice(const std::string&, int32_t, uint32_t) override {}
  void mark_repaint() override {}
  void clear_map(bool) override {}
  void centre_on_devices() override {}
  void set_fade(bool, int32_t) override {}
  void load_floor_plan(int32_t, const std::string&, double, double, double) override {}
  void load_map_offline(const std::string&) override {}
  void keep_picture(bool) override {}
  void clear_track_dots() override {}
  void add_extrapolation_dot(int32_t, double, double, double, int64_t, int64_t, int32_t) override {}
};

// Which instant a pair of time labels of the control frame shows.
enum class player_instant { start, end, position };

// The player window and its control frame as the player object drives them. The frame
// hands its track bar's changes and its buttons to the object it is bound to.
class player_controls {
 public:
  virtual ~player_controls() = default;
  // The object the buttons, the track bar and the open button now act on.
  virtual void bind(tlog_roviks* player) = 0;
  // The track bar (sample indices of the timeline). Setting the position calls the bound
  // object's on_track_bar_change when it changes.
  virtual int32_t track_min() = 0;
  virtual int32_t track_max() = 0;
  virtual int32_t track_position() = 0;
  virtual void set_track_range(int32_t min, int32_t max) = 0;
  virtual void set_track_position(int32_t position) = 0;
  virtual void show_playing(bool playing) = 0;  // play button hidden, pause shown
  virtual void set_time_labels(player_instant which, const std::string& date, const std::string& time) = 0;
  // The window: its play state (1 not playing, 2 playing, 3 paused, 4 stopped), the
  // counter, the log file name, the play timer's next interval, the view range pickers.
  virtual void set_play_state(int32_t state) = 0;
  virtual void show_counter(int64_t value) = 0;
  virtual void set_log_file_name(const std::string& name) = 0;
  virtual void set_play_interval(int32_t ms) = 0;
  virtual void set_view_range(double first, double last) = 0;
  virtual void enable_save(bool on) = 0;
  // The drawing options.
  virtual int32_t dots_decimation() = 0;
  virtual int32_t saturation_per_pass() = 0;
  virtual bool raw_track() = 0;
  virtual bool smooth_track() = 0;
  virtual bool average_track() = 0;
  // The open dialog for logs, starting in folder; false when cancelled.
  virtual bool choose_log_file(const std::string& folder, std::string& chosen) = 0;
};

// The progress window of a load.
class load_progress {
 public:
  virtual ~load_progress() = default;
  virtual void start(const std::string& caption) = 0;
  // Shows the percent and lets pending events run, so that Cancel is seen.
  virtual void set_percent(int32_t percent) = 0;
  virtual bool cancelled() = 0;
  virtual void close() = 0;
};

class load_progress_stand_in : public load_progress, public stand_in {
 public:
  load_progress_stand_in() : stand_in("log player -> progress window") {}
  void start(const std::string&) override {}
  void set_percent(int32_t) override {}
  bool cancelled() override { return false; }
  void close() override {}
};

// The mobile beacon log view: the extended engine log lines (line type 54) of a log loaded
// for playing, between a clear before the load and a fill after it.
class playback_log_view {
 public:
  virtual ~playback_log_view() = default;
  virtual void clear_records() = 0;
  // time: Unix ms as the line's stamp says; bytes: the fields after the sub-type.
  virtual void add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count) = 0;
  virtual void fill_grid() = 0;
};

class playback_log_view_stand_in : public playback_log_view, public stand_in {
 public:
  playback_log_view_stand_in() : stand_in("log player -> mobile beacon log view") {}
  void clear_records() override {}
  void add_log_line(int64_t, uint8_t, const uint8_t*, int32_t) override {}
  void fill_grid() override {}
};

struct playback_link_set {
  playback_map* map = &shared_stand_in<playback_map_stand_in>();
  load_progress* progress = &shared_stand_in<load_progress_stand_in>();
  playback_log_view* log_view = &shared_stand_in<playback_log_view_stand_in>();
};

// The program's links; tests plug fakes and put them back with reset_playback_links.
playback_link_set& playback_links();
void reset_playback_links();

}  // namespace vz
