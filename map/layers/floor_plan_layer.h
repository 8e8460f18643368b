// A floor plan: a building's picture laid under the map so that beacons can be placed on
// it. The layer holds the picture, the matrix that takes a map-panel pixel to a picture
// pixel (a scale and a translation, never a rotation), and a rendered copy of the part of the
// picture the panel shows. It answers which picture pixel or which of its eight edge and
// corner handles lies under the cursor, moves and scales the picture when the operator drags
// it, drags a handle or names the real distance between two points, keeps a beacon nailed to
// the picture on its picture point, and is drawn first in every frame.
//
// A change renders at a third of the size and is enlarged while drawing; the picture turns
// sharp a second after the last change. Only the visible part is ever rendered.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/engine/drawitem.h"
#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"
#include "map/view/map_view_links.h"

namespace vz {

// Pictures larger than these are refused before anything is decoded: a building plan is
// far smaller, and a forged header must not make the program allocate gigabytes.
constexpr int kFloorPlanMaxSide = 32768;
constexpr int64_t kFloorPlanMaxPixels = 128LL * 1024 * 1024;
// The decoder's own allocation limit, in megabytes (the largest picture as 32-bit pixels).
constexpr int kFloorPlanAllocationLimitMb = 512;

// Decodes a floor-plan picture: the header's size is read and checked first, then the
// picture is decoded with the allocation limit and converted to 32-bit pixels. False with a
// message for the operator when the file cannot be read, is not a picture or is too large.
bool decode_floor_plan_picture(const std::string& file_name, QImage& out, std::string& error);

// What the layer needs of the device list, the submaps and the messages list.
class floor_plan_links {
 public:
  virtual ~floor_plan_links() = default;
  virtual bool device_list_exists() = 0;
  // The addresses of the active beacons nailed to the floor plan, in list order.
  virtual std::vector<int> nailed_beacons() = 0;
  // The map position of the device's map item; false when it has none.
  virtual bool device_map_position(int address, tvector_3d& out) = 0;
  virtual bool submaps_exist() = 0;
  // Moves the submap that holds the beacon by a distance in panel pixels.
  virtual void shift_submap_of_beacon(int address, int dx, int dy) = 0;
  // A line of the left messages list in the layer's own slot.
  virtual void post_message(const std::string& text, int seconds, color_t colour) = 0;
};

class floor_plan_links_stand_in : public floor_plan_links, public stand_in {
 public:
  floor_plan_links_stand_in() : stand_in("floor-plan layer -> device list, submaps, messages") {}
  bool device_list_exists() override { return false; }
  std::vector<int> nailed_beacons() override { return {}; }
  bool device_map_position(int, tvector_3d&) override { return false; }
  bool submaps_exist() override { return false; }
  void shift_submap_of_beacon(int, int, int) override {}
  void post_message(const std::string&, int, color_t) override {}
};

// Handles of handle_at: 0 none, then the edges and the corners.
enum floor_plan_handle : int {
  kHandleNone = 0,
  kHandleWest = 1,
  kHandleSouth = 2,
  kHandleEast = 3,
  kHandleNorth = 4,
  kHandleSouthWest = 5,
  kHandleSouthEast = 6,
  kHandleNorthWest = 7,
  kHandleNorthEast = 8,
};

class tdrawitem_raster_layer : public tdrawitem, public map_floor_plan {
 public:
  // The picture is given decoded. Below version 2 the saved pixels per metre are the panel's
  // of the view the picture was first fitted in. The panel may be none (no map window yet).
  tdrawitem_raster_layer(trobot_map_view* owner, const taffine_transform_map_view& view, const map_panel* panel,
                         floor_plan_links& links, QImage picture, int version, color_t background);

  // ---- Geometry ----
  void screen_to_image(double x, double y, double& u, double& v) const;
  void image_to_screen(double u, double v, double& x, double& y) const;
  bool image_contains(double u, double v) const;
  int handle_at(double u, double v) const;

  // ---- Operations of the mouse and the timers ----
  void begin_handle_drag(int x, int y);
  bool drag_handle(int x, int y);
  void scale_by_two_points(int x, int y, double metres, double pixels);
  void drag_step(int dx, int dy, bool moved);
  void remember_nailed_beacon();
  void apply_nail_shift();
  // M again from the world placement and the current view.
  void update_transform();
  void render();
  void refresh_after_resize();
  // Renders sharp once the picture has been still for a second (now in monotonic seconds).
  void finish_preview(double now);
  void set_background(color_t background);
  // The whole picture into the panel (the placement is derived by the version's rule).
  void fit_to_panel();
  void set_display_scale(double f);
  void move_display(double dx, double dy);

  // ---- Drawing ----
  void draw(map_canvas& canvas, int draw_mode) override;
  // map_floor_plan
  bool visible() override { return shown; }
  void draw(map_canvas& canvas) override { draw(canvas, 0); }
  void screen_rect(const taffine_transform_map_view& t, int& left, int& top, int& right, int& bottom) override;

  int picture_width() const { return source_.width(); }
  int picture_height() const { return source_.height(); }
  double scale() const { return s_; }
  const QImage& target() const { return target_; }

  // The world placement, saved in the floor-plan file.
  double shift_x_m = 0, shift_y_m = 0;
  double pixels_per_m = 1;
  double reference_scale = 1;
  float render_width = 0, render_height = 0;
  double visible_u0 = 0, visible_v0 = 0, visible_u1 = 0, visible_v1 = 0;
  bool preview = false;
  bool preview_rendered = false;
  bool busy = false;
  bool shown = true;
  bool outline = false;  // the floor plan is in scaling mode
  bool changed = false;
  int hover_handle = kHandleNone, active_handle = kHandleNone;
  int nailed_address = -1;
  double nailed_screen_x = 0, nailed_screen_y = 0, nailed_u = 0, nailed_v = 0;
  // Counts matrices refused (a scale that is not positive or finite, a singular matrix).
  int refused_matrices = 0;

 private:
  // The matrix as scale and translation; a refused one leaves the last good matrix.
  bool set_matrix(double s, double tx, double ty);
  void compute_visible_region();
  void size_pictures();
  void resize_target(int w, int h);
  void derive_placement(bool old);
  double view_scale() const { return view_.scale(); }

  const taffine_transform_map_view& view_;
  const map_panel* panel_;
  floor_plan_links& links_;
  QImage source_;
  bool source_has_alpha_ = false;
  QImage target_;
  uint32_t background_ = 0xFFFFFFFF;
  // Panel pixel (x, y) shows picture pixel ((x − tx) ÷ s, (y − ty) ÷ s).
  double s_ = 1, tx_ = 0, ty_ = 0;
  bool old_version_ = false;
  double render_time_ = 0;
  double start_left_ = 0, start_top_ = 0, start_right_ = 0, start_bottom_ = 0;
  double start_shift_x_ = 0, start_shift_y_ = 0, start_ppm_ = 0;
  std::vector<int> columns_;  // the source column of each target column, -1 outside
};

}  // namespace vz
