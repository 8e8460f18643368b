// What the map-build assistant's model needs of the rest of the program: the device list
// (which beacons are awake, whether device 0 allows the automatic build), the map view (the
// addresses it keeps in view, its centring, where a beacon's item stands, its located-track
// dots), the operator (a yes/no question) and the assistant window's own handlers that take
// the live samples and the cluster restarts. The map window's progress tree is told when
// the tree is built again, opens its popup menu and asks the operator before a restart. The wiring plugs the program's
// own; the stand-ins answer with an empty network and a window that takes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/vector_3d.h"
#include "map/assistant/abm_clusters.h"

namespace vz {

class tdrawitem_dotted_path;

// A device record as the beacon collection looks at it.
struct abm_device_view {
  int32_t address = 0;  // the radio address its address row holds
  bool active = false;
  bool sleeping = false;
  bool identified = false;  // init confirmed, no identification reads pending
  bool stationary_beacon = false;
};

class abm_devices {
 public:
  virtual ~abm_devices() = default;
  // Every device record of the list, in list order.
  virtual std::vector<abm_device_view> devices() = 0;
  // The list has a device of the address / that device is an active stationary beacon.
  virtual bool has_device(int32_t address) = 0;
  virtual bool is_active_beacon(int32_t address) = 0;
  // Device 0 is a modem (not the 2.7 hardware kind) whose automatic-map-build row is on.
  virtual bool modem_auto_build_map_enabled() = 0;
};

class abm_devices_stand_in : public abm_devices, public stand_in {
 public:
  abm_devices_stand_in() : stand_in("map-build assistant -> device list") {}
  std::vector<abm_device_view> devices() override { return {}; }
  bool has_device(int32_t) override { return false; }
  bool is_active_beacon(int32_t) override { return false; }
  bool modem_auto_build_map_enabled() override { return false; }
};

struct abm_item_state {
  tvector_3d shown;
  tvector_3d map_position;
  bool gliding = false;
};

class abm_map_view {
 public:
  virtual ~abm_map_view() = default;
  virtual void set_focus_addresses(const std::vector<int32_t>& addresses, double seconds) = 0;
  virtual void center_map_view() = 0;
  // The map position of the address's item; false when the view has no item of it.
  virtual bool map_position(int32_t address, tvector_3d& out) = 0;
  // The located track's dots leave the map.
  virtual void clear_located_track() = 0;
  // Every dot of the located track has at most the seconds left to live.
  virtual void limit_located_track(double seconds) = 0;
  // The dotted path the located track is drawn on; null while the view has none.
  virtual tdrawitem_dotted_path* located_track_path() = 0;
  // Every device item's buffer of its track dots is emptied / the address's item's.
  virtual void clear_device_tracks() = 0;
  virtual void clear_item_dots(int32_t address) = 0;
  // The address's item (made on first use): where it is drawn now, its map position, and
  // whether a glide runs. False when the view can give no item of the address.
  virtual bool item_state(int32_t address, abm_item_state& out) = 0;
  // The item glides to the point over the seconds (not when closer than threshold metres)
  // and takes it as its position and map position.
  virtual void glide_item(int32_t address, const tvector_3d& target, double seconds, double threshold) = 0;
  // The dots of the source on the cluster track path expire shortly.
  virtual void expire_cluster_dots(int32_t source) = 0;
  // Pixels per metre of the view.
  virtual double view_scale() = 0;
  // The solver's trial takes the address as a slot beacon: its item exists, without label.
  virtual void prepare_slot_item(int32_t address) = 0;
  // A solver's best puts the beacon at the map position: the item glides there over 2.5 s
  // (unless already within 0.1 m), takes it as position and map position, and shows as
  // placed by the assistant.
  virtual void place_solved_beacon(int32_t address, const tvector_3d& position) = 0;
  // A trial without a new best leaves no trial dots behind.
  virtual void clear_trial_path() = 0;
  // Segment `index` (0..9) drawn by the address's item from (x1, y1) to (x2, y2) in map
  // metres, in the colour (0xBBGGRR) and width, for the seconds; false without an item.
  virtual bool set_mark(int32_t address, int32_t index, const tvector_3d& from, const tvector_3d& to, int32_t colour,
                        int32_t width, double seconds) = 0;
  // The item's segment stays visible at least the seconds from now.
  virtual void keep_mark(int32_t address, int32_t index, double seconds) = 0;
  // The item shows the heading (degrees): turning to it over the seconds, or at once (0)
  // unless a turn is under way.
  virtual void show_heading(int32_t address, float degrees, double seconds) = 0;
};

class abm_map_view_stand_in : public abm_map_view, public stand_in {
 public:
  abm_map_view_stand_in() : stand_in("map-build assistant -> map view") {}
  void set_focus_addresses(const std::vector<int32_t>&, double) override {}
  void center_map_view() override {}
  bool map_position(int32_t, tvector_3d&) override { return false; }
  void clear_located_track() override {}
  void limit_located_track(double) override {}
  tdrawitem_dotted_path* located_track_path() override { return nullptr; }
  void clear_device_tracks() override {}
  void clear_item_dots(int32_t) override {}
  bool item_state(int32_t, abm_item_state&) override { return false; }
  void glide_item(int32_t, const tvector_3d&, double, double) override {}
  void expire_cluster_dots(int32_t) override {}
  double view_scale() override { return 0; }
  void prepare_slot_item(int32_t) override {}
  void place_solved_beacon(int32_t, const tvector_3d&) override {}
  void clear_trial_path() override {}
  bool set_mark(int32_t, int32_t, const tvector_3d&, const tvector_3d&, int32_t, int32_t, double) override {
    return false;
  }
  void keep_mark(int32_t, int32_t, double) override {}
  void show_heading(int32_t, float, double) override {}
};

// The assistant window's handlers.
class abm_window {
 public:
  virtual ~abm_window() = default;
  // A distance sample of the stream; not_recording while the window records no track.
  virtual void handle_sample(const tauto_build_map_real_distances_item& sample, bool not_recording) = 0;
  virtual void handle_orientation(int32_t mobile_address, uint64_t time, const tquaternion& q) = 0;
  // The operator confirmed a restart of the cluster: the window starts it over.
  virtual void activate_cluster(int32_t id) = 0;
  // A line of the window's notices in the colour (0x00BBGGRR).
  virtual void post_notice(const std::string& text, int32_t colour) = 0;
  // The solver is done with the cluster for this run: the window concludes the build.
  virtual void finish_build(int32_t id) = 0;
  // A changed-map notice still has a second or more to run: the solver waits.
  virtual bool fresh_notice_running() = 0;
};

class abm_window_stand_in : public abm_window, public stand_in {
 public:
  abm_window_stand_in()
      : stand_in("map-build assistant -> its window's sample, orientation, restart and build-end handlers, notices") {}
  void handle_sample(const tauto_build_map_real_distances_item&, bool) override {}
  void handle_orientation(int32_t, uint64_t, const tquaternion&) override {}
  void activate_cluster(int32_t) override {}
  void post_notice(const std::string&, int32_t) override {}
  void finish_build(int32_t) override {}
  bool fresh_notice_running() override { return false; }
};

// The map window's progress tree.
class abm_progress_view {
 public:
  virtual ~abm_progress_view() = default;
  // The tree model was built again: the view shows its rows afresh.
  virtual void tree_rebuilt() = 0;
  // Opens the progress popup menu at the mouse position.
  virtual void open_popup() = 0;
  // Asks the operator a Yes/No question over the tree; true on Yes.
  virtual bool confirm(const std::string& text) = 0;
};

class abm_progress_view_stand_in : public abm_progress_view, public stand_in {
 public:
  abm_progress_view_stand_in() : stand_in("map-build assistant -> map window's progress tree") {}
  void tree_rebuilt() override {}
  void open_popup() override {}
  bool confirm(const std::string&) override { return false; }
};

class abm_links {
 public:
  abm_devices* devices = &shared_stand_in<abm_devices_stand_in>();
  abm_map_view* map_view = &shared_stand_in<abm_map_view_stand_in>();
  abm_window* window = &shared_stand_in<abm_window_stand_in>();
  abm_progress_view* progress_view = &shared_stand_in<abm_progress_view_stand_in>();
};

}  // namespace vz
