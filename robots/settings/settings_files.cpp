/*
 * Translates a robot's settings rows to and from the one-line binary files 8 and 7 the device
 * keeps. Tables of bit fields describe each layout, and the same tables drive both directions, so
 * a change to a table changes writing and reading together. A file id and robot model select the
 * tables and the line length. Encoding packs the row values into a zeroed line; decoding checks
 * the whole line before it sets a row. The outermost functions wrap this for a device file:
 * filling recomputes the checksum, and applying wants a finished read with a matching checksum
 * first.
 */
#include "robots/settings/settings_files.h"

#include <cmath>
#include <optional>

#include "devices/blocks/row_fields.h"
#include "robots/settings/settings_rows.h"

namespace vz {

namespace {

using R = trobot_settings_rows;

// One field of a line: `bits` bits at bit `shift` of the `width`-byte little-endian word at
// `offset`, holding the row's value × scale (integers and floats), its entry index (choice
// rows), its state (on/off rows) or its check box (box).
struct file_field {
  uint8_t offset;
  // Answers the row behind the field. It may be null when the robot has no such row, and then both
  // encoding and decoding fail.
  tvodudoduz_parameter* (*row)(const R&);
  // Used in both directions: with scale 100 a row value of 0.25 is stored as 25, and a stored 25
  // reads back as 0.25.
  double scale = 1;
  uint8_t width = 1;
  uint8_t shift = 0;
  uint8_t bits = 8;
  bool box = false;        // the check box of an integer row with one
  bool inverted = false;   // the bit is set when the row is off
  // Limits writing only. Reading does not consult it and checks the value against the row's own
  // range.
  int32_t write_max = -1;  // the highest value written (-1: what the bits hold)
};

// Turns a member pointer into a plain function, so constant tables can hold it as a function
// pointer.
template <auto M>
tvodudoduz_parameter* at(const R& r) {
  return r.*M;
}
template <auto M, size_t I>
tvodudoduz_parameter* at_index(const R& r) {
  return (r.*M)[I];
}

// The field keeps the default width of one byte, so bit must be 0 to 7.
constexpr file_field flag(uint8_t offset, tvodudoduz_parameter* (*row)(const R&), uint8_t bit,
                          bool inverted = false) {
  return {.offset = offset, .row = row, .shift = bit, .bits = 1, .inverted = inverted};
}

// ---- File 8 ----

const file_field kMotionCommon[] = {
    {.offset = 0, .row = at<&R::max_power>},
    {.offset = 1, .row = at<&R::target_point_distance>},
    {.offset = 2, .row = at<&R::rotation_speed>},
    {.offset = 3, .row = at<&R::move_mode>, .bits = 4},
    {.offset = 4, .row = at<&R::move_start_power>},
    {.offset = 5, .row = at<&R::move_time_quantum>, .scale = 100},
    {.offset = 6, .row = at<&R::move_power_up>, .scale = 100, .width = 2, .bits = 16},
    {.offset = 8, .row = at<&R::move_power_down>, .scale = 100},
    {.offset = 9, .row = at<&R::move_hysteresis>, .scale = 10},
    {.offset = 10, .row = at<&R::rotate_mode>, .bits = 4},
    {.offset = 11, .row = at<&R::rotate_start_power>},
    {.offset = 12, .row = at<&R::rotate_time_quantum>, .scale = 100},
    {.offset = 13, .row = at<&R::rotate_n2>},
    {.offset = 14, .row = at<&R::rotate_k2>, .scale = 100},
    {.offset = 15, .row = at<&R::rotate_n1>},
    {.offset = 16, .row = at<&R::rotate_power_p2>},
    {.offset = 17, .row = at<&R::rotate_n3>},
    {.offset = 18, .row = at<&R::rotate_k3>, .scale = 100},
    {.offset = 19, .row = at<&R::rotate_delta3>},
    {.offset = 20, .row = at<&R::rotate_delta4>},
    {.offset = 21, .row = at<&R::power_apply_rate>},
    {.offset = 22, .row = at<&R::angle_mode>},
    {.offset = 23, .row = at<&R::angle_correction_time>, .scale = 100},
    {.offset = 24, .row = at<&R::angle_correction_power>},
    {.offset = 25, .row = at<&R::min_angle_error>},
    {.offset = 26, .row = at<&R::road_width>, .scale = 100},
    {.offset = 27, .row = at<&R::min_power>},
    {.offset = 28, .row = at<&R::high_angle_error>},
    {.offset = 29, .row = at<&R::high_angle_time>, .scale = 100},
    {.offset = 30, .row = at<&R::high_angle_power>},
    flag(31, at<&R::auto_brake>, 0),
    flag(31, at<&R::move_linear_start>, 1),
    flag(31, at<&R::lock_zero_speed>, 2),
};

// Follows kMotionCommon in the same line. Its first flag shares byte 31 with three common flags,
// taking bit 3 next to their bits 0 to 2.
const file_field kMotionQ58[] = {
    flag(31, at<&R::extra_correction>, 3),
    {.offset = 32, .row = at<&R::move_stop_distance>, .scale = 100},
    {.offset = 33, .row = at<&R::filter_window>},
    {.offset = 34, .row = at<&R::filter_sample_window>},
    {.offset = 35, .row = at<&R::filter_low_threshold>},
    {.offset = 36, .row = at<&R::filter_hysteresis>, .scale = 10},
    flag(37, at_index<&R::filter_axis, 0>, 0),
    flag(37, at_index<&R::filter_axis, 1>, 1),
    flag(37, at_index<&R::filter_axis, 2>, 2),
    {.offset = 38, .row = at<&R::max_static_noise>},
};

// From byte 32 on, this layout differs from kMotionQ58: the filter block starts at 42 instead of
// 33, and there is no field for the stop distance. Byte 38 packs several rows: with the log on,
// raw light values 2 and 1, and aruco off (inverted, so its bit is set), it holds 1 + 4 + 8 + 32 =
// 45.
const file_field kMotionKubrel2[] = {
    flag(31, at<&R::extra_correction>, 3),
    flag(31, at<&R::virtual_ram>, 4),
    {.offset = 32, .row = at<&R::fn1_action>},
    {.offset = 33, .row = at<&R::fn2_action>},
    {.offset = 34, .row = at<&R::wake_led>},
    {.offset = 35, .row = at<&R::odo_scale_x>, .scale = 100},
    {.offset = 36, .row = at<&R::odo_scale_y>, .scale = 100},
    {.offset = 37, .row = at<&R::odo_shift>, .scale = 100},
    flag(38, at<&R::realtime_motors_log>, 0),
    {.offset = 38, .row = at<&R::light1_up>, .shift = 1, .bits = 2},
    {.offset = 38, .row = at<&R::light2_up>, .shift = 3, .bits = 2},
    flag(38, at<&R::aruco>, 5, true),
    {.offset = 39, .row = at<&R::charging_long>},
    {.offset = 40, .row = at<&R::charging_short>},
    {.offset = 41, .row = at<&R::charging_threshold>},
    {.offset = 42, .row = at<&R::filter_window>},
    {.offset = 43, .row = at<&R::filter_sample_window>},
    {.offset = 44, .row = at<&R::filter_low_threshold>},
    {.offset = 45, .row = at<&R::filter_hysteresis>, .scale = 10},
    flag(46, at_index<&R::filter_axis, 0>, 0),
    flag(46, at_index<&R::filter_axis, 1>, 1),
    flag(46, at_index<&R::filter_axis, 2>, 2),
    {.offset = 47, .row = at<&R::max_static_noise>},
    {.offset = 48, .row = at<&R::voice_volume>},
    {.offset = 49, .row = at<&R::timeout_of_stucking>},
    {.offset = 50, .row = at<&R::uart_speed>, .bits = 5},
};

// ---- File 7: per sensor the alarm distance × 10 in the low 12 bits, bit 15 set while
// the alarm is off ----

#define VZ_ALARM(i)                                                                                        \
  {.offset = 2 * i, .row = at_index<&R::lidar_alarm, i>, .scale = 10, .width = 2, .bits = 12}, {           \
    .offset = 2 * i, .row = at_index<&R::lidar_alarm, i>, .width = 2, .shift = 15, .bits = 1, .box = true, \
    .inverted = true                                                                                       \
  }
// Each sensor has two neighbouring entries on one row and one 16-bit word, first the distance,
// then the check box. A distance of 30 with the alarm off gives 300 | 0x8000 = 0x812C, stored as
// bytes 2C 81; with the alarm on it is 2C 01. Bits 12 to 14 are written as zero and ignored on
// reading.
const file_field kRangeAlarms[] = {VZ_ALARM(0), VZ_ALARM(1), VZ_ALARM(2),  VZ_ALARM(3),
                                   VZ_ALARM(4), VZ_ALARM(5), VZ_ALARM(6),  VZ_ALARM(7),
                                   VZ_ALARM(8), VZ_ALARM(9), VZ_ALARM(10), VZ_ALARM(11)};
#undef VZ_ALARM

// Continues after the 24 bytes of the twelve alarms. Bytes 25 and 26 hold two rows each, four bits
// apiece: bottom row 3 and top row 12 make 0x3C.
const file_field kRangeKubrel2[] = {
    {.offset = 24, .row = at<&R::alarm_filter_size>, .write_max = 10},
    {.offset = 25, .row = at<&R::sensor_bottom_row>, .shift = 4, .bits = 4},
    {.offset = 25, .row = at<&R::sensor_top_row>, .bits = 4},
    {.offset = 26, .row = at<&R::sensor_left_column>, .shift = 4, .bits = 4},
    {.offset = 26, .row = at<&R::sensor_right_column>, .bits = 4},
    {.offset = 27, .row = at<&R::timing_budget>},
    {.offset = 28, .row = at<&R::intermeasurement>},
};

// The spans point into the constant tables above, so a layout is cheap to copy and pointers to its
// fields outlive it.
struct layout {
  std::span<const file_field> common;
  std::span<const file_field> model;
  // Zero means the model has no such file; encoding and decoding test this before anything else.
  size_t length = 0;
};

// The length must cover offset + width of the furthest field, because the bytes are indexed
// without a further check. Adding a field at the end means raising the length here too: the last
// motion field of kubrel2 is at byte 50, hence 51.
layout layout_of(device_file_id id, payload_class model) {
  if (id == kFileMotionSettings) {
    switch (model) {
      case payload_class::kubrel:
        return {kMotionCommon, {}, 32};
      case payload_class::q58:
        return {kMotionCommon, kMotionQ58, 39};
      case payload_class::kubrel2:
        return {kMotionCommon, kMotionKubrel2, 51};
      default:
        return {};
    }
  }
  if (id == kFileRangeAlarms) {
    if (model == payload_class::q58) return {kRangeAlarms, {}, 24};
    if (model == payload_class::kubrel2) return {kRangeAlarms, kRangeKubrel2, 29};
  }
  return {};
}

// Runs through the whole layout with no early stop, so a callback that has failed must ignore the
// remaining fields itself.
template <class F>
void each_field(const layout& l, F f) {
  for (const file_field& field : l.common) f(field);
  for (const file_field& field : l.model) f(field);
}

// The case of 32 bits is separate because shifting a 32-bit value by 32 is undefined. 12 bits give
// 0xFFF.
uint32_t field_mask(const file_field& f) { return f.bits >= 32 ? 0xFFFFFFFFu : (1u << f.bits) - 1; }

// The value a row gives its field.
uint32_t raw_of(const file_field& f, tvodudoduz_parameter& row) {
  // The upper limit for the raw value. The encoder ORs the result in without masking it, so a
  // value wider than the field would spill into its neighbours' bits.
  const int64_t hi = f.write_max >= 0 ? f.write_max : int64_t(field_mask(f));
  // Tested before the row's type, because the same row also serves as an integer in its distance
  // field. The cast is unchecked: a table may set box only on rows that have a check box. For an
  // inverted field, checked gives 0 and unchecked gives 1.
  if (f.box) {
    const bool on = static_cast<tvodudoduz_parameter_int_with_checkbox&>(row).checked();
    return on != f.inverted ? 1 : 0;
  }
  if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    // With a single bit, entry 0 counts as off and any other entry as on.
    if (f.bits == 1) return (choice->value() != 0) != f.inverted ? 1 : 0;
    return uint32_t(rowf::scaled(choice->value(), 1, 0, hi));
  }
  if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row))
    return uint32_t(rowf::scaled(real->value(), f.scale, 0, hi));
  if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row))
    return uint32_t(rowf::scaled(whole->value(), f.scale, 0, hi));
  return 0;
}

// Assembles the bytes low byte first, then cuts the field out: 2C 81 becomes 0x812C, whose low 12
// bits are 300 and whose bit 15 is 1. The line must already be known to reach the field's last
// byte.
uint32_t word_at(std::span<const uint8_t> line, const file_field& f) {
  uint32_t word = 0;
  for (uint8_t k = 0; k < f.width; ++k) word |= uint32_t(line[f.offset + k]) << (8 * k);
  return (word >> f.shift) & field_mask(f);
}

// What the field's raw value sets in its row, once the whole line has been checked.
struct pending_value {
  const file_field* field;
  tvodudoduz_parameter* row;
  // Already in the row's terms: a number after scaling, an entry index, or 1 and 0 for a state or
  // check box.
  double value;
};

// Names the bit only for a shifted or single-bit field, so the high half of byte 25 reads "byte 25
// bit 4" and the low half just "byte 25".
std::string place_of(const file_field& f) {
  std::string text = "byte " + std::to_string(f.offset);
  if (f.shift != 0 || f.bits == 1) text += " bit " + std::to_string(f.shift);
  return text;
}

// The row's value for the raw field, or nothing when the row cannot hold it.
std::optional<double> value_for(const file_field& f, tvodudoduz_parameter& row, uint32_t raw) {
  if (f.box) return raw != 0 ? !f.inverted : f.inverted;
  if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    if (f.bits == 1) return (raw != 0) != f.inverted ? 1 : 0;
    // The bits can hold more than the choice has entries; an index at or past the count is
    // refused, not clamped.
    if (int32_t(raw) >= choice->entry_count()) return std::nullopt;
    return raw;
  }
  if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) {
    const double v = raw / f.scale;
    // The row's bounds in the field's own steps, so a bound like 1.01 matches its byte.
    if (std::round(v * f.scale) < std::round(real->min * f.scale) ||
        std::round(v * f.scale) > std::round(real->max * f.scale))
      return std::nullopt;
    return v;
  }
  if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) {
    // Integer rows drop the fraction before the range check: at scale 10, raw 304 becomes 30 and
    // raw 305 becomes 31, so writing the row back can give a different raw value.
    const double v = std::round(raw / f.scale);
    if (v < whole->min || v > whole->max) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

// Expects a value that value_for accepted for this field and row, and tests the kinds in the same
// order. For an alarm row it runs twice, once for the distance and once for the check box.
void set_row(const pending_value& p) {
  tvodudoduz_parameter& row = *p.row;
  if (p.field->box) {
    static_cast<tvodudoduz_parameter_int_with_checkbox&>(row).set_checked(p.value != 0);
  } else if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    rowf::put(choice, int32_t(p.value));
  } else if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) {
    rowf::put(real, p.value);
  } else if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) {
    rowf::put(whole, int64_t(p.value));
  }
  // Cleared after the value is stored, even when the row already held that value.
  row.confirmation_mark = 0;
}

}  // namespace

// Answers 0 when the model has no such file.
size_t settings_line_length(device_file_id id, payload_class model) { return layout_of(id, model).length; }

// Builds the bytes in a local buffer and hands them over only when every field had a row, so on
// failure the caller's line is unchanged and error says why.
bool encode_settings_line(device_file_id id, payload_class model, const trobot_settings_rows& rows,
                          std::vector<uint8_t>& line, std::string& error) {
  const layout l = layout_of(id, model);
  if (l.length == 0) {
    error = "this robot model keeps no file " + std::to_string(id);
    return false;
  }
  std::vector<uint8_t> out(l.length, 0);
  bool complete = true;
  each_field(l, [&](const file_field& f) {
    tvodudoduz_parameter* row = f.row(rows);
    if (!row) {
      // Only the first missing row is reported; the walk goes on, but its result is dropped.
      if (complete) error = "file " + std::to_string(id) + ": no row for " + place_of(f);
      complete = false;
      return;
    }
    const uint32_t word = raw_of(f, *row) << f.shift;
    // ORed because several fields share a byte. This relies on the buffer starting as zeros, which
    // also leaves unassigned bits at 0.
    for (uint8_t k = 0; k < f.width; ++k) out[f.offset + k] |= uint8_t(word >> (8 * k));
  });
  if (!complete) return false;
  line = std::move(out);
  return true;
}

// Works in two passes: the first collects a checked value for each field, the second sets the
// rows. A line refused for one bad field therefore leaves the rows as they were, not half changed.
bool decode_settings_line(device_file_id id, payload_class model, trobot_settings_rows& rows,
                          std::span<const uint8_t> line, std::string& error) {
  const layout l = layout_of(id, model);
  if (l.length == 0) {
    error = "this robot model keeps no file " + std::to_string(id);
    return false;
  }
  // A longer line is accepted and its extra bytes are ignored; a shorter one would be read past
  // its end.
  if (line.size() < l.length) {
    error = "file " + std::to_string(id) + " has " + std::to_string(line.size()) +
            " bytes; the layout needs " + std::to_string(l.length);
    return false;
  }
  std::vector<pending_value> values;
  bool ok = true;
  each_field(l, [&](const file_field& f) {
    // Keeps the first error, as later fields are still visited.
    if (!ok) return;
    tvodudoduz_parameter* row = f.row(rows);
    if (!row) {
      error = "file " + std::to_string(id) + ": no row for " + place_of(f);
      ok = false;
      return;
    }
    const uint32_t raw = word_at(line, f);
    const std::optional<double> v = value_for(f, *row, raw);
    if (!v) {
      error = "file " + std::to_string(id) + ": " + place_of(f) + " holds " + std::to_string(raw) +
              ", outside \"" + row->caption() + "\"";
      ok = false;
      return;
    }
    // Keeping the field's address is fine, since it refers to an entry of a constant table and not
    // to a copy.
    values.push_back({&f, row, *v});
  });
  if (!ok) return false;
  // Checked before the first row is set, so that this failure too leaves the rows unchanged.
  if (id == kFileMotionSettings && model == payload_class::kubrel2 && !rows.move_stop_distance) {
    error = "file 8: no row for the stop distance";
    return false;
  }
  for (const pending_value& p : values) set_row(p);
  // This model's line has no stop distance, so applying it sets that row to 0 instead of keeping
  // its old value.
  if (id == kFileMotionSettings && model == payload_class::kubrel2) {
    rowf::put(rows.move_stop_distance, 0.0);
    rows.move_stop_distance->confirmation_mark = 0;
  }
  return true;
}

// The file's id must be set beforehand, as it selects the layout. On success the single new line
// replaces whatever lines the file had; on failure the file is not touched.
bool fill_settings_file(tdevice_file& file, payload_class model, const trobot_settings_rows& rows,
                        std::string& error) {
  std::vector<uint8_t> line;
  if (!encode_settings_line(file.id, model, rows, line, error)) return false;
  file.lines = {std::move(line)};
  // Must follow the change of lines, or the sum would still describe the old ones.
  file.compute_sum();
  return true;
}

// Refuses a file whose read is unfinished or empty before looking at its sums, then leaves the
// checking of values to decode_settings_line. Only the first line is decoded.
bool apply_settings_file(const tdevice_file& file, payload_class model, trobot_settings_rows& rows,
                         std::string& error) {
  const std::string name = "file " + std::to_string(file.id);
  if (!file.read_done || !file.has_items || file.lines.empty()) {
    error = name + " holds nothing read from the device";
    return false;
  }
  // Compares the stored sum and does not recompute it, so it must be up to date with the lines
  // before the call.
  if (file.sum != file.device_sum) {
    error = name + ": the lines' checksum is not the one the device reported";
    return false;
  }
  return decode_settings_line(file.id, model, rows, file.lines[0], error);
}

// Lists the rows in layout order. Missing rows are skipped without an error, and a model without
// the file gets an empty list.
std::vector<tvodudoduz_parameter*> settings_file_rows(device_file_id id, payload_class model,
                                                      const trobot_settings_rows& rows) {
  std::vector<tvodudoduz_parameter*> out;
  each_field(layout_of(id, model), [&](const file_field& f) {
    tvodudoduz_parameter* row = f.row(rows);
    // Comparing with the last entry is enough because fields that share a row are neighbours in
    // the tables: the 24 alarm fields yield 12 rows. Separating such a pair would list its row
    // twice.
    if (row && (out.empty() || out.back() != row)) out.push_back(row);
  });
  return out;
}

}  // namespace vz
