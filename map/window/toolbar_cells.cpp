/*
 * Works out where each toolbar cell lies, whether it shows, which cell a press lands on, and its
 * text, fill and hint, all without a widget. A row of kPlaces gives a cell's column, offset and
 * group for both layouts; toolbar_layout combines it with a base row taken from the map height and
 * its copy of the switches. A press passes through visible() and hit() in press_at(). The look and
 * hint functions read only the facts handed to them and do not ask whether the cell is visible, so
 * that test is the caller's.
 */
#include "map/window/toolbar_cells.h"
#include "base/util/colors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vz {

namespace {

// top() still adds this to the base and returns a row far above the map, so a position means
// something only for a cell that present() accepts.
constexpr int kAbsent = -100000;

// Columns count from 1 and offsets are pixels down from the layout's base. The rows of kPlaces
// belong to cells by position alone, so a new enumerator needs its row at the same position; a row
// missing at the end would be zero-filled without a compile error.
struct cell_place {
  int a_column, a_offset;
  int b_column, b_offset;  // b_offset kAbsent: not in layout B
  cell_group a_group, b_group;
};

using G = cell_group;
// Indexed by toolbar_cell. Layout B puts every column-3 cell into column 2's place.
constexpr cell_place kPlaces[kToolbarCells] = {
    {1, 25, 1, 0, G::screen, G::screen},              // clear map
    {1, 50, 2, 0, G::screen, G::visibility},          // dots timeout
    {1, 75, 1, 50, G::screen, G::screen},             // shot
    {1, 100, 1, 75, G::visibility, G::visibility},    // service zones
    {1, 125, 1, 100, G::visibility, G::visibility},   // floor plan
    {1, 150, 1, 150, G::visibility, G::visibility},   // beacons
    {1, 175, 1, 175, G::visibility, G::visibility},   // grid
    {1, 200, 2, 175, G::visibility, G::visibility},   // axes
    {1, 225, 1, 125, G::visibility, G::visibility},   // angle
    {1, 250, 0, kAbsent, G::visibility, G::visibility},  // robots view
    {1, 275, 1, 200, G::visibility, G::visibility},   // heading look
    {1, 300, 1, 225, G::visibility, G::visibility},   // beacons view
    {1, 325, 0, kAbsent, G::curves, G::curves},       // curve rows, column 1
    {1, 350, 0, kAbsent, G::curves, G::curves},
    {1, 375, 0, kAbsent, G::curves, G::curves},
    {2, 325, 0, kAbsent, G::curves, G::curves},       // column 2
    {2, 350, 0, kAbsent, G::curves, G::curves},
    {2, 375, 0, kAbsent, G::curves, G::curves},
    {3, 325, 0, kAbsent, G::curves, G::curves},       // column 3
    {3, 350, 0, kAbsent, G::curves, G::curves},
    {3, 375, 0, kAbsent, G::curves, G::curves},
    {2, 25, 1, 25, G::screen, G::visibility},         // refresh rate
    {2, 50, 2, 25, G::screen, G::screen},             // dot size
    {2, 75, 2, 50, G::screen, G::screen},             // freeze
    {2, 100, 2, 75, G::visibility, G::visibility},    // waypoints
    {2, 125, 2, 100, G::visibility, G::visibility},   // clock
    {2, 150, 0, kAbsent, G::track, G::track},         // robots sound
    {2, 175, 0, kAbsent, G::screen, G::screen},       // stream
    {2, 200, 0, kAbsent, G::recorder, G::recorder},   // recorder start/stop
    {2, 225, 0, kAbsent, G::recorder, G::recorder},   // recorder switch
    {2, 250, 0, kAbsent, G::recorder, G::recorder},   // recorder tall cell
    {3, 250, 3, 125, G::track, G::track},             // real-time player
    {3, 275, 3, 150, G::track, G::track},             // new log
    {3, 300, 3, 200, G::track, G::track},             // track mode
    {1, 400, 0, kAbsent, G::player, G::player},       // transport row
    {2, 425, 0, kAbsent, G::visibility, G::visibility},  // player
    {3, 425, 3, 225, G::always, G::always},           // post-processing
    {3, 450, 3, 250, G::handover, G::handover},       // control hand-over
};

// The cell must be a real one: count would index one past the table's end, which is why present()
// turns it away before calling this.
const cell_place& place(toolbar_cell c) { return kPlaces[size_t(c)]; }

std::string upper_first(std::string s) {
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// A cycling hint: its head line, then one line per choice, the current one marked.
std::string choice_list(const std::string& head, const std::vector<std::string>& lines, int current) {
  std::string t = head;
  for (size_t i = 0; i < lines.size(); ++i) {
    t += "\r\n  " + std::to_string(i + 1) + ") " + lines[i];
    // The numbers shown start at 1 but current counts from 0, so current = 1 marks the line "2)".
    // A value outside the list marks no line.
    if (int(i) == current) t += "  <- current";
  }
  return t;
}

}  // namespace

// A map 800 high gives base 297 in layout A and 447 in layout B; below heights of 507 and 382 the
// minimums take over. They differ because location_row() is the base itself in A but 25 above it
// in B: 4 and 29 - 25 keep that row at 4 or more in both.
int toolbar_base(int map_height, bool advanced) {
  return advanced ? std::max(map_height - 503, 4) : std::max(map_height - 353, 29);
}

// The switches are copied and the base is computed once, so a layout is a snapshot: after a resize
// or a changed switch a new one has to be built.
toolbar_layout::toolbar_layout(int map_height, const toolbar_switches& s)
    : sw_(s), base_(toolbar_base(map_height, s.view_advanced)) {}

// Layout A holds every real cell; layout B drops those marked kAbsent, such as the curve and
// recorder cells. The group switches play no part here.
bool toolbar_layout::present(toolbar_cell c) const {
  if (c == toolbar_cell::count) return false;
  return advanced() || place(c).b_offset != kAbsent;
}

// The group depends on the layout because two cells change theirs: the dots timeout and the
// refresh rate follow the screen switch in A and the visibility switch in B.
bool toolbar_layout::visible(toolbar_cell c) const {
  if (!sw_.all || !present(c)) return false;
  switch (advanced() ? place(c).a_group : place(c).b_group) {
    case G::screen: return sw_.screen;
    case G::visibility: return sw_.visibility;
    case G::track: return sw_.track;
    case G::curves: return sw_.curves;
    case G::player: return sw_.player;
    case G::recorder: return sw_.recorder;
    // This group has no switch of its own, yet the test of sw_.all above still hides it with the
    // rest.
    case G::always: return true;
    case G::handover: return sw_.handover_active;
  }
  return false;
}

// Columns 1, 2 and 3 start at x = 8, 81 and 154. In layout B the minimum folds column 3 into x =
// 81, so the B offsets of columns 2 and 3 must differ from each other.
int toolbar_layout::left(toolbar_cell c) const {
  const int column = advanced() ? place(c).a_column : std::min(place(c).b_column, 2);
  return 8 + kColumnPitch * (column - 1);
}

int toolbar_layout::top(toolbar_cell c) const {
  return base_ + (advanced() ? place(c).a_offset : place(c).b_offset);
}

// The tall cell spans offsets 250 to 318 in layout A and so ends before the curve row at 325 in
// the same column.
int toolbar_layout::height(toolbar_cell c) const {
  return c == toolbar_cell::recorder_tall ? kTallCellHeight : kCellHeight;
}

// The comparisons are strict: for a cell in column 1 with its top at 322, x from 9 to 72 and y
// from 323 to 339 count. Presence and switches are not tested here, so press_at() asks visible()
// first.
bool toolbar_layout::hit(toolbar_cell c, int x, int y) const {
  const int l = left(c), t = top(c);
  return x > l && x < l + kCellWidth - 1 && y > t && y < t + height(c);
}

// The area covers x from 82 to 128 and y from row - 3 to row + 21, which stops short of the first
// cells below it at row + 25. The group switches are not consulted.
bool toolbar_layout::location_press(int mode, int x, int y) const {
  const int row = location_row();
  return (mode == 1 || mode == 2) && x > 81 && x <= 128 && y > row - 4 && y < row + 22;
}

std::optional<toolbar_cell> toolbar_layout::press_at(int x, int y) const {
  using C = toolbar_cell;
  // No two cells of one layout overlap in the table, so the order would matter only if places were
  // made to overlap. The transport row is the one real cell not listed, so it is never returned
  // from here. A new cell has to be added to this list too, or it cannot be pressed.
  static constexpr C kOrder[] = {
      C::clear_map,    C::dots_timeout, C::shot,         C::stream,        C::refresh_rate,    C::dot_size,
      C::freeze,       C::realtime_player, C::heading_look, C::service_zones, C::floor_plan,   C::beacons,
      C::grid,         C::axes,         C::angle,        C::beacons_view,  C::robots_view,     C::robots_sound,
      C::new_log,      C::waypoints,    C::clock,        C::track_mode,    C::curve_us0,       C::curve_us1,
      C::curve_us2,    C::curve_imu0,   C::curve_imu1,   C::curve_imu2,    C::curve_rt0,       C::curve_rt1,
      C::curve_rt2,    C::handover,     C::post_processing, C::player,     C::recorder_switch, C::recorder_start,
      C::recorder_tall};
  for (C c : kOrder)
    if (visible(c) && hit(c, x, y)) return c;
  return std::nullopt;
}

// ---- switches ----

int next_track_mode(int mode, bool right_button) {
  // The double remainder brings any integer into 0..3, since % keeps the sign of a negative: -1
  // becomes 3. Stepping back then adds 3 instead of subtracting 1, so 0 goes to 3 without passing
  // through a negative value.
  const int m = ((mode % 4) + 4) % 4;
  return right_button ? (m + 3) % 4 : (m + 1) % 4;
}

// The step wraps at both ends: with 5 items, 4 goes forward to 0 and 0 goes back to 4. An index
// outside the list is taken as 0 before the step, so -1 gives 1 forward and 4 back.
std::optional<int> next_dot_size_index(int index, int n, bool right_button) {
  if (n <= 0) return std::nullopt;
  const int i = index >= 0 && index < n ? index : 0;
  return right_button ? (i + n - 1) % n : (i + 1) % n;
}

std::string dot_size_text(const std::vector<std::string>& items, int index) {
  if (index < 0 || index >= int(items.size())) return "Dot 5 px";
  return upper_first(items[size_t(index)]);
}

// The first test that applies wins: with the alarm on and the beep off the result is 2, whatever
// the motors' switch says. The result stays within 0..4 and indexes both the captions in
// toolbar_cell_look() and the choices in toolbar_cell_hint(), so all three must keep one order.
int robots_sound_mode(const robot_sound_facts& r) {
  if (!r.active_robot || !r.sound_group_on) return 4;
  if (!r.alarm_on) return 3;
  if (!r.beep_on) return 2;
  return r.motors_power_on ? 0 : 1;
}

std::string roviks_view_text(int mode) {
  switch (mode) {
    case 0: return "Roviks view: normal";
    case 1: return "Roviks view: fast disappear by radio";
    case 2: return "Roviks view: fast disappear by radio; show sleeping";
    default: return "-";
  }
}

std::string paired_mics_text(int mode) {
  switch (mode) {
    case 0: return "Show paired mics: raw + processed";
    case 1: return "Show paired mics: raw";
    case 2: return "Show paired mics: processed";
    default: return "-";
  }
}

// Empty text stands both for no active modem and for a mode outside 0..2, such as the -1 of a
// location update that is not available.
std::string location_update_mode_text(bool modem_active, int mode) {
  if (!modem_active) return "";
  switch (mode) {
    case 0: return "Automatic location update";
    case 1: return "Location update by request - mode 1";
    case 2: return "Triggered location update";
    default: return "";
  }
}

// Shifts bind tighter than &, so each term is one channel. The olive 0x407040 sums to 64 + 112 +
// 64 = 240 and takes white text; 0x00D2FF sums to 465 and does not. kBackgroundFill is masked to
// 765 and counts as light.
bool text_on_dark(uint32_t rgb) { return int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF) < 384; }

// Every enumerator has its case and there is no default, so a compiler that checks enum switches
// can point out a cell added without one.
std::optional<toolbar_look> toolbar_cell_look(toolbar_cell c, const toolbar_facts& f) {
  using C = toolbar_cell;
  constexpr uint32_t kBg = kBackgroundFill, kOlive = 0x407040, kLeaf = 0x60A010;
  const auto on = [](bool b, const char* yes, const char* no) { return std::string(b ? yes : no); };
  switch (c) {
    case C::clear_map: return toolbar_look{"Clear map", 0x00D2FF};
    case C::dots_timeout: return toolbar_look{"T= " + std::to_string(f.dots_timeout), kOlive};
    case C::shot: return toolbar_look{"Shot", 0x5030B0};
    case C::service_zones:
      return toolbar_look{"Serv. zones", f.service_zones_on ? kColourGreen : kBg};
    case C::floor_plan:
      if (!f.device_list || !f.floors_exist) return std::nullopt;
      return toolbar_look{"Floorplan", f.floor_plan_shown ? kColourGreen : kBg};
    case C::beacons:
      return toolbar_look{"Beacons", f.beacons_on ? kColourGreen : kBg};
    case C::grid:
      return toolbar_look{on(f.grid_on, "Grid on", "Grid off"), f.grid_on ? kColourGreen : kBg};
    case C::axes:
      return toolbar_look{on(f.axes_on, "Axes on", "Axes off"), f.axes_on ? kColourGreen : kBg};
    case C::angle:
      return toolbar_look{on(f.angle_on, "Angle on", "Angle off"), f.angle_on ? kColourGreen : kBg};
    case C::robots_view: {
      static const char* const kText[] = {"Rob norm", "Rob n/sens", "Rob n/beac", "Rob off"};
      return toolbar_look{f.robots_view >= 0 && f.robots_view < 4 ? kText[f.robots_view] : "RV?", kLeaf};
    }
    case C::heading_look: return toolbar_look{f.rovik_look == 1 ? "Classic" : "Arrow", kLeaf};
    case C::beacons_view: {
      static const char* const kText[] = {"Beac. norm",  "Beac. tele",  "Beac. extra",
                                          "Beac. short", "Beac. n/loc", "Beac. small"};
      // An unknown mode leaves the text empty but still returns a fill, which differs from
      // nullopt, where nothing is drawn.
      return toolbar_look{f.beacons_view >= 0 && f.beacons_view < 6 ? kText[f.beacons_view] : "", kLeaf};
    }
    case C::curve_us0:
    case C::curve_us1:
    case C::curve_us2: {
      // This program computes no track of its own: the curve cells always read " off".
      static const char* const kText[] = {"Short off", "Mid off", "Long off"};
      // The subtraction gives 0, 1 or 2 only while the three enumerators stay next to each other
      // in this order; the IMU and real-time cells below rely on the same.
      return toolbar_look{kText[int(c) - int(C::curve_us0)], kBg};
    }
    case C::curve_imu0:
    case C::curve_imu1:
    case C::curve_imu2: {
      static const char* const kText[] = {"IMU S off", "IMU M off", "IMU L off"};
      return toolbar_look{kText[int(c) - int(C::curve_imu0)], kBg};
    }
    case C::curve_rt0:
    case C::curve_rt1:
    case C::curve_rt2: {
      static constexpr uint32_t kFill[] = {0x008CC8, 0x6E8200, 0x465A82};
      const size_t i = size_t(c) - size_t(C::curve_rt0);
      // Counts of 3 back and 2 forward read "V 3+2"; a curve that is off gets " off" added and
      // loses its own fill.
      std::string t = "V " + std::to_string(f.rt_curve_back[i]) + "+" + std::to_string(f.rt_curve_forward[i]);
      if (!f.rt_curve_on[i]) t += " off";
      return toolbar_look{t, f.rt_curve_on[i] ? kFill[i] : kBg};
    }
    case C::refresh_rate: return toolbar_look{"FPS " + std::to_string(f.refresh_rate), kOlive};
    case C::dot_size: return toolbar_look{dot_size_text(f.dot_items, f.dot_index), kOlive};
    case C::freeze: return toolbar_look{f.frozen ? "Frozen" : "Freeze", f.frozen ? 0x0080C0u : kBg};
    case C::waypoints:
      if (!f.device_list) return std::nullopt;
      return toolbar_look{"Waypoints", f.waypoints_visible ? kColourGreen : kBg};
    case C::clock:
      return toolbar_look{on(f.clock_shown, "Clock on", "Clock off"), f.clock_shown ? kColourGreen : kBg};
    case C::robots_sound: {
      static const char* const kText[] = {"Snd full", "Snd n/motor", "Snd n/beep", "Snd n/alarm", "Sound off"};
      // The fill tells whether there is an active robot, not whether it sounds: a muted active
      // robot reads "Sound off" on green, and no robot reads the same on the background.
      return toolbar_look{kText[robots_sound_mode(f.sound)], f.sound.active_robot ? kColourGreen : kBg};
    }
    case C::stream: return toolbar_look{on(f.stream_on, "Stream on", "Stream off"), f.stream_on ? 0x208020u : kBg};
    case C::realtime_player: return toolbar_look{"RT player", f.realtime_player ? 0x203070u : kBg};
    case C::new_log: return toolbar_look{"New log", 0x204090};
    case C::track_mode: {
      static const char* const kText[] = {"Track: both", "Track: US", "Track: IMU", "Track: none"};
      static constexpr uint32_t kFill[] = {0x0064A0, 0x008000, 0x783CB4, kBg};
      // The same wrap as in next_track_mode(), so any value lands on a caption: -1 reads "Track:
      // none", just as 3 does.
      const int m = ((f.track_mode % 4) + 4) % 4;
      return toolbar_look{kText[m], kFill[m]};
    }
    case C::player: return toolbar_look{f.player_mode ? "Player ON" : "Player off", f.player_mode ? 0x0000FFu : kBg};
    case C::post_processing: return toolbar_look{"Post-proc", f.post_track ? 0xB8860Bu : kBg};
    case C::handover: {
      uint32_t fill = 0x2060C0;
      if (f.handover_state == 0) fill = 0x506482;
      // State 1 blinks by the clock: 1000 / 400 = 2 is even and gives 0xFFF8C0, 1300 / 400 = 3 is
      // odd and gives 0xFFFF00. The swap every 400 ms shows only if the cell is repainted at least
      // that often.
      if (f.handover_state == 1) fill = (f.now_ms / 400) % 2 ? 0xFFFF00 : 0xFFF8C0;
      return toolbar_look{f.handover_caption, fill};
    }
    case C::recorder_start:
    case C::recorder_switch:
    case C::recorder_tall:
    case C::transport_row:
    case C::count: return std::nullopt;
  }
  return std::nullopt;
}

// The ids are fixed numbers unrelated to the enumerator values. The IMU curves share 58 and the
// real-time curves share 60, so an id alone does not tell those cells apart. The ultrasound
// curves, the recorder cells and the transport row fall to the default and have no hint.
std::optional<cell_hint> toolbar_cell_hint(toolbar_cell c, const hint_facts& f) {
  using C = toolbar_cell;
  switch (c) {
    case C::clear_map: return cell_hint{22, "Clear map: remove the track dots and curves"};
    case C::dots_timeout:
      return cell_hint{1,
                       "Dots timeout, s: how long a track dot stays on the map (1..999). Click the cell and type "
                       "the value, Enter = apply, Esc = cancel"};
    case C::stream:
      return cell_hint{53,
                       "Stream capture: get location via streaming from the mobile beacon or the modem (click = "
                       "on/off)"};
    case C::refresh_rate:
      return cell_hint{54,
                       "Map refresh rate, fps (1..100): how often the map is redrawn. Click the cell and type the "
                       "value, Enter = apply, Esc = cancel"};
    case C::dot_size: {
      std::string t =
          "Track dot size, click = next, right click = previous.\r\nDot 5 px = the same size on the screen; "
          "5..100 cm = the real diameter on the map.";
      // With dot_index at -1 no item is marked, and an empty list leaves just the heading.
      for (size_t i = 0; i < f.dot_items.size(); ++i)
        t += int(i) == f.dot_index ? "\r\n> " + f.dot_items[i] + "   (now)" : "\r\n   " + f.dot_items[i];
      return cell_hint{55, t};
    }
    case C::freeze: return cell_hint{56, "Freeze screen: stop redrawing the map (click again = live)"};
    case C::post_processing:
      return cell_hint{61,
                       "Post-proc: sensor fusion and post-processing combined - the most advanced, smoothest "
                       "tracking. Click = on/off"};
    case C::handover: return cell_hint{62, f.handover_hint};
    case C::player:
      return cell_hint{57,
                       "Player: ON = click to go back to live tracking (also: a click on the clock, or Esc).\r\n"
                       "Off = click to open the player at the newest moment (or Ctrl + click a dot of the track)."};
    case C::shot: return cell_hint{2, "Save screenshot"};
    case C::realtime_player:
      return cell_hint{14, "Real-time player: 100 Hz smoothed rovik location on the map. Click = on/off"};
    case C::heading_look:
      return cell_hint{3, std::string("How the rovik shows where it looks (click = switch):\r\n"
                                      "  arrow   - an arrow from the centre (default)") +
                              (f.rovik_look == 0 ? "   <- now" : "") + "\r\n  classic - the triangle" +
                              (f.rovik_look == 1 ? "   <- now" : "")};
    case C::service_zones: return cell_hint{4, "Service zones visibility"};
    case C::floor_plan: return cell_hint{11, "Floorplan visibility"};
    case C::beacons: return cell_hint{16, "Stationary beacons visibility"};
    case C::grid: return cell_hint{17, "Map grid visibility"};
    case C::axes: return cell_hint{18, "Map axes visibility"};
    case C::angle: return cell_hint{19, "Paired beacons angle visibility"};
    case C::new_log: return cell_hint{28, "Press to start new log file"};
    case C::track_mode: {
      // The mark goes by position, so the choices must stand in the order of the mode values.
      std::string t = choice_list("Track dots shown on the map. Click cycles, right click = previous:",
                                  {"both = ultrasound + IMU fusion", "US = ultrasound only", "IMU = IMU fusion only",
                                   "none"},
                                  f.track_mode);
      if (f.us_fallback_line) {
        char s[32];
        std::snprintf(s, sizeof s, "%.1f", f.us_fallback_delay_s);
        std::string secs = s;
        // Whole seconds lose their decimal: 5.0 becomes "5" while 2.5 stays. The size test comes
        // first because size() - 2 is unsigned and would wrap on a shorter text.
        if (secs.size() > 2 && secs.compare(secs.size() - 2, 2, ".0") == 0) secs.resize(secs.size() - 2);
        t += "\r\nIMU / none: where a rovik's sensor fusion was absent for over " + secs +
             " s, its ultrasound dots are shown there (the layer below) and stay";
      }
      return cell_hint{43, t};
    }
    case C::curve_rt0:
    case C::curve_rt1:
    case C::curve_rt2: {
      const size_t i = size_t(c) - size_t(C::curve_rt0);
      const std::string back = std::to_string(f.rt_curve_back[i]), fwd = std::to_string(f.rt_curve_forward[i]);
      return cell_hint{60, "Real-time player on the ultrasound fixes: " + back + " back + " + fwd +
                               " forward.\r\nSolid = only its FINAL points (lags " + back +
                               " fixes); the dot = its prediction for the next IMU frame.\r\nClick = on / off."};
    }
    case C::curve_imu0:
    case C::curve_imu1:
    case C::curve_imu2: {
      const size_t i = size_t(c) - size_t(C::curve_imu0);
      static const char* const kLetter[] = {"S", "M", "L"};
      return cell_hint{58, std::string("IMU ") + kLetter[i] + " curve: the IMU fusion track smoothed over " +
                               std::to_string(f.imu_curve_smooth_ms[i]) +
                               " ms, with prediction dots ahead.\r\nClick = on / off. Compare with the ultrasound "
                               "curve on the left.\r\n" +
                               f.no_track_hint};
    }
    case C::waypoints: return cell_hint{35, "Waypoints visibility"};
    case C::beacons_view:
      return cell_hint{20, choice_list("Beacons view mode. Click cycles:",
                                       {"normal", "telemetry", "extended", "no additional info", "no location",
                                        "small size"},
                                       f.beacons_view)};
    case C::robots_view:
      return cell_hint{29, choice_list("Robots view mode. Click cycles:",
                                       {"full view", "don't show sensors", "don't show sensors and beacons",
                                        "invisible"},
                                       f.robots_view)};
    case C::robots_sound:
      // robots_sound_mode() returns 4 for no active robot as well as for a muted one, so without
      // this exit the hint would mark "all sounds off" for a robot that is not there.
      if (!f.sound.active_robot) return cell_hint{30, "Robots sound mode: no active robots."};
      return cell_hint{30, choice_list("Robots sound mode. Click cycles:",
                                       {"all sounds on", "no motors power sound", "no beep sound", "no alarm sound",
                                        "all sounds off"},
                                       robots_sound_mode(f.sound))};
    default: return std::nullopt;
  }
}

const std::array<toolbar_cell, kToolbarCells>& toolbar_paint_order() {
  using C = toolbar_cell;
  // Holds each real cell once, with the floor plan last. The array's size follows the enumeration,
  // so an enumerator added without an entry here leaves a zero at the end, which is clear_map, and
  // that cell would come up twice.
  static const std::array<toolbar_cell, kToolbarCells> kOrder = {
      C::clear_map,      C::dots_timeout,  C::heading_look,  C::service_zones, C::shot,           C::realtime_player,
      C::beacons,        C::grid,          C::axes,          C::angle,         C::beacons_view,   C::robots_view,
      C::robots_sound,   C::new_log,       C::waypoints,     C::clock,         C::track_mode,     C::curve_us0,
      C::curve_us1,      C::curve_us2,     C::curve_rt0,     C::curve_rt1,     C::curve_rt2,      C::curve_imu0,
      C::curve_imu1,     C::curve_imu2,    C::transport_row, C::stream,        C::refresh_rate,   C::dot_size,
      C::freeze,         C::player,        C::post_processing, C::handover,    C::recorder_switch, C::recorder_start,
      C::recorder_tall,  C::floor_plan};
  return kOrder;
}

}  // namespace vz
