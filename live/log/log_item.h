// One line of the CSV log: its record time, line type and field texts. A line is the
// fields joined by ",", without quoting, so a field must never carry a "," or a line break
// of its own where it stands for one value: texts that come from devices or files go
// through log_safe_text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

constexpr size_t kLogFieldMax = 255;

struct log_item {
  double time = 0;
  int32_t line_type = 0;
  std::vector<std::string> fields;

  // Starts a line: "T" + the record time's stamp with milliseconds, the user, the type.
  log_item() = default;
  log_item(double t, int32_t type);

  void add_field(std::string value, bool not_applicable = false);
  void add_text_field(std::string_view value);  // cut to 255 characters
  // One field per comma-separated item of the text (an empty item, an empty field).
  void add_items(std::string_view text);
  void clear_fields() { fields.clear(); }
  // Appends the line (without its line end) to out.
  void append_csv_line(std::string& out) const;
  std::string csv_line() const;
};

// A device or file text made safe for one field: control characters dropped, "," turned
// into ";", cut to 255 characters.
std::string log_safe_text(std::string_view text);
// The same for a text of comma-separated items: the commas stay, each item made safe.
std::string log_safe_items(std::string_view text);

// The user name of the log lines.
const std::string& log_user_name();

}  // namespace vz
