/*
 * Turns a received frame into chart series and read-out texts. The three entry points convert
 * their input to signal_frame and meet in add_frame, which settles mode, scale and offsets in a
 * frame_scale, draws the samples, then has draw_markers and draw_window add the receiver's
 * findings. The axis bounds persist from frame to frame and cut both curve and markers, so the
 * left bound has to be settled before drawing starts. At the end the amplifier, the gate and the
 * view are told, in that order.
 */
#include "diagnostics/frames/frame_display.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/util/text_format.h"
#include "devices/records/acoustics.h"

namespace vz {

namespace {

// An invalid sample: far above the gap threshold, so that it never becomes a value or
// the frame's minimum.
constexpr double kInvalidSample = 100500;
constexpr double kGapThreshold = 4000;
constexpr double kHysteresis = 0.08;
constexpr double kHysteresisStep = 0.04;
constexpr int32_t kNoCorrection = 19;
constexpr int32_t kWindowLead = 190;  // millimetres before a window's width
constexpr int32_t kNoFilterReport = 255;

std::string fixed(double v, int decimals) { return float_to_text(v, decimals, false); }
std::string whole(double v) { return std::to_string(int64_t(std::llround(v))); }

}  // namespace

chart_point gap_point() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {nan, nan};
}

void frame_series::clear() {
  for (auto* s : {&main, &averaged, &trigger, &candidate2, &candidate3, &distance, &x_axis}) s->clear();
  bars.clear();
}

tsignal_frames& receive_oscilloscope_frames() {
  static tsignal_frames frames;
  return frames;
}

// One zoom shared by the whole program: add_frame resets it, and draw_window fills it again from
// the first detection window.
front_zoom& last_front_zoom() {
  static front_zoom zoom;
  return zoom;
}

// ---- The automatic amplifier ----

void tauto_amplifier::start() {
  // Forgets the pin and the count but keeps value, so stepping resumes from the present amplifier
  // setting, on the second fresh frame.
  running_ = true;
  pinned_.reset();
  fresh_frames_ = 0;
}

void tauto_amplifier::stop() {
  running_ = false;
  pinned_ = value;
}

bool tauto_amplifier::on_frame(bool fresh, int32_t window_mode, int32_t minimum, frames_device& device) {
  // Frames turned away here do not advance the count below, so stale or multichannel frames never
  // use up a turn. A pinned value also blocks stepping until the next start().
  if (!running_ || window_mode == kMultichannel || !device.exists() || !fresh || pinned_) return false;
  if (++fresh_frames_ % 2) return false;
  const std::optional<int32_t> next = amplifier_step(value, minimum);
  if (!next) {
    stop();
    return false;
  }
  value = *next;
  device.write_amplifier(value);
  return true;
}

// ---- One frame ----

// What the drawing of one frame needs of its decoding.
struct tsignal_frames::frame_scale {
  int32_t mode = 0;
  mode_decoding dec;
  vertical_offsets off;
  float h = 1;              // receive distance, m
  float range_factor = 1;
  float parameter_a = 0;
  bool newer = false;
  // A header position (mm) as a distance on the axis.
  double at(double mm) const { return mm / 1000 * range_factor + parameter_a; }
  // A header length (mm) as a span on the axis.
  double span(double mm) const { return mm / 1000 * range_factor; }
  // For raw header levels of the legacy layout: both offsets are taken off and the mode's factor
  // is not applied.
  double level(double v) const { return v - off.o1 - off.o2; }
  // The curve's samples and the newer layout's window levels both pass through here, which puts
  // them on the same vertical scale.
  double sample_level(double v) const { return v * dec.factor - off.o1; }
};

bool tsignal_frames::add_signal_frame(const uint8_t* samples, size_t length, const ultrasound_rcv_data& record,
                                      bool from_stream, bool second_set) {
  return add_frame(frame_of(samples, length, record, from_stream, second_set));
}

void tsignal_frames::add_stream_frame(const oscill_1chan& packet) { add_frame(frame_of(packet)); }

void tsignal_frames::add_listener_frame(const oscill_2chan& packet) {
  for (const signal_frame& f : frames_of(packet)) add_frame(f);
}

// How much a dropped frame has changed depends on where it is refused. The first test changes
// nothing; a queued device write comes after the stream flag and the zoom reset; the gate comes
// after the counter, sample period and filter code are updated.
bool tsignal_frames::add_frame(const signal_frame& frame) {
  if (settings.frozen || !settings.show_signal || settings.paused) return false;
  if (frame.from_stream != from_stream_) {
    vertical_ranges_due = true;
    // Only streamed frames can go to the second set, so its last curve would otherwise stay on the
    // chart.
    if (!frame.from_stream) sets_[1].clear();
  }
  from_stream_ = frame.from_stream;
  last_front_zoom() = front_zoom{};
  frames_links& links = received_frames_links();
  frames_device& device = *links.device;
  const bool have_device = device.exists();
  if (have_device && device.ultrasound_write_queued()) return false;

  frame_scale s;
  s.mode = std::clamp(settings.display_mode, 0, kDisplayModes - 1);
  if (!settings.frequency_bars && s.mode == int32_t(display_mode::colored)) s.mode = int32_t(display_mode::regular);
  s.dec = decoding_of(s.mode);
  const bool set2 = frame.from_stream && frame.second_set;
  s.off = offsets_of(settings.zero_style, s.mode, set2);
  const int32_t n = s.dec.samples;
  signal_header h = header_of(frame.record);

  auto_filter_.reset();
  // Bit 7 marks an automatic choice and the low bits hold the code less one: 0x83 gives 4. The
  // value 255 also has bit 7 set, so it must be ruled out first.
  if (have_device && h.filter_report != kNoFilterReport && (h.filter_report & 0x80))
    auto_filter_ = (h.filter_report & 0x7F) + 1;

  s.h = receive_distance_of(h.receive_distance_m, *links.submaps, have_device ? device.units() : unit_pair{});
  const int32_t scale = h.scale ? h.scale : std::max(settings.scale_edit, 1);
  const int32_t shift_cm = h.shift_cm != kNoHeaderShift ? h.shift_cm : settings.shift_edit_cm;
  const float c = speed_of_sound();
  const int32_t period = sample_period_us(n, c, s.h, scale);
  receive_m_ = s.h;
  period_us_ = period;

  last_fresh_ = h.fresh == 1;
  if (last_fresh_) {
    ++counter_;
    readouts_.counter = std::to_string(counter_);
    readouts_.counter_odd = counter_ % 2 != 0;
  }

  s.range_factor = links.submaps->distance_range_factor();
  s.parameter_a = modem_parameter_a();
  const bool multichannel = settings.window_mode == kMultichannel;
  // The set is cleared only after this test, so a rejected frame leaves the previous curve in
  // place.
  if (multichannel && gate_ && !gate_->admit(h)) return false;

  frame_series& set = sets_[set2 ? 1 : 0];
  set.clear();

  s.newer = have_device && device.newer_layout();
  if (s.newer) {
    // The newer layout keeps its positions in the windows. Copying them into the legacy fields
    // lets the read-outs and draw_markers test one set of fields for both layouts.
    h.distance_position = h.front_windows[0].position;
    h.candidate2_position = h.front_windows[1].position;
    h.candidate3_position = h.front_windows[2].position;
  }

  average_w_ = average_window(settings.average_m, c, period, n);
  const std::vector<double> avg = averaged_samples(frame.samples, s.mode, n, average_w_);

  int32_t minimum = 0;
  // Sample j is plotted i = j + 1 periods out, and the last two samples are left off: n = 1000
  // visits samples 0 to 997.
  for (int32_t i = 1; i <= n - 2; ++i) {
    const int32_t j = i - 1;
    // Invalid samples are gaps whatever the mode's sign, never values.
    const bool invalid = !multichannel && in_invalid_block(h.invalid_blocks, s.mode, i);
    const double y = invalid ? kInvalidSample : s.sample_level(raw_sample(frame.samples, s.mode, j));
    const double ya = invalid ? kInvalidSample : s.sample_level(avg[size_t(j)]);
    std::optional<uint32_t> bar;
    if (s.mode == int32_t(display_mode::colored)) {
      // Colored frames hold two bytes per sample with the frequency code first; code 0 gets no
      // bar.
      const uint8_t code = frame.samples[size_t(2 * j)];
      if (code) bar = freq_colors.colour_of(frequency_of_code(code));
    }
    const double x = scale_by_speed_of_sound(c * float(i) * float(period) / 1e6f) + s.parameter_a +
                     shift_cm / 100.0 + h.start_offset_m;
    if (i == 1) {
      x_first_ = x;
      // Keeps the left bound still while the start jitters. With the bound at 1.00, a start of
      // 1.05 moves it to 1.09; a following start of 1.03 is less than 0.08 away and below it, so
      // it stays. A jump of 0.08 or more is followed exactly.
      if (std::fabs(x - axis_x_min_) >= kHysteresis)
        axis_x_min_ = x;
      else if (axis_x_min_ < x)
        axis_x_min_ = x + kHysteresisStep;
    }
    // The minimum starts at 0, so a frame with no level below zero reports 0.
    minimum = std::min(minimum, int32_t(std::lround(std::min(y, kInvalidSample))));
    if (y >= kGapThreshold) {
      // A gap at either end still leaves a point at level 0, so the series keeps the frame's full
      // extent.
      if (i == 1 || i == n - 2) set.main.push_back({x, 0});
      set.main.push_back(gap_point());
    } else if (x < axis_x_min_) {
      // Samples beyond a bound are pulled onto it, so the curve runs to the chart's edge; they get
      // no averaged point and no bar.
      set.main.push_back({axis_x_min_, y});
    } else if (x > axis_x_max_) {
      set.main.push_back({axis_x_max_, y});
    } else {
      set.main.push_back({x, y});
      set.averaged.push_back({x, ya});
      if (bar) set.bars.push_back({x, *bar});
    }
    x_last_ = x;
  }
  minimum_ = minimum;
  readouts_.amplitude = "Amplitude= " + std::to_string(minimum);

  if (!multichannel) draw_markers(h, s, set);

  readouts_.distance =
      h.distance_position ? "Distance: " + fixed(s.at(h.distance_position), 3) + " m" : "Distance: unknown";
  readouts_.candidate2 = h.candidate2_position ? "Candidate2: " + fixed(s.at(h.candidate2_position), 3) + " m" : "";
  readouts_.candidate3 = h.candidate3_position ? "Candidate3: " + fixed(s.at(h.candidate3_position), 3) + " m" : "";

  // The right bound moves after the drawing, so this frame was cut at the bound left by the one
  // before. With the bound at 5.00, an end of 4.97 moves it to 4.93.
  if (std::fabs(x_last_ - axis_x_max_) >= kHysteresis)
    axis_x_max_ = x_last_;
  else if (x_last_ < axis_x_max_)
    axis_x_max_ = x_last_ - kHysteresisStep;

  set.x_axis = {{x_first_, double(s.off.axis_y)}, {x_last_, double(s.off.axis_y)}};
  marks_ = marks_of(x_first_, x_last_, axis_x_min_, axis_x_max_, settings.chart_width, settings.mark_text_width);
  frame_shown = true;

  amplifier.on_frame(last_fresh_, settings.window_mode, minimum_, device);
  if (multichannel && gate_) gate_->drawn(set);
  if (view_) view_->frame_drawn(*this, set2);
  return true;
}

void tsignal_frames::draw_markers(const signal_header& h, const frame_scale& s, frame_series& set) {
  const bool legacy_trigger = h.trigger_a0_position != 0 && h.trigger_a1_position != 0;
  if (!settings.show_trigger || (!s.newer && !legacy_trigger)) {
    readouts_.raise_current = "low";
    readouts_.contrast = "K: unknown";
    return;
  }
  auto inside = [&](double x) { return x > axis_x_min_ && x < axis_x_max_; };
  // A vertical stroke of the legacy layout at a header position.
  auto stroke = [&](std::vector<chart_point>& out, int32_t position) {
    const double x = s.at(position);
    if (x >= s.h || !inside(x)) return;
    out.push_back(gap_point());
    out.push_back({x, s.level(1848)});
    out.push_back({x, s.level(2248)});
  };

  if (!s.newer) {
    const double a0 = s.at(h.trigger_a0_position), a1 = s.at(h.trigger_a1_position);
    if (a0 < s.h && a1 < s.h) {
      if (inside(a1)) set.trigger.push_back({a1, s.level(h.trigger_a1_level)});
      if (inside(a0)) set.trigger.push_back({a0, s.level(h.trigger_a0_level)});
    }
  }
  // Entry c belongs to front window c + 1; window 0 is the distance itself and is drawn
  // separately.
  const std::pair<int32_t, std::vector<chart_point>*> candidates[] = {{h.candidate2_position, &set.candidate2},
                                                                       {h.candidate3_position, &set.candidate3}};
  for (size_t c = 0; c < 2; ++c) {
    const auto [position, out] = candidates[c];
    if (!position) continue;
    if (s.newer)
      draw_window(h.front_windows[c + 1], h.extended == 1, s, false, *out);
    else
      stroke(*out, position);
  }
  if (h.distance_position) {
    if (s.newer) {
      draw_window(h.front_windows[0], h.extended == 1, s, true, set.distance);
    } else {
      stroke(set.distance, h.distance_position);
      const double d = s.at(h.distance_position), e = s.at(h.front_end_position);
      if (h.front_end_position && d < s.h && e < s.h && inside(d) && inside(e)) {
        set.distance.push_back(gap_point());
        set.distance.push_back({d, s.level(2048)});
        set.distance.push_back({e, s.level(h.front_end_level)});
      }
    }
  }

  note_raise_speed(h, s.range_factor);

  if (h.contrast_sum) {
    // The 1 keeps the divisor from being zero when both strengths are zero. A sum of 900 with
    // strengths 200 and 99 gives 900 / 300, shown as "K: 3 (900, 200, 99)".
    const double k = double(h.contrast_sum) / (double(h.candidate2_strength) + h.candidate3_strength + 1);
    readouts_.contrast = "K: " + whole(k) + " (" + std::to_string(h.contrast_sum) + ", " +
                         std::to_string(h.candidate2_strength) + ", " + std::to_string(h.candidate3_strength) + ")";
  } else {
    readouts_.contrast = "K: unknown";
  }

  if (s.newer) {
    auto levels = [&](int32_t front_window::*level) {
      std::string text;
      for (const front_window& w : h.front_windows) {
        if (!text.empty()) text += ", ";
        // A window without a position still prints "0", so each place in the text belongs to a
        // fixed window.
        text += w.position ? whole(s.sample_level(w.*level)) : "0";
      }
      return text;
    };
    readouts_.a1 = "A1: " + levels(&front_window::a1_level);
    readouts_.a0 = "A0: " + levels(&front_window::a0_level);
  }
}

// Positions 1200 and 1100 mm with factor 1 make a run of 10 cm; levels 2300 and 2100 then give
// 20.0. The extremes start crossed, so the first measured speed sets both, while a zero run leaves
// them untouched.
void tsignal_frames::note_raise_speed(const signal_header& h, float factor) {
  // Levels per centimetre of the rising front; a front without length has no speed.
  const double run_cm = (double(h.trigger_a0_position) - h.trigger_a1_position) * factor / 10;
  if (run_cm == 0) {
    readouts_.raise_current = "low";
    return;
  }
  raise_current_ = float(std::fabs((double(h.trigger_a0_level) - h.trigger_a1_level) / run_cm));
  readouts_.raise_current = fixed(raise_current_, 1);
  if (raise_current_ >= raise_max_) raise_max_ = raise_current_;
  if (raise_current_ <= raise_min_) raise_min_ = raise_current_;
  readouts_.raise_minmax = fixed(raise_min_, 1) + ".." + fixed(raise_max_, 1);
}

void tsignal_frames::clear_raise_speed() {
  raise_min_ = raise_max_ = raise_current_;
  readouts_.raise_minmax = fixed(raise_min_, 1) + ".." + fixed(raise_max_, 1);
}

// Draws a window as a level line that ends kWindowLead before the reported position. Position
// 2000, width 20 and correction 5 give g = 2000 - (200 + 190) = 1610, so with factor 1 and no
// Parameter A the line runs from 1.56 to 1.76 m.
void tsignal_frames::draw_window(const front_window& w, bool extended, const frame_scale& s, bool first,
                                 std::vector<chart_point>& out) {
  const double d = w.correction == kNoCorrection ? 0 : w.correction / 100.0;
  const int32_t width_mm = w.width * 10;
  const int32_t g = w.position - (width_mm + kWindowLead);
  double x1 = s.at(g) - d;
  // The width is a length on the axis: it takes neither Parameter A nor the correction a
  // second time.
  double x2 = x1 + s.span(width_mm);
  const double y = s.sample_level(w.a0_level);
  bool shown = !(x1 < axis_x_min_ && x2 < axis_x_min_) && x1 <= axis_x_max_;
  if (shown) {
    x1 = std::clamp(x1, axis_x_min_, axis_x_max_);
    x2 = std::clamp(x2, axis_x_min_, axis_x_max_);
    out.push_back(gap_point());
    out.push_back({x1, y});
    out.push_back({x2, y});
  }

  // The front inside the window: the device's two points, or from the window's start
  // at the middle level up to its A1 level.
  std::optional<std::pair<chart_point, chart_point>> front;
  if (extended) {
    // Without both device points an extended frame gets no front line, and the zoom factor stays
    // at its reset value.
    if (w.point1_position && w.point2_position)
      front = {{s.at(w.point2_position), s.sample_level(w.point2_level)},
               {s.at(w.point1_position), s.sample_level(w.point1_level)}};
  } else {
    const double start = s.at(w.position) - d;
    front = {{start, s.sample_level(128)}, {start + s.span(w.width2 * 10), s.sample_level(w.a1_level)}};
  }
  std::optional<double> front_end;
  if (front) {
    chart_point a = front->first, b = front->second;
    const bool left = a.x < axis_x_min_ && b.x < axis_x_min_;
    const bool right = a.x > axis_x_max_ && b.x > axis_x_max_;
    if (!left && !right) {
      auto clip = [&](chart_point& p, const chart_point& other) {
        const double bound = std::clamp(p.x, axis_x_min_, axis_x_max_);
        if (bound == p.x) return;
        // Moves the end along the line to the bound: from (0, 0) towards (2, 100) with the bound
        // at 1, it becomes (1, 50). A vertical line keeps its level, which avoids dividing by
        // zero.
        p.y = other.x == p.x ? p.y : p.y + (other.y - p.y) * (bound - p.x) / (other.x - p.x);
        p.x = bound;
      };
      // Both ends are clipped against the unclipped line, so the first cut cannot disturb the
      // second.
      const chart_point a0 = a, b0 = b;
      clip(a, b0);
      clip(b, a0);
      out.push_back(gap_point());
      out.push_back(a);
      out.push_back(b);
      front_end = b.x;
    }
  }

  if (first) {
    front_zoom& zoom = last_front_zoom();
    // Starts the zoom 500 mm before the window, but not below 0. With g = 1610 the shift is 111
    // cm; a front ending at 2.10 m gives end_cm 260, and a 5 m frame then gets factor 500 / 149,
    // about 3.36.
    zoom.shift_cm = std::max(0, (g - 500) / 10);
    if (front_end) {
      const double end_cm = std::round(*front_end * 100) + 50;
      if (end_cm != zoom.shift_cm) zoom.factor = (x_last_ - x_first_) * 100 / (end_cm - zoom.shift_cm);
    }
  }

  // The stroke stands at the reported position, without the correction that moved the window's
  // line.
  const double at = s.at(w.position);
  out.push_back(gap_point());
  out.push_back({at, -256});
  out.push_back({at, 256});
}

}  // namespace vz
