/*
 * Turns text files into typed values without throwing on bad text: a failed parse prints a line
 * and clears the caller's found flag. Both readers split their text with for_each_text_line and
 * keep lower-cased names as lookup keys. The flat reader keeps whole lines and an index to them,
 * while the sectioned one keeps nested maps of trimmed values. Every typed read first fetches the
 * text, then goes through read_int or read_float, which share the two strict number parsers. The
 * read_into forms add the current section and touch the caller's variable only on success.
 */
#include "base/settings/settings_readers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "base/strings/short_text.h"

namespace vz {

namespace {

// Only A to Z change, so bytes of UTF-8 letters pass through and the result does not depend on the
// locale. Names are cut here both when stored and when looked up, so an overlong key still meets
// its own line.
std::string ascii_lower(std::string_view s) {
  std::string out(cut_text_view(s, kSettingsTextMax));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string_view cut(std::string_view s) { return cut_text_view(s, kSettingsTextMax); }

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line is built whole and written with its length, so a zero byte inside a bad value does not
// end the message early.
void report(const char* who, std::string_view text, const char* what) {
  std::string line = std::string(who) + ": \"" + std::string(text) + "\" - " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// found goes both ways: the caller passes in whether there is any text, and a parse failure clears
// it. A missing key thus gives -1 without a message, while "12x" is reported first. Since -1 is
// also a legal value, callers must test found and not the number.
int64_t read_int(const char* who, std::string_view text, bool& found) {
  if (!found) return -1;
  if (auto v = parse_settings_integer(text)) return *v;
  report(who, text, "not an integer.");
  found = false;
  return -1;
}

// A float value that is no number counts as not found, reported as a bad integer is, so the
// operation reading it carries on with its other keys.
float read_float(const char* who, std::string_view text, bool& found) {
  if (!found) return -1.0f;
  if (auto v = parse_settings_float(text)) return *v;
  report(who, text, "not a number.");
  found = false;
  return -1.0f;
}

}  // namespace

void for_each_text_line(std::string_view text, const std::function<void(std::string_view)>& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      fn(text.substr(start));
      return;
    }
    fn(text.substr(start, end - start));
    start = end + 1;
    // CR followed by LF is one line end. In "a\r\nb" the CR is at 1, start becomes 2 and then 3,
    // so the next line is "b" with no empty line between. Two LFs in a row do give an empty line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

// The cast to unsigned keeps bytes from 128 up, as in UTF-8 text, from comparing as negative and
// being trimmed. A text of blanks only ends with b equal to e and gives an empty view.
std::string_view trim_below_33(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) < 33) --e;
  return text.substr(b, e - b);
}

std::optional<int64_t> parse_settings_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The sign is already gone, so this refuses a second one, as in "+-5", as well as a lone sign
  // and an empty text.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  // The magnitude is read unsigned because the lowest 64-bit value, -9223372036854775808, has a
  // magnitude one above the highest positive one.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // The end must be reached too, otherwise "12x" would be read as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // The lowest value is returned directly, as its magnitude cannot be held in int64_t to be
    // negated.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return int64_t(magnitude);
}

std::optional<float> parse_settings_float(std::string_view text) {
  // Either decimal mark becomes a point; then sign, digits, one optional mark with digits,
  // and an optional exponent. No names (inf, nan), no hexadecimal.
  std::string s(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // std::from_chars accepts a leading minus but no plus, so a plus is skipped: "+1,5" has become
  // "+1.5" and is parsed from index 1 as 1.5.
  const size_t number_start = i == 1 && s[0] == '+' ? 1 : 0;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    s[i++] = '.';
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the mark are counted together, so "5." and ".5" pass here, while "."
  // and a lone sign do not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Anything left over refuses the text, including a second mark as in "1,234.5".
  if (i != s.size()) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(s.data() + number_start, s.data() + s.size(), d);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent is zero; too large is no usable value.
    if (std::abs(d) >= 1.0) return std::nullopt;
    d = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // Checked while still a double: 1e39 fits a double but not a float, and converting it would be
  // undefined.
  if (std::abs(d) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return float(d);
}

// ---- tlstring ----

tlstring::tlstring(std::string file_name) : file_name_(std::move(file_name)) { load(); }

// Clearing comes before reading, so a file that has vanished leaves no old values behind.
void tlstring::load() {
  lines_.clear();
  first_line_.clear();
  auto text = read_whole_file(file_name_);
  if (!text) return;
  for_each_text_line(*text, [this](std::string_view line) { lines_.emplace_back(line); });
  for (size_t i = 0; i < lines_.size(); ++i) {
    size_t eq = lines_[i].find('=');
    if (eq == std::string::npos) continue;
    // emplace leaves an existing entry alone, so of "a=1" and "A=2" the first line answers. The
    // name is not trimmed: "a =1" is found only under "a ".
    first_line_.emplace(ascii_lower(std::string_view(lines_[i]).substr(0, eq)), i);
  }
}

void tlstring::close() {
  lines_.clear();
  first_line_.clear();
}

// The view points into lines_ and holds until the next load or close. An empty key is refused at
// once, though a line such as "=5" is indexed under the empty name.
std::string_view tlstring::value_of(std::string_view key) const {
  if (key.empty()) return {};
  auto it = first_line_.find(ascii_lower(key));
  if (it == first_line_.end()) return {};
  std::string_view line = lines_[it->second];
  // The index holds only lines with '=', so find cannot miss here.
  return cut(line.substr(line.find('=') + 1));
}

std::string tlstring::get_str(std::string_view key, bool& found) const {
  std::string_view v = value_of(key);
  found = !v.empty();
  return std::string(v);
}

int32_t tlstring::get_int(std::string_view key, bool& found) const {
  std::string_view v = trim_below_33(value_of(key));
  found = !v.empty();
  int64_t n = read_int("tlstring.get_int", v, found);
  // read_int takes any 64-bit value, so the narrower range is tested here: 3000000000 is reported
  // and not found instead of wrapping to a negative number.
  if (found && (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())) {
    report("tlstring.get_int", v, "not an integer.");
    found = false;
    return -1;
  }
  return int32_t(n);
}

float tlstring::get_float(std::string_view key, bool& found) const {
  std::string_view v = trim_below_33(value_of(key));
  found = !v.empty();
  return read_float("tlstring.get_float", v, found);
}

// ---- tlstring_inifile ----

tlstring_inifile::tlstring_inifile(std::string file_name) : file_name_(std::move(file_name)) {
  auto text = read_whole_file(file_name_);
  if (text) parse(*text);
}

tlstring_inifile tlstring_inifile::from_text(std::string name, std::string_view text) {
  tlstring_inifile reader;
  reader.file_name_ = std::move(name);
  reader.parse(text);
  return reader;
}

void tlstring_inifile::parse(std::string_view text) {
  // Keys before the first section header go into the section with the empty name. The pointer
  // stays good while sections are added, because std::map does not move its elements.
  auto* current = &ini_[std::string()];
  for_each_text_line(text, [&](std::string_view raw) {
    std::string_view line = trim_below_33(raw);
    if (line.empty()) return;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      // A header seen again returns to the same map, so its later keys join the earlier ones. The
      // name between the brackets is not trimmed.
      current = &ini_[ascii_lower(line.substr(1, line.size() - 2))];
      return;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    // emplace keeps the first of two equal keys. The value is stored in full and cut only when
    // read.
    current->emplace(ascii_lower(trim_below_33(line.substr(0, eq))), std::string(trim_below_33(line.substr(eq + 1))));
  });
}

void tlstring_inifile::close() { ini_.clear(); }

std::string tlstring_inifile::get_str(std::string_view section, std::string_view key, bool& found) const {
  // Cleared first, so both early returns, for an unknown section and an unknown key, report not
  // found.
  found = false;
  auto s = ini_.find(ascii_lower(section));
  if (s == ini_.end()) return {};
  auto k = s->second.find(ascii_lower(key));
  if (k == s->second.end()) return {};
  std::string_view v = cut(k->second);
  found = !v.empty();
  return std::string(v);
}

// Looks in the maps itself, since get_str cannot tell an empty value from a missing key.
bool tlstring_inifile::has_key(std::string_view section, std::string_view key) const {
  auto s = ini_.find(ascii_lower(section));
  return s != ini_.end() && s->second.find(ascii_lower(key)) != s->second.end();
}

int64_t tlstring_inifile::get_int(std::string_view section, std::string_view key, bool& found) const {
  std::string v = get_str(section, key, found);
  return read_int("tlstring_inifile.get_int", v, found);
}

float tlstring_inifile::get_float(std::string_view section, std::string_view key, bool& found) const {
  std::string v = get_str(section, key, found);
  return read_float("tlstring_inifile.get_float", v, found);
}

template <typename T>
bool tlstring_inifile::read_into_int(std::string_view key, T& v) const {
  bool found = false;
  int64_t n = get_int(section, key, found);
  // Going through the unsigned type of the same width keeps the low bits: 300 stored in 8 bits
  // gives 44, and -1 in an unsigned 8-bit variable gives 255.
  if (found) v = static_cast<T>(static_cast<std::make_unsigned_t<T>>(uint64_t(n)));
  return found;
}

bool tlstring_inifile::read_into8(std::string_view key, int8_t& v) const { return read_into_int(key, v); }
bool tlstring_inifile::read_into8b(std::string_view key, uint8_t& v) const { return read_into_int(key, v); }
bool tlstring_inifile::read_into16(std::string_view key, int16_t& v) const { return read_into_int(key, v); }
bool tlstring_inifile::read_into16b(std::string_view key, uint16_t& v) const { return read_into_int(key, v); }
bool tlstring_inifile::read_into32(std::string_view key, int32_t& v) const { return read_into_int(key, v); }
bool tlstring_inifile::read_into32b(std::string_view key, uint32_t& v) const { return read_into_int(key, v); }

bool tlstring_inifile::read_into_single(std::string_view key, float& v) const {
  bool found = false;
  float f = get_float(section, key, found);
  if (found) v = f;
  return found;
}

bool tlstring_inifile::read_into_double(std::string_view key, double& v) const {
  float f = 0;
  // Read as a float first, so the double has only single precision and the same range limit.
  if (!read_into_single(key, f)) return false;
  v = double(f);
  return true;
}

bool tlstring_inifile::read_into_bool(std::string_view key, bool& v) const {
  bool found = false;
  int64_t n = get_int(section, key, found);
  if (found) v = uint32_t(uint64_t(n)) != 0;
  return found;
}

}  // namespace vz
