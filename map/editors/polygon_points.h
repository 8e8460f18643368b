// The mouse rules shared by the two zone editors (a submap's service zone, the modem's
// limiting zones): a press on a vertex picks it up and the next press or the release puts it
// down, Shift+press adds a vertex on the nearest edge or deletes the vertex hit, Ctrl while
// dragging moves the whole polygon, a right press on a vertex opens the vertex menu. Each
// subclass binds the rules to its model and draws every zone of its kind. Polygons are in
// the zone's own plane (x and y used) and belong to the models.
#pragma once

#include <string>

#include "base/state/stand_ins.h"
#include "map/engine/map_object.h"
#include "map/engine/map_view_transform.h"
#include "map/engine/zone_outline_pen.h"

namespace vz {

// Mouse buttons as the editors get them.
enum zone_button : int { kZoneButtonLeft = 0, kZoneButtonRight = 1, kZoneButtonMiddle = 2 };

// Slots of the left messages list that a refused zone edit writes to.
enum zone_message_slot : int {
  kSlotSubmapZoneHint = 40,
  kSlotGeofencingFrozen = 41,
  kSlotWaypointsHint = 42,
};

constexpr color_t kRefusalColour = 0x0040FF;

class tdrawitem_polygon_points;

// What the zone editors need of the map window and of the models' shared state.
class zone_edit_links {
 public:
  virtual ~zone_edit_links() = default;
  virtual bool shift_pressed() = 0;
  virtual bool ctrl_pressed() = 0;
  // The main submap list is frozen.
  virtual bool map_frozen() = 0;
  // The global freeze of zones and path.
  virtual bool zones_frozen() = 0;
  virtual bool active_robot_exists() = 0;
  // A notice over the map: text, seconds, colour word, font size.
  virtual void show_notice(const std::string& text, int seconds, color_t colour, int size) = 0;
  // A line of the left messages list in its own slot, for seconds.
  virtual void post_message(int slot, const std::string& text, int seconds, color_t colour) = 0;
  // The map window's popup mode 1: the vertex menu for this editor's vertex.
  virtual void open_vertex_popup(tdrawitem_polygon_points& editor, int index) = 0;
  // The parameter panels' emulated Ctrl is let go once a Ctrl-drag used it.
  virtual void release_ctrl_emulation() = 0;
  virtual color_t background_colour() = 0;
};

class zone_edit_links_stand_in : public zone_edit_links, public stand_in {
 public:
  zone_edit_links_stand_in() : stand_in("zone editors -> map window, freezes") {}
  bool shift_pressed() override { return false; }
  bool ctrl_pressed() override { return false; }
  bool map_frozen() override { return false; }
  bool zones_frozen() override { return false; }
  bool active_robot_exists() override { return false; }
  void show_notice(const std::string&, int, color_t, int) override {}
  void post_message(int, const std::string&, int, color_t) override {}
  void open_vertex_popup(tdrawitem_polygon_points&, int) override {}
  void release_ctrl_emulation() override {}
  color_t background_colour() override { return 0xFFFFFF; }
};

// Where a new vertex goes: with fewer than 3 vertices at the end; otherwise after the first
// vertex of the edge whose perpendicular foot from the point lies on it and is nearest; else
// of the edge whose two new edges cross no other edge, with the smallest sum of distances to
// its ends; else of the last (closing) edge. Answers the index the point got.
int insert_vertex(double x, double y, tvector_3d_array& polygon);

class tdrawitem_polygon_points : public tdrawitem_map_object {
 public:
  tdrawitem_polygon_points(trobot_map_view* owner, const taffine_transform_map_view& view, zone_edit_links& links);

  // ---- What each kind of zone allows and does ----
  virtual bool snap_allowed() { return false; }
  virtual bool delete_allowed() { return false; }
  virtual bool popup_allowed() { return false; }
  virtual bool add_allowed() { return false; }
  virtual void move_selected_to(double x, double y) {}
  virtual void move_selected_to_world(const tvector_3d& p) {}
  virtual void add_vertex(double x, double y) {}
  // A press at a world point with a button code; answers whether the editor took it.
  virtual bool mouse_click(const tvector_3d& world, int button) { return false; }
  virtual void clear() {}
  virtual void delete_vertex(int index) {}

  // The release of a drag: a picked-up vertex is put down at the point. Answers whether a
  // vertex was picked up.
  bool end_vertex_drag(const tvector_3d& world);

  // The first vertex closer than 11.52 pixels to the plane point; -1 for none.
  int hit_vertex(double x, double y, const tvector_3d_array& polygon) const;
  // The shared click rule; answers whether the press was taken.
  bool polygon_click(double x, double y, tvector_3d_array& polygon, int button, bool force);
  // Whether an edit is refused now; shows why each time it refuses. The map freeze does not
  // hold a forced edit back, the zones freeze holds every edit back.
  bool edit_blocked(bool force);
  // The selected vertex (with Ctrl, the whole polygon) to the plane point.
  void move_vertex(double x, double y, tvector_3d_array& polygon);

  int selected_vertex = -1;
  zone_outline_pen pen;

 protected:
  const taffine_transform_map_view& view_;
  zone_edit_links& links_;
};

}  // namespace vz
