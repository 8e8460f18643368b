// The map window's rules that need no widget: the refresh interval, the slide of the side
// panels, the screen freeze, the delayed click selection, the notice and the hint, the
// background tint, the resize shift of the view, the device-state check, the robots'
// sleeping list, the typed cell values and the request counters' status text. The window
// (map_window.h) drives them from its timers and handlers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/engine/bmp_buf.h"

namespace vz {

// The main timer's interval for a refresh rate of 1..100 frames a second (whole
// milliseconds, rounded down); a rate below 1 counts as 1.
int map_refresh_interval_ms(int rate);

// One side panel's slide: hidden or shown, and a position 0 (fully shown) .. 100.
class tshowhide_panel {
 public:
  explicit tshowhide_panel(bool hidden = false) : hidden_(hidden) {}
  bool hidden() const { return hidden_; }
  // False when the value was already set.
  bool set_shown(bool hidden);
  bool toggle() { return set_shown(!hidden_); }
  // One animation step; true when the position moved.
  bool step();
  int position() const { return position_; }
  // The panel's size at the current position, rounded to the nearest pixel.
  int visible_size(int full) const;

 private:
  bool hidden_;
  int position_ = 0;
};

// The four side panels together.
enum class side_panel { left, right, bottom, top };
struct side_panels {
  tshowhide_panel left, right, bottom, top;
  tshowhide_panel& operator[](side_panel p);
};
// The clean-map switch: when any of the left, right or bottom panels is hidden all four are
// to be shown (true); otherwise all four are to be hidden (false).
bool full_map_shows_all(const side_panels& panels);

// The screen freeze and its notice.
class screen_freeze {
 public:
  struct repaint {
    bool invalidate = true;
    std::string notice;  // empty: no freeze notice
  };
  // Returns whether the screen is frozen now.
  bool toggle(bool zoomable);
  bool frozen() const { return frozen_; }
  bool zoomable() const { return zoomable_; }
  // The last picture stays on screen: frozen, not zoomable, and the notice was drawn.
  bool reuse_picture() const { return frozen_ && !zoomable_ && notice_done_; }
  // What one consumed repaint request does.
  repaint on_repaint_request();

 private:
  bool frozen_ = false, zoomable_ = false, notice_done_ = false;
  int notice_count_ = 0;
};

// Frames that arriving data asks for, at most one per interval of the refresh rate: a
// packet is painted at once unless a data frame was painted less than an interval ago,
// then when that interval ends. The window's clock beats at the rate itself; its frame
// waits out the interval of a data frame too, so a steady stream gets one frame per
// interval. Times are monotonic seconds.
class frame_pacer {
 public:
  void set_interval_ms(int ms) { interval_ = ms / 1000.0; }
  // Whole milliseconds until a frame may be painted; 0 when it may be painted now.
  int wait_ms(double now) const;
  void painted(double now, bool data_frame) {
    if (data_frame) last_data_frame_ = now;
  }

 private:
  double interval_ = 0.1;
  double last_data_frame_ = 0;
};

// A single click selects after a short wait, unless a double click comes first. Times are
// monotonic seconds.
class delayed_click {
 public:
  static constexpr double kDelay = 0.050;
  void click(double now) { pending_ = now; }
  void cancel() { pending_ = 0; }
  bool pending() const { return pending_ != 0; }
  // True once, when the wait has passed: the selection runs now.
  bool due(double now);

 private:
  double pending_ = 0;
};

// The notice: one or two lines centred at the bottom of the map for a number of seconds.
struct map_notice {
  std::string line1, line2;
  int half_seconds = 0;
  uint32_t colour = 0x008000;
  int font_size = 8;
  bool changed = false;

  void show(const std::string& l1, const std::string& l2, int seconds, uint32_t c, int size);
  void extend(int seconds);
  bool has_seconds(int seconds) const { return half_seconds >= seconds * 2; }
  void clear() { half_seconds = 0, changed = false; }
  bool showing() const { return half_seconds > 0; }
  // One 500 ms tick; true when the notice has just run out.
  bool count_down();
};

// The hint texts as the map's hint window shows them: rows of a table (two leading spaces)
// gathered into one line joined by " | ", marked rows in brackets, at most three lines.
std::string reformat_hint_text(const std::string& text);

// What the hover hint of a device on the map tells of it.
struct device_hint_facts {
  bool known = false;  // the address has a device record
  bool awake = false;
  bool mobile = false;      // a mobile beacon
  bool stationary = false;  // a stationary beacon
  int32_t address = 0;
  double voltage = 0;  // volts
  double rssi = 0;     // dBm
};
// "Stationary beacon n12, Voltage= 3.31 V, RSSI= -71 dBm. Click to select"; empty for a
// device that is asleep or neither kind of beacon.
std::string device_hover_hint(const device_hint_facts& f);
// The hint over a point of a submap's service zone.
std::string service_zone_point_hint(int32_t submap);

// The delayed hint of the map: one pending or shown hint, recognised by its caller's id.
class map_hint_service {
 public:
  void schedule(const std::string& text, int id, double delay, double now);
  void show(bool show, const std::string& text, int id, double now);
  void withdraw(int id);
  void cancel();
  // The text to show now, once, when the wait has passed.
  std::optional<std::string> tick(double now);
  int id() const { return id_; }
  bool visible() const { return visible_; }
  const std::string& text() const { return text_; }

 private:
  double due_ = 0;
  std::string text_;
  int id_ = 0;
  bool visible_ = false;
};

// The back buffer's background: the map background blended 9:1 with the view-plane tint,
// when one is set (pixels 0xAARRGGBB).
pixel_t map_background_color(pixel_t background, pixel_t tint);
constexpr pixel_t kDefaultMapBackground = 0xE0E0E0;
// The same light grey as a colour word (0x00BBGGRR), the colour dialog's default.
constexpr uint32_t kDefaultMapBackgroundColour = 0xE0E0E0;

// How far the view's offset moves when the map image is resized: half the change, so the
// map's middle stays put; none when either size is 50 pixels or less, or nothing changed.
struct offset_shift {
  double dx = 0, dy = 0;
};
std::optional<offset_shift> resize_offset_shift(int old_w, int old_h, int new_w, int new_h);

// The device the map looks at (the selected one, else device 0), as the state check reads it.
struct reference_device {
  bool exists = false;
  bool active = false;
  bool intermediate_firmware = false;  // bit 7 of the hardware code
  bool bootloader = false;
  bool link_stale = false;
  bool sleeping = false;
  bool stationary_beacon = false;
  bool stream_positions = false;  // positions have come in the main port's stream
  bool main_port_open = false;
};
// The link to the device counts as lost when it went stale while the device is awake and no
// floor plan is shown (a beacon whose positions come in the stream only while both test
// benches are hidden), or whenever the main port is closed; never while the program is busy.
bool reference_link_lost(const reference_device& d, bool floorplan_shown, bool benches_hidden, bool busy);
// The label that takes the map's place while the device runs no full firmware; none when the
// map may show. The main timer shows the map again only when this gives none, so a unit with
// intermediate firmware keeps its label whether or not it reports its bootloader flag.
std::optional<std::string> device_state_label(const reference_device& d);

// One robot as the robots' sleeping list reads it.
struct robot_sleep_facts {
  bool record_active = false, record_sleeping = false;
  int32_t address = -1;           // the robot's radio address
  bool device_exists = false;     // a device is registered at that address
  bool device_sleeping = false;
};
// The 32-byte bit list written to the modem: bit i + 1 for robot index i when its record
// and the device at its own radio address both sleep (least significant bit first).
std::array<uint8_t, 32> robots_sleeping_bits(const std::vector<robot_sleep_facts>& robots);

// The kinds of unit the test shortcuts (Shift+F2 .. Shift+F6) look for to put on the test
// bench.
enum class test_unit_kind { modem, robot, lumetor, gravik_lumetor, gravik_rx };
// One device or robot record as the test shortcuts see it.
struct test_unit {
  int32_t address = -1;  // radio address, or the robot address of a robot record
  bool robot = false;    // a robot record
  bool awake = false;
  uint8_t type_code = 0;
  uint8_t hardware_code = 0;  // the hardware code byte
  bool receiver_only = false;
};
bool test_unit_matches(test_unit_kind kind, const test_unit& u);
// The unit to test: the selected one when it is of the kind, else the first awake one of
// the kind in the order given (devices by address, robots by robot address); none when
// there is none.
std::optional<test_unit> choose_test_unit(test_unit_kind kind, const std::optional<test_unit>& selected,
                                          const std::vector<test_unit>& units);
// What the right list says when no unit of the kind is found.
const char* test_unit_missing_text(test_unit_kind kind);

// The accumulated log of a mobile beacon on the port is read once per address in a run of
// the program; a reset request lets every address be read again.
class accumulated_log_downloads {
 public:
  // True (and the address marked) when the address's log is still to be read.
  bool take(int32_t address);
  void request_reset() { reset_ = true; }

 private:
  std::array<bool, 256> done_{};
  bool reset_ = false;
};

// A value typed into one of the left panel's boxes is applied when the box loses the focus,
// and at the latest 3 s after the last keystroke while it differs from the text the box
// had when it took the focus. Times are monotonic seconds.
class typed_value_commit {
 public:
  static constexpr double kQuiet = 3.0;
  enum class verdict { none, apply, apply_and_move };
  // The box took the focus with this text.
  void track(int box, const std::string& text, double now);
  bool tracking() const { return box_ >= 0; }
  int box() const { return box_; }
  // One look at the tracked box: apply (the box lost the focus), apply and move the focus
  // on (forced, or quiet for long enough after a change), or nothing yet. Forgets the box
  // once it applies.
  verdict check(const std::string& text, bool has_focus, bool force, double now);

 private:
  int box_ = -1;
  std::string initial_, last_;
  double changed_ = 0;
};

// The turn of the current submap by one Ctrl + wheel notch, in hundredths of a degree:
// 1 degree, 0.1 with Shift; forward for a positive delta, back otherwise.
int32_t submap_wheel_turn(int delta, bool shift);

// The location update rate check: the requested rate by its index (0..6: 0.5, 1, 2, 4, 8,
// 12, 16 Hz; 7: "16+") against the actual system rate. The message, or empty when the
// rates agree within the tolerance (percent of the requested rate), the index is unknown
// or no actual rate is known.
std::string location_rate_text(int index, double actual_hz, int tolerance_pct);

// The clock check of the stream: rovik frames minus modem fixes (ms) against the alarm
// limit; the message, or empty within the limit or with the check off (limit 0).
std::string clock_mismatch_text(double difference_ms, int alarm_ms);

// Beyond this many characters of the program's folder path some functions cannot work.
constexpr size_t kMaxProgramPath = 205;

// A value typed into a map cell: the trimmed text as a whole number, -1 when it is none.
int parse_cell_value(const std::string& text);

// The status bar line of the library's request counters of the last 3 s.
std::string request_counters_text(int64_t total, int64_t failed);

// The notice of a line that cannot carry what goes over it: answers that came so late
// behind the stream that their requests had given up (thrown away, never taken for
// another request's answer). Empty when none came late.
std::string line_load_text(int32_t late_answers);

}  // namespace vz
