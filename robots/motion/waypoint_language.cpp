/*
 * Translates between the lines of a robot program and its items, in both directions. For reading,
 * a line is trimmed, matched against the two forms without brackets, and otherwise cut into a head
 * and up to four fields, which read_form checks by the head's first letter. A program is read line
 * by line and stops at the first bad one, reporting its number, text and reason. For writing,
 * points have their own function because their label needs a position or a button number.
 */
#include "robots/motion/waypoint_language.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vz {

namespace {

// The length is kept in a single byte, so 255 is the longest source an item can record.
constexpr size_t kSourceMax = 255;
constexpr float kReadWeight = 0.5f;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Blanks and control characters at both ends go, as the editor's lines may carry them.
std::string_view trimmed(std::string_view s) {
  // The casts to uint8_t below matter where char is signed: bytes from 0x80 up, as in UTF-8 text,
  // would be negative there and be cut off as control characters.
  size_t b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= ' ') ++b;
  while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A whole decimal number with an optional sign that fits 32 bits.
std::optional<int32_t> whole_number(std::string_view s) {
  s = trimmed(s);
  bool negative = false;
  // One sign is taken off; a second one then fails as a non-digit.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
    // The limit is one above the largest int32 so that -2147483648 can be read; a positive
    // 2147483648 is refused after the loop. Testing at each digit also keeps v far from
    // overflowing 64 bits, however long the text.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return int32_t(v);
}

// A pause time in tenths of a second: "inf", or a non-negative decimal number with a point
// or a comma, rounded half to even as the robot window always did.
std::optional<int32_t> pause_tenths(std::string_view s) {
  s = trimmed(s);
  if (same_word(s, "inf")) return kPauseForever;
  std::string text;
  bool separator = false, digits = false;
  for (char c : s) {
    if (is_digit(c)) {
      digits = true;
      text += c;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
      // Both separators become a point for strtod, so "2,5" and "2.5" each give 25. A second
      // separator, a sign or an inner blank refuses the text.
      text += '.';
    } else {
      return std::nullopt;
    }
  }
  if (!digits || text.size() > 32) return std::nullopt;
  // An exact half goes to the even neighbour in the default rounding mode: 0.25 gives 2.5 and then
  // 2, while 0.75 gives 7.5 and then 8.
  const double tenths = std::nearbyint(std::strtod(text.c_str(), nullptr) * 10);
  if (tenths > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return int32_t(tenths);
}

// Empty text gives one empty field, and whatever follows a fourth comma is dropped: "1,2,3,4,5"
// gives 1 to 4. The fields are views into the caller's line and must not outlive it.
std::vector<std::string_view> split_fields(std::string_view args) {
  std::vector<std::string_view> fields;
  while (fields.size() < 4) {
    const size_t comma = args.find(',');
    fields.push_back(args.substr(0, comma));
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
  }
  return fields;
}

// Reads the numbered fields of one command and records why a field was refused. It holds
// references only, so the fields and the reason must outlive it.
struct field_reader {
  const std::vector<std::string_view>& fields;
  std::string& reason;

  // Field n (0-based) as a whole number; non_negative refuses values below 0.
  std::optional<int32_t> number(size_t n, bool non_negative) {
    const std::string which = "field " + std::to_string(n + 1);
    if (n >= fields.size()) return fail(which + " is missing");
    if (trimmed(fields[n]).empty()) return fail(which + " is empty");
    const auto v = whole_number(fields[n]);
    if (!v) return fail(which + " is not a whole number");
    if (non_negative && *v < 0) return fail(which + " must not be negative");
    return v;
  }
  // Returning nullopt lets each check set the reason and leave in one statement.
  std::nullopt_t fail(const std::string& why) {
    reason = why;
    return std::nullopt;
  }
};

std::string with_two_digits(int64_t n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string pause_time_text(int32_t v) {
  if (v == kPauseForever) return "inf";
  // Widened to 64 bits so that the smallest int32 can be negated. The sign is written separately
  // because -5 / 10 is 0 and "-0.5" would lose its minus.
  const int64_t t = v;
  const int64_t a = t < 0 ? -t : t;
  return (t < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

std::string pause_button_text(int32_t mask) {
  if (mask == kAnyButton) return "any";
  // The lowest set bit among the first eight wins: mask 6 has bits 1 and 2 and gives "2".
  for (int bit = 0; bit < 8; ++bit)
    if (mask & (1 << bit)) return std::to_string(bit + 1);
  return "0";
}

// A button number n: bit n-1; 0 and numbers beyond the mask's 32 bits give no bit.
int32_t button_mask(int32_t n) { return n >= 1 && n <= 32 ? int32_t(uint32_t(1) << (n - 1)) : 0; }

// Chooses the command by its first letter, in either case. For f, b, v, p and m the rest of the
// head is not checked, so "Fwd(10)" reads like "Forward(10)"; c and d need their full word. The
// item's kind and values are written only once the required fields have passed.
bool read_form(char first, std::string_view word, std::string_view head_rest, size_t head_size, const std::vector<std::string_view>& fields,
               const waypoint_read_options& options, tmove_program_item& item, std::string& reason) {
  field_reader f{fields, reason};
  switch (lower(first)) {
    case 'f':
    case 'b':
    case 'v':
    case 'c': {
      uint8_t kind = lower(first) == 'f' ? kMoveForward : lower(first) == 'b' ? kMoveBackward : kMoveV;
      if (lower(first) == 'c') {
        if (same_word(word, "Clockwise")) {
          kind = kMoveClockwise;
        } else if (same_word(word, "Counterclockwise")) {
          kind = kMoveCounterclockwise;
        } else {
          reason = "expected Clockwise or Counterclockwise";
          return false;
        }
      }
      // The kind tells forward from backward and clockwise from counterclockwise, so the amount
      // itself may not be negative.
      const auto v = f.number(0, true);
      if (!v) return false;
      item.kind = kind;
      value1(item) = *v;
      return true;
    }
    case 'p': {
      if (fields.empty() || trimmed(fields[0]).empty()) {
        reason = "the pause has no time";
        return false;
      }
      const auto t = pause_tenths(fields[0]);
      if (!t) {
        reason = "the pause time is not inf or a number of seconds";
        return false;
      }
      item.kind = kMovePause;
      value1(item) = *t;
      // The button is optional, and one that cannot be read is ignored instead of failing the
      // line. "P(2.5,3)" gives 25 tenths and mask 4.
      if (fields.size() > 1) {
        if (same_word(trimmed(fields[1]), "any")) {
          value2(item) = kAnyButton;
        } else if (const auto n = whole_number(fields[1]); n && *n >= 0) {
          value2(item) = button_mask(*n);
        }
      }
      return true;
    }
    case 'w':
    case 'm': {
      // A longer head than "W" must end in the point's number ("W07", not "Wx").
      if (lower(first) == 'w' && head_size > 1) {
        const std::string_view n = trimmed(head_rest);
        if (n.empty() || !std::all_of(n.begin(), n.end(), is_digit)) {
          reason = "the point's number is not a whole number";
          return false;
        }
      }
      // The number in the head is not stored as the point's index; only the fields supply values.
      // Coordinates may be negative.
      const auto x = f.number(0, false);
      if (!x) return false;
      const auto y = f.number(1, false);
      if (!y) return false;
      item.kind = kMovePoint;
      value1(item) = *x;
      value2(item) = *y;
      // A third field that is missing or not a whole number is no error; the value set by
      // waypoint_init stays.
      if (fields.size() > 2)
        if (const auto z = whole_number(fields[2])) value3(item) = *z;
      return true;
    }
    case 'd': {
      if (!same_word(word, "dp")) {
        reason = "expected dp";
        return false;
      }
      const auto lt = f.number(0, true);
      if (!lt) return false;
      const auto rt = f.number(1, true);
      if (!rt) return false;
      const auto lp = f.number(2, false);
      if (!lp) return false;
      const auto rp = f.number(3, false);
      if (!rp) return false;
      // Beyond 23 bits a count would run into the flag bit; beyond a signed byte a power
      // would come back with the other sign.
      if (*lt > kMaxMotorTicks || *rt > kMaxMotorTicks) {
        reason = "a tick count is above " + std::to_string(kMaxMotorTicks);
        return false;
      }
      if (*lp < -128 || *lp > 127 || *rp < -128 || *rp > 127) {
        reason = "a power is outside -128..127";
        return false;
      }
      item.kind = kMoveMotors;
      // Each count is split: its low byte goes here and the rest into value2 or value3 beside a
      // flag, while both powers share value1. For dp(1000,1000,-50,50), 1000 leaves 232 here and 3
      // above; the powers give 50 * 256 + 206 = 13006, since -50 is 206 as a byte.
      left_low(item) = uint8_t(*lt & 0xFF);
      right_low(item) = uint8_t(*rt & 0xFF);
      value1(item) = ((*rp << 8) & 0xFFFF) | (*lp & 0xFF);
      value2(item) = (*lt >> 8) | (options.use_pid ? kUsePidFlag : 0);
      value3(item) = (*rt >> 8) | (options.stop_same_time ? kStopSameTimeFlag : 0);
      extra_flag(item) = 1;
      return true;
    }
    default:
      reason = "unknown command";
      return false;
  }
}

}  // namespace

std::string item_source(const tmove_program_item& item) {
  // The stored length is capped at the array's size, so a damaged length byte cannot read past it.
  return std::string(reinterpret_cast<const char*>(item.rest), std::min<size_t>(item.byte44, sizeof item.rest));
}

void set_item_source(tmove_program_item& item, std::string_view text) {
  // Longer text is cut at 255 bytes. The array must hold at least that many, or the copy would
  // overrun it and the fill length below would wrap around.
  const size_t n = std::min(text.size(), kSourceMax);
  item.byte44 = uint8_t(n);
  std::memcpy(item.rest, text.data(), n);
  // Clears what an earlier, longer source may have left behind.
  std::memset(item.rest + n, 0, sizeof item.rest - n);
}

std::string waypoint_item_text(const tmove_program_item& item) {
  const auto n = [](int32_t v) { return std::to_string(v); };
  switch (item.kind) {
    case kMoveForward:
      return "Forward(" + n(value1(item)) + ")";
    case kMoveBackward:
      return "Backward(" + n(value1(item)) + ")";
    case kMoveClockwise:
      return "Clockwise(" + n(value1(item)) + ")";
    case kMoveCounterclockwise:
      return "Counterclockwise(" + n(value1(item)) + ")";
    case kMovePause:
      // A zero mask means no button was given, so the second field is left out.
      if (value2(item) == 0) return "P(" + pause_time_text(value1(item)) + ")";
      return "P(" + pause_time_text(value1(item)) + "," + pause_button_text(value2(item)) + ")";
    case kMoveV:
      return "V(" + n(value1(item)) + ")";
    case kMoveG:
      // Value 1 is the run-forever mark, which is shown as its own line and not as a command.
      return value1(item) == 1 ? "" : "G(" + n(value1(item)) + ")";
    case kMoveMotors: {
      // Rejoins the count from its two parts; the 23-bit mask drops the option flag. With 3 and
      // 232 this gives 768 + 232 = 1000.
      const int32_t left = int32_t(((uint32_t(value2(item)) << 8) & 0x7FFFFF) | left_low(item));
      const int32_t right = int32_t(((uint32_t(value3(item)) << 8) & 0x7FFFFF) | right_low(item));
      // The cast to a signed byte brings the sign back: 206 becomes -50.
      const int8_t left_power = int8_t(value1(item) & 0xFF), right_power = int8_t((value1(item) >> 8) & 0xFF);
      return "dp(" + n(left) + "," + n(right) + "," + n(left_power) + "," + n(right_power) + ")";
    }
    case kMoveAr:
      return "ar(" + n(value1(item)) + "," + n(value3(item)) + ")";
    default:
      // Points and returns end here too; their text is made elsewhere.
      return "";
  }
}

std::string waypoint_point_text(const tmove_program_item& item, int32_t index) {
  // A button index of 0 or more takes precedence over the position: button 4 gives "M05", and an
  // item without a button at position 0 gives "W01".
  const int32_t b = button_index(item);
  const std::string head = b >= 0 ? "M" + with_two_digits(int64_t(b) + 1) : "W" + with_two_digits(int64_t(index) + 1);
  return head + "(" + std::to_string(value1(item)) + "," + std::to_string(value2(item)) + "," +
         std::to_string(value3(item)) + ")";
}

waypoint_line_reading read_waypoint_line(std::string_view line, const waypoint_read_options& options) {
  waypoint_line_reading r;
  const std::string_view s = trimmed(line);
  // Empty lines and single characters are passed over without an error.
  if (s.size() <= 1) {
    r.kind = waypoint_line_kind::skipped;
    return r;
  }
  if (same_word(s, "Run forever")) {
    // No item is made here; read_waypoint_program adds one after the last line.
    r.kind = waypoint_line_kind::run_forever;
    return r;
  }
  tmove_program_item& item = r.item;
  waypoint_init(item);
  // Marks the item as bound to no button, so a point is written back with "W".
  button_index(item) = -1;
  item.value = kReadWeight;
  // Stored before the line is parsed, so an accepted item carries its trimmed line as typed.
  set_item_source(item, s);

  // The program text shows a path's return to its start as "Return" (and the demonstration
  // path writes it too), so the line reads back as that step.
  if (same_word(s, "Return")) {
    r.kind = waypoint_line_kind::item;
    item.kind = kMoveReturn;
    return r;
  }
  const size_t open = s.find('(');
  const size_t close = s.find(')');
  // The first bracket of each sort counts, and text after the closing one is ignored.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    r.reason = open == std::string_view::npos ? "no opening bracket" : "no closing bracket after the opening one";
    // The source is already in the item, so a refused line resets it and hands back nothing half
    // filled.
    r.item = tmove_program_item{};
    return r;
  }
  const std::string_view head = s.substr(0, open);
  const std::string_view args = s.substr(open + 1, close - open - 1);

  const char first = s[0];
  // Starts at 1 because the first character selects the command, letter or not. For "(5)" the head
  // is empty, and the min calls below keep substr from starting beyond its end, which would throw.
  size_t word_end = 1;
  while (word_end < head.size() && is_letter(head[word_end])) ++word_end;
  const std::string_view word = head.substr(0, std::min(word_end, head.size()));
  const std::string_view head_rest = head.substr(std::min(word_end, head.size()));

  if (read_form(first, word, head_rest, head.size(), split_fields(args), options, item, r.reason)) {
    r.kind = waypoint_line_kind::item;
    r.reason.clear();
  } else {
    r.item = tmove_program_item{};
  }
  return r;
}

waypoint_program_reading read_waypoint_program(const std::vector<std::string>& lines, uint8_t start,
                                               const waypoint_read_options& options) {
  waypoint_program_reading p;
  for (size_t i = 0; i < lines.size(); ++i) {
    waypoint_line_reading r = read_waypoint_line(lines[i], options);
    switch (r.kind) {
      case waypoint_line_kind::skipped:
        break;
      case waypoint_line_kind::run_forever:
        // The line may stand anywhere, and repeating it changes nothing.
        p.run_forever = true;
        break;
      case waypoint_line_kind::item:
        start_index(r.item) = start;
        p.items.push_back(r.item);
        break;
      case waypoint_line_kind::invalid:
        p.ok = false;
        // Counted from 1, with skipped lines included, so it matches the line in the editor.
        p.failed_line = int32_t(i + 1);
        p.failed_text = lines[i];
        p.reason = r.reason;
        // Items read before the bad line stay in the result, so the caller must test ok before
        // using them.
        return p;
    }
  }
  // The mark goes behind the last item wherever its line stood. A text holding nothing else gives
  // a program of this one item.
  if (p.run_forever) {
    tmove_program_item endless{};
    endless.kind = kMoveG;
    value1(endless) = 1;
    button_index(endless) = 0;
    start_index(endless) = start;
    p.items.push_back(endless);
  }
  return p;
}

}  // namespace vz
