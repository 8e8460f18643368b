// The device list, the map view and the modem as the submaps read them: the selection's
// consequences (a member selected, the members on top, the modem's router block that names
// the selected submap, the grid laid out again), each device's facts, the left-list
// messages and the calibration pair captions. The list and the view are looked up at every
// call.
#pragma once

#include "map/data/submap_model.h"

namespace vz {

class trobots_list;
class trobot_map_view;

class submaps_links_on_device_list final : public submaps_links {
 public:
  submaps_links_on_device_list(trobots_list* (*list)(), trobot_map_view* (*view)()) : list_(list), view_(view) {}
  void selection_changed(tsubmap* submap) override;
  void lock_submap_rows() override;
  void members_changed() override;
  void save_state_snapshot() override;
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return list_() != nullptr; }
  device_facts device(uint8_t address) override;
  int32_t selected_device() override;
  bool selected_is_rovik() override;
  // The submap a mobile beacon is tracked in comes with the live positions, which do
  // not name it yet.
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override;
  bool device_shown(uint8_t) override { return true; }
  double now_days() override;
  void heights_message(const std::string& text) override;
  void post_message(submap_message_slot slot, int32_t key, const std::string& text, double seconds,
                    uint32_t colour) override;
  bool startup_read_first() override;
  void calibration_pair_captions(const std::vector<std::string>& captions) override;
  bool map_position(uint8_t address, tvector_3d& out) override;

 private:
  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
};

}  // namespace vz
