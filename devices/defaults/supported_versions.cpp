/*
 * Keeps a table of minimum firmware versions by device key and compares device versions with it.
 * The constructor reads the table from its file, or fills it from built-in rows and writes that
 * file when no usable row was found. Queries turn type, variant and hardware into a key, look up
 * the row and compare, after first mapping some major-7 versions to lower minors. A device without
 * a row is never below minimum and never lifted.
 */
#include "devices/defaults/supported_versions.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/settings/settings_readers.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

// Equals 48 + 2000 * 2, so type 48 with variant 2 reaches the same row through the general key
// formula.
constexpr int32_t kRhuKey = 4048;

struct builtin_row {
  int32_t key;
  const char* text;
};

// The last digit of each text is the build: "8.651" means major 8, minor 65, build 1.
constexpr builtin_row kBuiltinRows[] = {
    {1024, "8.400"}, {24, "7.200"}, {48, "8.651"}, {4048, "8.660"}, {46, "8.400"}, {54, "8.400"},
    {2054, "8.400"}, {22, "7.200"}, {23, "7.200"}, {30, "7.200"},  {31, "7.200"}, {36, "7.200"},
    {32, "8.400"},   {42, "8.430"}, {43, "8.400"}, {56, "8.469"},  {57, "8.638"}, {44, "8.400"},
    {45, "8.400"},   {58, "8.400"}, {59, "8.400"}, {50, "7.784"},  {55, "7.000"}, {51, "7.400"},
    {52, "7.400"},   {53, "7.400"}, {37, "7.080"}, {41, "7.080"},  {47, "7.080"}, {12, "4.040"},
    {10, "3.040"},   {38, "6.004"}, {39, "6.004"}, {49, "6.004"}};

// The major-7 rule: a minor of 10 to 19 counts 10 less.
firmware_version reduced(firmware_version v, bool& applied) {
  // 7.15 build 3 becomes 7.05 build 3, while 7.20 stays as it is. applied lets the caller add the
  // 10 back later.
  applied = v.major == 7 && v.minor >= 10 && v.minor <= 19;
  if (applied) v.minor = uint8_t(v.minor - 10);
  return v;
}

// The key of a row name that the writer writes: Min_version_for_RHU or
// Min_version_for_device<decimal key>; none for any other name.
std::optional<int32_t> row_key(std::string_view name) {
  name = trim_below_33(name);
  if (equal_ignoring_ascii_case(name, "Min_version_for_RHU")) return kRhuKey;
  constexpr std::string_view prefix = "Min_version_for_device";
  // A name that is just the prefix has no key digits and is refused. Names match in any letter
  // case.
  if (name.size() <= prefix.size() || !equal_ignoring_ascii_case(name.substr(0, prefix.size()), prefix))
    return std::nullopt;
  const auto key = parse_settings_integer(name.substr(prefix.size()));
  if (!key || *key < 0 || *key > 0xFFFF) return std::nullopt;
  return int32_t(*key);
}

}  // namespace

int compare_versions(const firmware_version& a, const firmware_version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  // Only the low four bits of the build count, so builds 0x13 and 0x03 compare as equal.
  const int ab = a.build & 0x0F, bb = b.build & 0x0F;
  return ab == bb ? 0 : (ab < bb ? -1 : 1);
}

std::string version_row_name(int32_t key) {
  return key == kRhuKey ? "Min_version_for_RHU" : "Min_version_for_device" + std::to_string(key);
}

tdevice_supported_versions::tdevice_supported_versions(std::string file) : file_(std::move(file)) {
  read_table();
  // A file that exists but yields no row also lands here and is overwritten. The flag goes back to
  // false, so minimum_for gives nothing from built-in rows during this run.
  if (rows_.empty()) {
    from_file_ = false;
    write_table();
  }
  set_version_ = kSetVersion;
}

std::string tdevice_supported_versions::version_text(const firmware_version& v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%02u%u", unsigned(v.major), unsigned(v.minor), unsigned(v.build));
  return buf;
}

bool tdevice_supported_versions::parse_version_text(const std::string& text, firmware_version& v) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  const auto major = parse_settings_integer(trim_below_33(std::string_view(text).substr(0, dot)));
  const auto rest = parse_settings_integer(trim_below_33(std::string_view(text).substr(dot + 1)));
  // The limit of 2559 keeps the minor within a byte: 2559 / 10 is 255, build 9. The digits are
  // read as one number, so "8.651" gives 65 and 1, but "8.4" gives minor 0, build 4. On failure v
  // is left untouched.
  if (!major || !rest || *major < 0 || *rest < 0 || *rest > 2559) return false;
  v.major = uint8_t(*major);
  v.minor = uint8_t(*rest / 10);
  v.build = uint8_t(*rest % 10);
  return true;
}

void tdevice_supported_versions::read_table() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_, ec)) return;
  from_file_ = true;
  // Every row name the writer writes is read back, in file order; a repeated key keeps
  // its first line.
  const tlstring reader(file_);
  for (const auto& line : reader.lines()) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const auto key = row_key(std::string_view(line).substr(0, eq));
    if (!key || find_row(*key)) continue;
    const std::string value(trim_below_33(std::string_view(line).substr(eq + 1)));
    // A line with an empty value adds no row, so a later line with the same key can still supply
    // it.
    if (!value.empty()) add_row(*key, value);
  }
}

void tdevice_supported_versions::write_table() {
  rows_.clear();
  set_version_ = kSetVersion;
  for (const auto& row : kBuiltinRows) add_row(row.key, row.text);
  std::string text = "Version= " + version_text(set_version_) + "\n";
  for (const auto& row : rows_) text += version_row_name(row.key) + "= " + row.text + "\n";
  // If the file can't be opened the built-in rows still serve from memory.
  if (FILE* f = std::fopen(file_.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void tdevice_supported_versions::add_row(int32_t key, const std::string& text) {
  tdevice_version_item item;
  item.key = key;
  item.text = text.substr(0, 255);
  // The result is ignored: text that doesn't parse still makes a row, with the item's initial
  // version.
  parse_version_text(item.text, item.version);
  rows_.push_back(std::move(item));
}

// The pointer leads into rows_, so adding or clearing rows makes it invalid.
const tdevice_version_item* tdevice_supported_versions::find_row(int32_t key) const {
  for (const auto& row : rows_)
    if (row.key == key) return &row;
  return nullptr;
}

int32_t tdevice_supported_versions::version_key(uint8_t type_code, uint8_t variant, uint8_t hardware) const {
  // The special row applies only while the table has it; otherwise the device falls back to key
  // 48. Elsewhere the formula holds, e.g. type 54 with variant 1 gives 2054.
  if (type_code == 48 && variant == 0 && hardware >= 0x20 && hardware <= 0x3F && find_row(kRhuKey)) return kRhuKey;
  return int32_t(type_code) + 2000 * int32_t(variant);
}

bool tdevice_supported_versions::in_supported_range(const tdevice_version_item& row,
                                                    const firmware_version& v) const {
  // Both ends are included: a version equal to the minimum or to the set version is in range.
  return compare_versions(row.version, v) <= 0 && compare_versions(v, set_version_) <= 0;
}

bool tdevice_supported_versions::is_below_minimum(const firmware_version& v, uint8_t type_code, uint8_t variant,
                                                  uint8_t hardware) const {
  const auto* row = find_row(version_key(type_code, variant, hardware));
  if (!row) return false;
  bool applied = false;
  return compare_versions(reduced(v, applied), row->version) < 0;
}

void tdevice_supported_versions::lift_to_set_version(firmware_version& v, uint8_t type_code, uint8_t variant,
                                                     uint8_t hardware) const {
  const auto* found = find_row(version_key(type_code, variant, hardware));
  if (!found) return;
  // Works on a copy, so the fixed 7.20 minimum for type 36 with hardware 0 doesn't alter the
  // shared table.
  tdevice_version_item row = *found;
  if (type_code == 36 && hardware == 0) row.version = {7, 20, 0};
  bool applied = false;
  const firmware_version compared = reduced(v, applied);
  if (!in_supported_range(row, compared)) return;
  v = set_version_;
  // Undoes the major-7 shift on the result. With a minimum of 7.08, a device at 7.18 is compared
  // as 7.08, and if lifted it gets the set version with its minor raised by 10.
  if (applied) v.minor = uint8_t(v.minor + 10);
}

bool tdevice_supported_versions::minimum_for(uint8_t type_code, uint8_t variant, uint8_t hardware,
                                             firmware_version& out) const {
  // out is written only on success, so callers must check the result before using it.
  if (!from_file_) return false;
  const auto* row = find_row(version_key(type_code, variant, hardware));
  if (!row) return false;
  out = row->version;
  return true;
}

}  // namespace vz
