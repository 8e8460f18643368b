// Reading and writing global_params.ini: one "key= value" line per setting with CR LF ends,
// no sections; the writer emits every key in the table's order, the loader applies each
// key's rule to what the reader finds.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_merge.h"
#include "base/settings/settings_readers.h"
#include "base/settings/settings_writer.h"
#include "base/strings/short_text.h"
#include "base/util/replace_file.h"

namespace vz {

namespace {

// Changes only A to Z, whatever the locale; bytes of 128 and above pass unchanged, so UTF-8 text
// stays intact.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// pass for a control character.
bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

bool has_control(std::string_view s) {
  for (char c : s)
    if (is_control(c)) return true;
  return false;
}

// `words` is a list separated by bars. With "a|b|c" the loop compares a, then b, then c, whose
// missing bar ends it; an empty list matches nothing.
bool is_word_of(std::string_view value, std::string_view words) {
  while (!words.empty()) {
    size_t bar = words.find('|');
    if (words.substr(0, bar) == value) return true;
    if (bar == std::string_view::npos) break;
    words.remove_prefix(bar + 1);
  }
  return false;
}

// ---- loading ----

// A text value as the file holds it: trimmed, and refused (nothing) when it holds a control
// character, so that a value never carries one into the next write.
std::optional<std::string> read_text(const tlstring& r, std::string_view key) {
  bool found = false;
  std::string raw = r.get_str(key, found);
  // A missing key gives nothing, while a key with an empty value gives an empty string;
  // load_text_key needs the difference.
  if (!found) return std::nullopt;
  std::string_view v = trim_below_33(raw);
  if (has_control(v)) return std::nullopt;
  return std::string(v);
}

// range_above leaves out the lower bound itself: with bounds 0 and 10, a 0 is refused under
// range_above and accepted under range.
bool within(const key_descriptor& k, double v) {
  if (k.rule == key_rule::range_above) return v > k.lo && v <= k.hi;
  return v >= k.lo && v <= k.hi;  // false for a NaN
}

// Narrowing keeps only the low bits, so 300 stored in a u8 field would become 44. The rules in
// load_integer_key have to bound the value beforehand.
void store_integer_kind(global_params& p, const key_descriptor& k, int64_t v) {
  switch (k.kind) {
    case key_kind::u8: key_value<uint8_t>(p, k) = uint8_t(uint64_t(v)); break;
    case key_kind::u16: key_value<uint16_t>(p, k) = uint16_t(uint64_t(v)); break;
    case key_kind::i32: key_value<int32_t>(p, k) = int32_t(v); break;
    case key_kind::boolean: key_value<bool>(p, k) = v != 0; break;
    default: break;
  }
}

bool in_bounds(const key_descriptor& k, int64_t v) { return v >= int64_t(k.lo) && v <= int64_t(k.hi); }

// `notes` may be null, in which case the refusal goes unreported. The text looks like
// "udp_modem_1_port= 70000".
void note_refused(settings_load_notes* notes, std::string_view key, int64_t v) {
  if (notes) notes->refused.push_back(std::string(key) + "= " + std::to_string(v));
}

// Runs in two stages: the first switch holds the rules that act even when the key is absent, the
// second sees only values that were found. A refused value returns before the store, so the field
// keeps what it had, normally the default.
void load_integer_key(global_params& p, const tlstring& r, const key_descriptor& k, settings_load_notes* notes) {
  bool found = false;
  int64_t v = r.get_int(k.name, found);
  switch (k.rule) {
    case key_rule::udp_list: return;  // read with the list
    case key_rule::extrapolation:
      // An absent key stores 0 here instead of leaving the default, and any non-zero value becomes
      // 1.
      key_value<int32_t>(p, k) = found && v != 0 ? 1 : 0;
      return;
    default: break;
  }
  if (!found) return;
  switch (k.rule) {
    case key_rule::range:
    case key_rule::range_above:
      if (!within(k, double(v))) return;
      break;
    case key_rule::port:
    case key_rule::size:
      if (!in_bounds(k, v)) {
        note_refused(notes, k.name, v);
        return;
      }
      break;
    case key_rule::clamp: v = std::clamp(v, int64_t(k.lo), int64_t(k.hi)); break;
    // Too large a value falls back to 100, not to the upper limit: 1000 stays 1000, 1001 becomes
    // 100, and 0 becomes 1.
    case key_rule::dots_timeout: v = v < 1 ? 1 : v > 1000 ? 100 : v; break;
    // Only records that the file held an offset; the value itself is still stored below.
    case key_rule::view_shift: p.map_view_shift_stored = true; break;
    default: break;
  }
  store_integer_kind(p, k, v);
}

void load_float_key(global_params& p, const tlstring& r, const key_descriptor& k) {
  bool found = false;
  float v = r.get_float(k.name, found);
  float& field = key_value<float>(p, k);
  // A centre needs both coordinates, so a missing y takes back the flag that x raised. This works
  // only while x stands before y in the key table; the other way round, x would raise the flag
  // again.
  if (k.rule == key_rule::view_centre_y && !found) p.map_view_centre_stored = false;
  // A NaN must stop here, because clamping would let it through to the field.
  if (!found || std::isnan(v)) return;
  switch (k.rule) {
    case key_rule::range:
    case key_rule::range_above:
      // The widened value meets the bounds: 0.1f lies a hair above 0.1 and passes.
      if (!within(k, double(v))) return;
      break;
    case key_rule::clamp: v = float(std::clamp(double(v), k.lo, k.hi)); break;
    case key_rule::view_centre_x: p.map_view_centre_stored = true; break;
    default: break;
  }
  field = v;
}

// A refused text leaves the field as it was. Rules other than trimmed_nonempty and choice accept
// an empty value, which then replaces the default.
void load_text_key(global_params& p, const tlstring& r, const key_descriptor& k) {
  auto v = read_text(r, k.name);
  if (!v) return;
  switch (k.rule) {
    case key_rule::trimmed_nonempty:
      if (v->empty()) return;
      break;
    case key_rule::choice:
      *v = lower_ascii(*v);
      // The value is already in lower case here and is stored that way, so the words in the key
      // table have to be lower case to match at all.
      if (!is_word_of(*v, k.words)) return;
      break;
    default: break;
  }
  key_value<std::string>(p, k) = std::move(*v);
}

// Indexes start at 0 and keys at 1: index 0 with "_ip" gives "udp_modem_1_ip".
std::string modem_key(int index, const char* field) {
  return "udp_modem_" + std::to_string(index + 1) + field;
}

// Fills the list from the numbered keys when the file has a count, otherwise from the single
// address, and leaves every repair of count and selection to the normalising at the end.
void load_udp_modem_list(global_params& p, const tlstring& r, settings_load_notes* notes) {
  bool found = false;
  int32_t count = r.get_int("udp_modems_count", found);
  if (found) {
    // Only the upper end is cut, which keeps the loop inside the array: 40 is read as 32. A count
    // of 0 or less skips the loop, and normalising then builds one entry from udp_modem_ip and
    // udp_modem_port.
    p.udp_modems_count = std::min(count, int32_t(kUdpModemsMax));
    for (int i = 0; i < p.udp_modems_count; ++i) {
      auto& e = p.udp_modems[size_t(i)];
      // The entry is reset before its keys are read, so a missing key cannot leave an older value
      // behind. The address starts empty, not at the default one.
      e = {udp_modem_default_name(i), "", kUdpModemDefaultPort};
      if (auto name = read_text(r, modem_key(i, "_name"))) e.name = *name;
      if (auto ip = read_text(r, modem_key(i, "_ip"))) e.ip = *ip;
      const std::string port_key = modem_key(i, "_port");
      int32_t port = r.get_int(port_key, found);
      // A port outside 1..65535 is noted and leaves the default 49300; an absent port leaves the
      // same default without a note.
      if (found && port >= 1 && port <= 65535) {
        e.port = port;
      } else if (found) {
        note_refused(notes, port_key, port);
      }
    }
    int32_t sel = r.get_int("udp_modem_sel", found);
    if (found) p.udp_modem_sel = sel;
  } else {
    // A file without a count becomes a one-entry list. The address and port are taken as they
    // stand now, so values from the file count only if their keys were loaded before this group.
    p.udp_modems[0] = {udp_modem_default_name(0), p.udp_modem_ip, p.udp_modem_port};
    p.udp_modems_count = 1;
    p.udp_modem_sel = 0;
  }
  p.normalize_udp_modem_list();
}

// Keys count from 1 and slots from 0, so action_timer_interval_3 fills index 2. Zero and negative
// values are passed over and leave the slot alone. The hook is called once, after both tables are
// complete, even if the file held no override.
void load_timer_overrides(global_params& p, const tlstring& r) {
  auto read = [&r](const std::string& key, int32_t& slot) {
    bool found = false;
    int32_t v = r.get_int(key, found);
    if (found && v > 0) slot = v;
  };
  for (int n = 1; n <= kActionTimerCount; ++n)
    read("action_timer_interval_" + std::to_string(n), p.action_timer_interval[size_t(n - 1)]);
  for (int n = 1; n <= kTimerSubscriberCount; ++n)
    read("timer_subscriber_timer_" + std::to_string(n), p.timer_subscriber_timer[size_t(n - 1)]);
  apply_timer_overrides(p);
}

std::string device_key(int address, const char* suffix) {
  return "device" + std::to_string(address) + "_" + suffix;
}

void load_address_records(global_params& p, const tlstring& r) {
  bool found = false;
  for (int a = 0; a < kAddressCount; ++a) {
    auto& rec = p.rovik_settings[size_t(a)];
    int32_t colour = r.get_int(device_key(a, "rovik_color"), found);
    if (found) rec.colour = colour;
    // Has to follow the colour read directly, because `found` is reused by the next keys.
    rec.colour_loaded = found;
    if (auto name = read_text(r, device_key(a, "rovik_name"))) rec.name = *name;
    int32_t visible = r.get_int(device_key(a, "rovik_track_visible"), found);
    if (found) rec.track_visible = visible != 0;
    float f = r.get_float(device_key(a, "gyro_zero_x"), found);
    if (found) rec.gyro_zero_x = f;
    f = r.get_float(device_key(a, "gyro_zero_y"), found);
    if (found) rec.gyro_zero_y = f;
    f = r.get_float(device_key(a, "gyro_zero_z"), found);
    if (found) rec.gyro_zero_z = f;
    f = r.get_float(device_key(a, "gyro_zero_time"), found);
    if (found) rec.gyro_zero_time = double(f);
    // The time alone decides whether the three zero offsets count. write_address_records writes
    // all four only while this flag is set, so offsets without a time disappear at the next save.
    rec.gyro_zero_valid = rec.gyro_zero_time != 0;
    int32_t abs_on = r.get_int(device_key(a, "abs_calibration"), found);
    if (found) rec.abs_calibration = abs_on != 0;
    int32_t window = r.get_int(device_key(a, "abs_calibration_sliding_window"), found);
    if (found) rec.sliding_window = window;
  }
  for (int a = 0; a < kAddressCount; ++a) {
    auto& rec = p.robot_settings[size_t(a)];
    int32_t colour = r.get_int("robot" + std::to_string(a) + "_robot_color", found);
    // Unlike colour_loaded above, `loaded` is only ever raised here, so an absent key does not
    // clear it.
    if (found) {
      rec.colour = colour;
      rec.loaded = true;
    }
  }
}

// ---- writing ----

class line_writer {
 public:
  std::string text;

  // The longest 64-bit number takes 20 characters with its sign, so 24 are enough and the result
  // code needs no check. to_chars adds no terminator, hence the length taken from the returned
  // pointer.
  void number(std::string_view key, int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    line(key, std::string_view(buf, size_t(res.ptr - buf)));
  }

  void boolean(std::string_view key, bool v) { line(key, v ? "1" : "0"); }

  // Fixed decimals and a point whatever the locale; a NaN is written as 0.
  void decimal(std::string_view key, double v, int decimals) {
    if (std::isnan(v)) v = 0;
    // The largest double has 309 digits before the point in fixed notation; with a sign and the
    // point, 89 characters remain for decimals.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, decimals);
    line(key, std::string_view(buf, size_t(res.ptr - buf)));
  }

  // A text value ends at its first control character, so that no value can start a line of
  // its own; the whole line is cut to 255 characters.
  void text_line(std::string_view key, std::string_view v) {
    // Cutting at the first control character turns "ab", a line feed and "cd" into "ab", so "cd"
    // cannot be read back as a line of its own.
    for (size_t i = 0; i < v.size(); ++i)
      if (is_control(v[i])) {
        v = v.substr(0, i);
        break;
      }
    // The key and the "= " use up part of the limit: a key of 10 characters leaves 243 for the
    // value. The comparison comes first because the subtraction is unsigned and would wrap to a
    // huge number for an overlong key.
    const size_t room = kSettingsTextMax > key.size() + 2 ? kSettingsTextMax - key.size() - 2 : 0;
    line(key, cut_text_view(v, room));
  }

 private:
  void line(std::string_view key, std::string_view value) {
    text += key;
    text += "= ";
    text += value;
    text += "\r\n";
  }
};

// The settings are const here and cannot be normalised, so the loop checks the array size itself
// against a count that is too high.
void write_udp_modem_entries(const global_params& p, line_writer& w) {
  for (int i = 0; i < p.udp_modems_count && i < kUdpModemsMax; ++i) {
    const auto& e = p.udp_modems[size_t(i)];
    w.text_line(modem_key(i, "_name"), e.name);
    w.text_line(modem_key(i, "_ip"), e.ip);
    w.number(modem_key(i, "_port"), e.port);
  }
}

// Leaves out zeros, since an absent key already reads back as no override on a fresh object.
void write_timer_overrides(const global_params& p, line_writer& w) {
  for (int n = 1; n <= kActionTimerCount; ++n)
    if (int32_t v = p.action_timer_interval[size_t(n - 1)]; v != 0)
      w.number("action_timer_interval_" + std::to_string(n), v);
  for (int n = 1; n <= kTimerSubscriberCount; ++n)
    if (int32_t v = p.timer_subscriber_timer[size_t(n - 1)]; v != 0)
      w.number("timer_subscriber_timer_" + std::to_string(n), v);
}

// Only what differs from a record's defaults is written.
void write_address_records(const global_params& p, line_writer& w) {
  for (int a = 0; a < kAddressCount; ++a) {
    const auto& rec = p.rovik_settings[size_t(a)];
    if (rec.colour != kDeviceDefaultColour) w.number(device_key(a, "rovik_color"), rec.colour);
    if (!rec.name.empty()) w.text_line(device_key(a, "rovik_name"), rec.name);
    if (!rec.track_visible) w.boolean(device_key(a, "rovik_track_visible"), false);
    if (rec.gyro_zero_valid) {
      w.decimal(device_key(a, "gyro_zero_x"), rec.gyro_zero_x, 2);
      w.decimal(device_key(a, "gyro_zero_y"), rec.gyro_zero_y, 2);
      w.decimal(device_key(a, "gyro_zero_z"), rec.gyro_zero_z, 2);
      w.decimal(device_key(a, "gyro_zero_time"), rec.gyro_zero_time, 2);
    }
    // Both lines are written as soon as either value differs from its default: calibration off
    // with a window of 12 gives 0 and 12.
    if (rec.abs_calibration || rec.sliding_window != kSlidingWindowDefault) {
      w.boolean(device_key(a, "abs_calibration"), rec.abs_calibration);
      w.number(device_key(a, "abs_calibration_sliding_window"), rec.sliding_window);
    }
  }
  for (int a = 0; a < kAddressCount; ++a)
    if (int32_t c = p.robot_settings[size_t(a)].colour; c != kDeviceDefaultColour)
      w.number("robot" + std::to_string(a) + "_robot_color", c);
}

// The kind selects the field's type, which has to match the one the field was declared with. A
// group entry stands for a whole block of lines, written at its place in the table.
void write_key(const global_params& p, const key_descriptor& k, line_writer& w) {
  switch (k.kind) {
    case key_kind::u8: w.number(k.name, key_value<uint8_t>(p, k)); break;
    case key_kind::u16: w.number(k.name, key_value<uint16_t>(p, k)); break;
    case key_kind::i32: w.number(k.name, key_value<int32_t>(p, k)); break;
    case key_kind::boolean: w.boolean(k.name, key_value<bool>(p, k)); break;
    case key_kind::f32:
      // Without a stored centre both keys stay out of the file, so the next load finds no centre
      // either and the flag remains off.
      if ((k.rule == key_rule::view_centre_x || k.rule == key_rule::view_centre_y) && !p.map_view_centre_stored)
        break;
      w.decimal(k.name, key_value<float>(p, k), k.decimals);
      break;
    case key_kind::text: w.text_line(k.name, key_value<std::string>(p, k)); break;
    case key_kind::group:
      if (k.rule == key_rule::udp_modem_entries) write_udp_modem_entries(p, w);
      if (k.rule == key_rule::timer_overrides) write_timer_overrides(p, w);
      if (k.rule == key_rule::address_records) write_address_records(p, w);
      break;
  }
}

// A file that is there but holds no line naming a setting (binary garbage, a file this
// user may not read) gives nothing; the program itself always writes every flat key.
bool holds_settings(const std::string& path, const tlstring& r) {
  // Without this test a file that may not be read would yield no lines, look blank and pass for an
  // empty settings file.
  if (::access(path.c_str(), R_OK) != 0) return false;
  // A file that is empty or holds only blank lines is accepted: it is no garbage, and the defaults
  // simply remain.
  bool blank = true;
  for (const auto& line : r.lines()) {
    if (!trim_below_33(line).empty()) blank = false;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = lower_ascii(trim_below_33(std::string_view(line).substr(0, eq)));
    // One known key is enough. Table entries with an empty name are skipped, so a line is not
    // matched against them.
    for (const auto& k : settings_keys())
      if (*k.name && name == k.name) return true;
  }
  return blank;
}

}  // namespace

// Applies the keys in table order, on which the modem list and the view centre depend. Keys that
// are absent or refused mostly leave `p` as it came in, so the caller should pass an object
// holding the defaults.
bool load_global_params(global_params& p, const std::string& path, bool first_start, settings_load_notes* notes) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  tlstring r(path);
  // The check for a spoilt file runs only for a caller that takes notes. It comes before any key
  // is applied, so `p` is untouched, and the answer is still true because the file does exist.
  if (notes && !holds_settings(path, r)) {
    notes->unreadable = true;
    return true;
  }
  for (const auto& k : settings_keys()) {
    switch (k.kind) {
      case key_kind::f32: load_float_key(p, r, k); break;
      case key_kind::text: load_text_key(p, r, k); break;
      case key_kind::group:
        if (k.rule == key_rule::udp_modem_entries) load_udp_modem_list(p, r, notes);
        if (k.rule == key_rule::timer_overrides) load_timer_overrides(p, r);
        if (k.rule == key_rule::address_records) load_address_records(p, r);
        break;
      default: load_integer_key(p, r, k, notes); break;
    }
  }
  // The reader is done with the file before the first-start rewrite below may replace it.
  r.close();
  if (first_start && !p.apply_default_after_update) {
    p.apply_default_after_update = true;
    write_settings_file(p, path);
  }
  return true;
}

std::string global_params_text(const global_params& p) {
  line_writer w;
  w.text.reserve(32 * 1024);
  for (const auto& k : settings_keys()) write_key(p, k, w);
  // The text is a member of a local object, so without the move it would be copied on return.
  return std::move(w.text);
}

namespace {

void write_settings_text(const std::string& path, const std::string& text) {
  // Saved on every click that changes a setting: the GUI thread must not wait on the disk.
  replace_file(path, text, file_flush::behind, settings_flush_failed);
}

// `key` is trimmed and in lower case, for finding a setting; `line` keeps the original spelling
// without its line end, for comparing and writing back.
struct settings_line {
  std::string key, line;
};

// The "key= value" lines of a settings text, each with its key as the loader reads it.
std::vector<settings_line> settings_lines(const std::string& text) {
  std::vector<settings_line> out;
  // A last line without a line feed ends at the text's end; `at` then lies one past it and stops
  // the loop.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Dropping the CR makes lines from CR LF and plain LF texts compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = lower_ascii(trim_below_33(std::string_view(line).substr(0, eq)));
    if (!key.empty()) out.push_back({std::move(key), std::move(line)});
  }
  return out;
}

// The first of several lines with the same key wins. The pointer refers into `lines` and holds
// only while that vector lives unchanged.
const settings_line* find_line(const std::vector<settings_line>& lines, const std::string& key) {
  for (const settings_line& l : lines)
    if (l.key == key) return &l;
  return nullptr;
}

// Reads the bytes as they are, because the view compares whole file texts. A file that cannot be
// opened gives an empty text, which save() treats as holding no settings.
std::string file_text_now(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The object's address decides: only the program's own settings go through the view and its
// merging, while any other object is written out whole.
void save_global_params(const global_params& p, const std::string& path) {
  if (&p == &gparams()) program_settings_view().save(p, path);
  else write_settings_text(path, global_params_text(p));
}

// Merges three texts: `base` is what this copy last had, `ours` what it has now, `file` what is on
// disk. With a= 1 and b= 1 in base, a= 2 and b= 1 in ours, and a= 1 and b= 3 in the file, the
// result is a= 2 and b= 3. The order follows `ours`.
std::string merge_settings_text(const std::string& base, const std::string& ours, const std::string& file) {
  const std::vector<settings_line> b = settings_lines(base), o = settings_lines(ours), f = settings_lines(file);
  std::string out;
  const auto put = [&](const std::string& line) {
    out += line;
    out += "\r\n";
  };
  for (const settings_line& l : o) {
    const settings_line* was = find_line(b, l.key);
    if (was && was->line == l.line) {
      // A setting unchanged here but gone from the file stays out, so a removal made by the other
      // copy is kept.
      if (const settings_line* theirs = find_line(f, l.key)) put(theirs->line);
    } else {
      put(l.line);
    }
  }
  // Lines only the file knows are carried over. A key in `base` but not in `ours` was dropped by
  // this copy, such as a timer override set back to 0, and must not return from the file.
  for (const settings_line& l : f)
    if (!find_line(o, l.key) && !find_line(b, l.key)) put(l.line);
  return out;
}

bool settings_file_view::load(global_params& p, const std::string& path, bool first_start,
                              settings_load_notes* notes) {
  // Cleared first, so that a missing, spoilt or failing load leaves nothing to merge against and
  // the next save writes this copy's text whole.
  path_.clear();
  const bool existed = load_global_params(p, path, first_start, notes);
  if (existed && !(notes && notes->unreadable)) {
    path_ = path;
    // Read only after loading, because a first start may have rewritten the file meanwhile.
    file_text_ = file_text_now(path);
    // Holds the settings as this copy would write them, not as the file spells them; otherwise a
    // mere difference in formatting would look like a change made here.
    own_text_ = global_params_text(p);
  }
  return existed;
}

void settings_file_view::save(const global_params& p, const std::string& path) {
  const std::string ours = global_params_text(p);
  std::string text = ours;
  // Merging needs the remembered state of this very file. After a load that found none, path_ is
  // empty and the text is written as it is.
  if (path_ == path) {
    // Another copy of the program saved since: the settings this copy left alone keep its
    // lines. A file that holds no setting now (spoilt meanwhile) gets this copy's text.
    const std::string now = file_text_now(path);
    if (now != file_text_ && !settings_lines(now).empty()) {
      text = merge_settings_text(own_text_, ours, now);
      if (text != ours)
        events_logger().log_event("SETTINGS",
                                  "another copy of the program saved meanwhile: only this copy's changes replace its settings");
    }
  }
  // Written before the view's fields change, so that a write that throws leaves the view
  // describing the earlier state.
  write_settings_text(path, text);
  path_ = path;
  file_text_ = text;
  own_text_ = ours;
}

// Load and save have to share this one view, since the save compares against what the load
// remembered.
settings_file_view& program_settings_view() {
  static settings_file_view view;
  return view;
}

}  // namespace vz
