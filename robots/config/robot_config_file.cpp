/*
 * Turns an ordered list of typed items into text and back. Writing goes item by item through
 * item_line, while reading looks up each keyed item by name. A value may be held in another kind
 * than its item's type, so writing and comparing go through as_bool, as_int and single, and
 * set_value converts before it stores. path() throws on a bad name or folder; write_file lets that
 * through, and read_file turns it into a reason.
 */
#include "robots/config/robot_config_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/strings/short_text.h"
#include "base/util/data_folders.h"
#include "base/util/replace_file.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

// Applied after both values are rounded to float. From 16 up, neighbouring floats are at least
// 0.0000019 apart, so there any two unequal floats count as different; below 16 the closest
// neighbours count as equal.
constexpr double kFloatTolerance = 0.000001;

bool is_keyed(const trobot_config_file_item& item) { return item.type != config_comment; }

// Any held value read as each kind, so that an item whose value was assigned directly in
// another kind still writes and compares by its own kind.
bool as_bool(const robot_config_value& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int32_t>(&v)) return *i != 0;
  return std::get<double>(v) != 0.0;
}

double as_double(const robot_config_value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  return std::get<bool>(v) ? 1.0 : 0.0;
}

// Nothing for a float that is not finite or rounds beyond 32 bits.
std::optional<int32_t> as_int(const robot_config_value& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return int32_t(*b ? 1 : 0);
  const double d = std::get<double>(v);
  if (!std::isfinite(d)) return std::nullopt;
  // Halves go to the even integer in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
  // range is tested after rounding, so 2147483647.4 passes and 2147483647.5 does not; casting a
  // double out of range would be undefined.
  const double r = std::nearbyint(d);
  if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return int32_t(r);
}

float single(const robot_config_value& v) { return float(as_double(v)); }

// The value as the item's kind keeps it; nothing when it does not fit that kind.
std::optional<robot_config_value> as_kind(const robot_config_value& v, robot_config_type type) {
  switch (type) {
    case config_on_off:
      return robot_config_value(as_bool(v));
    case config_float: {
      // Written in single precision: a value beyond it would be written as no number.
      const double d = as_double(v);
      if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return std::nullopt;
      return robot_config_value(d);
    }
    case config_integer:
      if (auto i = as_int(v)) return robot_config_value(*i);
      return std::nullopt;
    case config_comment:
      break;
  }
  return v;
}

// Serves const and mutable lists alike: decltype takes the pointer type without evaluating
// front(), so an empty list just gives nullptr. Among duplicate names the first wins, so set_value
// and get_value reach only that one, while read_file goes through them all.
template <class Items>
auto* find_keyed(Items& items, std::string_view key) {
  decltype(&items.front()) found = nullptr;
  for (auto& item : items)
    if (is_keyed(item) && equal_ignoring_ascii_case(item.name, key)) {
      found = &item;
      break;
    }
  return found;
}

// An on/off item named beep gives "beep= 1" when on and "beep= n/d" without a value; read_file
// passes over the latter.
std::string item_line(const trobot_config_file_item& item) {
  if (item.type == config_comment) return item.name.empty() ? std::string() : "; " + item.name;
  std::string line = item.name + "= ";
  if (!item.has_value) return line + kConfigNoValue;
  switch (item.type) {
    case config_on_off:
      return line + (as_bool(item.value) ? "1" : "0");
    case config_float:
      return line + float_to_text(single(item.value), 2, false);
    default:
      return line + std::to_string(as_int(item.value).value_or(0));
  }
}

// A name that stays inside the folder it is joined to.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

[[noreturn]] void throw_file_error(std::errc code, const std::string& what) {
  throw std::system_error(std::make_error_code(code), what);
}

// Why the file cannot be read, or empty when it can.
std::string unreadable_reason(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before ec, because a missing file may set ec too and would then be reported with the
  // system's text instead of "missing".
  if (status.type() == std::filesystem::file_type::not_found) return "missing";
  if (ec) return ec.message();
  // Needs its own test, since opening a folder for reading can succeed on Linux.
  if (std::filesystem::is_directory(status)) return "a folder, not a file";
  // Cleared so that strerror cannot report an error left by an earlier call.
  errno = 0;
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return errno != 0 ? std::strerror(errno) : "cannot be opened";
  return {};
}

}  // namespace

trobot_config_file_item::trobot_config_file_item(std::string_view item_name, robot_config_type item_type)
    : name(cut_text_view(item_name)), type(item_type), value(int32_t(0)) {}

bool value_differs(const trobot_config_file_item& a, const trobot_config_file_item& b) {
  if (!equal_ignoring_ascii_case(a.name, b.name) || a.type != b.type) return false;
  if (!a.has_value || !b.has_value) return false;
  switch (a.type) {
    case config_on_off:
      return as_bool(a.value) != as_bool(b.value);
    case config_integer:
      return as_int(a.value) != as_int(b.value);
    case config_float:
      return std::fabs(double(single(a.value)) - double(single(b.value))) > kFloatTolerance;
    case config_comment:
      break;
  }
  return false;
}

trobot_config_file::trobot_config_file(std::string_view file_name) : file_name_(cut_text_view(file_name)) {}

trobot_config_file_item& trobot_config_file::add_item(std::string_view name, robot_config_type type) {
  if (type < config_comment || type > config_integer)
    throw std::invalid_argument("robot configuration item of unknown type " + std::to_string(int(type)));
  return items_.emplace_back(name, type);
}

std::string trobot_config_file::path() const {
  if (!plain_file_name(file_name_))
    throw_file_error(std::errc::invalid_argument, "\"" + file_name_ + "\" is not a file name of the config folder");
  // The folder helper falls back to the program folder when it cannot make the folder;
  // these files belong in "config" alone.
  const std::string folder = config_folder();
  const std::string_view own = "/config/";
  // The size test keeps the subtraction from wrapping around on a short path. A folder ending in
  // /data/config/ passes, one ending in /data/ is refused.
  if (folder.size() < own.size() || folder.compare(folder.size() - own.size(), own.size(), own) != 0)
    throw_file_error(std::errc::no_such_file_or_directory, "the config folder cannot be made");
  return folder + file_name_;
}

std::string trobot_config_file::file_text() const {
  std::string text;
  for (const auto& item : items_) text += item_line(item) + "\r\n";
  return text;
}

void trobot_config_file::write_file() const { replace_file(path(), file_text()); }

robot_config_read_result trobot_config_file::read_file() {
  robot_config_read_result result;
  std::string file;
  try {
    file = path();
  } catch (const std::system_error& e) {
    result.reason = e.what();
    return result;
  }
  result.reason = unreadable_reason(file);
  if (!result.reason.empty()) return result;

  const tlstring reader(file);
  result.read = true;
  for (auto& item : items_) {
    if (!is_keyed(item)) continue;
    bool found = false;
    robot_config_value v;
    if (item.type == config_float) {
      const float f = reader.get_float(item.name, found);
      // 0.1 in the file is held as about 0.1000000015, which item_line narrows to the same float
      // again.
      v = double(f);
    } else {
      const int32_t n = reader.get_int(item.name, found);
      v = item.type == config_on_off ? robot_config_value(n != 0) : robot_config_value(n);
    }
    if (found) {
      item.value = v;
      item.has_value = true;
      continue;
    }
    bool present = false;
    // A second lookup, as text, tells a key without a value from one with a bad value. Empty text
    // and n/d are no refusal and leave the item alone, so n/d in the file does not clear a value
    // set earlier.
    const std::string text(trim_below_33(reader.get_str(item.name, present)));
    if (text.empty() || text == kConfigNoValue) continue;
    result.refused.push_back(
        {item.name, text, item.type == config_float ? "not a number" : "not an integer"});
  }
  return result;
}

bool trobot_config_file::set_value(std::string_view key, const robot_config_value& value) {
  auto* item = find_keyed(items_, key);
  if (!item) return false;
  // Converted before anything is stored, so a refusal leaves the item whole. Given 2.5, an on/off
  // item takes true, an integer item 2 and a float item 2.5.
  auto kept = as_kind(value, item->type);
  if (!kept) return false;
  item->value = *kept;
  item->has_value = true;
  return true;
}

robot_config_value trobot_config_file::get_value(std::string_view key, bool& has_value) const {
  const auto* item = find_keyed(items_, key);
  has_value = item && item->has_value;
  return item ? item->value : robot_config_value(int32_t(0));
}

std::vector<std::string> trobot_config_file::differing_keys(const trobot_config_file& other) const {
  std::vector<std::string> keys;
  // Pairs are made by position, not by key: the lists "speed, gain" and "gain, speed" give no
  // differing keys, because value_differs counts a pair with unequal names as equal.
  const size_t n = std::min(items_.size(), other.items_.size());
  for (size_t i = 0; i < n; ++i)
    if (value_differs(items_[i], other.items_[i])) keys.push_back(items_[i].name);
  return keys;
}

bool trobot_config_file::files_differ(const trobot_config_file& other) const {
  return !differing_keys(other).empty();
}

}  // namespace vz
