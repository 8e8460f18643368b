// The map-build assistant's model in the program: made at wiring, it reads the device list,
// takes the stream's raw distances and fusion records from the live data, and once the map
// exists it steers the map view's focus and shows its progress tree in the map window. The
// assistant window's own handlers (samples, orientation, restarts) stand in until that
// window is part of the program.

#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/window/abm_progress_tree_view.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"
#include "program/wiring/assistant_devices.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class map_view_for_assistant final : public abm_map_view {
 public:
  explicit map_view_for_assistant(trobot_map_view& view) : view_(view) {}
  void set_focus_addresses(const std::vector<int32_t>& addresses, double seconds) override {
    view_.set_focus_addresses(addresses, seconds);
  }
  void center_map_view() override { view_.center_map_view(); }
  bool map_position(int32_t address, tvector_3d& out) override {
    if (address < 0 || address > 255) return false;
    tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
    if (!item) return false;
    out = item->map_position();
    return true;
  }
  // The located track is drawn on the view's third ultrasound track path.
  void clear_located_track() override {
    if (tdrawitem_dotted_path* path = view_.track_path(2)) path->clear();
  }
  void prepare_slot_item(int32_t address) override {
    if (address >= 0 && address <= 255) view_.get_or_create_device_item(address, 0);
  }
  void place_solved_beacon(int32_t address, const tvector_3d& p) override {
    if (address < 0 || address > 255) return;
    tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0);
    item->glide_to(p, 2.5, 0.1);
    item->set_map_position(p);
    item->position_hidden = false;
  }
  // The solver's trials are drawn on the view's second ultrasound track path, the clusters'
  // own dots on the first.
  void clear_trial_path() override {
    if (tdrawitem_dotted_path* path = view_.track_path(1)) path->clear();
  }
  void expire_cluster_dots(int32_t source) override {
    if (tdrawitem_dotted_path* path = view_.track_path(0)) path->expire_source_dots(source);
  }

 private:
  trobot_map_view& view_;
};

class live_feeds_for_assistant final : public live_assistant {
 public:
  void feed_distances(const raw_distances& r) override { auto_map_build_feed_distances(r); }
  void feed_position(const processed_imu& r) override { auto_map_build_feed_position(r); }
};

}  // namespace

void wire_assistant() {
  tabm_assistant& a = make_abm_assistant();
  static list_assistant_devices devices(&robots_list);
  a.links.devices = &devices;
  static live_feeds_for_assistant feeds;
  live_links().assistant = &feeds;
  note_if_stand_in(a.links.window);
}

void plug_assistant_map_window(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  tabm_assistant& a = make_abm_assistant();
  static map_view_for_assistant* map_view = nullptr;
  if (!map_view) map_view = new map_view_for_assistant(view);
  a.links.map_view = map_view;
  if (abm_progress_tree_view* tree = form.progress_tree()) a.links.progress_view = tree;
}

}  // namespace vz
