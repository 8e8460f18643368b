// The map view as the map-build assistant sees it: the focus addresses and centring, where a
// beacon's item stands and whether it glides, the glide of a turned or reflected cluster's
// beacons, the slot and solved beacons' items, the dotted paths of the cluster tracks, the
// solver's trials and the located track, and the view's scale.
#pragma once

#include "map/assistant/assistant_links.h"

namespace vz {

class trobot_map_view;

class abm_map_view_on_map_view final : public abm_map_view {
 public:
  explicit abm_map_view_on_map_view(trobot_map_view& view) : view_(view) {}
  void set_focus_addresses(const std::vector<int32_t>& addresses, double seconds) override;
  void center_map_view() override;
  bool map_position(int32_t address, tvector_3d& out) override;
  void clear_located_track() override;
  void limit_located_track(double seconds) override;
  tdrawitem_dotted_path* located_track_path() override;
  void clear_device_tracks() override;
  void clear_item_dots(int32_t address) override;
  bool item_state(int32_t address, abm_item_state& out) override;
  void glide_item(int32_t address, const tvector_3d& target, double seconds, double threshold) override;
  void expire_cluster_dots(int32_t source) override;
  double view_scale() override;
  void prepare_slot_item(int32_t address) override;
  void place_solved_beacon(int32_t address, const tvector_3d& p) override;
  void clear_trial_path() override;
  bool set_mark(int32_t address, int32_t index, const tvector_3d& from, const tvector_3d& to, int32_t colour,
                int32_t width, double seconds) override;
  void keep_mark(int32_t address, int32_t index, double seconds) override;
  void show_heading(int32_t address, float degrees, double seconds) override;

 private:
  trobot_map_view& view_;
};

}  // namespace vz
