// The service zone of each submap (the area its beacons serve, at most 8 vertices): shaped
// with the mouse for the selected submap, drawn for every active submap on a visible floor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/editors/polygon_points.h"

namespace vz {

constexpr int kMaxServiceZoneVertices = 8;

// How a submap's zone looks in this frame.
struct service_zone_look {
  bool sleeping = false;
  uint8_t line_style = 0;  // 2 sleeping, 1 not used for tracking, else 0
  bool emphasised = false;
  bool selected = false;
  bool nearby_of_selected = false;  // in the selected submap's nearby list
  bool listed_by_selected_zone = false;  // no submap selected, the zones window lists it
  std::optional<color_t> pair_highlight;
  // Seen from aside (the plane not parallel to the view) the zone shows as the vertical
  // rectangle over its bounding box between these plane heights.
  bool plane_parallel = true;
  double z_low = 0, z_high = 0;
  bool single_member = false;
  // A one-member submap whose device's position is hidden is not drawn.
  bool member_position_hidden = false;
  bool only_for_z = false;
};

// What a submap without a zone shows instead: the reach of its members.
struct service_zone_coverage {
  bool no_coverage = false;  // made by the map-build assistant: nothing shown
  double max_distance_m = 0;
  // The first members with a map item, in member order (at most 10): their map positions
  // and the largest height difference to an awake mobile beacon (0 without one).
  struct member {
    tvector_3d position;
    double height_gap = 0;
  };
  std::vector<member> members;
  tvector_2d reference;  // the submap's reference point for the half-plane test
};

// The main submap list as the service-zone editor reads and changes it; submaps by index.
class service_zone_model {
 public:
  virtual ~service_zone_model() = default;
  virtual int submap_count() = 0;
  virtual int selected_index() = 0;  // -1 none
  virtual void select(int index) = 0;
  virtual int submap_id(int index) = 0;
  virtual bool active(int index) = 0;
  virtual bool on_visible_floor(int index) = 0;
  // The submap's plane is parallel to the map view's plane.
  virtual bool plane_parallel_to_view(int index) = 0;
  // Plane coordinates; x and y used.
  virtual tvector_3d_array& polygon(int index) = 0;
  virtual tvector_3d to_plane(int index, const tvector_3d& world) = 0;
  // A vertex as it is drawn: at the zone's bottom height, through the plane to the world,
  // with the pending map move for the selected submap.
  virtual tvector_3d vertex_world(int index, const tvector_3d& vertex) = 0;
  // A point of the submap's plane (with its own height) in the world.
  virtual tvector_3d plane_to_world(int index, const tvector_3d& p) = 0;
  virtual service_zone_look look(int index) = 0;
  virtual service_zone_coverage coverage(int index) = 0;
  virtual void mark_changed(int index) = 0;
  virtual void set_owner_mouse(int index) = 0;
  // The modem's submap parameters are written.
  virtual void write_submap_params() = 0;
  virtual bool zones_visible() = 0;
  virtual void show_zones() = 0;
  // The device list's "Service zones active" row.
  virtual bool zones_active() = 0;
  virtual void journal(const std::string& line) = 0;
  // The map-build assistant's window is shown (it draws its own list then).
  virtual bool assistant_visible() = 0;
};

class service_zone_model_stand_in : public service_zone_model, public stand_in {
 public:
  service_zone_model_stand_in() : stand_in("service-zone editor -> submap list") {}
  int submap_count() override { return 0; }
  int selected_index() override { return -1; }
  void select(int) override {}
  int submap_id(int) override { return -1; }
  bool active(int) override { return false; }
  bool on_visible_floor(int) override { return false; }
  bool plane_parallel_to_view(int) override { return false; }
  tvector_3d_array& polygon(int) override { return empty_; }
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d vertex_world(int, const tvector_3d& v) override { return v; }
  tvector_3d plane_to_world(int, const tvector_3d& p) override { return p; }
  service_zone_look look(int) override { return {}; }
  service_zone_coverage coverage(int) override { return {}; }
  void mark_changed(int) override {}
  void set_owner_mouse(int) override {}
  void write_submap_params() override {}
  bool zones_visible() override { return true; }
  void show_zones() override {}
  bool zones_active() override { return true; }
  void journal(const std::string&) override {}
  bool assistant_visible() override { return false; }

 private:
  tvector_3d_array empty_;
};

class tdrawitem_submaps_service_area_points : public tdrawitem_polygon_points {
 public:
  tdrawitem_submaps_service_area_points(trobot_map_view* owner, const taffine_transform_map_view& view,
                                        zone_edit_links& links, service_zone_model& model);

  bool snap_allowed() override { return true; }
  bool delete_allowed() override;
  bool popup_allowed() override;
  bool add_allowed() override;
  void move_selected_to(double x, double y) override;
  void move_selected_to_world(const tvector_3d& p) override;
  // Refused at 8 vertices with a modal message.
  void add_vertex(double x, double y) override;
  bool mouse_click(const tvector_3d& world, int button) override;
  void clear() override;
  void delete_vertex(int index) override;
  void draw(map_canvas& canvas, int draw_mode) override;

  // The id of the first submap with a vertex within 9 pixels of the screen point, or -1.
  int service_zone_hint_at(int x, int y);
  // The screen vertices of the last frame, per submap index.
  std::vector<tvector_3d_array> screen_vertices;

 private:
  bool try_submap(int index, const tvector_3d& world, int button, bool selected_flag);
  void draw_zone(map_canvas& c, int index);
  void draw_side_box(map_canvas& c, int index, const service_zone_look& look, color_t colour);
  void draw_coverage(map_canvas& c, int index, color_t colour, uint8_t style, int thickness);
  // The submap a press is tried on, else the selected one.
  int target() { return target_ >= 0 ? target_ : model_.selected_index(); }
  service_zone_model& model_;
  int target_ = -1;
  // Edges drawn so far in the pass: column or row, and the span.
  struct edge_record {
    int line;
    double from, to;
  };
  std::vector<edge_record> vertical_, horizontal_;
  // The handover colour blended with the background once, at the first use.
  std::optional<color_t> handover_colour_;
};

}  // namespace vz
