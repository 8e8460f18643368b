// The limiting-zone editor on the zones list: zone points are map coordinates, a zone's
// upload is scheduled on the zone, drawing needs device 0 as an active modem, the automatic
// build follows device 0's row, and a zone's bound device is placed where its map item is
// while it is an awake mobile beacon. The device list and the map view are looked up at
// every call.
#pragma once

#include "map/editors/limiting_zones.h"

namespace vz {

class tlimiting_zones;
class trobot_map_view;
class trobots_list;
class tsubmaps_list;

class limiting_zone_model_on_zones_list final : public limiting_zone_model {
 public:
  limiting_zone_model_on_zones_list(tlimiting_zones& zones, tsubmaps_list& submaps, trobots_list* (*list)(),
                                    trobot_map_view* (*view)())
      : zones_(zones), submaps_(submaps), list_(list), view_(view) {}
  int zone_count() override;
  limiting_zone* zone(int index) override;
  int selected_index() override;
  void select(int index) override;
  int add_zone() override;
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d to_world(int, const tvector_3d& p) override { return p; }
  void schedule_upload(int index) override;
  bool zones_window_visible() override;
  bool submap_without_service_zone() override;
  bool drawing_allowed() override;
  bool auto_build_enabled() override;
  bool bound_position(int address, tvector_3d& out) override;

 private:
  tlimiting_zones& zones_;
  tsubmaps_list& submaps_;
  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
};

}  // namespace vz
