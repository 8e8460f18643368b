/*
 * Turns toolbar presses, map clicks and paint times into calls on the track store, and remembers
 * one view for live tracking and one for the player. Entering saves the live view before the pick
 * is set; leaving saves the player's view and moment, clears the pick and puts the live view back.
 * Whether the player is on is not kept here: it is read from the store's pick each time. The times
 * given to look, action and advance must come from one clock, because they are compared with each
 * other.
 */
#include "map/window/map_player_controls.h"
#include "base/util/colors.h"

#include <cmath>

namespace vz {

namespace {

struct button_def {
  const char* text;
  int group;
  const char* hint;
};

// The position in the table is the button number. The switch in action and the cases for 3 and 4
// in look use the same numbers, so a reordering has to change all three. The group is an index
// into kGroupColours.
constexpr std::array<button_def, map_player_controls::kButtons> kButtonDefs{{
    {"|<", 0, "|<  Player: to the start of the recording"},
    {"<<<", 2, "<<<  Player: previous ultrasound fix"},
    {"<<", 1, "<<  Player: previous IMU fusion frame"},
    {">", 3, ">  Player: play"},
    {"[]", 4, "[]  Player: stop (pause)"},
    {">>", 1, ">>  Player: next IMU fusion frame"},
    {">>>", 2, ">>>  Player: next ultrasound fix"},
    {">|", 0, ">|  Player: to the end of what is recorded; pressed again = back to live"},
}};

// Light and dark colour of each group.
constexpr std::array<std::array<uint32_t, 2>, 5> kGroupColours{{{0xE1D7F0, 0x5A3C8C},
                                                                {0xD2E1FA, 0x1E50C8},
                                                                {0xCDF0EB, 0x00826E},
                                                                {0xD2F5D2, 0x008C00},
                                                                {0xFAD7D7, 0xC81E1E}}};

// Averages each 8-bit channel separately and rounds down, so no carry runs into the next channel:
// 0xE1D7F0 with 0x5A3C8C gives 0x9D89BE.
uint32_t channel_mean(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return out;
}

constexpr uint32_t kDisabledText = 0xA0A0A0, kDisabledFill = 0xE4E4E4;

}  // namespace

// The comparisons are strict, so the frame itself does not count. Button 0 starts at 8 and takes x
// from 9 to 29, button 1 starts at 35 and takes 36 to 56; between them the answer is -1.
int map_player_controls::button_at(int x, int y, int row, bool row_visible) {
  if (!row_visible || y <= row || y >= row + kButtonHeight) return -1;
  for (int i = 0; i < kButtons; ++i) {
    const int left = button_left(i);
    if (x > left && x < left + kButtonWidth - 1) return i;
  }
  return -1;
}

std::string map_player_controls::button_hint(int button) {
  return button >= 0 && button < kButtons ? kButtonDefs[size_t(button)].hint : "";
}

// With no button under the cursor the button's part is empty, and the line on clicking a track dot
// still appears.
std::string map_player_controls::row_hint(int button) {
  if (!store_->pick_active())
    return "Player is off - these buttons work only in the player.\r\n"
           "Turn it on: the \"Player off\" cell below, or Ctrl + click a dot of the track.";
  return button_hint(button) + "\r\nClick a dot of the track = Player mode at that moment";
}

std::string map_player_controls::cell_hint() {
  return "Player: ON = click to go back to live tracking (also: a click on the clock, or Esc).\r\n"
         "Off = click to open the player at the newest moment (or Ctrl + click a dot of the track).";
}

// An unknown button gets the default look with empty text. Outside player mode the disabled
// colours win over any pressed state.
transport_button_look map_player_controls::look(int button, double now_ms) {
  transport_button_look l;
  if (button < 0 || button >= kButtons) return l;
  const button_def& d = kButtonDefs[size_t(button)];
  const bool playing = store_->playing();
  l.text = button == 3 && playing && store_->pick_active() ? "||" : d.text;
  if (!store_->pick_active()) {
    l.fill = kDisabledFill;
    l.text_colour = kDisabledText;
    l.pen = kColourGrey;
    return l;
  }
  // Play and stop show the store's state for as long as it lasts, while the other buttons only
  // light for kPressedMs after a press. One button is remembered, so a new press ends the earlier
  // button's light at once.
  const bool pressed = (button == 3 && playing) || (button == 4 && !playing) ||
                       (button == pressed_ && now_ms < pressed_until_);
  const auto& g = kGroupColours[size_t(d.group)];
  l.fill = pressed ? g[1] : channel_mean(g[0], g[1]);
  l.text_colour = pressed ? 0xFFFFFF : 0x000000;
  l.pen = 0x000000;
  return l;
}

void map_player_controls::action(int button, double now_ms) {
  if (button < 0 || button >= kButtons) return;
  pressed_ = button;
  pressed_until_ = now_ms + kPressedMs;
  switch (button) {
    case 0: store_->to_start(); break;
    case 1: store_->step(1, -1); break;
    case 2: store_->step(0, -1); break;
    case 3:
      if (store_->playing()) {
        store_->set_playing(false);
      } else {
        store_->set_playing(true);
        last_paint_ = now_ms;  // the play clock starts now, not at the last paint
      }
      break;
    case 4: store_->set_playing(false); break;
    case 5: store_->step(0, +1); break;
    case 6: store_->step(1, +1); break;
    case 7: store_->to_end(); break;
  }
}

// The first paint has nothing to measure from and only sets the mark. If the clock went back the
// pick is not moved, and counting resumes from the new time. With paints at 1000 and 1100 and play
// pressed at 1080, action has moved the mark, so 20 ms are passed on and not 100.
void map_player_controls::advance(double now_ms) {
  if (last_paint_ >= 0 && now_ms > last_paint_) store_->play_advance(int64_t(now_ms - last_paint_));
  last_paint_ = now_ms;
}

void map_player_controls::save(player_view_memory& m, const taffine_transform_map_view& view) {
  m.saved = true;
  m.scale = view.scale();
  m.offset_x = view.offset().x;
  m.offset_y = view.offset().y;
}

// A view that was never saved, or has a zero, negative or NaN scale, leaves the current one
// untouched.
void map_player_controls::apply(const player_view_memory& m, taffine_transform_map_view& view) {
  if (!m.saved || !(m.scale > 0)) return;
  view.set_scale(m.scale);
  view.set_offset_x(m.offset_x);
  view.set_offset_y(m.offset_y);
}

// Call this only while no pick is active: the live view is overwritten without a check, so a
// second call would replace it with the player's view. The callers here test for that first.
void map_player_controls::enter(int32_t device, int64_t time, bool restore_view, taffine_transform_map_view& view) {
  save(live_view_, view);
  store_->pick_set(device, time);
  if (restore_view) apply(player_view_, view);
}

// The early return keeps both remembered views from being overwritten when the player is already
// off. Device and time are read before pick_clear, while the pick still holds them.
void map_player_controls::leave(taffine_transform_map_view& view) {
  if (!store_->pick_active()) return;
  save(player_view_, view);
  player_view_.device = store_->pick_device();
  player_view_.time = store_->pick_time();
  store_->pick_clear();
  apply(live_view_, view);
}

// Unlike cell_press, this reopens the moment and view the player was last left at, and does
// nothing if it was never left.
void map_player_controls::toggle(taffine_transform_map_view& view) {
  if (store_->pick_active()) {
    leave(view);
  } else if (player_view_.saved && player_view_.device >= 0) {
    enter(player_view_.device, player_view_.time, true, view);
  }
}

void map_player_controls::cell_press(taffine_transform_map_view& view) {
  if (store_->pick_active()) {
    leave(view);
    return;
  }
  const int32_t device = store_->first_device();
  if (device >= 0) enter(device, store_->newest_fix_ms(device), false, view);
}

// Searches only the first device with recorded fixes. The caller may treat the press as unused on
// false, since nothing has been changed then.
bool map_player_controls::pick_track_dot(int x, int y, bool ctrl, taffine_transform_map_view& view) {
  if (!ctrl) return false;
  const int32_t device = store_->first_device();
  if (device < 0) return false;
  // Eight screen pixels are turned into a map distance by converting two points, so the reach
  // looks the same at every zoom. Using both differences keeps it right if the view is turned.
  const tvector_3d p = view.back_point(tvector_3d{double(x), double(y), 0});
  const tvector_3d q = view.back_point(tvector_3d{double(x + 8), double(y), 0});
  const double radius = std::hypot(q.x - p.x, q.y - p.y);
  int64_t time = 0;
  // Curve points are tried only when no fix is in reach, so a fix wins even over a nearer curve
  // point.
  bool found = store_->nearest_fix(device, p.x, p.y, radius, time);
  if (!found) {
    // Distances are compared squared. Starting from the squared radius makes the one limit serve
    // both as the reach and as the best so far.
    double best = radius * radius;
    for (int32_t window = 0; window < 3; ++window) {
      for (const player_track_store::curve_point& c : store_->visible_curve(device, window)) {
        const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        if (d <= best) {  // of equally near points the later one wins
          best = d;
          time = c.time;
          found = true;
        }
      }
    }
  }
  if (!found) return false;
  // Already in the player, only the pick moves; going through enter would save the player's view
  // as the live one.
  if (store_->pick_active())
    store_->pick_set(device, time);
  else
    enter(device, time, false, view);
  return true;
}

}  // namespace vz
