/*
 * Turns bar-separated captions and codes into value lists, and moves table rows between three
 * forms: the raw number, the value or entry shown, and the operator's text. Captions and codes
 * pair up by place, and entry numbers run one ahead of the code's place because entry 0 stands for
 * the default. Device values enter through load_raw, while operator text is checked first and then
 * goes through set_value. Both paths end in the row's raw field, where the marker (255 for
 * enumerations) means that the default applies.
 */
#include "devices/blocks/table_rows.h"

#include <charconv>
#include <cmath>

#include "base/util/text_format.h"
#include "devices/blocks/row_fields.h"
#include "devices/params/parameter_row.h"

namespace vz {

// Empty parts are kept, so "a||c" gives three parts and a trailing bar adds an empty one; dropping
// them would shift captions against their codes.
std::vector<std::string> split_bars(const char* text) {
  std::vector<std::string> parts;
  if (!text || !*text) return parts;
  const std::string s(text);
  size_t start = 0;
  for (;;) {
    const size_t bar = s.find('|', start);
    parts.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

namespace {
// The whole text must be a decimal integer.
bool read_integer(const std::string& text, int32_t& out) {
  // Parsing "12a" succeeds but stops at the "a", so the end pointer must be compared too. By then
  // out already holds 12, which is why callers set their fallback again after a failure.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
}  // namespace

std::vector<int32_t> parse_codes(const char* text) {
  std::vector<int32_t> codes;
  for (const std::string& c : split_bars(text)) {
    int32_t v = 255;
    if (!read_integer(c, v)) v = 255;
    codes.push_back(v);
  }
  return codes;
}

std::string table_default_caption(const char* captions, const std::vector<int32_t>& codes, double default_value) {
  const long nearest = std::lround(default_value);
  const auto parts = split_bars(captions);
  // Stops at the shorter list, so a code without a caption falls through to the plain number.
  for (size_t i = 0; i < codes.size() && i < parts.size(); ++i)
    if (codes[i] == nearest) return parts[i];
  return std::to_string(nearest);
}

std::unique_ptr<tenumsvals> table_value_list(const char* captions, const std::vector<int32_t>& codes,
                                             double default_value) {
  std::vector<std::string> entries{"default (" + table_default_caption(captions, codes, default_value) + ")"};
  for (std::string& c : split_bars(captions)) entries.push_back(std::move(c));
  return std::make_unique<tenumsvals>(entries);
}

int32_t table_code_to_entry(const std::vector<int32_t>& codes, int32_t code) {
  // Tested before the search, so a 255 that parse_codes put in for an unreadable part is never
  // matched as an entry of its own.
  if (code == 255) return 0;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return int32_t(i) + 1;
  return -1;
}

uint8_t table_entry_to_code(const std::vector<int32_t>& codes, int32_t entry) {
  // Entry 0 must be turned away before the subtraction. With codes 0, 2, 5, entry 3 gives 5, and
  // entry 4 is past the end and gives 255.
  if (entry < 1 || size_t(entry - 1) >= codes.size()) return 255;
  const int32_t code = codes[size_t(entry - 1)];
  // A listed code such as 300 would wrap to 44 in the cast, so it becomes 255 instead.
  return code >= 0 && code <= 255 ? uint8_t(code) : 255;
}

std::string table_nesting(const tvodudoduz_parameter& row) {
  std::string text;
  for (int32_t level = row.depth(); level > 1; --level) text += "  ";
  return text;
}

bool is_default_word(const std::string& text) {
  static const char kWord[] = "default";
  if (text.size() != sizeof(kWord) - 1) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kWord[i]) return false;
  return true;
}

namespace {

bool table_entry_from_text(const std::string& text, const std::vector<int32_t>& codes, const char* codes_text,
                           int32_t& entry, std::string& error) {
  entry = 0;
  if (is_default_word(text)) return true;
  int32_t code = -1;
  if (!read_integer(text, code)) code = -1;
  // A typed 255 is refused here, since table_code_to_entry would answer it with entry 0; the
  // default is chosen by its word only.
  entry = code >= 0 && code <= 254 ? table_code_to_entry(codes, code) : -1;
  if (entry >= 1) return true;
  std::string joined = codes_text ? codes_text : "";
  for (char& c : joined)
    if (c == '|') c = '/';
  error = "value must be default or one of " + joined;
  return false;
}

// The whole text must be a number; "1,5" reads as 1.5 (the first comma only).
bool read_number(std::string text, double& out) {
  // "1,234" therefore reads as 1.234, and "1,234,5" is refused because parsing stops at the second
  // comma.
  const size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars accepts "inf" and "nan"; a NaN would pass both bound comparisons in
  // table_number_from_text.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

bool table_number_from_text(const std::string& text, double default_value, double lo, double hi, int32_t decimals,
                            double& x, std::string& error) {
  x = default_value;
  if (is_default_word(text)) return true;
  if (!read_number(text, x)) {
    error = "value must be default or a number";
    return false;
  }
  if (x < lo || x > hi) {
    error = "value must be " + float_to_text(lo, decimals, false) + ".." + float_to_text(hi, decimals, false);
    return false;
  }
  return true;
}

}  // namespace

bool table_row_set_text(tvodudoduz_parameter* row, const std::string& text, const char* codes_text,
                        std::string& error) {
  error.clear();
  if (auto* e = dynamic_cast<ttable_row_enum*>(row)) {
    int32_t entry = 0;
    if (!table_entry_from_text(text, e->codes(), codes_text, entry, error)) return false;
    // Raised around this one call only, because load_raw also runs set_value and a device value is
    // not an operator's edit.
    e->user_edit = true;
    e->set_value(entry);
    e->user_edit = false;
    return true;
  }
  auto* n = dynamic_cast<ttable_row_num*>(row);
  // A row of neither kind answers false with the error left empty.
  if (!n) return false;
  double x = 0;
  if (!table_number_from_text(text, n->default_value(), n->min, n->max, n->decimals, x, error)) return false;
  n->user_edit = true;
  n->set_value(x);
  n->user_edit = false;
  return true;
}

// ---- rows ----

ttable_row_num::ttable_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                               tmystrings_index caption_id, int32_t decimals, int32_t index, const layout& l)
    : tvodudoduz_parameter_float_abstract(list, device, caption_id, prf_commit_without_write, caption_id,
                                          l.min_raw / l.scale, l.max_raw / l.scale, decimals, false),
      desc_index(index),
      raw(l.marker),
      layout_(l) {}

uint16_t ttable_row_num::raw_of(double x) const {
  return uint16_t(rowf::scaled(x, layout_.scale, layout_.min_raw, layout_.max_raw));
}

double ttable_row_num::value() const {
  return raw == layout_.marker ? layout_.default_value : raw / layout_.scale;
}

void ttable_row_num::set_value(double x) {
  if (!std::isfinite(x)) return;
  // Noted before raw is overwritten, as the marker test below needs the earlier state.
  const bool was_marker = raw == layout_.marker;
  tvodudoduz_parameter_float_abstract::set_value(x);
  raw = raw_of(x);
  // Both sides pass through raw_of, so the match is made in raw steps and not on doubles.
  if (raw == raw_of(layout_.default_value) && (was_marker || modified)) raw = layout_.marker;
  refresh_value_cell();
}

// Goes around set_value, which could fold a value equal to the default into the marker.
void ttable_row_num::load_raw(uint16_t r) {
  raw = r;
  no_data = false;
  refresh_value_cell();
}

std::string ttable_row_num::table_value_text() const {
  std::string text = tvodudoduz_parameter_float_abstract::value_text();
  if (not_applicable || reserved || no_data) return text;
  return raw == layout_.marker ? "default (" + text + ")" : text;
}

// The row keeps a reference to codes, so that vector must outlive it.
ttable_row_enum::ttable_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                 tmystrings_index caption_id, const tenumsvals* values,
                                 const std::vector<int32_t>& codes, int32_t index)
    : tvodudoduz_parameter_enum(list, device, caption_id, prf_commit_without_write, values, 0, true),
      desc_index(index),
      codes_(codes) {
  no_data = true;
}

void ttable_row_enum::set_value(int32_t entry) {
  tvodudoduz_parameter_enum::set_value(entry);
  // Taken from index as the base class left it, not from the argument.
  raw = index_to_raw(index);
}

void ttable_row_enum::load_raw(uint8_t code) {
  const int32_t entry = raw_to_index(code);
  // set_value also rewrites raw, so the received code has to be stored after it. With codes 0, 1,
  // 2, a received 7 selects entry 0 and sets raw to 255 before 7 is put back.
  set_value(entry < 0 ? 0 : entry);
  raw = code;  // even a code the table does not know: it goes back unchanged
  no_data = false;
  refresh_value_cell();
}

std::string ttable_row_enum::table_value_text() const {
  std::string text = tvodudoduz_parameter_enum::value_text();
  if (not_applicable || reserved || no_data) return text;
  // Such a row sits on entry 0 and would otherwise read as the default; choosing an entry replaces
  // raw and brings the caption back.
  if (raw != 255 && raw_to_index(raw) < 0) return "raw " + std::to_string(raw);
  return text;
}

}  // namespace vz
