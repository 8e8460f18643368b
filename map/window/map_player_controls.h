// The map window's player: the row of eight transport buttons among the toolbar cells, the
// player cell, entering and leaving player mode with a remembered view for live use and one
// for the player, the advance of the pick while playing, and the Ctrl-press on a recorded
// track dot that opens the player at that moment. The pick itself (device, time, playing,
// end reached) belongs to the live data's track curve store, reached through the small
// interface below. No widget here: the window paints what `look` says and hands presses in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/engine/map_view_transform.h"

namespace vz {

// What the player needs of the recorded track curves. Times are device-clock milliseconds.
class player_track_store {
 public:
  virtual ~player_track_store() = default;
  virtual bool pick_active() = 0;
  virtual int32_t pick_device() = 0;
  virtual int64_t pick_time() = 0;
  virtual bool playing() = 0;
  // Play or pause; either clears the end-reached mark.
  virtual void set_playing(bool on) = 0;
  virtual void pick_set(int32_t device, int64_t time) = 0;
  virtual void pick_clear() = 0;
  // Ring 1: previous or next ultrasound fix; ring 0: one fusion frame. Stops playing.
  virtual void step(int32_t ring, int32_t direction) = 0;
  virtual void to_start() = 0;
  // To the last fix; when already there, back to live.
  virtual void to_end() = 0;
  virtual void play_advance(int64_t elapsed_ms) = 0;
  // The first device with recorded fixes; -1 when none.
  virtual int32_t first_device() = 0;
  virtual int64_t newest_fix_ms(int32_t device) = 0;
  // The fix of rings 0 and 1 nearest to (x, y) within the radius (the later of equally near).
  virtual bool nearest_fix(int32_t device, double x, double y, double radius, int64_t& time) = 0;
  // The points of the device's ultrasound curve window 0..2; empty while the window is hidden.
  struct curve_point {
    double x = 0, y = 0;
    int64_t time = 0;
  };
  virtual std::vector<curve_point> visible_curve(int32_t device, int32_t window) = 0;
};

class player_track_store_stand_in : public player_track_store, public stand_in {
 public:
  player_track_store_stand_in() : stand_in("map player -> live-data track curves") {}
  bool pick_active() override { return false; }
  int32_t pick_device() override { return -1; }
  int64_t pick_time() override { return 0; }
  bool playing() override { return false; }
  void set_playing(bool) override {}
  void pick_set(int32_t, int64_t) override {}
  void pick_clear() override {}
  void step(int32_t, int32_t) override {}
  void to_start() override {}
  void to_end() override {}
  void play_advance(int64_t) override {}
  int32_t first_device() override { return -1; }
  int64_t newest_fix_ms(int32_t) override { return 0; }
  bool nearest_fix(int32_t, double, double, double, int64_t&) override { return false; }
  std::vector<curve_point> visible_curve(int32_t, int32_t) override { return {}; }
};

// One of the two remembered views (scale and offset of the screen transform); the player's
// also keeps the moment it was left at.
struct player_view_memory {
  bool saved = false;
  double scale = 0, offset_x = 0, offset_y = 0;
  int32_t device = -1;
  int64_t time = 0;
};

// How one transport button is drawn; colours are #RRGGBB.
struct transport_button_look {
  std::string text;
  uint32_t fill = 0, text_colour = 0, pen = 0;
};

class map_player_controls {
 public:
  static constexpr int kButtons = 8;
  static constexpr int kButtonWidth = 23, kButtonHeight = 18;
  static constexpr int kPressedMs = 300;
  static constexpr int kPlayHintId = 57;

  explicit map_player_controls(player_track_store& store) : store_(&store) {}
  void set_store(player_track_store& store) { store_ = &store; }
  player_track_store& store() { return *store_; }

  static int button_left(int button) { return 8 + 27 * button; }
  // The first button whose inside holds the point on the row whose top is `row`; -1 when
  // none or while the row is not shown.
  static int button_at(int x, int y, int row, bool row_visible);
  static std::string button_hint(int button);
  // The row's hint for the button under the cursor (-1: none).
  std::string row_hint(int button);
  transport_button_look look(int button, double now_ms);

  // Runs a button in player mode (the toolbar ignores presses outside it).
  void action(int button, double now_ms);
  // Called at every toolbar paint: the time since the previous paint moves a playing pick.
  void advance(double now_ms);

  bool player_mode() { return store_->pick_active(); }
  void enter(int32_t device, int64_t time, bool restore_view, taffine_transform_map_view& view);
  void leave(taffine_transform_map_view& view);
  void toggle(taffine_transform_map_view& view);
  // The player cell: leave in player mode, else open the player at the newest recorded fix
  // of the first recorded device; nothing without recorded fixes.
  void cell_press(taffine_transform_map_view& view);
  static std::string cell_text(bool player_mode) { return player_mode ? "Player ON" : "Player off"; }
  static std::string cell_hint();

  // A left press on the map that nothing else took: true when a recorded moment was found
  // near it (Ctrl held) and the player now shows it.
  bool pick_track_dot(int x, int y, bool ctrl, taffine_transform_map_view& view);

  const player_view_memory& live_view() const { return live_view_; }
  const player_view_memory& player_view() const { return player_view_; }

 private:
  static void save(player_view_memory& m, const taffine_transform_map_view& view);
  static void apply(const player_view_memory& m, taffine_transform_map_view& view);

  player_track_store* store_;
  int pressed_ = -1;
  double pressed_until_ = 0;
  double last_paint_ = -1;
  player_view_memory live_view_, player_view_;
};

}  // namespace vz
