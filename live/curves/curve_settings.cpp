/*
 * Keeps the display switches, engine choice and fit parameters of the ultrasound curves, and
 * builds the hint and status texts that describe them. No curve is fitted here, and the record
 * getters give empty answers. The values live in global_params and pass through small readers that
 * correct them, so an out-of-range parameter stays as stored while texts and derived widths use
 * the corrected one. The setters for visibility, view mode and engine change the setting and save
 * the settings file at once. Derived times build on the same readers, which keeps the hints and
 * the status line in agreement.
 */
#include "live/curves/curve_settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/settings/settings_writer.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr const char* kCrLf = "\r\n";
// Held as text because it is only joined into the help and status texts; changing it alters what
// they say and no storage time here.
constexpr const char* kKeptSeconds = "999";

struct window_row {
  const char* name;
  const char* long_name;
  uint32_t colour;
  const char* colour_name;
};
// Rows are indexed by window number, so their order must stay that of the kCurve constants. The
// colours agree with their names when read as 0xRRGGBB: wine red 0x861326 has red 0x86, green 0x13
// and blue 0x26. The short names also serve the parser and the settings keys quoted in the hints,
// so renaming one changes both.
constexpr window_row kWindows[kCurveWindows] = {{"short", "short (1-2)", 0x861326, "wine red"},
                                                {"mid", "mid (3-7)", 0x194D44, "pine green"},
                                                {"long", "long (8-15)", 0x4D3319, "umber brown"},
                                                {"ref", "ref (blend)", 0x281E6E, "midnight indigo"}};
// The position is the engine code, and the same spelling is what us_curves_set_engine stores and
// us_curves_parse_engine reads back. After a rename, a setting saved under the old name would read
// as pspline.
constexpr const char* kEngineNames[4] = {"spline", "rovik", "lsq", "pspline"};
// Display names by mode number. The parser takes other words: "us" gives mode 1, while "US only"
// gives -1.
constexpr const char* kViewModeNames[5] = {"off", "US only", "IMU only", "US + IMU", "US + IMU + curves"};

bool valid_window(int32_t w) { return w >= 0 && w < kCurveWindows; }
// Colours and colour names of an unknown window are those of the long one.
const window_row& window_or_long(int32_t w) { return kWindows[valid_window(w) ? w : kCurveLong]; }

// Gives the address of the live setting, so that reading and setting share one mapping of windows
// to switches. An unknown window gives nullptr, which the caller must test first.
bool* visibility(int32_t w) {
  global_params& g = gparams();
  switch (w) {
    case kCurveShort: return &g.us_curves_show_short;
    case kCurveMid: return &g.us_curves_show_mid;
    case kCurveLong: return &g.us_curves_show_long;
    case kCurveRef: return &g.us_curves_show_ref;
    default: return nullptr;
  }
}

std::string k2(double v) { return float_to_text(v, 2, false); }
std::string k3(double v) { return float_to_text(v, 3, false); }
// Halves round away from zero: 120.5 gives 121, while 120.4999 gives 120.
std::string whole(double v) { return std::to_string(std::llround(v)); }
std::string on_off(bool on) { return on ? "on" : "off"; }
std::string on_off_upper(bool on) { return on ? "ON" : "OFF"; }

// The names compared with this result are all lower case; a table entry with a capital letter
// would never match.
std::string trimmed_lower(const std::string& text) { return lower_ascii(trim_below_33(text)); }

// A window's value of three keys: short, mid, long; any other window takes the long one.
float by_window(int32_t w, float short_value, float mid_value, float long_value) {
  return w == kCurveShort ? short_value : w == kCurveMid ? mid_value : long_value;
}

float at_least(float v, float floor) { return std::max(v, floor); }
// The fallback is not a lower limit: with a fallback of 0.001 a value of 0.0002 stays, while 0, a
// negative value or NaN gives 0.001. at_least, by contrast, lifts a smaller value to its floor.
float positive_or(float v, float fallback) { return v > 0 ? v : fallback; }

// The engine parameters as the texts read them.
float robust_scale_m() { return positive_or(gparams().us_curves_robust_scale_m, 0.001f); }
// Zero has its own meaning: spline_description then quotes half the provisional span. There is no
// upper limit, unlike the pass counts of the lsq and pspline engines.
int32_t robust_passes() { return std::max(gparams().us_curves_robust_passes, 0); }
float short_alpha() { return std::clamp(gparams().us_curves_short_alpha, 0.0f, 1.0f); }
float break_gap_fix() { return at_least(gparams().us_curves_break_gap_fix, 0.1f); }
float tfix_init_s() { return positive_or(gparams().us_curves_tfix_init_s, 0.125f); }
float wls_rel_eps() { return positive_or(gparams().us_curves_wls_rel_eps, 1e-9f); }
int32_t grid_ms() { return std::max(gparams().us_curves_grid_ms, 1); }
int32_t dots_timeout_s() { return std::max(gparams().dots_timeout, 1); }
float lsq_sigma_m() { return positive_or(gparams().us_curves_lsq_sigma_m, 0.001f); }
float lsq_robust_scale_m() { return positive_or(gparams().us_curves_lsq_robust_scale_m, 0.001f); }
// The limit of 6 also bounds the delay: us_curves_lsq_provisional_s counts 2 * passes + 1 half
// windows, so between 1 and 13.
int32_t lsq_robust_passes() { return std::clamp(gparams().us_curves_lsq_robust_passes, 0, 6); }
float lsq_robust_pow() { return std::clamp(gparams().us_curves_lsq_robust_pow, 0.5f, 4.0f); }
float lsq_dash_gap_fix() { return at_least(gparams().us_curves_lsq_dash_gap_fix, 0.1f); }
float lsq_blend_fix() { return at_least(gparams().us_curves_lsq_blend_fix, 0.1f); }
float lsq_fallback_mass() { return at_least(gparams().us_curves_lsq_fallback_mass, 0.01f); }
float lsq_ref_neff() { return at_least(gparams().us_curves_lsq_ref_neff, 0.01f); }
float lsq_ref_width_fix() { return at_least(gparams().us_curves_lsq_ref_width_fix, 0.5f); }
int32_t lsq_gate_pow() { return std::clamp(gparams().us_curves_lsq_gate_pow, 1, 8); }
float lsq_blend_pow() { return std::clamp(gparams().us_curves_lsq_blend_pow, 0.1f, 16.0f); }
float ps_robust_scale_m() { return positive_or(gparams().us_curves_ps_robust_scale_m, 0.001f); }
int32_t ps_robust_passes() { return std::clamp(gparams().us_curves_ps_robust_passes, 0, 10); }
float ps_thin_gap_fix() { return at_least(gparams().us_curves_ps_thin_gap_fix, 0.5f); }

// The fourth root makes lambda a slow control: lambda 16 gives 2, so a lambda sixteen times larger
// only doubles the equivalent width, the half-power period and the provisional span.
double lambda_root(int32_t w) { return std::pow(double(us_curves_ps_lambda(w)), 0.25); }
// Half the regression window in seconds: a width of 10 fixes at 0.1205 s gives 0.6025 s. The 1 ms
// minimum keeps the delay built on it above zero.
double lsq_half_s(int32_t w) { return std::max(double(us_curves_lsq_tfix_s()) * us_curves_lsq_width_fix(w) / 2, 0.001); }
double lsq_blend_half_s() { return double(us_curves_lsq_tfix_s()) * lsq_blend_fix(); }
double lsq_ref_half_s() { return std::max(double(us_curves_lsq_tfix_s()) * lsq_ref_width_fix() / 2, 0.001); }

// Three values of windows 0..2, joined by "/".
template <class F>
std::string three(F value) {
  // Ref is left out; for the widths, lambdas and taus it would only repeat the long value, as
  // by_window does.
  return value(kCurveShort) + "/" + value(kCurveMid) + "/" + value(kCurveLong);
}

// The comparison is exact, without the trimming and lower-casing the engine name gets: "Device" or
// any other text reads as the PC clock.
bool device_clock() { return gparams().us_curves_clock == "device"; }

std::string colour_of(int32_t w) { return us_curve_window_color_name(w); }

// Begins with a blank because it is appended straight to a description. The on/off state and the
// engine are read at each call, so a hint has to be built anew after either changes.
std::string help_header(int32_t w) {
  return " Click toggles (" + on_off_upper(us_curve_window_visible(w)) + " now); " +
         "drawn whenever this cell is ON, independent of the Track: both/US/IMU/none dots switch; kept and shown "
         "exactly as long as the US dots " +
         "(stored " + kKeptSeconds +
         " s, the T= cell chooses how much of that is drawn - raise T= and the past comes back, dots and curve "
         "alike). " +
         "Engine: global_params.ini us_curves_engine = " + us_curves_engine_name(us_curves_engine_code()) +
         " (pspline = one penalised smoothing spline per curve, the default; " +
         "lsq = the local least-squares regression curves + Ref; spline = the two-sided curves; rovik = the "
         "replica of the rovik's own causal fits; " +
         "headless: uscurves engine pspline|lsq|spline|rovik).";
}

// us_curves_hint_text answers for Ref itself before coming here, since this engine has no blend
// and the Ref window would be given the long lambda. The settings key quoted in the text is put
// together from the window's short name.
std::string pspline_description(int32_t w) {
  const std::string lambda_key = std::string("us_curves_ps_lambda_") + us_curve_window_name(w);
  return "Curve " + us_curve_window_long_name(w) + " - " + colour_of(w) +
         ": ONE SMOOTHING SPLINE over the whole drawn window (the T= cell), " + "with knots every " +
         k2(us_curves_ps_knot_fix()) + " fix intervals (" + whole(us_curves_knot_interval_ms()) +
         " ms, us_curves_ps_knot_fix), " +
         "fitted by least squares with a roughness penalty on the second differences of its cubic B-spline "
         "coefficients; " +
         "lambda = " + k3(us_curves_ps_lambda(w)) + " (global_params.ini " + lambda_key +
         "), an equivalent width of " + k2(us_curves_equiv_width_fix(w)) + " fix intervals, a half-power period of " +
         k2(us_curves_halfpower_period_fix(w)) + " fix intervals (cut-off " + k2(us_curves_cutoff_hz(w)) + " Hz); " +
         "every fix weighed by a Cauchy factor on its residual (scale " + k3(ps_robust_scale_m()) +
         " m, us_curves_ps_robust_scale_m, " + std::to_string(ps_robust_passes()) + " passes); " +
         "a hole longer than " + k2(ps_thin_gap_fix()) + " fix intervals (us_curves_ps_thin_gap_fix) thins the knots; " +
         "the last " + k2(us_curves_ps_provisional_s(w) / us_curves_lsq_tfix_s()) +
         " fix intervals are PROVISIONAL and are re-drawn as the next fixes arrive. " +
         "Time axis (us_curves_clock): " +
         (device_clock() ? "the modem timestamp of every position packet (device, the default)"
                         : "the PC arrival clock of every source (pc)") +
         ".";
}

// Covers Ref as well, because this is the engine that blends one. The Ref text has to return
// before the width is read: us_curves_lsq_width_fix would hand Ref the long curve's window.
std::string lsq_description(int32_t w) {
  const std::string time_axis =
      std::string("Time axis (us_curves_clock): ") +
      (device_clock() ? "the modem timestamp of every position packet (device, the default) - the fusion dots carry "
                        "their own frame stamps (map_dot_clock), one device axis for the whole map"
                      : "the PC arrival clock (pc)") +
      ".";
  // Seconds divided by the time per fix give the unit the text speaks in: 2.41 s at 0.1205 s per
  // fix is 20 fixes. For Ref the figure already includes the half width of the blend.
  const std::string provisional = k2(us_curves_lsq_provisional_s(w) / us_curves_lsq_tfix_s());
  if (w == kCurveRef)
    return "Curve Ref - " + colour_of(w) + " = THE REFERENCE PATH: at every fix the Short, Mid and Long curves are " +
           "blended, each weighed by how well it explains the fixes (sigma " + k3(lsq_sigma_m()) + " m, power " +
           k2(lsq_blend_pow()) + ", over " + k2(lsq_ref_width_fix()) + " fix intervals); " +
           "a curve with less support than " + k2(lsq_ref_neff()) + " fixes is gated out; " +
           "a hole longer than " + k2(lsq_dash_gap_fix()) + " fix intervals is drawn dashed; " + "the last " +
           provisional + " fixes are PROVISIONAL and are re-drawn as the next fixes arrive. " + time_axis;
  const float width = us_curves_lsq_width_fix(w);
  return "Curve " + us_curve_window_long_name(w) + " - " + colour_of(w) +
         ": WEIGHTED LEAST-SQUARES POLYNOMIAL through the ultrasound fixes " + "in a window " + k2(width) +
         " fixes wide (" + k2(double(width) * us_curves_lsq_tfix_s()) + " s at " +
         whole(double(us_curves_lsq_tfix_s()) * 1000) + " ms per fix); " +
         "the degree (0 to 3) chosen against the fix noise (sigma " + k3(lsq_sigma_m()) + " m, power " +
         k2(lsq_blend_pow()) + "); " + "every fix weighed by a robust factor (scale " + k3(lsq_robust_scale_m()) +
         " m, " + std::to_string(lsq_robust_passes()) + " passes); " + "neighbouring fits joined by a bell " +
         k2(lsq_blend_fix()) + " fix intervals wide, falling back below a mass of " + k2(lsq_fallback_mass()) +
         "; " + "a hole longer than " + k2(lsq_dash_gap_fix()) + " fix intervals is drawn dashed; " + "the last " +
         provisional + " fixes are PROVISIONAL and are re-drawn as the next fixes arrive. " + time_axis;
}

std::string spline_description(int32_t w) {
  const std::string head = "Curve " + us_curve_window_long_name(w) + " - " + colour_of(w);
  // Short interpolates and has no kernel, so it must be answered before
  // us_curves_spline_width_fix, which would give it the long width. Its provisional span is fixed
  // at two fix intervals: an initial fix time of 0.125 s makes the text say 250 ms.
  if (w == kCurveShort)
    return head + " smooth curve THROUGH EVERY ultrasound fix: " +
           "an interpolating cubic spline (Catmull-Rom tangents, centripetal knot spacing alpha = " +
           k2(short_alpha()) +
           ", global_params.ini us_curves_short_alpha - no loop, no overshoot between two close fixes), evaluated "
           "every " +
           std::to_string(grid_ms()) + " ms (us_curves_grid_ms). Two-sided: the last 2 fix intervals are PROVISIONAL "
           "(the end tangent still " +
           "moves) and are re-drawn as the next fixes arrive - the delay until a point is final is 2 fixes (~" +
           whole(double(tfix_init_s()) * 2 * 1000) + " ms at 8 Hz). A hole longer than " + k2(break_gap_fix()) +
           " fix intervals (us_curves_break_gap_fix) breaks the line.";
  const float width = us_curves_spline_width_fix(w);
  // With at least one robust pass the provisional span is the whole kernel width, otherwise half
  // of it: a width of 8 gives 8 fix intervals or 4. Further passes do not lengthen it.
  const double h = robust_passes() >= 1 ? double(width) : double(width) / 2;
  const std::string name = us_curve_window_name(w);
  return head + " smooth curve = the ultrasound path at the " + name +
         " smoothing scale: local weighted least-squares polynomial regression of the fixes with a tricube kernel " +
         k2(width) + " fix intervals wide (global_params.ini us_curves_width_" + name + "_fix; effective support " +
         k2(double(width) * 0.71) + " fixes), orders 0/1/2 blended by the support (us_curves_order1/2_neff), " +
         "every fix weighed by a Cauchy factor on its leave-one-out residual (scale " + k3(robust_scale_m()) +
         " m, us_curves_robust_scale_m, " + std::to_string(robust_passes()) +
         " passes) so one jerk does not bend the curve - it follows the trend and removes the single-fix jitter; " +
         "evaluated every " + std::to_string(grid_ms()) + " ms (us_curves_grid_ms). Two-sided: the last " + k2(h) +
         " fix intervals " +
         "(half the window for the kernel to fill up, half more for the outlier verdicts of the fixes inside it to "
         "settle) " +
         "are PROVISIONAL and are re-drawn as the next fixes arrive - the delay until a point is final is " + k2(h) +
         " fixes. " + "A hole longer than " + k2(break_gap_fix()) +
         " fix intervals (us_curves_break_gap_fix) breaks the line.";
}

}  // namespace

// ---- Windows and view ----

bool us_curve_window_visible(int32_t window) {
  // An unknown window reads as hidden.
  const bool* v = visibility(window);
  return v && *v;
}

// An unknown window returns before the save, so the file is not written for it. For a known one it
// is written even when the switch already had that value.
void us_curve_window_set_visible(int32_t window, bool on) {
  bool* v = visibility(window);
  if (!v) return;
  *v = on;
  write_settings_file();
}

// The Ref switch counts too, whatever engine is set, although only lsq has a Ref to show.
bool us_curves_any_window_visible() {
  for (int32_t w = 0; w < kCurveWindows; ++w)
    if (us_curve_window_visible(w)) return true;
  return false;
}

// An unknown window is named "?", yet its colour functions still answer with the long window's
// colour, so a caller cannot detect a bad number by its colour.
std::string us_curve_window_name(int32_t window) { return valid_window(window) ? kWindows[window].name : "?"; }
std::string us_curve_window_long_name(int32_t window) {
  return valid_window(window) ? kWindows[window].long_name : "?";
}
uint32_t us_curve_window_color(int32_t window) { return window_or_long(window).colour; }
std::string us_curve_window_color_name(int32_t window) { return window_or_long(window).colour_name; }

// Only the short names match: "mid" is found, "mid (3-7)" gives -1.
int32_t us_curves_parse_window(const std::string& text) {
  const std::string t = trimmed_lower(text);
  for (int32_t w = 0; w < kCurveWindows; ++w)
    if (t == kWindows[w].name) return w;
  return -1;
}

// A stored mode outside 0 to 4 reads as off, and the setting itself stays untouched until the next
// us_curves_set_view_mode.
int32_t us_curves_get_view_mode() {
  const int32_t m = gparams().us_curves_view_mode;
  return m >= 0 && m <= 4 ? m : 0;
}

// The corrected mode is what gets saved: 7 is stored as 0. A -1 from us_curves_parse_view_mode
// must be caught by the caller, or the view is switched off.
void us_curves_set_view_mode(int32_t mode) {
  gparams().us_curves_view_mode = mode >= 0 && mode <= 4 ? mode : 0;
  write_settings_file();
}

std::string us_curves_view_mode_name(int32_t mode) { return kViewModeNames[mode >= 0 && mode <= 4 ? mode : 0]; }

// "both" and "all" stop at mode 3, the two tracks without curves; only "curves" gives mode 4.
int32_t us_curves_parse_view_mode(const std::string& text) {
  const std::string t = trimmed_lower(text);
  if (t == "off") return 0;
  if (t == "us") return 1;
  if (t == "imu") return 2;
  if (t == "both" || t == "all") return 3;
  if (t == "curves") return 4;
  return -1;
}

// ---- Engine and time axis ----

int32_t us_curves_engine_code() {
  // The setting is text and is parsed at each call, so a change to it counts at once. An
  // unrecognised name gives pspline, which keeps the result within the four codes the texts branch
  // on.
  const int32_t code = us_curves_parse_engine(gparams().us_curves_engine);
  return code < 0 ? kEnginePspline : code;
}

bool us_curves_engine_is_pspline() { return us_curves_engine_code() == kEnginePspline; }

std::string us_curves_engine_name(int32_t code) { return kEngineNames[code >= 0 && code <= 3 ? code : kEnginePspline]; }

int32_t us_curves_parse_engine(const std::string& text) {
  const std::string t = trimmed_lower(text);
  for (int32_t c = 0; c < 4; ++c)
    if (t == kEngineNames[c]) return c;
  return -1;
}

void us_curves_set_engine(int32_t code) {
  // A failed parse passed on as -1 selects pspline here rather than leaving the engine as it was.
  if (code < 0 || code > 3) code = kEnginePspline;
  gparams().us_curves_engine = kEngineNames[code];
  write_settings_file();
  // This takes us_curves_lock, which is not recursive, so the caller must not hold that lock when
  // setting the engine. The new name is already stored and saved by then.
  us_curves_clear();
}

// These codes are separate from the us_curves_clock setting, which is text and is compared
// directly in device_clock.
std::string us_curves_clock_name(int32_t code) {
  switch (code) {
    case 0: return "pc";
    case 1: return "device";
    case 2: return "log";
    default: return "none";
  }
}

// ---- Engine parameters ----

float us_curves_tau_fix(int32_t window) {
  // The rovik hint quotes this one number twice, as the fit's memory and as its drawing delay. Ref
  // and unknown windows take the long value.
  const global_params& g = gparams();
  return at_least(by_window(window, g.us_curves_tau_short_fix, g.us_curves_tau_mid_fix, g.us_curves_tau_long_fix),
                  0.1f);
}

float us_curves_ps_lambda(int32_t window) {
  const global_params& g = gparams();
  // The positive fallback keeps lambda_root above zero, at about 0.032 for 1e-6, which
  // us_curves_cutoff_hz needs for its division.
  return positive_or(
      by_window(window, g.us_curves_ps_lambda_short, g.us_curves_ps_lambda_mid, g.us_curves_ps_lambda_long), 1e-6f);
}

float us_curves_lsq_width_fix(int32_t window) {
  const global_params& g = gparams();
  return at_least(by_window(window, g.us_curves_lsq_width_short_fix, g.us_curves_lsq_width_mid_fix,
                            g.us_curves_lsq_width_long_fix),
                  0.5f);
}

float us_curves_spline_width_fix(int32_t window) {
  const global_params& g = gparams();
  // Short and Ref would get the long width; the spline texts do not ask for either, since Short is
  // interpolated and Ref is not part of that engine.
  return at_least(window == kCurveMid ? g.us_curves_width_mid_fix : g.us_curves_width_long_fix, 0.1f);
}

float us_curves_ps_knot_fix() { return at_least(gparams().us_curves_ps_knot_fix, 0.1f); }
// Must stay above zero: it is the divisor wherever seconds are turned into fix intervals, and part
// of the divisor in us_curves_cutoff_hz.
float us_curves_lsq_tfix_s() { return positive_or(gparams().us_curves_lsq_tfix_s, 0.1205f); }

// Computed in double from the single-precision settings, so that 1 fix of 0.1205 s is the
// 120 ms the operator sees, not a single-precision 120.5 rounded up.
double us_curves_knot_interval_ms() { return double(us_curves_ps_knot_fix()) * us_curves_lsq_tfix_s() * 1000; }
double us_curves_equiv_width_fix(int32_t window) { return double(us_curves_ps_knot_fix()) * 2.9 * lambda_root(window); }
double us_curves_halfpower_period_fix(int32_t window) {
  // The same knot and lambda give 1 * 2 * pi * 2, about 12.57 fix intervals.
  return double(us_curves_ps_knot_fix()) * 2 * std::numbers::pi * lambda_root(window);
}
double us_curves_cutoff_hz(int32_t window) {
  // The period in seconds, inverted: 12.57 fix intervals of 0.1205 s are about 1.51 s, or 0.66 Hz.
  // A larger lambda lowers the cut-off.
  return 1 / (double(us_curves_lsq_tfix_s()) * us_curves_halfpower_period_fix(window));
}
double us_curves_ps_provisional_s(int32_t window) {
  // Three equivalent widths, in seconds: 5.8 fix intervals make 17.4, about 2.10 s at 0.1205 s per
  // fix. The texts divide by the fix time and get the 17.4 back.
  return us_curves_knot_interval_ms() * 3 * 2.9 * lambda_root(window) / 1000;
}
double us_curves_lsq_provisional_s(int32_t window) {
  // Ref starts from the long curve's delay, and an unknown window is treated as long.
  const int32_t w = valid_window(window) && window != kCurveRef ? window : kCurveLong;
  const double half = lsq_half_s(w);
  // The first half window covers the fit itself and each robust pass adds two more; the joining of
  // neighbouring fits then adds the larger of a half window and the blend span. With a half window
  // of 0.5 s, 2 passes and a blend span of 0.3 s this is 0.5 * 5 + 0.5 = 3.0 s. Ref adds its own
  // half width on top, so 0.2 s there makes 3.2 s.
  const double delay = half * (2 * lsq_robust_passes() + 1) + std::max(half, lsq_blend_half_s());
  return window == kCurveRef ? delay + lsq_ref_half_s() : delay;
}

// ---- Records and counters ----

us_curves_feed_counters& us_curves_counters() {
  // One set of counters for the whole program, handed out by reference, so the status text shows
  // what us_curves_count_feed has added up.
  static us_curves_feed_counters c;
  return c;
}

void us_curves_count_feed(bool mobile, bool ultrasound, bool imu_track, bool position_updated, bool position_absent,
                          int32_t rtp_tag) {
  // The reasons are counted independently, so together they may exceed the feed count. A sample
  // that is not mobile, has no updated position and carries a tag of 5 adds one each to feed,
  // not_mobile, pos_not_upd and rtp, if the other conditions do not apply.
  us_curves_feed_counters& c = us_curves_counters();
  ++c.feed;
  if (!mobile) ++c.not_mobile;
  if (!ultrasound) ++c.not_us;
  if (imu_track) ++c.imu_track;
  if (!position_updated) ++c.pos_not_upd;
  if (position_absent) ++c.pos_unknown;
  if (rtp_tag != 0) ++c.rtp;
}

int32_t us_curves_record_count() { return 0; }
int32_t us_curves_record_address(int32_t) { return -1; }
int32_t us_curve_point_count(int32_t, int32_t) { return 0; }
bool us_curve_get_point(int32_t, int32_t, int32_t, us_curve_point& out) {
  // The caller's point is overwritten even though the answer is false, so values from an earlier
  // call cannot be taken for a result.
  out = us_curve_point{};
  return false;
}
double us_curves_fix_interval_ms(int32_t) { return 0; }
double us_curve_window_delay_ms(int32_t, int32_t) { return 0; }

std::mutex& us_curves_lock() {
  // Made on first use, which the language guarantees happens once even when several threads arrive
  // together.
  static std::mutex m;
  return m;
}

// No engine makes records, so there is nothing to empty or put back beyond taking the lock
// the readers of a record array would share.
void us_curves_clear() { std::lock_guard<std::mutex> g(us_curves_lock()); }
void us_curves_reset_all() { std::lock_guard<std::mutex> g(us_curves_lock()); }

// ---- Texts ----

std::string us_curve_cell_hint(int32_t window) {
  // The state shown is the one at the time of the call, so the hint must be rebuilt after a click.
  const std::string click = std::string(kCrLf) + "Click = on / off (now " + on_off_upper(us_curve_window_visible(window)) + ").";
  std::string text;
  if (window == kCurveRef) {
    text = "Ref curve (" + colour_of(window) + "): the blend of the three ultrasound curves." + click;
  } else {
    std::string name = us_curve_window_name(window);
    // The cast matters because toupper is undefined for negative char values. The name of an
    // unknown window, "?", passes through unchanged.
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    // The delay quoted is the tau setting, whichever engine is in use.
    text = name + " curve (" + colour_of(window) + "): the ultrasound track smoothed, delay about " +
           float_to_text(us_curves_tau_fix(window), 1, false) + " fix intervals." + click;
  }
  return text + kCrLf + no_track_hint();
}

// Joins a head common to all engines, the parameters of the engine in use, and a common tail with
// the timing settings and feed counters. Parameters are shown as corrected by their readers, apart
// from the two neff_half values, which appear as stored.
std::string us_curves_status_text() {
  const global_params& g = gparams();
  const int32_t engine = us_curves_engine_code();
  std::string s = "engine=" + us_curves_engine_name(engine) + " view=" + us_curves_view_mode_name(us_curves_get_view_mode()) +
                  " short=" + on_off(us_curve_window_visible(kCurveShort)) +
                  " mid=" + on_off(us_curve_window_visible(kCurveMid)) +
                  " long=" + on_off(us_curve_window_visible(kCurveLong)) +
                  " ref=" + on_off(us_curve_window_visible(kCurveRef));
  // Captured by the lambdas below to turn provisional seconds into fix intervals; both provisional
  // functions use the same fix time, so it cancels out.
  const double tfix = us_curves_lsq_tfix_s();
  switch (engine) {
    case kEnginePspline:
      s += " pspline: knot=" + k2(us_curves_ps_knot_fix()) + "fix(" + whole(us_curves_knot_interval_ms()) +
           "ms) lambda=" + three([](int32_t w) { return k3(us_curves_ps_lambda(w)); }) +
           " equiv_width_fix=" + three([](int32_t w) { return k2(us_curves_equiv_width_fix(w)); }) +
           " halfpower_period_fix=" + three([](int32_t w) { return k2(us_curves_halfpower_period_fix(w)); }) +
           " robust=" + k3(ps_robust_scale_m()) + "m x" + std::to_string(ps_robust_passes()) +
           " thin_gap=" + k2(ps_thin_gap_fix()) + "fix" +
           " provisional_fix=" + three([tfix](int32_t w) { return k2(us_curves_ps_provisional_s(w) / tfix); }) +
           " ref=n/a";
      break;
    case kEngineLsq:
      // Ref has no place in the triples, so its support, power and width settings are listed
      // singly.
      s += " lsq: tfix=" + whole(tfix * 1000) +
           "ms(const) width_fix=" + three([](int32_t w) { return k2(us_curves_lsq_width_fix(w)); }) +
           " degrees=0..3 sigma=" + k3(lsq_sigma_m()) + "m robust=" + k3(lsq_robust_scale_m()) + "m x" +
           std::to_string(lsq_robust_passes()) + " pow " + k2(lsq_robust_pow()) + " dash_gap=" + k2(lsq_dash_gap_fix()) +
           "fix blend_fix=" + k2(lsq_blend_fix()) + " fallback_mass=" + k2(lsq_fallback_mass()) +
           " ref_neff=" + k2(lsq_ref_neff()) + " gate_pow=" + std::to_string(lsq_gate_pow()) +
           " blend_pow=" + k2(lsq_blend_pow()) + " ref_width_fix=" + k2(lsq_ref_width_fix()) +
           " provisional_fix=" + three([tfix](int32_t w) { return k2(us_curves_lsq_provisional_s(w) / tfix); });
      break;
    case kEngineRovik:
      s += " tau_fix=" + three([](int32_t w) { return k2(us_curves_tau_fix(w)); });
      break;
    // us_curves_engine_code returns only the four known codes, so this branch is the spline
    // engine.
    default:
      // Short shows its alpha instead of a width because it interpolates; only mid and long have a
      // kernel width to list.
      s += " short=interpolating(alpha=" + k2(short_alpha()) + ") width_fix=" +
           k2(us_curves_spline_width_fix(kCurveMid)) + "/" + k2(us_curves_spline_width_fix(kCurveLong)) +
           " robust=" + k3(robust_scale_m()) + "m x" + std::to_string(robust_passes()) + " break=" +
           k2(break_gap_fix()) + "fix";
      break;
  }
  const us_curves_feed_counters& c = us_curves_counters();
  // wls_rel_eps asks for 12 digits where the other figures make do with 2 or 3, since its fallback
  // of 1e-9 would vanish at that precision.
  s += " grid=" + std::to_string(grid_ms()) + "ms drawn=T=" + std::to_string(dots_timeout_s()) + "s kept=" +
       kKeptSeconds + "s" + " neff_half=" + k2(g.us_curves_order1_neff) + "/" + k2(g.us_curves_order2_neff) +
       " witness=" + (g.us_curves_imu_witness ? "stream" : "dossier") +
       " wls_rel_eps=" + float_to_text(wls_rel_eps(), 12, false) + " (rovik US_V2_WLS_REL_EPS)" +
       " tfix_init=" + whole(double(tfix_init_s()) * 1000) + "ms" +
       " addresses=" + std::to_string(us_curves_record_count()) + " feed=" + std::to_string(c.feed) +
       " (not_mobile=" + std::to_string(c.not_mobile) + " not_us=" + std::to_string(c.not_us) +
       " imu_track=" + std::to_string(c.imu_track) + " pos_not_upd=" + std::to_string(c.pos_not_upd) +
       " pos_unknown=" + std::to_string(c.pos_unknown) + " rtp=" + std::to_string(c.rtp) + ")";
  return s;
}

// The order of the cases matters. Rovik curves return first with an ending of their own, Ref is
// then settled for the two engines without one, and lsq comes before the remaining Ref case
// because it describes its own blend.
std::string us_curves_hint_text(int32_t window) {
  const int32_t engine = us_curves_engine_code();
  if (engine == kEngineRovik && window != kCurveRef) {
    // Used only for the settings key: an unknown window 9 is titled "?" but quotes the long key,
    // matching the long value us_curves_tau_fix gives it.
    const int32_t w = valid_window(window) ? window : kCurveLong;
    return "Curve " + us_curve_window_long_name(window) + " - " + colour_of(window) +
           " polyline: the causal exponentially-weighted least-squares " + "curve with memory " +
           k2(us_curves_tau_fix(window)) + " fixes (global_params.ini us_curves_tau_" + us_curve_window_name(w) +
           "_fix), order 0/1/2 blended by the effective support, drawn delayed by the same number of fixes." +
           help_header(window) + " Same fit as the rovik's own prefilter (v2_fit / v2_wls_solve).";
  }
  std::string description;
  // Has to precede the spline case, which would otherwise describe Ref as a regression curve with
  // the long width.
  if ((engine == kEngineSpline || engine == kEngineRovik) && window == kCurveRef)
    description = "Curve ref (blend) - " + colour_of(window) +
                  ": exists only with the lsq engine (us_curves_engine = lsq); empty now.";
  else if (engine == kEngineSpline)
    description = spline_description(window);
  else if (engine == kEngineLsq)
    description = lsq_description(window);
  else if (window == kCurveRef)
    description = "Curve Ref - " + colour_of(window) + ": not available with the pspline engine (n/a). The three " +
                  "smoothing splines ARE the " +
                  "three scales (short, mid, long); the Ref blend of the lsq engine is made of per-fix polynomials "
                  "that this engine does not have. " +
                  "Switch the engine to lsq (global_params.ini us_curves_engine = lsq; headless: uscurves engine lsq) "
                  "to see the Ref.";
  else
    description = pspline_description(window);
  return description + help_header(window);
}

}  // namespace vz
