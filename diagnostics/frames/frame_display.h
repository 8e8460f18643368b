// The display model of received frames: each frame becomes, on the GUI thread, the
// series of one of two chart sets (the curve over distance, its averaged twin, the
// frequency bars, the receiver's markers and detection windows, the x-axis line) and
// the read-outs beside the chart. The model keeps what lives as long as the window: the
// bounds of the distance axis with their hysteresis, the raise speed extremes, the
// frame counter, the automatic amplifier. A window draws what the model holds and sets
// the model's settings from its controls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/frames/frame_rules.h"
#include "diagnostics/frames/signal_frame.h"

namespace vz {

// A point of a series; a gap (both NaN) breaks the line.
struct chart_point {
  double x = 0;
  double y = 0;
  bool gap() const { return x != x; }
};
chart_point gap_point();

struct freq_bar {
  double x = 0;
  uint32_t colour = 0;  // 0xRRGGBB
};
// Frequency bars span these levels.
constexpr double kBarLow = 100, kBarHigh = 300;

// One chart set.
struct frame_series {
  std::vector<chart_point> main, averaged, trigger, candidate2, candidate3, distance, x_axis;
  std::vector<freq_bar> bars;
  void clear();
};

// The texts beside the chart; a frame changes those it has a value for.
struct frame_readouts {
  std::string amplitude;     // "Amplitude= " + the frame minimum
  std::string raise_current = "low";
  std::string raise_minmax;
  std::string contrast = "K: unknown";
  std::string a0, a1;        // the windows' levels (newer layout)
  std::string distance = "Distance: unknown";
  std::string candidate2, candidate3;
  std::string counter;       // the frame counter
  bool counter_odd = false;  // shown blue when odd, green when even
};

// Window modes.
constexpr int32_t kFromBeacon = 1, kToBeacon = 2, kMultichannel = 3;

// The window's choices.
struct frame_settings {
  int32_t window_mode = kFromBeacon;
  int32_t display_mode = 0;
  int32_t zero_style = 0;        // 0 relative zero (2048), 1 absolute zero
  int32_t scale_edit = 1;        // used when the header carries no scale
  int32_t shift_edit_cm = 0;     // used when the header carries no shift
  double average_m = 0.1;        // the averaging span, 0.01 … 10 m
  bool show_signal = true;
  bool show_trigger = true;
  // Without the frequency bars, "Colored frequencies" frames are read as one byte per
  // sample, as in the regular mode.
  bool frequency_bars = true;
  bool frozen = false;
  bool paused = false;           // a click pause is running
  double chart_width = 600;      // pixels, for the marks
  double mark_text_width = 40;   // pixels of the mark format's sample text
};

// What the last frame leaves for the close zoom: the shift (cm, −1 none) and factor.
struct front_zoom {
  int32_t shift_cm = -1;
  double factor = 1;
};
front_zoom& last_front_zoom();

// The automatic amplifier: steps the amplifier on every second fresh frame until the
// signal's minimum fits, then pins the value it reached.
class tauto_amplifier {
 public:
  bool running() const { return running_; }
  std::optional<int32_t> pinned() const { return pinned_; }
  int32_t value = 0;  // the amplifier edit

  void start();
  void stop();
  // One drawn frame; true when the amplifier value changed (and was written).
  bool on_frame(bool fresh, int32_t window_mode, int32_t minimum, frames_device& device);

 private:
  bool running_ = false;
  std::optional<int32_t> pinned_;
  int32_t fresh_frames_ = 0;
};

class tsignal_frames;

// The window that draws the model.
class frame_view {
 public:
  virtual ~frame_view() = default;
  virtual void frame_drawn(const tsignal_frames& frames, bool second_set) = 0;
};

// The multichannel test's say over each frame: before anything is drawn it may drop the
// frame (a stale one, another channel's); after drawing it takes the curve.
class frame_gate {
 public:
  virtual ~frame_gate() = default;
  virtual bool admit(const signal_header& header) = 0;
  virtual void drawn(const frame_series& set) = 0;
};

class tsignal_frames {
 public:
  frame_settings settings;
  tfreq_colors freq_colors;
  tauto_amplifier amplifier;

  void set_view(frame_view* view) { view_ = view; }
  // Asked in the multichannel mode only.
  void set_gate(frame_gate* gate) { gate_ = gate; }

  // One frame; false when it was dropped (frozen, hidden signal, click pause, or the
  // device's settings write pending). The caller keeps its buffer.
  bool add_signal_frame(const uint8_t* samples, size_t length, const ultrasound_rcv_data& record, bool from_stream,
                        bool second_set);
  bool add_frame(const signal_frame& frame);
  // The stream packets: an oscilloscope frame, a listener pair (channel 2 in set 2).
  void add_stream_frame(const oscill_1chan& packet);
  void add_listener_frame(const oscill_2chan& packet);

  const frame_series& series(bool second_set) const { return sets_[second_set ? 1 : 0]; }
  const frame_readouts& readouts() const { return readouts_; }
  double axis_x_min() const { return axis_x_min_; }
  double axis_x_max() const { return axis_x_max_; }
  double x_first() const { return x_first_; }
  double x_last() const { return x_last_; }
  int32_t frame_minimum() const { return minimum_; }
  int32_t frame_counter() const { return counter_; }
  void reset_frame_counter() { counter_ = 0; }
  bool last_fresh() const { return last_fresh_; }
  const axis_marks& marks() const { return marks_; }
  // The last frame's sample period (µs), receive distance (m) and averaging window.
  int32_t sample_period() const { return period_us_; }
  float receive_distance() const { return receive_m_; }
  int32_t average_samples() const { return average_w_; }
  // The filter code an automatic filter chose in the last frame.
  std::optional<int32_t> auto_filter_code() const { return auto_filter_; }
  // The stream flag changed: the window re-applies its vertical ranges and lowers this.
  bool vertical_ranges_due = false;
  // A frame was drawn (the bench flow waits for one).
  bool frame_shown = false;
  float raise_speed_min() const { return raise_min_; }
  float raise_speed_max() const { return raise_max_; }
  // Both extremes become the current raise speed.
  void clear_raise_speed();

 private:
  struct frame_scale;
  void draw_markers(const signal_header& h, const frame_scale& s, frame_series& set);
  void draw_window(const front_window& w, bool extended, const frame_scale& s, bool first,
                   std::vector<chart_point>& out);
  void note_raise_speed(const signal_header& h, float factor);

  frame_view* view_ = nullptr;
  frame_gate* gate_ = nullptr;
  std::array<frame_series, 2> sets_;
  frame_readouts readouts_;
  bool from_stream_ = false;
  double axis_x_min_ = 0, axis_x_max_ = 100500;
  double x_first_ = 0, x_last_ = 0;
  int32_t minimum_ = 0;
  int32_t counter_ = 0;
  bool last_fresh_ = false;
  axis_marks marks_;
  int32_t period_us_ = 0;
  float receive_m_ = 0;
  int32_t average_w_ = 1;
  std::optional<int32_t> auto_filter_;
  float raise_current_ = 0;
  float raise_min_ = 100500, raise_max_ = -100500;
};

// The receive oscilloscope's one model, as long as the program runs (GUI thread): the
// streamed frames arrive here, and the window draws it.
tsignal_frames& receive_oscilloscope_frames();

}  // namespace vz
