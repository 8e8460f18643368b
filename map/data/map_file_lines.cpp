/*
 * Gathers the text of a map file in memory; the writers build their line and pass it to
 * write_line, which alone cuts it and adds the ending.
 */
#include "map/data/map_file_lines.h"

#include <algorithm>

#include "base/util/text_format.h"

namespace vz {

namespace {
constexpr size_t kLineMax = 255;
}  // namespace

void map_file_lines::write_line(std::string_view text) {
  // The limit leaves out the CR LF, so a cut line is still ended.
  text_.append(text.substr(0, std::min(text.size(), kLineMax)));
  text_.append("\r\n");
}

void map_file_lines::write_section(std::string_view name) { write_line("[" + std::string(name) + "]"); }

void map_file_lines::write_int(std::string_view key, int64_t value) {
  write_line(std::string(key) + "= " + std::to_string(value));
}

void map_file_lines::write_bool(std::string_view key, bool on) { write_line(std::string(key) + (on ? "= 1" : "= 0")); }

void map_file_lines::write_float(std::string_view key, double value, int decimals) {
  // The value is narrowed before it is formatted: 16777217 is written as 16777216.
  write_line(std::string(key) + "= " + float_to_text(double(float(value)), decimals, false));
}

void map_file_lines::write_text(std::string_view key, std::string_view text) {
  write_line(std::string(key) + "= " + std::string(text));
}

void map_file_lines::write_comment(std::string_view text) { write_line("; " + std::string(text)); }

}  // namespace vz
