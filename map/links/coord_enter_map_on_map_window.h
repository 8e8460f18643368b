// The coordinates dialog's map side: OK on a waypoint puts the values into the waypoint whose
// map menu opened it; its messages go to the map's left list, a beacon's height is its map
// item's, and a beacon's frozen submaps are the submap list's; the map build's side is the
// assistant's. The window and the view are looked up at every call: without them messages
// go nowhere and a beacon has no height.
#pragma once

#include "map/links/coord_enter_map_on_map_build.h"
#include "map/window/map_window_answers.h"

namespace vz {

class tsubmaps_list;

class coord_enter_map_on_map_window final : public coord_enter_map_on_map_build {
 public:
  coord_enter_map_on_map_window(map_form_getter form, map_view_getter view, tsubmaps_list& submaps)
      : form_(form), view_(view), submaps_(submaps) {}
  std::vector<int32_t> frozen_submaps_with(int32_t address) override;
  void post_message(const std::string& text, double seconds, tcolor colour) override;
  std::optional<double> beacon_height(int32_t address) override;
  void apply_waypoint(double x, double y, double z) override;

 private:
  map_form_getter form_;
  map_view_getter view_;
  tsubmaps_list& submaps_;
  tmessages_list_item slot_{4210, 0, false};  // a kind clear of the other slots' kinds
};

}  // namespace vz
