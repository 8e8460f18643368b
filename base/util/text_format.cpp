/*
 * Converts numbers to text and back, and cleans, pads and compares strings byte by byte. Both
 * float writers get their digits from fixed_text and then set the decimal mark themselves, because
 * snprintf takes it from the C locale. The reader turns either mark into '.' and uses from_chars,
 * which ignores the locale.
 */
#include "base/util/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace vz {

namespace {

constexpr size_t kMaxText = 255;

std::string fixed_text(double value, int decimals, bool as_integer) {
  // The largest double has 309 digits before the point; with a sign, the point and 18 decimals
  // that makes 329 characters, which fit in buf.
  decimals = std::clamp(decimals, 0, 18);
  char buf[400];
  if (as_integer) {
    std::snprintf(buf, sizeof(buf), "%.0f", std::nearbyint(value));  // ties to even
  } else {
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, value);
  }
  std::string s(buf);
  // Magnitudes beyond what 255 characters can hold in fixed notation get an exponent
  // rather than a cut-off number.
  if (s.size() > kMaxText) {
    // decimals counts here even with as_integer: 1e300 with 2 decimals becomes 1.00e+300.
    std::snprintf(buf, sizeof(buf), "%.*e", decimals, value);
    s = buf;
  }
  return s;
}

std::string zero_filled(int n, size_t digits) {
  std::string s = std::to_string(n);
  return s.size() >= digits ? s : std::string(digits - s.size(), '0') + s;
}

}  // namespace

std::string float_to_text(double value, int decimals, bool as_integer) {
  std::string s = fixed_text(value, decimals, as_integer);
  std::replace(s.begin(), s.end(), ',', '.');
  return s.substr(0, kMaxText);
}

std::string float_to_text_sep(double value, int decimals, bool as_integer, const std::string& separator) {
  // With 2 decimals 0.000004 would come out as 0.00; this makes it 0.00000400. It changes nothing
  // when as_integer is set.
  if (value != 0 && std::fabs(value) <= 1e-5) decimals = 8;
  std::string s = fixed_text(value, decimals, as_integer);
  const char sep = separator.empty() ? '.' : separator[0];
  for (char& c : s)
    if (c == '.' || c == ',') c = sep;
  return s.substr(0, kMaxText);
}

std::string int_to_str_pad2(int n) { return zero_filled(n, 2); }
std::string int_to_str_pad3(int n) { return zero_filled(n, 3); }
std::string int_to_str_pad4(int n) { return zero_filled(n, 4); }
std::string int_to_str_pad7(int n) { return zero_filled(n, 7); }

double str_to_float_tolerant(const std::string& text) {
  std::string s = text;
  // A decimal mark or an exponent selects the double parse. So 3000000000 is refused as an integer
  // beyond 32 bits, while 3000000000.0 is read.
  bool floating = false;
  for (char& c : s) {
    if (c == '.' || c == ',') {
      c = '.';
      floating = true;
    } else if (c == 'e' || c == 'E') {
      floating = true;
    }
  }
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') {  // from_chars takes no plus sign
    ++first;
    // With the plus skipped, "+-5" would otherwise be read as -5.
    if (first != last && *first == '-') throw std::invalid_argument("not a number: " + text);
  }
  if (floating) {
    double v = 0;
    auto r = std::from_chars(first, last, v);
    // from_chars stops at the first character it cannot use, so a pointer short of last means
    // leftover text: "1,234.5" has become "1.234.5" and is refused.
    if (r.ec != std::errc() || r.ptr != last || first == last) throw std::invalid_argument("not a number: " + text);
    return v;
  }
  int32_t v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last || first == last) throw std::invalid_argument("not a number: " + text);
  return double(v);
}

std::string control_chars_to_spaces(const std::string& text) {
  std::string s = text;
  // Without the cast, bytes from 128 up are negative where char is signed and would be blanked,
  // spoiling UTF-8 text.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return s;
}

std::string cut_at_control_char(const std::string& text) {
  auto it = std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  return std::string(text.begin(), it);
}

std::string pad_right(const std::string& text, int width) {
  // The size is compared as int, so a negative width returns the text unchanged and never reaches
  // the size_t conversion.
  return int(text.size()) >= width ? text : text + std::string(size_t(width) - text.size(), ' ');
}

std::string pad_left(const std::string& text, int width) {
  width = std::clamp(width, 0, 255);
  return int(text.size()) >= width ? text : std::string(size_t(width) - text.size(), ' ') + text;
}

std::string lower_ascii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower_ascii(a) == lower_ascii(b);
}

}  // namespace vz
