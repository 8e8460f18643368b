// The modem's limiting zones ("No service", "No driving", "Geofencing", "Service",
// "Handover", "Drawing", "Track by lidars"): shaped with the mouse in limiting-zone edit
// mode, drawn while the modem is on the port. A drawing zone (kind 5) stays editable while
// the map is frozen; no zone is while the zones are frozen.
#pragma once

#include <string>

#include "base/state/stand_ins.h"
#include "map/editors/polygon_points.h"

namespace vz {

enum limiting_zone_kind : int {
  kZoneNoService = 0,
  kZoneNoDriving = 1,
  kZoneGeofencing = 2,
  kZoneService = 3,
  kZoneHandover = 4,
  kZoneDrawing = 5,
  kZoneLidarTrack = 6,
};

// One zone as the editor reads it; the model owns it.
struct limiting_zone {
  int id = 0;
  int kind = kZoneNoService;
  bool shown = true;
  bool enabled = true;
  tvector_3d_array polygon;  // plane coordinates
  // Bound to a device (mode 1): a circle of the radius around it instead of a polygon.
  int binding_mode = 0;
  int bound_address = -1;
  int radius_cm = 0;
  color_t own_colour = 0;  // kind 5
  int own_line_width = 1;  // kind 5
  double offset_m = 0;     // kind 6
  // Zones of kind 6 are open polylines.
  bool is_closed() const { return kind != kZoneLidarTrack; }
};

// The display name of a kind ("No service" ... "Track by lidars").
const char* limiting_zone_kind_name(int kind);

class limiting_zone_model {
 public:
  virtual ~limiting_zone_model() = default;
  virtual int zone_count() = 0;
  virtual limiting_zone* zone(int index) = 0;
  virtual int selected_index() = 0;  // -1 none
  virtual void select(int index) = 0;
  // Creates, appends and selects a zone; answers its index.
  virtual int add_zone() = 0;
  virtual tvector_3d to_plane(int index, const tvector_3d& world) = 0;
  virtual tvector_3d to_world(int index, const tvector_3d& plane) = 0;
  // The zone is uploaded to the modem a second from now.
  virtual void schedule_upload(int index) = 0;
  virtual bool zones_window_visible() = 0;
  // Some submap of the main list has no service-zone vertex.
  virtual bool submap_without_service_zone() = 0;
  // The map-build assistant's window is shown, or device 0 is an active modem.
  virtual bool drawing_allowed() = 0;
  virtual bool auto_build_enabled() = 0;
  // The bound device's map position, when it is an awake mobile beacon on the map.
  virtual bool bound_position(int address, tvector_3d& out) = 0;
};

class limiting_zone_model_stand_in : public limiting_zone_model, public stand_in {
 public:
  limiting_zone_model_stand_in() : stand_in("limiting-zone editor -> zones model") {}
  int zone_count() override { return 0; }
  limiting_zone* zone(int) override { return nullptr; }
  int selected_index() override { return -1; }
  void select(int) override {}
  int add_zone() override { return -1; }
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d to_world(int, const tvector_3d& p) override { return p; }
  void schedule_upload(int) override {}
  bool zones_window_visible() override { return false; }
  bool submap_without_service_zone() override { return false; }
  bool drawing_allowed() override { return false; }
  bool auto_build_enabled() override { return false; }
  bool bound_position(int, tvector_3d&) override { return false; }
};

class tdrawitem_limiting_zones_points : public tdrawitem_polygon_points {
 public:
  tdrawitem_limiting_zones_points(trobot_map_view* owner, const taffine_transform_map_view& view,
                                  zone_edit_links& links, limiting_zone_model& model);

  bool snap_allowed() override { return true; }
  bool delete_allowed() override;
  bool popup_allowed() override;
  bool add_allowed() override;
  void move_selected_to(double x, double y) override;
  void move_selected_to_world(const tvector_3d& p) override;
  void add_vertex(double x, double y) override;
  // The selected zone first, then every zone by a vertex hit; Shift on empty map in
  // limiting-zone mode with no zone selected makes a new zone.
  bool mouse_click(const tvector_3d& world, int button) override;
  void delete_vertex(int index) override;
  // Every vertex of the selected zone.
  void clear() override;
  // A double click on a vertex of the selected zone deselects the zone.
  void double_click(int x, int y, bool& taken) override;
  void draw(map_canvas& canvas, int draw_mode) override;

  // The hover hint over a vertex of a shown zone, else empty.
  std::string zone_hint_at(int x, int y);

 private:
  bool try_zone(int index, const tvector_3d& world, int button, bool selected_flag);
  void draw_zone(map_canvas& c, int index);
  void offset_outline(map_canvas& c, const limiting_zone& z, int index, double offset_m, color_t colour);
  // The zone a press is tried on, else the selected one.
  int target() { return target_ >= 0 ? target_ : model_.selected_index(); }
  limiting_zone_model& model_;
  int target_ = -1;
};

}  // namespace vz
