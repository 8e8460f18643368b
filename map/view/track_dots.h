// The track dots of the mobile devices: one ring of dot records per path, shared by every
// device, that fades the dots with age and cuts them off when they expire. Positions are
// added from several places of the program, so every operation holds the path's own lock;
// the draw walks from the newest dot back to the first expired one, so its cost follows
// the live dots, not the ring's size.
//
// The ring is bounded: a record is reused when the one after the newest has expired, and
// once the ring holds its limit the oldest live dot makes room. Records live in a deque and
// keep their address for the path's life, so a device's dot ring may hold pointers to them;
// before a record that a device may still point to is rewritten, the host is told.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "base/util/colors.h"
#include "base/util/vector_3d.h"
#include "map/engine/disc_layer.h"
#include "map/engine/drawitem.h"
#include "map/engine/map_canvas.h"

namespace vz {

// Dot flags.
inline constexpr int32_t kDotNeverAges = 0x1;
inline constexpr int32_t kDotAlwaysShown = 0x4;
inline constexpr int32_t kDotNoLabel = 0x8;
inline constexpr int32_t kDotUltrasoundLayer = 0x20;
inline constexpr int32_t kDotInertialLayer = 0x40;
inline constexpr int32_t kDotRestored = 0x80;
inline constexpr int32_t kDotFallbackStamp = 0x200;

// Dot kinds.
inline constexpr int32_t kDotNormal = 0;
inline constexpr int32_t kDotSmall = 1;
inline constexpr int32_t kDotRemoved = 2;

// A lifetime below 0 keeps the dot this long.
inline constexpr double kDotLongLife = 100500.0;

struct track_dot {
  // The fields a draw reads of every dot come first: a walk over tens of thousands of dots
  // then touches two cache lines of each.
  double expires = 0;  // path clock, seconds
  double created = 0;
  tvector_3d position;
  // Ring links, as indexes into the path's records.
  uint32_t next = 0, prev = 0;
  color_t colour = 0;
  int32_t kind = kDotNormal;
  int32_t label = -1;
  int32_t flags = 0;
  float size = 0;  // metres; 0: the path's radius
  float fade_in = 0;
  double animation_end = 0;
  uint8_t source = 0;
  bool freed = false;  // unlinked, waiting to be taken again
  float animation_time = 0;
  uint64_t fix_time = 0;  // modem-clock milliseconds of the fix the dot shows
  tvector_3d target;
  uint64_t stamp = 0;
};

// What a path needs of the map around it.
class track_dot_host {
 public:
  virtual ~track_dot_host() = default;
  // The path's clock in seconds: the modem's clock when it can be estimated, else the PC's.
  virtual double dot_clock_now() = 0;
  // The device of the address has its track shown on the map.
  virtual bool track_shown(uint8_t source) = 0;
  // 0 every layer; 1 hides inertial dots, 2 ultrasound dots, 3 both.
  virtual int track_mode() = 0;
  virtual color_t background_colour() = 0;
  // Seconds of the track window; 0 for none.
  virtual double dots_timeout() = 0;
  // The device item of the source drops its pointer to the record.
  virtual void forget_dot(uint8_t source, const track_dot* dot) = 0;

  // What the filters of the draw and the fallback stamps read of the floors and of the live
  // tracks. A host that knows none of it shows every floor and has no track fixes.
  // The floors filter shows a height (millimetres).
  virtual bool z_visible(int32_t /*z_mm*/) { return true; }
  // Milliseconds of the tick the live tracks stamp their fixes' arrivals with.
  virtual uint64_t tick_ms();
  // A point pick on the track curves / the log player interrupts the live drawing.
  virtual bool curve_pick_active() { return false; }
  virtual bool log_player_active() { return false; }
  // The newest track fix of the address: its modem-clock time (0 unknown) and arrival tick.
  virtual bool last_track_fix(uint8_t /*address*/, int64_t& /*device_time*/, uint64_t& /*arrival_tick*/) {
    return false;
  }
  virtual bool track_fix_fresh(uint8_t /*address*/) { return false; }
  // Inertial post-processing is on; the address has a post-processed track (newest fix
  // time, modem clock); its fix buffer covers a fix time.
  virtual bool post_processing_enabled() { return false; }
  virtual bool post_processed_track(uint8_t /*address*/, uint64_t& /*newest_fix*/) { return false; }
  virtual bool fix_buffer_covers(uint8_t /*address*/, uint64_t /*fix_time*/) { return false; }
};

// A host that shows every track on a white map with the PC's monotonic clock and nothing
// to forget.
class plain_track_dot_host : public track_dot_host {
 public:
  double dot_clock_now() override;
  bool track_shown(uint8_t) override { return true; }
  int track_mode() override { return 0; }
  color_t background_colour() override { return 0xFFFFFF; }
  double dots_timeout() override { return 0; }
  void forget_dot(uint8_t, const track_dot*) override {}
};

// Code that moves or recolours dots through the records add_dot hands out says so here:
// every path then draws all its dots afresh on its next frame.
void note_dots_changed_in_place();

class tdrawitem_dotted_path : public tdrawitem {
 public:
  static constexpr size_t kDefaultMaxDots = 65536;

  tdrawitem_dotted_path(trobot_map_view* owner, track_dot_host& host, size_t max_dots = kDefaultMaxDots);

  // Nothing while suspended; the record that received the dot.
  track_dot* add_dot(uint8_t source, const tvector_3d& position, color_t colour, int32_t lifetime_s, int32_t kind,
                     int32_t label, int32_t flags, float size, uint64_t fix_time, float fade_in);
  void clear();
  void expire_source_dots(int32_t id);
  // Source 0: every dot.
  void limit_dot_lifetime(uint8_t source, double seconds);
  void set_source_colour(uint8_t source, color_t colour);
  void hide_source_dots(uint8_t source);
  void hide_dots_near(uint8_t source, const tvector_3d& point, double radius, double margin);
  void flag_all_dots(int32_t mask);
  // Unlinks and frees every dot but the ring's first whose flags share a bit with the mask.
  void remove_flagged_dots(int32_t mask);
  // The dots that carry a fix time, oldest first, as the ring holds them. The records stay
  // where they are while the path lives, so a caller may hand them back to retake_dot.
  std::vector<track_dot*> stamped_dots();
  // The dot takes the position, lives the seconds from now, is drawn at the size and loses
  // the flags; nothing when the record was freed since.
  void retake_dot(track_dot& dot, const tvector_3d& position, double seconds, float size, int32_t clear_flags);
  // Moves the restored dot of the source with the fix time; false when none is recent.
  bool move_fix_dot(uint8_t source, uint64_t fix_time, const tvector_3d& position);
  void request_clear();
  void set_suspended(bool on);
  // A position update of the address: its first-seen tick is noted and its ultrasound dots
  // newer than its newest track fix are stamped for the fallback once the track fell
  // silent. True when the address's track is silent and its dots stamped.
  bool note_position_update(int32_t address);

  bool visible() override { return visible_flag; }
  void draw(map_canvas& canvas, int draw_mode) override;

  // Records in the ring, live or not.
  size_t record_count();
  // The dot added last, or none.
  const track_dot* newest_dot();
  size_t max_dots() const { return max_dots_; }
  // The dots the last frame walked: all of the track's live ones, or, when it drew from its
  // kept layer, those added since the frame before, the old end whose look changes from
  // frame to frame, and a share of the next layer's dots.
  size_t dots_walked_last_frame() const { return walked_; }

  bool visible_flag = true;
  bool dot_mode = true;     // discs; off: one pixel a dot
  bool fade_by_age = true;  // dots fade in at the old end of the track window
  bool square_dots = false;
  // Half of the toolbar's dot size in metres when that is larger than the base radius.
  double toolbar_dot_size = 0;
  // Milliseconds of the restored-dot search window.
  int32_t fill_max_gap_ms = 500, fill_wait_ms = 18;
  // A large track keeps the discs drawn in a layer of their own while only new dots come
  // and nothing else changes (view, settings, filters), and draws only the new ones into it;
  // the old end of the track, whose dots fade out, is drawn over it in every frame. Off,
  // every frame draws every dot.
  bool reuse_drawn_dots = true;
  // The fewest discs a frame keeps in the layer: below, drawing them costs less than
  // copying the layer onto the frame.
  static constexpr size_t kLayerMinDots = 2048;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  track_dot_host& host_;
  size_t max_dots_;
  std::mutex lock_;
  std::deque<track_dot> records_;
  uint32_t newest_ = kNone;
  bool clear_pending_ = false;
  bool suspended_ = false;
  // Where the ring starts; the record before it is the oldest.
  uint32_t anchor_ = kNone;
  // Records freed by remove_flagged_dots, taken again before the deque grows.
  std::vector<uint32_t> free_;
  // Per address: the tick of the first update since the last reset, and the fix tick the
  // last stamping pass used.
  std::array<uint64_t, 256> first_seen_{};
  std::array<uint64_t, 256> last_stamped_{};
  bool interrupted_ = false;
  uint64_t tick_base_ = 0;
  // The contrast of the last colour on the last background.
  color_t contrast_in_ = 0, contrast_bg_ = 0, contrast_out_ = 0;
  bool contrast_cached_ = false;
  // The dots of the frame being drawn, kept between frames for their room: discs and
  // their halos as the canvas takes them, with the labels and the discs they follow; the
  // other dot forms as shown_dot.
  std::vector<map_canvas::disc_dot> halo_batch_, disc_batch_;
  struct label_at {
    size_t after;  // discs drawn before the label
    int32_t label;
    tvector_3d world;
  };
  std::vector<label_at> labels_;
  struct shown_dot {
    int32_t x, y;
    float radius;
    color_t colour;
    bool halo;
    int32_t label;
    tvector_3d world;
  };
  std::vector<shown_dot> shown_dots_;

  // The layer of discs of the last frames and what it was drawn for. It holds a stretch of
  // the ring from the newest dot back, layer_span_ steps long and ending at layer_oldest_;
  // the track may only have grown since: layer_added_ dots, the newest ones, are not in it
  // yet. The older dots after the stretch are walked and drawn over it in every frame.
  struct layer_view {
    double scale = 0, offset_x = 0, offset_y = 0, y_factor = 0, radius = 0, timeout = 0;
    color_t background = 0;
    int mode = 0, width = 0, height = 0;
    bool fade_by_age = false, us_fallback = false, post_head_imu = false, postproc_keeps = false,
         restored_as_real = false;
    bool operator==(const layer_view&) const = default;
  };
  disc_layer layer_;
  bool layer_valid_ = false;
  layer_view layer_view_;
  size_t layer_added_ = 0;
  size_t layer_span_ = 0;
  uint32_t layer_oldest_ = kNone;
  // The path clock from which a dot in the layer would look different (a fade begins, a dot
  // expires or leaves the track window).
  double layer_until_ = 0;
  // The layer that takes over when the kept one's oldest dots begin to fade: the same
  // stretch less its oldest second of dots, drawn a share per frame from the newest dot
  // back while the kept one is shown, and given the new dots as the kept one is.
  struct next_layer {
    disc_layer layer;
    bool building = false, done = false;
    uint32_t cursor = kNone;  // the next record to take
    uint32_t oldest = kNone;  // the oldest record taken
    size_t taken = 0;          // ring steps taken from the cursor's start
    size_t added = 0;          // new dots put under it since it started
    size_t discs = 0;          // halos and discs it holds
    double target = 0;         // it takes dots whose look holds at least until then
    double until = 0;
  };
  next_layer next_;
  double layer_drawn_at_ = 0;  // the path clock of the layer's last frame
  uint64_t layer_edits_ = 0;  // note_dots_changed_in_place's count when it was drawn
  // The answers of the host its dots were drawn with: per source shown, per height visible.
  std::vector<std::pair<uint8_t, bool>> layer_sources_;
  std::vector<std::pair<int32_t, bool>> layer_heights_;
  // The view of the last frame drawn, kept or not: a layer is started only on the second
  // frame of one view, so a pan or a zoom never pays for one.
  layer_view last_view_;
  size_t walked_ = 0;

  void clear_locked();
  color_t contrasted(color_t colour, color_t background);
  // Whether drawing is live (no curve pick, no log player); the tick base follows the
  // return to live.
  bool drawing_live_locked(uint64_t tick);
  bool track_silent(uint8_t address, uint64_t tick);
  bool stamp_pass_locked(uint8_t address, uint64_t tick);
  // A new record linked in after the newest (or the first of an empty ring).
  uint32_t link_new_record();
  // The records linked in the ring.
  size_t ring_count() const { return records_.size() - free_.size(); }
  template <typename F>
  void each_dot(F&& f) {
    for (auto& d : records_)
      if (!d.freed) f(d);
  }
};

}  // namespace vz
