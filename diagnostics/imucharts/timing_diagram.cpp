/*
 * Builds timing pictures as lists of bars, lines and texts, and composes the text lines of a
 * status band. Drawing functions decode a record or a stage entry and add bars and events to a
 * timing_diagram, which converts microseconds to pixels through its scale, shift and running
 * offset. Events are collected first, because their order and labels can be settled only in
 * finish(), which sorts them, draws the axis and gives the picture away. The time-reset ring
 * places its stored cycles end to end by advancing the offset, and learns the legend from the
 * first cycle drawn after a change of record kind.
 */
#include "diagnostics/imucharts/timing_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/util/text_format.h"

namespace vz {

namespace {

// Ties go to the even number under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int32_t nearest(double v) { return int32_t(std::nearbyint(v)); }

constexpr color_t hex(uint32_t rgb) { return rgb_color(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

constexpr int32_t kLabelRows = 4;
// Lies left of any label, whose left edge is at least 0, so an unused row accepts the first one.
constexpr int32_t kEmptyRow = -100;

}  // namespace

// The scale is microseconds per pixel and is raised to at least 1 because it is a divisor. The
// shift arrives in milliseconds and is kept in microseconds.
timing_diagram::timing_diagram(int32_t width, int32_t scale, int32_t shift_ms, timing_text_metrics metrics)
    : width_(width), scale_(std::max(scale, 1)), shift_(int64_t(shift_ms) * 1000), metrics_(std::move(metrics)) {
  if (!metrics_.width) metrics_.width = [](const std::string& s) { return int32_t(s.size()) * 7; };
}

// With a scale of 100 and a shift of 20 ms, time 25000 falls on pixel 50. Times before the shift
// are held at 0, so a bar that crosses the left edge is cut there.
int32_t timing_diagram::x_of(int64_t t) const { return nearest(double(std::max<int64_t>(t - shift_, 0)) / scale_); }

// Hands the colour back whether or not an entry is added, so callers can use it inline as a bar's
// colour. Entries beyond the slot limit are dropped silently.
color_t timing_diagram::legend(color_t colour, const std::string& text) {
  if (!learning || !legend_slots) return colour;
  if (legend_once_per_colour)
    for (const timing_legend_entry& e : *legend_slots)
      if (e.colour == colour) return colour;
  if (int32_t(legend_slots->size()) < kTimingLegendSlots) legend_slots->push_back({colour, text});
  return colour;
}

void timing_diagram::bar(int64_t start, int64_t end, color_t colour, int32_t h) {
  const int32_t x0 = x_of(offset + start), x1 = x_of(offset + end);
  // Drops bars narrower than a pixel after rounding, and also bars wholly before the shift, since
  // both of their ends are held at 0.
  if (x0 == x1) return;
  // The height is a percentage of a 100-pixel band, taken half up and half down: 80 gives 40
  // pixels on either side of the centre.
  const int32_t hh = nearest(h * 50 / 100.0);
  out_.bars.push_back({x0 + 2, kTimingBarCentre - hh, x1 + 2, kTimingBarCentre + hh, colour});
}

void timing_diagram::event(int64_t time, int32_t mark, int32_t h) {
  const int64_t t = offset + time;
  bool repeated = false;
  // Only the first event added at a given time stays unmarked, so a moment shared by two bars gets
  // one label.
  for (const event_item& e : events_) repeated |= e.time == t;
  events_.push_back({t, mark, h, repeated});
}

void timing_diagram::bar_with_events(int64_t start, int64_t end, color_t colour, int32_t h, bool start_event) {
  bar(start, end, colour, h);
  if (start_event) event(start, 0, h);
  event(end, 0, h);
}

timing_picture timing_diagram::finish() {
  // Insertion sort; an event of the same time as its predecessor moves in front of it.
  for (size_t i = 1; i < events_.size(); ++i)
    for (size_t j = i; j > 0 && events_[j - 1].time >= events_[j].time; --j) std::swap(events_[j - 1], events_[j]);
  draw_scale();
  draw_events();
  // The picture is moved out, so a diagram serves for one finish().
  return std::move(out_);
}

void timing_diagram::draw_scale() {
  const int64_t span_ms = int64_t(width_) * scale_ / 1000;
  out_.lines.push_back({2, kTimingBarCentre, nearest(double(span_ms) * 1000 / scale_) + 2, kTimingBarCentre});
  // Picks the label step from the visible span: 1000 pixels at scale 100 show 100 ms, which gives
  // labels every 10 ms and ticks every 1 ms.
  const int64_t major = span_ms >= 50000 ? 10000 : span_ms >= 5000 ? 1000 : span_ms >= 500 ? 100 : span_ms >= 50 ? 10 : 1;
  const int64_t minor = major == 1 ? 1 : major / 10;
  const int64_t shift_ms = shift_ / 1000;
  // Starts at a multiple of the major step so that ticks fall on round times. A shift of 25 ms
  // with step 10 starts at 20, and 20 to 24 are skipped below.
  for (int64_t t = shift_ms - shift_ms % major;; t += minor) {
    if (t * 1000 < shift_) continue;
    const int32_t x = x_of(t * 1000);
    if (x >= width_) break;
    // Sizes 10, 7 and 3 mark the major, halfway and minor ticks. Time 0 gets 100 instead, which
    // selects the double full-height line.
    int32_t size = major == 1 || t % major == 0 ? 10 : t % (5 * minor) == 0 ? 7 : 3;
    if (t == 0) size = 100;
    const int32_t half = nearest(size * 50 / 100.0);
    if (size <= 50) {
      out_.lines.push_back({x + 2, kTimingBarCentre - half, x + 2, kTimingBarCentre + half});
    } else {
      out_.lines.push_back({x + 2, 2, x + 2, 152});
      out_.lines.push_back({x + 3, 2, x + 3, 152});
    }
    if (size < 10) continue;
    const std::string text = std::to_string(t);
    const int32_t w = metrics_.width(text);
    int32_t left = x + 2 - w / 2;
    if (left < 0) left = x + 2;
    int32_t top = kTimingBarCentre + half + 2;
    if (t == 0) {
      left += 3;
      top = 55;
    }
    // A label that might cross the right edge is left out, while its tick stays.
    if (x + 2 + w >= width_) continue;
    out_.texts.push_back({left, top, text, false});
  }
}

void timing_diagram::draw_events() {
  out_.lines.push_back({0, kTimingEventLine, width_, kTimingEventLine});
  std::array<int32_t, kLabelRows> right;
  right.fill(kEmptyRow);
  int32_t current = 0;
  std::vector<timing_shape_text> boxes;
  for (const event_item& e : events_) {
    // Events before the shift are skipped here; x_of would otherwise pile them up at the left
    // edge.
    if (e.time < shift_) continue;
    const int32_t x = x_of(e.time);
    if (x >= width_) continue;
    int32_t d = 0;
    if (e.mark == 0 && !e.repeated) {
      const std::string text = float_to_text(double(e.time) / 1000.0, 1, false);
      const int32_t w = metrics_.width(text);
      int32_t left = x + 2 - w / 2;
      if (left < 0) left = x + 2;
      if (x + 2 + w < width_) {
        int32_t row = -1;
        // A label takes the first row whose last label ends left of it, else it opens a new row.
        // With 28-pixel labels at x = 100, 110 and 120, the left edges 88, 98 and 108 use rows 0,
        // 1 and 2; at x = 130 the edge 118 is past 116 and row 0 is free again.
        for (int32_t r = 0; r <= std::min(current, kLabelRows - 1); ++r)
          if (right[size_t(r)] < left) {
            row = r;
            break;
          }
        if (row < 0) row = current + 1;
        // Once the four rows are taken, the event loses its label but keeps its line.
        if (row < kLabelRows) {
          current = std::max(current, row);
          d = row > 0 ? (metrics_.height + 8) * row : 0;
          boxes.push_back({left, 119 + d, text, true});
          right[size_t(row)] = left + w;
        }
      }
    }
    // A height of 80 gives 95, so the line starts at 12; mark 1 starts it at 2 and doubles it
    // below.
    const int32_t l = e.mark == 1 ? 105 : nearest(e.height / 2.0) + 55;
    out_.lines.push_back({x + 2, 107 - l, x + 2, 119 + d});
    if (e.mark == 1) out_.lines.push_back({x + 3, 107 - l, x + 3, 119 + d});
  }
  for (timing_shape_text& b : boxes) out_.texts.push_back(std::move(b));
}

// ---- Time-reset records ----

namespace {

// Reads fields at byte offsets that need not be aligned, hence the memcpy, in the machine's own
// byte order. Values widen to int64_t so that differences can go negative instead of wrapping. The
// offset is not checked, and the struct refers to the record's bytes without copying them.
struct fields {
  const std::array<uint8_t, kTrRecordBytes>& b;
  int64_t u32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  int64_t u16(size_t at) const {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  }
  int64_t u8(size_t at) const { return b[at]; }
};

void cycle_start(timing_diagram& d, int64_t tr_interval) {
  const color_t c = d.legend(hex(0xFF80FF), "Time reset cycle");
  d.bar(0, tr_interval, c, 100);
  d.event(0, 1, 100);
  d.event(tr_interval, 0, 100);
}

void slot_series(timing_diagram& d, color_t c, int64_t first, int64_t period, int64_t count, int64_t length,
                 int32_t h) {
  // With first 12000, period 4000, count 3 and length 1500, the bars are 12000–13500, 16000–17500
  // and 20000–21500.
  for (int64_t i = 0; i < count; ++i) d.bar_with_events(first + i * period, first + i * period + length, c, h);
}

void tr_packet_and_slot(timing_diagram& d, int64_t full_cycle, int64_t tr_pkt_size, int64_t slot_before_tr) {
  if (tr_pkt_size == 0) return;
  // The legend is asked for before the test, as in the drawing code below, so an entry is learned
  // even when the first cycle has no such bar. A packet size of 0 skips both entries.
  const color_t packet = d.legend(hex(0x8020C0), "Time reset packet");
  // The packet sits at the end of the cycle: 100000 with a size of 3000 puts it at 97000–100000,
  // and the slot before it ends at 97000.
  const int64_t s = full_cycle - tr_pkt_size;
  if (s > 0) d.bar_with_events(s, full_cycle, packet, 80);
  const color_t slot = d.legend(hex(0x80C020), "Modem slot before TR");
  if (slot_before_tr > 0) d.bar_with_events(slot_before_tr, s, slot, 60);
}

void input_packets(timing_diagram& d, const fields& f, size_t first) {
  const color_t c = d.legend(hex(0xC0C0C0), "Input radio packet");
  for (size_t i = 0; i < 10; ++i) {
    // Ten pairs at most, ended early by a zero end time. The end counts in 100 µs and the length
    // in 10 µs: 250 and 120 give a bar from 23800 to 25000.
    const int64_t end = f.u16(first + 4 * i);
    if (end == 0) break;
    const int64_t e = end * 100, b = e - f.u16(first + 4 * i + 2) * 10;
    if (b > 0) d.bar_with_events(b, e, c, 30);
  }
}

}  // namespace

uint32_t tr_cycle_length(const tr_timing_record& r) {
  const fields f{r.bytes};
  switch (r.kind) {
    case 1: return uint32_t(f.u32(53));
    case 2: return uint32_t(f.u32(49));
    case 3: return uint32_t(f.u32(0));
    // An unknown kind counts as 100000 µs, and draw_tr_cycle draws nothing for it.
    default: return 100000;
  }
}

// One cycle more than fits in full, to cover a partly visible one: 1000 pixels at scale 100 hold
// three cycles of 30000 µs, so the result is 4. A zero length is taken as 1 to avoid dividing by
// zero.
int32_t tr_ring_capacity(int32_t panel_width, int32_t scale, uint32_t cycle_length) {
  const int64_t n = int64_t(panel_width) * scale / int64_t(cycle_length == 0 ? 1 : cycle_length) + 1;
  return int32_t(std::min<int64_t>(n, kTrRingSlots));
}

// Byte offsets differ between the kinds, so each branch has its own map. The order of the legend
// calls sets the order of the legend entries.
void draw_tr_cycle(timing_diagram& d, const tr_timing_record& r) {
  const fields f{r.bytes};
  if (r.kind == 1) {
    cycle_start(d, f.u32(0));
    d.bar_with_events(2000, f.u32(12) - f.u32(25), d.legend(hex(0xFFFF00), "Signal calc time"), 80);
    d.bar_with_events(2000, 2000 + f.u32(21), d.legend(hex(0x00FFFF), "Time of flight"), 60, false);
    d.bar(2000, 3000, d.legend(hex(0x0000FF), "Ultrasound emission"), 50);
    slot_series(d, d.legend(hex(0x7984C1), "Owl radio reply (plan)"), f.u32(4), f.u32(8), 4, f.u32(37), 50);
    slot_series(d, d.legend(hex(0x00FF00), "Rovik radio reply (plan)"), f.u32(12), f.u32(16), f.u8(20), f.u32(41),
                50);
    const color_t free = d.legend(hex(0xA6CAF0), "Free slots");
    if (f.u32(29) > 0) d.bar_with_events(f.u32(29), f.u32(33), free, 40);
    tr_packet_and_slot(d, f.u32(53), f.u32(45), f.u32(49));
    input_packets(d, f, 57);
  } else if (r.kind == 2) {
    cycle_start(d, f.u32(0));
    const color_t calc = d.legend(hex(0xFFFF00), "Signal calc time");
    if (f.u32(25) > 0) d.bar_with_events(2000, 2000 + f.u32(25), calc, 80);
    d.bar_with_events(2000, 2000 + f.u32(21), d.legend(hex(0x00FFFF), "Time of flight"), 60, false);
    slot_series(d, d.legend(hex(0x7984C1), "RX radio reply (planned)"), f.u32(4), f.u32(8), f.u8(12), f.u32(29), 50);
    const color_t emission = d.legend(hex(0x0000FF), "Ultrasound emission");
    d.bar(2000, 3000, emission, 99);
    d.event(2000, 0, 100);
    d.event(3000, 0, 100);
    const color_t pos = d.legend(hex(0x00FF00), "Modem sends rovik pos");
    if (f.u32(13) > 0) d.bar_with_events(f.u32(13), f.u32(17), pos, 40);
    const color_t free = d.legend(hex(0xA6CAF0), "Free slots");
    if (f.u32(33) > 0) d.bar_with_events(f.u32(33), f.u32(37), free, 40);
    tr_packet_and_slot(d, f.u32(49), f.u32(41), f.u32(45));
    input_packets(d, f, 53);
  } else if (r.kind == 3) {
    const int64_t tr = f.u32(0), tr_2ms = f.u32(4);
    cycle_start(d, tr);
    const color_t calc = d.legend(hex(0xFFFF00), "Signal calc time");
    if (f.u32(40) > 0) d.bar_with_events(tr_2ms, f.u32(40), calc, 80);
    d.bar_with_events(tr_2ms, tr_2ms + f.u32(8), d.legend(hex(0x00FFFF), "Time of flight"), 60, false);
    const color_t reply = d.legend(hex(0x7984C1), "Radio reply");
    if (f.u32(12) > 0) d.bar_with_events(f.u32(12), f.u32(16), reply, 50);
    const color_t emission = d.legend(hex(0x0000FF), "Ultrasound emission");
    if (tr_2ms > 0) {
      d.bar(tr_2ms, tr_2ms + 1000, emission, 99);
      d.event(tr_2ms, 0, 100);
      d.event(tr_2ms + 1000, 0, 100);
    }
    const color_t pos = d.legend(hex(0x00FF00), "Location from modem");
    if (f.u32(20) > 0) d.bar_with_events(f.u32(20), f.u32(24), pos, 50);
    const color_t sleep = d.legend(hex(0xC08040), "Sleeping");
    if (f.u32(28) > 0) d.bar_with_events(f.u32(28), f.u32(32), sleep, 50);
    const color_t heat = d.legend(hex(0x808000), "Mic heating");
    // The heating bar begins where the sleeping bar ends, both at offset 32, and is drawn only if
    // its end lies later.
    if (f.u32(32) > 0 && f.u32(32) < f.u32(36)) d.bar_with_events(f.u32(32), f.u32(36), heat, 50);
    const color_t streaming = d.legend(hex(0xFFFBF0), "Streaming");
    // A zero end time means that the bar runs to the end of the cycle.
    if (f.u32(45) > 0) d.bar_with_events(f.u32(45), f.u32(49) == 0 ? tr : f.u32(49), streaming, 40);
    const color_t free = d.legend(hex(0xA6CAF0), "Free slots");
    if (f.u32(53) > 0) d.bar_with_events(f.u32(53), f.u32(57), free, 40);
    if (f.u32(61) != 0) {
      const color_t packet = d.legend(hex(0x8020C0), "Time reset packet");
      if (tr - f.u32(61) > 0) d.bar_with_events(tr - f.u32(61), tr, packet, 80);
    }
  }
}

double tr_timing_ring::add(const tr_timing_record& r, int32_t panel_width, int32_t scale) {
  const uint32_t length = tr_cycle_length(r);
  capacity_ = tr_ring_capacity(panel_width, scale, length);
  slots_[size_t(write_)] = r;
  write_ = (write_ + 1) % capacity_;
  kind_ = r.kind;
  // Cycles per second: a length of 100000 µs gives 10, and a length of 0 gives 0.
  return length == 0 ? 0 : 1000000.0 / length;
}

timing_picture tr_timing_ring::draw(int32_t panel_width, int32_t scale, int32_t shift_ms, const timing_text_metrics& m) {
  timing_diagram d(panel_width, scale, shift_ms, m);
  d.legend_slots = &legend_;
  // The legend lasts across redraws and is rebuilt only when the record kind changes.
  if (kind_ != drawn_kind_) {
    legend_.clear();
    drawn_kind_ = kind_;
    d.learning = true;
  }
  for (int32_t i = 0; i < capacity_; ++i) {
    // Begins at the slot to be overwritten next and wraps: with capacity 4 and write position 1
    // the order is 1, 2, 3, 0.
    tr_timing_record slot = slots_[size_t((write_ + i) % capacity_)];
    slot.kind = kind_;
    draw_tr_cycle(d, slot);
    d.offset += tr_cycle_length(slot);
    d.learning = false;
  }
  return d.finish();
}

int32_t tr_timing_age(double now, double last_nia, double last_beacon) {
  if (last_nia == 0 && last_beacon == 0) return -1;
  // Times are in days, so 86400 turns the difference into seconds: 0.0001 days is 8.64, shown as
  // 9. The later of the two counts, and 0 in both means that there is no time to measure from.
  return nearest((now - std::max(last_nia, last_beacon)) * 86400.0);
}

timing_picture draw_imu_stage_timings(const imu_stage_timings& store, std::vector<timing_legend_entry>& legend,
                                      int32_t panel_width, int32_t scale, int32_t shift_ms,
                                      const timing_text_metrics& m) {
  timing_diagram d(panel_width, scale, shift_ms, m);
  d.legend_slots = &legend;
  d.learning = true;
  // The caller's legend is not cleared here and learning stays on, so this test keeps redraws from
  // adding the same colour again.
  d.legend_once_per_colour = true;
  for (int32_t i = store.write_position() - 1; i >= 0; --i) {
    const imu_stage_timing_entry& e = store.entries()[size_t(i)];
    const imu_timing_stage_look& look = imu_timing_stage_info(timu_timing_stage(e.stage));
    const color_t c = d.legend(look.colour, look.legend);
    d.bar_with_events(e.start, e.stop, c, look.bar_height_percent);
  }
  return d.finish();
}

bool battery_voltage_warning(const timing_band_facts& f) {
  if (f.gravik_lumetor) return f.battery_v < 10.5 || f.battery_v > 13.0;
  // Besides the range, the battery must exceed the CPU supply by more than 0.15 V: 4.0 against 3.9
  // warns, 4.0 against 3.3 does not.
  return f.battery_v < 3.5 || f.battery_v > 4.25 || f.battery_v - f.cpu_supply_v <= 0.15;
}

bool cpu_supply_warning(double v) { return v < 3.1 || v > 3.465; }

std::vector<timing_band_line> timing_band_lines(const timing_band_input& in) {
  std::vector<timing_band_line> lines;
  lines.push_back({0, "   " + in.device0_caption + (in.device0_ia ? ", IA" : ", NIA") + ", " + in.device0_firmware_status});
  lines.push_back({0, in.frequency_caption + "= " + (in.selected_rx_only ? std::string("n/a") : in.frequency_value)});
  lines.push_back({0, in.amplifier_caption + "= " + in.amplifier_value});
  lines.push_back({0, "  Reference frequency= n/a"});
  lines.push_back({0, "  Reference number of periods= n/a"});

  const auto rssi = [&](const timing_band_unit& u, bool weak, bool dut) {
    // The weak flag goes with the RSSI part alone, so the CPU ID beside it carries no warning.
    return std::vector<timing_band_part>{{u.rssi_caption + "= " + u.rssi_value, weak},
                                         {"    CPU ID= " + u.cpu_id + (dut ? "   DUT" : ""), false}};
  };
  // The selected unit is marked DUT in both layouts; device 0 gets the mark when it is itself the
  // selected unit.
  const bool dut0 = in.selected_is_device0;
  if (in.device0_is_modem) {
    char address[8];
    std::snprintf(address, sizeof address, "N%03d", int(in.selected.address));
    lines.push_back({1, std::string(address) + " " + pad_right(in.selected.firmware, 24), false,
                     rssi(in.selected, in.rssi_weak_selected, true)});
    lines.push_back({1, in.device0_caption + ":  " + pad_right(in.device0.firmware, 24), false,
                     rssi(in.device0, in.rssi_weak_device0, dut0)});
  } else {
    // Without a modem the unit lines have empty text and consist of their parts, and a third line
    // states that there is no modem.
    lines.push_back({1, "", false, rssi(in.selected, in.rssi_weak_selected, true)});
    lines.push_back({1, "", false, rssi(in.device0, in.rssi_weak_device0, dut0)});
    lines.push_back({1, "Modem: n/a "});
  }
  lines.push_back({1, "Vodudoduz: V" + in.program_version});
  lines.push_back({1, "Radio frequency= " + in.carrier_mhz + " MHz,  Profile= " + in.radio_profile});
  lines.push_back({1, "Accel./Magnetometerer: " + std::string(in.accel_magnetometer_missing ? "not detected" : "OK"),
                   in.accel_magnetometer_missing});
  lines.push_back({1, "Gyroscope: " + std::string(in.gyroscope_missing ? "not detected" : "OK"), in.gyroscope_missing});
  char volts[64];
  std::snprintf(volts, sizeof volts, "Battery voltage: %.3f", in.power.battery_v);
  lines.push_back({1, volts, battery_voltage_warning(in.power)});
  std::snprintf(volts, sizeof volts, "CPU supply voltage: %.3f", in.power.cpu_supply_v);
  lines.push_back({1, volts, cpu_supply_warning(in.power.cpu_supply_v)});
  return lines;
}

}  // namespace vz
