/*
 * Builds a CSV line as a list of field texts and joins them with commas at the end. The
 * constructor puts in the three common fields, the add methods append in call order, and
 * append_csv_line writes the result. Nothing is escaped on the way out, so foreign text has to
 * pass log_safe_text or log_safe_items before it is added.
 */
#include "live/log/log_item.h"

#include "base/util/file_stamps.h"

namespace vz {

const std::string& log_user_name() {
  static const std::string user = "user";
  return user;
}

log_item::log_item(double t, int32_t type) : time(t), line_type(type) {
  fields.reserve(24);
  fields.push_back("T" + file_stamp_ms(t));
  fields.push_back(log_user_name());
  fields.push_back(std::to_string(type));
}

// With not_applicable set the value is dropped but its place is kept, so later columns don't move.
void log_item::add_field(std::string value, bool not_applicable) {
  if (not_applicable)
    fields.emplace_back("na");
  else
    fields.push_back(std::move(value));
}

void log_item::add_text_field(std::string_view value) {
  fields.emplace_back(value.substr(0, kLogFieldMax));
}

void log_item::add_items(std::string_view text) {
  for (size_t from = 0;;) {
    const size_t comma = text.find(',', from);
    // With no comma left, npos as the length takes the rest; "a,,b" gives "a", "" and "b".
    add_text_field(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
}

void log_item::append_csv_line(std::string& out) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    out += fields[i];
  }
}

std::string log_item::csv_line() const {
  std::string s;
  append_csv_line(s);
  return s;
}

std::string log_safe_text(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    s.push_back(c == ',' ? ';' : c);
    if (s.size() == kLogFieldMax) break;
  }
  return s;
}

std::string log_safe_items(std::string_view text) {
  std::string s;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) s.push_back(c);
  }
  return s;
}

}  // namespace vz
