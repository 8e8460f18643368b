// One device on the map: where the live data, the polled coordinate packs, the log player
// and the map loader put its position. A fix becomes the device's map position (under the
// map view's position lock), its track dot and its position outputs; polled submap
// positions fill nine per-submap slots that age out. The item reads the device's record
// through the map view's links on every update and every draw and keeps no pointer to it;
// the device painters draw its icon.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "map/engine/map_object.h"
#include "map/view/flexible_dots.h"
#include "map/view/map_view_links.h"

namespace vz {

// Bits of the flags word of a fix.
inline constexpr uint32_t kFixStream = 0x1;
inline constexpr uint32_t kFixInertial = 0x2;
inline constexpr uint32_t kFixKeepShown = 0x4;    // quality, visibility and map position untouched
inline constexpr uint32_t kFixSpecialColours = 0xF0;
inline constexpr uint32_t kFixNotNew = 0x100;     // as kFixKeepShown
inline constexpr uint32_t kFixPermanentDot = 0x200;
inline constexpr uint32_t kFixNoDot = 0x400;

// Status byte bits of a fix.
inline constexpr uint8_t kStatusFailed = 0x01;
inline constexpr uint8_t kStatusBadPosition = 0x04;

// Track colour of profile n (0..998 mix three anchors by n's base-4 digits; 999 and above
// by two 5-bit fields).
color_t profile_colour(int32_t n);

class tdrawitem_ultrasound_beacon_calc : public tdrawitem_map_object {
 public:
  static constexpr int kSubmapSlots = 9;
  // A stationary beacon's position goes to the outputs at most this often (seconds).
  static constexpr double kBeaconOutputInterval = 10;
  // Ultrasound fixes leave the map position alone this long after an inertial move.
  static constexpr double kInertialHold = 1;
  static constexpr int32_t kDotLifetime = 999;

  tdrawitem_ultrasound_beacon_calc(trobot_map_view* owner, int32_t address, uint8_t key, int32_t order_index);

  int32_t address() const { return address_; }
  uint8_t key() const { return key_; }

  // The map position as the position updates give it, under the view's position lock;
  // nothing while the item is pinned.
  void set_map_position(const tvector_3d& p);
  tvector_3d map_position() const;
  // Where the item is drawn in this frame.
  tvector_3d shown_position() const;

  // ---- Position updates ----
  // A position a modem reported for the device (metres), stamped now: the item places itself
  // there when it is drawn next.
  void take_position_report(const tvector_3d& metres);
  bool report_pending = false;
  double report_time = 0;  // mono_now() seconds; 0 none yet
  tvector_3d reported_position;
  // A live fix: metres, the status byte, quality 0..100, the flags word (kFix*), and
  // whether the fix only repeats an old position.
  void update_device_position(float x, float y, float z, uint8_t status, uint8_t quality, uint32_t flags,
                              bool not_current);
  // An inertial fix clocked by the device / a gap-filled one, with its stamp.
  void update_device_position_clocked(float x, float y, float z, int64_t device_stamp);
  void update_device_position_gap_filled(float x, float y, float z, int64_t stamp);
  // A mobile beacon's position as one submap computed it: submap number 1-based (0 none),
  // the slot to use when no slot fits, the lifetime in ms (0: never expires).
  void update_submap_position(float x, float y, float z, uint8_t submap, int32_t default_slot, uint32_t lifetime_ms);
  // Stream processing leaves the device's time stamp for the next update.
  void set_pending_stream_time(int64_t stamp_ms, int32_t kind) {
    pending_stream_time = stamp_ms;
    pending_stream_kind = kind;
  }

  // The log player's twin of the live update: no device checks, no quality rules and no
  // outputs; colour hint 2 gives a green dot.
  void update_from_player(float x, float y, float z, uint32_t flags, bool not_current, int32_t colour_hint,
                          bool player_running);
  // Returns and clears the stamp stream processing left.
  void take_pending_stream_time(int64_t& stamp_ms, int32_t& kind);
  // Moves this device's gap-filled dot of the stamp; false without a view or a match.
  bool correct_gap_filled_dot(int64_t stamp, float x, float y, float z);

  // ---- Heading and glide ----
  void set_heading(float degrees, bool show);
  bool has_heading() const { return heading_time != 0; }
  // Clears heading_valid when no heading ever came; whether one did.
  bool drop_heading_if_none();
  void turn_heading(float target_degrees, double seconds);
  // One frame of a running turn.
  void heading_step(double now);
  void glide_to(const tvector_3d& target, double seconds, double threshold);
  // One frame of a running glide: the drawn and the map position follow it.
  void glide_step(double now);

  // Status bits for the position outputs.
  uint32_t output_status_word() const;

  // ---- What the IMU fusion tells ----
  // A fusion record's attitude: the IMU heading is there and fresh from now; the reverse
  // flag says whether the heading is the reverse heading; a changed count of control
  // returns from the 3D viewer (unless reversed, with ctl_heading_from_rovik on) or a
  // record at walking speed marks the device as moving.
  void take_imu_attitude(bool reverse, float heading_degrees, bool moving, int32_t control_returns);
  // The device's track ended: the heading is forgotten and waits for a new one (and for
  // the device to move again).
  void restart_heading();
  int32_t fusion_mode = 0;
  uint8_t from_kind_135 = 0;
  bool imu_heading_available = false, imu_fresh = false, imu_reverse = false;
  double imu_time = 0;  // mono_now() seconds
  float reverse_heading = 0;
  int32_t control_returns_seen = 0;

  // ---- Timed marks ----
  static constexpr int kTimedMarks = 10;
  static constexpr size_t kMarkTextMax = 255;
  struct timed_mark {
    int32_t kind = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double expiry = 0;  // 0: unused
    color_t colour = 0;
    std::string texts[3];
    int32_t line_width = 0;
  };
  // Index outside 0..9: nothing; texts longer than 255 characters are cut.
  void set_timed_mark(int index, int32_t kind, float x1, float y1, float x2, float y2, double expiry,
                      color_t colour, const std::string& text1, const std::string& text2, const std::string& text3,
                      int32_t line_width);
  // The expiry becomes now + seconds when that is later.
  void extend_timed_mark(int index, double seconds);
  std::array<timed_mark, kTimedMarks> timed_marks{};

  // ---- Drawing ----
  // Once per frame before any item draws: visible_in_frame, the picture between paired
  // mobile beacons, the line of a single-beacon submap.
  virtual void prepare_frame(map_canvas& canvas);
  // The icon, the submap links, the heading arrow or the pair, the labels, the per-submap
  // positions; the frame's adjustments of the map position are undone at the end.
  void draw(map_canvas& canvas, int draw_mode) override;
  // The ten timed marks; a mark whose expiry the frame time reached is cleared.
  virtual void draw_timed_marks(map_canvas& canvas);
  // The icon at a point, with the submap links there when asked, and with the label
  // "Submap" and the number n - 1 when n is not 0.
  void paint_icon_at(map_canvas& canvas, const tvector_3d& point, int32_t submap, color_t colour, bool with_links);

  // ---- Labels and telemetry ----
  // A report of the device's supply voltage and signal level, stamped now.
  void set_telemetry(uint16_t vcc_mv, int8_t rssi_dbm);
  void draw_labels(map_canvas& canvas, int draw_mode, const map_device_state& dev);
  void draw_device_number(map_canvas& canvas, int draw_mode, int x, int y, const map_device_state& dev);
  void draw_admin_telemetry(map_canvas& canvas, int draw_mode, const map_device_state& dev);
  // A line centred at the icon's pixel moved by (dx, dy), dimmed by label_dim_factor; the
  // plain form leaves out a line that would overlap an earlier label, the bold one never.
  void label_line_text(map_canvas& canvas, int draw_mode, int x, int y, int dx, int dy, const std::string& text,
                       color_t colour);
  void label_bold_text(map_canvas& canvas, int draw_mode, int x, int y, int dx, int dy, const std::string& text,
                       color_t colour);

  // ---- Submap links ----
  // The links of the two-beacon submaps whose *from* end is this device.
  void draw_submap_links(map_canvas& canvas, int draw_mode);

  // ---- Paired mobile beacons and the heading ----
  // The partner's item when this item draws the pair (the lower order index); else none.
  tdrawitem_ultrasound_beacon_calc* pair_partner(const map_device_state& dev, map_device_state* partner_state = nullptr);
  void draw_pair_picture(map_canvas& canvas);
  // False when nothing was drawn.
  bool draw_heading_arrow(map_canvas& canvas, const map_device_state& dev);
  void draw_pair(map_canvas& canvas, const map_device_state& dev);
  // The range sensors and wheel speeds of the robot a pair carries, about its body's
  // corners C1 to C4 (rear edge C1 to C2, front edge C4 to C3); left: the body lies on the
  // pair's left side ("Location againist center" 0).
  void draw_robot_sensors(map_canvas& canvas, int32_t robot_address, const map_robot_body& robot,
                          const std::array<tvector_3d, 4>& corners, bool left);
  // A heading from an orientation: its yaw; an orientation of norm 0 (or not finite)
  // leaves the heading and withdraws the arrow.
  void set_heading_from_quaternion(const tquaternion& q, bool show);
  // 0 none; 1 waiting; 2 fresh; 3 stale.
  int heading_state() const;

  // ---- Mouse ----
  // Within half an icon of the hit position.
  bool hit_test(int x, int y) const;
  // The submap index (number - 1) of the per-submap position under the pixel; -1 none.
  int submap_position_hit(int x, int y) const;
  void mouse_down(int x, int y, int button, bool& taken) override;
  // Taken only on the icon of a robot.
  void double_click(int x, int y, bool& taken) override;
  bool select_owning_robot();
  void body_click(int x, int y, int button, bool& taken);

  // What the frame drew.
  color_t icon_colour = 255;
  int32_t icon_state = 2;
  color_t icon_colour_override = 0;
  bool labels_done = false;
  tvector_3d label_anchor;
  tvector_3d hit_position;
  int32_t label_line = 25;
  float label_dim_factor = 0;
  bool admin_extras = false;
  bool is_helper_beacon = false;
  bool pair_position_set = false;
  tvector_3d pair_anchor;
  tvector_3d_array body_corners;  // screen pixels of a paired robot's body
  bool robot_mode_one = false;
  bool picture_drawn = false;
  uint32_t paint_flags = 0;  // the painter flags of the frame
  // The icon size of the item's last paint, metres.
  double icon_size = 0;

  // Telemetry reports (tarnex systems).
  int32_t telemetry_rssi = 0;
  uint16_t telemetry_vcc_mv = 0;
  double telemetry_time = 0;  // 0: none

  int32_t order_index = 0;
  int32_t colour_status = 0;  // 2: not shown by the centring
  bool is_rovik = false;
  bool position_hidden = true;
  bool fresh = false;
  bool drawn_in_frame = false;
  bool visible_in_frame = false;
  tvector_3d pair_position;
  // Where a drag of the map tools has taken the item.
  tvector_3d drag_position;

  // The fixes (times are mono_now() seconds).
  tvector_3d last_fix;
  double last_fix_time = 0;
  double fix_period = 0;
  tvector_3d fix_step;
  double next_fix_time = 0;
  double last_update_time = 0;
  double last_imu_move_time = 0;
  double last_output_time = 0;
  bool no_fix_yet = true;
  bool pinned = false;
  bool external_position = false;
  uint8_t position_flags = kStatusFailed;
  uint8_t quality = 0;

  // The polled packs.
  std::array<tvector_3d, kSubmapSlots> submap_positions{};
  struct submap_slot {
    int32_t submap = 0;
    double expiry = 0;
  };
  std::array<submap_slot, kSubmapSlots> submap_slots{};
  bool submap_slots_dirty = false;
  double last_pack_time = 0;
  bool awaiting_first_poll = false;
  float pack_position[2] = {0, 0};

  // Heading.
  float heading = 0;
  float heading_from = 0, heading_to = 0;
  double heading_turn_start = 0, heading_turn_end = 0;
  bool heading_valid = false, heading_seen = false;
  double heading_time = 0;
  // A waiting heading (the spinner) and whether the device was seen moving.
  bool heading_waiting = false, moved = false;
  uint32_t output_angle = 0;
  bool pair_drawn = false;

  // The glide.
  tvector_3d glide_from, glide_target, glide_current;
  double glide_start = 0, glide_end = 0;
  bool gliding = false;

  // What comes with the next fix.
  bool gap_filled = false;
  int64_t gap_fill_stamp = 0;
  int64_t device_clock_stamp = 0;
  int64_t pending_stream_time = 0;
  int32_t pending_stream_kind = 0;
  // Profile number of the fix (track colouring by profile).
  int32_t profile_index = 0;

  // The item's ring of its recent track dots.
  tflexible_dots_buffer dot_ring;
  // The smoothed radius (metres) of the quality-dependent dot size.
  double smoothed_dot_size = 0;
  // When not 0 the item is drawn only while that device is awake.
  int32_t required_awake_address = 0;

 private:
  int32_t address_;
  uint8_t key_;
  tvector_3d map_position_;

  void store_map_position(const tvector_3d& p);
  // The steps of the draw after the record checks; false when the draw ends there.
  bool draw_details(map_canvas& canvas, int draw_mode, const map_device_state& dev);
  bool drawn_at_all(const map_device_state& dev);
  // The line of a one-beacon submap from an awake stationary beacon.
  void draw_single_beacon_line(map_canvas& canvas);
  // A live fix's dot on the view's track path, after the AI-window, log-player, virtual-pen
  // and quality-size rules.
  void add_track_dot(const map_device_state& dev, const tvector_3d& p, bool inertial, color_t colour, uint32_t flags,
                     int64_t stream_time, int32_t stream_kind);
  // The quality-dependent dot radius (0: the path's own) with its colour faded towards the
  // background for large dots.
  double quality_dot_size(const map_device_state& d0, color_t& colour);
};

}  // namespace vz
