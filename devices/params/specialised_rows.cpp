/*
 * Turns device values and operator input into the state and text of the list's special rows. A
 * typed coordinate passes through parse_geo_text to an integer of degrees x 10^7 and back through
 * geo_text to one fixed spelling; the device's own value joins at set_degrees_e7. The Wi-Fi
 * header, power save, position and time rows keep raw values and compose their text in value_text,
 * so a setter stores first and then has the cell redrawn. The system profile and device time rows
 * also notify their device through a row hook.
 */
#include "devices/params/specialised_rows.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "base/strings/short_text.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "devices/params/devices_list_base.h"

namespace vz {

namespace {

constexpr int64_t kE7 = 10000000;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The result is a view into the caller's text and lives no longer than it. The cast to unsigned
// char matters where char is signed: bytes from 0x80 up would compare as negative and be cut off
// like blanks.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

std::string geo_text(const geo_axis& axis, int32_t degrees_e7) {
  // Widened before taking the magnitude, because that of the lowest int32_t does not fit 32 bits.
  int64_t magnitude = std::llabs(int64_t(degrees_e7));
  // On the latitude axis 950000000 is capped to 900000000 and reads "N90.0000000".
  magnitude = std::min<int64_t>(magnitude, int64_t(axis.limit_degrees) * kE7);
  std::string text(1, degrees_e7 >= 0 ? axis.positive : axis.negative);
  // The fraction needs its leading zeros: 330688197 splits into 33 and 688197, which must read
  // "33.0688197" and not "33.688197".
  text += std::to_string(magnitude / kE7) + "." + int_to_str_pad7(int(magnitude % kE7));
  return text;
}

std::optional<int32_t> parse_geo_text(const geo_axis& axis, std::string_view raw) {
  const std::string_view text = trimmed(raw);
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  bool negative = false;
  std::string_view number = text.substr(1);
  // The first character settles the sign and is dropped from the number, except a digit, which
  // means positive and stays part of it. A minus works as the negative letter on both axes.
  if (first == axis.positive || first == lower(axis.positive)) {
  } else if (first == axis.negative || first == lower(axis.negative) || first == '-') {
    negative = true;
  } else if (first >= '0' && first <= '9') {
    number = text;
  } else {
    return std::nullopt;
  }
  double x = 0;
  try {
    x = str_to_float_tolerant(std::string(number));
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  // The sign is already taken, so a second one, as in "S-5", is refused instead of turning the
  // value round. Infinity and NaN must stop here, before the integer conversion.
  if (!std::isfinite(x) || x < 0) return std::nullopt;
  // The product can land just below the whole number meant, and a plain cast would then lose one
  // unit.
  const double scaled = std::nearbyint(x * double(kE7));
  // Compared as a double, since converting an out-of-range double to int32_t is undefined. The
  // largest value that passes is 214.7483647 degrees; being non-negative, it can be negated below
  // without overflow.
  if (scaled > double(std::numeric_limits<int32_t>::max())) return std::nullopt;
  const int32_t value = int32_t(scaled);
  return negative ? -value : value;
}

tvodudoduz_parameter_geopos::tvodudoduz_parameter_geopos(tsymb_vodudoduz_devices_list* list,
                                                         trobot_vodudoduz_parameters_basedev* device,
                                                         tmystrings_index caption_id, const geo_axis& axis)
    : tvodudoduz_parameter_text(list, device, caption_id, prf_commit_without_write | prf_value_before_data),
      axis(axis) {
  // Gives the row a readable text from the start, "N0.0000000" for latitude. The axis member is
  // already set by now, and geo_text needs it.
  set_degrees_e7(0);
}

void tvodudoduz_parameter_geopos::set_degrees_e7(int32_t value) {
  degrees_e7 = value;
  tvodudoduz_parameter_text::set_text(geo_text(axis, value));
}

bool tvodudoduz_parameter_geopos::take_editor_text(const std::string& new_text) {
  if (!devices_list) return false;
  const std::string cut = cut_text(new_text);
  // An unchanged text is no edit, and a single character, such as a letter without its number, is
  // not parsed at all.
  if (cut == text || cut.size() <= 1) return false;
  const std::optional<int32_t> value = parse_geo_text(axis, cut);
  if (!value) return false;
  no_data = false;
  // The typed spelling is replaced by the fixed one: "s33,5" becomes "S33.5000000".
  set_degrees_e7(*value);
  return true;
}

// ---- Wi-Fi/UDP ----

tvodudoduz_parameters_group_wifi_udp::tvodudoduz_parameters_group_wifi_udp(tsymb_vodudoduz_devices_list* list,
                                                                           trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameters_group(list, device, s_dbparam_wifi_udp_params) {}

std::string tvodudoduz_parameters_group_wifi_udp::value_text() const {
  if (not_applicable || reserved || !summary_valid) return tvodudoduz_parameters_group::value_text();
  return (expanded ? "(-) " : "(+) ") + summary;
}

bool tvodudoduz_parameters_group_wifi_udp::colours(int32_t row, color_t& background, color_t& font) {
  // The base colours the row first; the green below then overrides its choice for the header row
  // alone.
  if (!tvodudoduz_parameters_group::colours(row, background, font)) return false;
  if (row == grid_row && !not_applicable && !reserved && summary_valid) {
    background = 0x00FF00;
    font = kRowText;
  }
  return true;
}

void tvodudoduz_parameters_group_wifi_udp::set_summary(const std::string& text, bool valid) {
  summary = cut_text(text);
  summary_valid = valid;
  refresh_value_cell();
}

tvodudoduz_parameter_wifi_pwd_masked_text::tvodudoduz_parameter_wifi_pwd_masked_text(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
    int32_t flags)
    : tvodudoduz_parameter_masked_text(list, device, caption_id, flags) {}

bool tvodudoduz_parameter_wifi_pwd_masked_text::is_masked() const {
  // Masked is the default: a missing switch row counts the same as one that is off.
  return !(show_password && show_password->is_enabled());
}

// ---- radio system profile ----

void tvodudoduz_parameter_system_profile::set_value(int32_t new_index) {
  // Left early so that a set arriving while the row is busy does not run the hook either.
  if (busy) return;
  tvodudoduz_parameter_enum::set_value(new_index);
  // Read from index after the base has set it, not from new_index. An index without a code leaves
  // the previous band in place, and the hook then gets that band.
  if (index >= 0 && index < int32_t(codes.size())) band = codes[size_t(index)];
  run_row_hook(device, row_hook::system_profile, band);
}

// ---- power save ----

tvodudoduz_parameter_power_save::tvodudoduz_parameter_power_save(tsymb_vodudoduz_devices_list* list,
                                                                 trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter_enabling(list, device, s_dbparam_power_save_functions, prf_commit_without_write, 1,
                                    true) {}

std::string tvodudoduz_parameter_power_save::value_text() const {
  std::string text = tvodudoduz_parameter_enabling::value_text();
  // The reason is added only to the plain caption of the entry; when the base answers with some
  // other text, that text is returned as it is.
  if (!is_enabled() || text != values->caption(index)) return text;
  static const char* const kReasons[] = {"",           "not frozen",     "U-blox",         "USB device",
                                         "IMU stream", "IMU angle",      "request update", "request stream",
                                         "US Tx 8Hz",  "Battery test"};
  // The upper bits are dropped: 0x23 gives 3, which shows "U-blox". Reason 1 has an empty text,
  // while 0 and 11 to 31 show "active".
  const int32_t reason = reason_code & 0x1F;
  return text + " / " + (reason >= 1 && reason <= 10 ? kReasons[reason - 1] : "active");
}

// ---- coordinates ----

tvodudoduz_parameter_coordinates_m2::tvodudoduz_parameter_coordinates_m2(tsymb_vodudoduz_devices_list* list,
                                                                         trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_corrdinates_m, prf_read_only | prf_no_caption_notify) {}

std::string tvodudoduz_parameter_coordinates_m2::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  return float_to_text(x_mm / 1000.0, 3, false) + " ; " + float_to_text(y_mm / 1000.0, 3, false);
}

bool tvodudoduz_parameter_coordinates_m2::begin_edit(int32_t row, editor_setup& editor) {
  return tvodudoduz_parameter::begin_edit(row, editor);
}

void tvodudoduz_parameter_coordinates_m2::set_x_millimetres(int32_t value) {
  x_mm = value;
  // One coordinate is enough to end the no-data state; until y arrives the text shows its initial
  // zero.
  no_data = false;
  refresh_value_cell();
}

void tvodudoduz_parameter_coordinates_m2::set_y_millimetres(int32_t value) {
  y_mm = value;
  no_data = false;
  refresh_value_cell();
}

// ---- device time ----

tvodudoduz_parameter_time::tvodudoduz_parameter_time(tsymb_vodudoduz_devices_list* list,
                                                     trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_worktime, prf_read_only | prf_no_caption_notify),
      changed_at(mono_now()) {}

std::string tvodudoduz_parameter_time::value_text() const {
  if (reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  // A negative count shows as zero. Hours are not wrapped into days: 3725 seconds give "01:02:05"
  // and 360000 give "100:00:00".
  const int32_t s = device_seconds < 0 ? 0 : device_seconds;
  const int32_t age = int32_t(mono_now() - changed_at);  // truncated
  // An age of 1 shows as 0, so a counter that moves about once a second does not flip between the
  // two.
  return (s / 3600 < 10 ? "0" : "") + std::to_string(s / 3600) + ":" + int_to_str_pad2(s / 60 % 60) + ":" +
         int_to_str_pad2(s % 60) + change_text + " / " + std::to_string(age == 1 ? 0 : age);
}

void tvodudoduz_parameter_time::set_device_time(int32_t seconds) {
  // A repeated count keeps the old stamp, which is what lets the shown age grow. The count starts
  // at 0, so a first report of 0 is no change either.
  if (seconds != device_seconds) {
    change_text = " / " + time_ms_text(now_local_days()).substr(0, 8);
    changed_at = mono_now();
    // The hook runs while device_seconds still holds the old count. The cast gives null for a
    // device that takes no hooks, and for a null device.
    if (auto* target = dynamic_cast<row_hook_target*>(device)) target->hook_row_set(row_hook::device_time, 0);
  }
  device_seconds = seconds;
  no_data = false;
  refresh_value_cell();
}

void tvodudoduz_parameter_time::set_state_flag(bool flag) {
  if (flag == state_flag) return;
  state_flag = flag;
  refresh_value_cell();
}

int32_t tvodudoduz_parameter_time::seconds_since_change() const {
  // Rounded, unlike the age in value_text: after 2.6 seconds this gives 3 and the text shows 2.
  return int32_t(std::lround(mono_now() - changed_at));
}

// Compares the unrounded age, so 40.2 seconds count as over although seconds_since_change still
// says 40.
bool tvodudoduz_parameter_time::changed_over_40s() const { return mono_now() - changed_at > 40; }

}  // namespace vz
