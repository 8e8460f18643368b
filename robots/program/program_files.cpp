/*
 * Handles the robot window's programs outside the window itself: file names, the list of named
 * scripts, comparison, cutting into device-file lines and a preview path. The functions keep no
 * state between calls and work only on their arguments and, for the scan, the folder on disk. The
 * checksum is a short fingerprint, while same_robot_items compares two item lists field by field.
 */
#include "robots/program/program_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>

#include "base/util/bytes.h"
#include "robots/motion/waypoint_language.h"

namespace vz {

namespace {
constexpr size_t kDigestBytes = 10000;
// 10000 / 11 rounds down to 909 items, so the digest holds whole items only and ends at 9999
// bytes.
constexpr size_t kDigestPerItem = 11;
constexpr const char* kNameMark = "@Name";

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}
}  // namespace

const char* const kRobotScriptExt = ".m";

std::string program_file_name(const std::string& chosen, const std::string& ext) {
  // A point in a folder name does not count: "runs.d/square" still gets its extension.
  const size_t slash = chosen.find_last_of('/');
  const std::string last = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  // Any point in the last part counts as an extension: "square" becomes "square.m", but
  // "square.v2" stays as it is.
  if (last.find('.') != std::string::npos) return chosen;
  return chosen + ext;
}

std::string script_display_name(const std::string& first_line) {
  const size_t at = first_line.find(kNameMark);
  if (at == std::string::npos) return {};
  return trimmed(first_line.substr(at + std::strlen(kNameMark)));
}

std::vector<robot_script_entry> scan_robot_scripts(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // Errors land in ec instead of being thrown, so a missing folder simply gives an empty list.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kRobotScriptExt && it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting keeps the numbers in the captions the same from scan
  // to scan.
  std::sort(files.begin(), files.end());
  std::vector<robot_script_entry> found;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first)) continue;
    if (first.find(kNameMark) == std::string::npos) continue;
    char number[8];
    // The number counts the named scripts found so far, so skipped files leave no gap. It wraps at
    // two digits: the 100th entry shows 00.
    std::snprintf(number, sizeof number, "%02d", int(found.size() + 1) % 100);
    found.push_back({" #" + std::string(number) + ": " + script_display_name(first), f});
  }
  return found;
}

uint16_t program_checksum(std::span<const tmove_program_item> items) {
  if (items.empty()) return 0;
  std::vector<uint8_t> digest;
  const size_t count = std::min(items.size(), kDigestBytes / kDigestPerItem);
  digest.reserve(count * kDigestPerItem);
  for (size_t i = 0; i < count; ++i) {
    const tmove_program_item& it = items[i];
    digest.push_back(it.kind);
    // Only the low 16 bits of a value enter the digest, low byte first, so 0x12345 and 0x2345 give
    // the same checksum.
    for (int32_t v : {value1(it), value2(it), value3(it)}) {
      digest.push_back(uint8_t(v));
      digest.push_back(uint8_t(v >> 8));
    }
    digest.insert(digest.end(), it.bytes24, it.bytes24 + 4);
  }
  return crc16_modbus_at(digest.data(), 0, int(digest.size()));
}

bool same_robot_items(std::span<const tmove_program_item> a, std::span<const tmove_program_item> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const tmove_program_item &x = a[i], &y = b[i];
    if (x.kind != y.kind || x.x != y.x || x.y != y.y || x.z != y.z || x.byte16 != y.byte16 || x.link != y.link ||
        std::memcmp(x.bytes24, y.bytes24, 4) != 0)
      return false;
  }
  return true;
}

tdevice_file script_program_file(std::span<const uint8_t> records) {
  tdevice_file file(kFileRobotProgram);
  for (size_t start = 0; start < records.size(); start += kScriptChunk) {
    // 100 bytes give lines of 40, 40 and 20; no records give a file without lines.
    const size_t length = std::min(kScriptChunk, records.size() - start);
    file.lines.emplace_back(records.begin() + start, records.begin() + start + length);
  }
  return file;
}

std::vector<tmove_program_item> odometry_preview_points(std::span<const tmove_program_item> items,
                                                        float distance_scale) {
  std::vector<tmove_program_item> points;
  // The position is summed unrounded and rounded only in the points, so errors do not build up:
  // three moves of 0.4 along x show 0, 1 and 1.
  double x = 0, y = 0, heading = 0;
  const auto point = [&](const tmove_program_item& of) {
    tmove_program_item p{};
    p.kind = of.kind;
    p.x = int32_t(std::lround(x));
    p.y = int32_t(std::lround(y));
    p.link = of.link;
    points.push_back(p);
  };
  for (const tmove_program_item& it : items) {
    if (it.kind != kMoveMotors && it.kind != kMoveAr) continue;
    if (points.empty()) point(it);
    // A turn changes only the heading, in degrees, yet still adds a point at the same place; n
    // moves therefore give n + 1 points.
    if (it.kind == kMoveAr) {
      heading += value1(it);
    } else {
      const int32_t ticks = ((value2(it) << 8) & kMaxMotorTicks) | left_low(it);
      // With 300 ticks and a scale of 100 the move is 3 units, at heading 90 from (0, 0) to (0,
      // 3). A scale of 0 gives no movement instead of a division by zero.
      const double d = distance_scale != 0 ? ticks / double(distance_scale) : 0;
      const double h = heading * std::numbers::pi / 180.0;
      x += d * std::cos(h);
      y += d * std::sin(h);
    }
    point(it);
  }
  return points;
}

}  // namespace vz
