// The one map view of the program: its fixed items in draw and dispatch order, one device
// item per device address and key, the render pass that layers them (floor plan, fixed
// items, devices, the minimap on top), the input dispatch, the wheel zoom about the cursor,
// the pan and zoom animations of the centring, the address focus and the automatic fit.
// Everything runs on the GUI thread; the two locks keep the device items' structure and
// their map positions apart from a position update and are never held together.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"
#include "map/engine/view_settings.h"
#include "map/view/device_item.h"
#include "map/view/drawitems_list.h"
#include "map/view/map_view_links.h"
#include "map/view/robot_items.h"
#include "map/view/track_dots.h"

namespace vz {

class tdrawitem_setka;
class tdrawitem_scale_cell;
class tdrawitem_center_map;
class tdrawitem_plus_scale;
class tdrawitem_minus_scale;
class tdrawitem_mirror_beac;
class tdrawitem_mirror_sz;
class tdrawitem_updown;
class tdrawitem_submap_m1m2;
class tdrawitem_view3d_selector;
class tdrawitem_search_beacons;
class tdrawitem_wake_map;
class tdrawitem_freeze_map;
class tdrawitem_freeze_map_short;
class tdrawitem_freeze_interface;
class tdrawitem_submap_manual_update_request;
class tdrawitem_submap_build_mode;
class tdrawitem_submaps_apply;
class tdrawitem_view_logo;
class tdrawitem_minimap;
class map_editors;

// The view of each view plane, kept while another plane is shown.
class plane_view_slots {
 public:
  // The current view into the old plane's slot, the new plane's slot applied.
  void switch_plane_view(taffine_transform_map_view& t, int32_t old_plane, int32_t new_plane);

 private:
  std::array<tmap_view_saved, 4> slots_{};
};

struct frame_circle {
  int32_t x = 0, y = 0;
  float radius = 0;
  int64_t colour = 0;
};

// A submap's box as a frame drew it, in screen points.
struct frame_submap_box {
  uint8_t submap = 0;
  tvector_3d_array outline;
};

struct plane_range {
  double u_min = 0, u_max = 0, v_min = 0, v_max = 0;
};

// Fit state of the automatic fit.
enum fit_state : int32_t { kFitZoomedIn = 0, kFitZoomedOut = 1, kFitIdle = 2 };

class trobot_map_view : public view_change_listener, public track_dot_host {
 public:
  explicit trobot_map_view(const map_view_links& links = {}, taffine_transform_screen& t = screen_transform());
  ~trobot_map_view() override;
  trobot_map_view(const trobot_map_view&) = delete;
  trobot_map_view& operator=(const trobot_map_view&) = delete;

  // The map window's panel; nothing is drawn or placed without one.
  void set_panel(const map_panel* panel) { panel_ = panel; }
  const map_panel* panel() const { return panel_; }
  taffine_transform_screen& transform() { return t_; }
  map_view_links& links() { return links_; }

  // ---- Registry ----
  // The item of the address and key, created on first use.
  tdrawitem_ultrasound_beacon_calc* get_or_create_device_item(int32_t address, uint8_t key);
  // The item a live position moves: none while the log player holds the map, whose replay
  // owns the items then (live positions must not overwrite it); else as above, key 0.
  tdrawitem_ultrasound_beacon_calc* live_device_item(int32_t address);
  // The first item of the address taken as a byte, whatever its key.
  tdrawitem_ultrasound_beacon_calc* find_device_item(int32_t address);
  // Address in bits 0..31, key in bits 32..39.
  tdrawitem_ultrasound_beacon_calc* find_device_item_by_key(int64_t address_and_key);
  void remove_device_item(int32_t address);
  // Every item freed; each device that had one is told it left the map.
  void remove_all_device_items();
  // The item of the address is drawn last and hit first.
  void bring_device_to_front(int32_t address);
  void sort_device_items();
  void hide_all_device_positions();
  // Every item's timed marks are freed and its own ring of track dots emptied (the dots
  // stay on their paths until those are cleared or expire).
  void clear_device_marks();
  void clear_device_dot_rings();
  // The items in draw order (the front one last), taken under the item lock and handed out
  // without it: a press handler may select a device, which brings its item to the front and
  // so takes the lock again.
  std::vector<tdrawitem_ultrasound_beacon_calc*> device_items_in_draw_order();
  bool device_item_position(const tdrawitem_ultrasound_beacon_calc* item, tvector_3d& out);
  // Moves the items of the marked addresses by (dx, dy) metres, drawn and map position
  // alike (a group of beacons dragged by the map tools).
  void shift_marked_device_items(const std::array<bool, 256>& marked, float dx, float dy);
  void add_frame_circle(int32_t x, int32_t y, float radius, int64_t colour);
  // The fixed items, once, on the map window's first show.
  void create_map_items();
  void refresh_item_pictures();

  // ---- Render pass ----
  // One frame into the buffer; nothing while a pass runs or before the floors exist.
  void render_map_view(tbmp_buf& buf, int draw_mode);
  void update_visible_corners();
  plane_range visible_plane_range() const;

  // ---- Input ----
  bool mouse_down(int x, int y, int button);
  // To the device items from the last, then the fixed items, else the submap whose box of
  // the last frame holds the point is selected.
  bool double_click(int x, int y);
  bool select_submap_at(int x, int y);
  // A wheel turn of delta (120 a notch; finer wheels and touch pads send parts of a notch,
  // which add up until they make one).
  void wheel(int x, int y, int delta);
  void hover(int x, int y, uint32_t shift_state);
  // One zoom step about the cursor: in for a direction of 1 or more, else out.
  void zoom_about_cursor(int x, int y, int direction);

  // ---- Animation, focus, fit ----
  void animation_step(double now);
  bool view_animating() const;
  void set_focus_addresses(const std::vector<int32_t>& addresses, double seconds);
  void clear_focus_addresses();
  bool in_focus(int32_t address) const;
  // The plane extent of the shown beacons and mobile beacons in focus; count 0 when none.
  void devices_plane_bounds(double& u_min, double& u_max, double& v_min, double& v_max, int& count);
  void reset_map_view();
  // Centres the view on the shown devices, zooming out (never in) when they do not fit.
  void center_map_view();
  // The same unless the whole map is frozen: what a device's first fix does.
  void center_map_view_unless_frozen();
  void center_view_on_devices();
  void zoom_in_keeping_draw_area_centre();
  void zoom_out_keeping_panel_centre();
  // The box of the devices the centring looks at (map positions); false when none.
  bool shown_devices_box(float& x_min, float& x_max, float& y_min, float& y_max);

  // ---- view_change_listener ----
  void mark_view_changed() override { view_save.mark_view_changed(); }
  void view_rotation_changed() override;
  void view_plane_changed() override;

  // ---- Track dots ----
  // The track-dot paths: three of the ultrasound tracks (the third without fade by age), the
  // odometry track and the inertial post-processing's tracks (kept until cleared). The
  // position updates put their dots on the first.
  static constexpr int kDotPaths = 5;
  static constexpr int kOdometryPath = 3;
  static constexpr int kImuPath = 4;
  tdrawitem_dotted_path* track_path(int index = 0) {
    return index >= 0 && index < kDotPaths ? dot_paths_[size_t(index)].get() : nullptr;
  }
  double dot_clock_now() override;
  // Empties the first two ultrasound tracks and the odometry track (the third ultrasound
  // track and the inertial tracks are kept until cleared by their own owners).
  void clear_device_tracks();
  bool track_shown(uint8_t source) override;
  int track_mode() override;
  color_t background_colour() override;
  double dots_timeout() override;
  void forget_dot(uint8_t source, const track_dot* dot) override;
  bool z_visible(int32_t z_mm) override;
  uint64_t tick_ms() override;
  bool curve_pick_active() override;
  bool log_player_active() override;
  bool last_track_fix(uint8_t address, int64_t& device_time, uint64_t& arrival_tick) override;
  bool track_fix_fresh(uint8_t address) override;
  bool post_processing_enabled() override;
  bool post_processed_track(uint8_t address, uint64_t& newest_fix) override;
  bool fix_buffer_covers(uint8_t address, uint64_t fix_time) override;

  // Creates the device item; a subclass may make another kind.
  virtual std::unique_ptr<tdrawitem_ultrasound_beacon_calc> create_device_item(int32_t address, uint8_t key,
                                                                                int32_t index);

  // Fields.
  int32_t draw_mode = 0;
  bool constructed = false;
  bool items_created = false;
  bool rendering = false;
  bool pressed = false;
  double created_at = 0;
  std::array<tvector_3d, 4> visible_corners{};  // top-left, bottom-left, top-right, bottom-right
  tdrawitems_list items;
  std::vector<std::unique_ptr<tdrawitem_ultrasound_beacon_calc>> device_items;
  std::array<tdrawitem_ultrasound_beacon_calc*, 256> item_by_address{};
  std::mutex item_lock;
  std::mutex position_lock;
  std::vector<frame_circle> frame_circles;
  std::vector<frame_submap_box> frame_submap_boxes;
  std::vector<int32_t> focus_addresses;
  double focus_expiry = 0;
  map_view_save view_save;
  plane_view_slots plane_views;
  double last_view_move_time = 0;
  double frame_time = 0;  // the time of the frame being drawn

  // Animations (monotonic seconds; a start time of 0 means none runs).
  double pan_target_x = 0, pan_target_y = 0;
  tvector_3d pan_start_point;
  bool pan_start_pending = false;
  double pan_start_time = 0, pan_duration = 0;
  tvector_3d zoom_centre;
  float zoom_target_scale = 0, zoom_start_scale = 0;
  double zoom_start_time = 0, zoom_duration = 0;
  // The automatic fit.
  double fit_not_before = 0, fit_last_step = 0;
  bool fit_active = false;
  int32_t fit_state_value = kFitIdle;
  bool fit_fine_step = false;
  int fit_alternations = 0;
  int fit_last_direction = 0;  // 1 zoomed in, 2 zoomed out

  // The fixed items (owned by the view).
  tdrawitem_setka* grid = nullptr;
  tdrawitem_scale_cell* scale_cell = nullptr;
  tdrawitem_plus_scale* plus_scale = nullptr;
  tdrawitem_minus_scale* minus_scale = nullptr;
  tdrawitem_mirror_beac* mirror_beac = nullptr;
  tdrawitem_mirror_sz* mirror_sz = nullptr;
  tdrawitem_updown* updown = nullptr;
  tdrawitem_submap_m1m2* submap_m1m2 = nullptr;
  tdrawitem_center_map* center_map = nullptr;
  tdrawitem_view3d_selector* selector = nullptr;
  tdrawitem_view_logo* view_logo = nullptr;
  tdrawitem_minimap* minimap = nullptr;
  tdrawitem_search_beacons* search_beacons = nullptr;
  tdrawitem_wake_map* wake_map = nullptr;
  // The freeze block; the full-size freeze button only in editions that list it.
  tdrawitem_freeze_map* freeze_map = nullptr;
  tdrawitem_freeze_map_short* freeze_map_short = nullptr;
  tdrawitem_freeze_interface* freeze_interface = nullptr;
  tdrawitem_submap_build_mode* build_mode = nullptr;
  tdrawitem_submaps_apply* submaps_apply = nullptr;
  tdrawitem_submap_manual_update_request* manual_update = nullptr;
  // The robot at the origin that owns the items placed on a moving body; not in the list.
  std::unique_ptr<tdrawitem_robot_main> main_robot;
  // The zone and waypoint editors, the set-up items and the track curves (in the list).
  std::unique_ptr<map_editors> editors;

 private:
  // The wheel's parts of a notch not yet turned into a step.
  int wheel_rest_ = 0;
  map_view_links links_;
  taffine_transform_screen& t_;
  const map_panel* panel_ = nullptr;
  std::vector<std::unique_ptr<tdrawitem>> owned_items_;
  std::array<std::unique_ptr<tdrawitem_dotted_path>, kDotPaths> dot_paths_;
  // The centring's pass, run twice.
  void fit_pass();
  void draw_frame_circles(map_canvas& canvas);
  // Whether the device counts as shown for the centring.
  bool device_shown(const tdrawitem_ultrasound_beacon_calc& item);
};

// The program's map view, or none before it is created.
trobot_map_view* current_map_view();
void set_current_map_view(trobot_map_view* view);

}  // namespace vz
