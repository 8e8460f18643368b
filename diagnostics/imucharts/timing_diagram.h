// Timing diagrams: intervals drawn as bars on a time axis in microseconds, with a scale of
// ticks and a row of event lines whose time labels are stacked in up to four rows. The
// time-reset timing window draws the devices' cycle records with it (one cycle after the
// other, newest at the right), the IMU post-processing timing window the engine's stage runs.
// The diagram is computed into shapes; the windows paint them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/util/colors.h"
#include "diagnostics/imupp/imupp_stage_timings.h"

namespace vz {

inline constexpr int32_t kTimingLegendSlots = 12;
inline constexpr int32_t kTimingBarCentre = 52;
inline constexpr int32_t kTimingEventLine = 112;

struct timing_shape_bar {
  int32_t left, top, right, bottom;
  color_t colour;
};
struct timing_shape_line {
  int32_t x0, y0, x1, y1;
};
struct timing_shape_text {
  int32_t left, top;
  std::string text;
  bool boxed;  // white background and a black frame
};
struct timing_legend_entry {
  color_t colour;
  std::string text;
};

struct timing_picture {
  std::vector<timing_shape_bar> bars;
  std::vector<timing_shape_line> lines;
  std::vector<timing_shape_text> texts;
};

// Text metrics of the painting font.
struct timing_text_metrics {
  std::function<int32_t(const std::string&)> width;
  int32_t height = 13;
};

class timing_diagram {
 public:
  // width: the panel's client width (pixels); scale: microseconds per pixel; shift: ms.
  timing_diagram(int32_t width, int32_t scale, int32_t shift_ms, timing_text_metrics metrics);

  // Cycle offset (µs) added to every time given after it.
  int64_t offset = 0;
  // While learning, legend() fills the next free slot.
  bool learning = false;
  std::vector<timing_legend_entry>* legend_slots = nullptr;
  // The IMU diagram adds a colour to the legend once only.
  bool legend_once_per_colour = false;
  color_t legend(color_t colour, const std::string& text);

  void bar(int64_t start, int64_t end, color_t colour, int32_t height_percent);
  // mark: 0 plain, 1 cycle start.
  void event(int64_t time, int32_t mark, int32_t height_percent);
  // A bar with plain events at both ends (or only at its end).
  void bar_with_events(int64_t start, int64_t end, color_t colour, int32_t h, bool start_event = true);

  // Sorts the events and draws the scale, then the events with their labels.
  timing_picture finish();

  int32_t x_of(int64_t t) const;

 private:
  struct event_item {
    int64_t time;
    int32_t mark, height;
    bool repeated;
  };
  void draw_scale();
  void draw_events();

  int32_t width_, scale_;
  int64_t shift_;
  timing_text_metrics metrics_;
  std::vector<event_item> events_;
  timing_picture out_;
};

// ---- Time-reset timing records ----

inline constexpr int32_t kTrRingSlots = 16;
inline constexpr size_t kTrRecordBytes = 98;

struct tr_timing_record {
  int32_t kind = 0;  // 1 plan, 2 NIA, 3 beacon
  std::array<uint8_t, kTrRecordBytes> bytes{};
};

// The cycle's length (µs): full cycle for kinds 1 and 2, the time-reset interval for kind 3.
uint32_t tr_cycle_length(const tr_timing_record& r);
// Slots that the panel shows at this scale, at most 16.
int32_t tr_ring_capacity(int32_t panel_width, int32_t scale, uint32_t cycle_length);
// One cycle drawn with its kind's layout.
void draw_tr_cycle(timing_diagram& d, const tr_timing_record& r);

// The cycles of the ring from its oldest slot, the legend learnt on the first.
class tr_timing_ring {
 public:
  // The record goes into the next slot; the rate (Hz, 0 for a cycle length of 0).
  double add(const tr_timing_record& r, int32_t panel_width, int32_t scale);
  timing_picture draw(int32_t panel_width, int32_t scale, int32_t shift_ms, const timing_text_metrics& m);
  int32_t capacity() const { return capacity_; }
  int32_t write_position() const { return write_; }
  int32_t record_kind() const { return kind_; }
  const std::vector<timing_legend_entry>& legend() const { return legend_; }

 private:
  std::array<tr_timing_record, kTrRingSlots> slots_{};
  int32_t write_ = 0, capacity_ = 1, kind_ = 0, drawn_kind_ = 0;
  std::vector<timing_legend_entry> legend_;
};

// Seconds since the later of the two arrival times (day-based; 0 none), rounded; -1 when
// neither arrived. Stale at 3 s and more.
int32_t tr_timing_age(double now, double last_nia, double last_beacon);
inline constexpr int32_t kTrStaleSeconds = 3;

// ---- IMU post-processing stage timings ----

timing_picture draw_imu_stage_timings(const imu_stage_timings& store, std::vector<timing_legend_entry>& legend,
                                      int32_t panel_width, int32_t scale, int32_t shift_ms,
                                      const timing_text_metrics& m);

// ---- The picture's information band ----

struct timing_band_facts {
  bool gravik_lumetor = false;
  double battery_v = 0;
  double cpu_supply_v = 0;
};
bool battery_voltage_warning(const timing_band_facts& f);
bool cpu_supply_warning(double volts);

// One line of the band, in column 0 or 1; its parts after the first stand to the right of
// the widest first part of the column's lines that have such parts.
struct timing_band_part {
  std::string text;
  bool warning = false;  // white on red
};
struct timing_band_line {
  timing_band_line(int32_t column, std::string text, bool warning = false, std::vector<timing_band_part> after = {})
      : column(column), text(std::move(text)), warning(warning), after(std::move(after)) {}
  int32_t column = 0;
  std::string text;
  bool warning = false;
  std::vector<timing_band_part> after;
};

// What the band tells of one unit: its firmware and address rows, its RSSI row and CPU id.
struct timing_band_unit {
  std::string firmware;
  int32_t address = 0;
  std::string rssi_caption, rssi_value;
  std::string cpu_id;
};

// The selected device and device 0 (the unit on the main port) as the band shows them.
struct timing_band_input {
  std::string device0_caption;
  bool device0_ia = false;
  std::string device0_firmware_status;
  bool device0_is_modem = false;
  bool selected_is_device0 = false;
  timing_band_unit selected, device0;
  std::string frequency_caption, frequency_value;
  bool selected_rx_only = false;
  std::string amplifier_caption, amplifier_value;
  bool rssi_weak_selected = false, rssi_weak_device0 = false;  // each by the selected device's rule
  std::string program_version;
  std::string carrier_mhz, radio_profile;
  bool accel_magnetometer_missing = false, gyroscope_missing = false;
  timing_band_facts power;
};

// The band's lines: column 0 the modem's title and the selected device's ultrasound rows,
// column 1 the firmware and RSSI of both units, the program version, the radio, the
// sensors and the supply voltages.
std::vector<timing_band_line> timing_band_lines(const timing_band_input& in);

}  // namespace vz
