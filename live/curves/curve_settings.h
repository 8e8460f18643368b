// The curve windows of the ultrasound track (short, mid, long and ref), the curve engine and
// time axis chosen for them, the engine parameters with their floors, the counters of the
// position updates offered to the curves, and the texts that describe all this: the hint of
// a curve window's cell in the map window, the status line and the long help of the command
// files. This program computes no curves of its own: no per-device curve record is ever
// made, so every reader of curve points answers empty and every cell hint says so. The
// settings are kept, changed, saved and shown all the same. GUI thread only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace vz {

constexpr int32_t kCurveWindows = 4;
enum us_curve_window : int32_t { kCurveShort = 0, kCurveMid = 1, kCurveLong = 2, kCurveRef = 3 };
enum us_curves_engine : int32_t { kEngineSpline = 0, kEngineRovik = 1, kEngineLsq = 2, kEnginePspline = 3 };

// ---- Windows and view ----
bool us_curve_window_visible(int32_t window);
// Other window numbers change nothing; a change is written to the settings file at once.
void us_curve_window_set_visible(int32_t window, bool on);
bool us_curves_any_window_visible();
std::string us_curve_window_name(int32_t window);
std::string us_curve_window_long_name(int32_t window);
uint32_t us_curve_window_color(int32_t window);  // 0xRRGGBB
std::string us_curve_window_color_name(int32_t window);
// 0..3 for "short", "mid", "long", "ref" (trimmed, any case); -1 otherwise.
int32_t us_curves_parse_window(const std::string& text);
int32_t us_curves_get_view_mode();
void us_curves_set_view_mode(int32_t mode);
std::string us_curves_view_mode_name(int32_t mode);
int32_t us_curves_parse_view_mode(const std::string& text);

// ---- Engine and time axis ----
int32_t us_curves_engine_code();
bool us_curves_engine_is_pspline();
std::string us_curves_engine_name(int32_t code);
int32_t us_curves_parse_engine(const std::string& text);
// A code outside 0..3 becomes pspline; the settings file is written and the records cleared.
void us_curves_set_engine(int32_t code);
std::string us_curves_clock_name(int32_t code);

// ---- Engine parameters as the engines read them (floors applied) ----
float us_curves_tau_fix(int32_t window);
float us_curves_ps_lambda(int32_t window);
float us_curves_lsq_width_fix(int32_t window);
float us_curves_spline_width_fix(int32_t window);
float us_curves_ps_knot_fix();
float us_curves_lsq_tfix_s();
double us_curves_knot_interval_ms();
double us_curves_equiv_width_fix(int32_t window);
double us_curves_halfpower_period_fix(int32_t window);
double us_curves_cutoff_hz(int32_t window);
double us_curves_ps_provisional_s(int32_t window);
double us_curves_lsq_provisional_s(int32_t window);

// ---- Records and counters ----
struct us_curves_feed_counters {
  int32_t feed = 0, not_mobile = 0, not_us = 0, imu_track = 0, pos_not_upd = 0, pos_unknown = 0, rtp = 0;
};
us_curves_feed_counters& us_curves_counters();
void us_curves_count_feed(bool mobile, bool ultrasound, bool imu_track, bool position_updated, bool position_absent,
                          int32_t rtp_tag);

struct us_curve_point {
  int64_t time = 0;
  float x = 0, y = 0, z = 0;
  bool bridged = false;
};
int32_t us_curves_record_count();
int32_t us_curves_record_address(int32_t n);
int32_t us_curve_point_count(int32_t address, int32_t window);
bool us_curve_get_point(int32_t address, int32_t window, int32_t n, us_curve_point& out);
double us_curves_fix_interval_ms(int32_t address);
double us_curve_window_delay_ms(int32_t address, int32_t window);
std::mutex& us_curves_lock();
void us_curves_clear();
void us_curves_reset_all();

// ---- Texts ----
std::string us_curve_cell_hint(int32_t window);
std::string us_curves_status_text();
std::string us_curves_hint_text(int32_t window);

}  // namespace vz
