/*
 * Loads and saves the icon and device files as key lines. Both readers go through open_naming,
 * which refuses a missing file or an unusable name before any number is looked up, and then take
 * the numbers with a default for each. They fill a local record and hand it over last, so a
 * refused file leaves the caller's record as it was. Both writers build the whole text in memory
 * and leave the disk work and its error text to write_lines.
 */
#include "map/files/rovik_icon_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/settings/settings_readers.h"

namespace vz {

namespace {

constexpr int32_t kMinScale = 1, kMaxScale = 500;

// The found flag, not the value, decides on the fallback: a stored 0 stays 0, while a key that is
// not found gives the default.
int32_t read_int(const tlstring& file, std::string_view key, int32_t fallback) {
  bool found = false;
  const int32_t v = file.get_int(key, found);
  return found ? v : fallback;
}

// A key that is not found gives an empty string, which open_naming refuses in the same way as an
// empty name.
std::string read_name(const tlstring& file, std::string_view key) {
  bool found = false;
  const std::string v = file.get_str(key, found);
  return found ? std::string(trim_below_33(v)) : std::string();
}

bool write_lines(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << text;
  // Closing flushes the buffered text, so a write that fails only at that point still shows in the
  // check below.
  if (out) out.close();
  if (!out) {
    error = "Cannot write " + path;
    return false;
  }
  return true;
}

// Both files name another file of the icons folder: the file is read when it exists and
// names one inside the folder, else false with the reason.
bool open_naming(const std::string& path, std::string_view key, const std::string& what,
                 std::optional<tlstring>& file, std::string& name, std::string& error) {
  // With an error code the check does not throw; a path that cannot be examined counts as not
  // found.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "File not found: " + path;
    return false;
  }
  // The reader is built in the caller's optional so that the caller can take its numbers from the
  // same file afterwards.
  file.emplace(path);
  name = read_name(*file, key);
  if (name.empty()) {
    error = "No " + what + " named in " + path;
    return false;
  }
  if (!is_bare_file_name(name)) {
    error = "A " + what + " outside the icons folder in " + path + ": " + name;
    return false;
  }
  return true;
}

}  // namespace

bool read_rovik_icon_file(const std::string& path, rovik_icon_record& out, std::string& error) {
  std::optional<tlstring> file;
  rovik_icon_record r;
  if (!open_naming(path, "Image_file", "picture", file, r.image_file, error)) return false;
  // A stored scale of 0 becomes 1 and 900 becomes 500; a missing one becomes 100.
  r.scale = std::clamp(read_int(*file, "Scale", 100), kMinScale, kMaxScale);
  r.transparency = std::clamp(read_int(*file, "Transparency", 50), 0, 100);
  r.b1_x = read_int(*file, "B1_X", -1);
  r.b1_y = read_int(*file, "B1_Y", -1);
  r.b2_x = read_int(*file, "B2_X", -1);
  r.b2_y = read_int(*file, "B2_Y", -1);
  out = std::move(r);
  return true;
}

bool write_rovik_icon_file(const std::string& path, const rovik_icon_record& r, std::string& error) {
  std::string text;
  text += "Image_file= " + r.image_file + "\n";
  text += "Scale= " + std::to_string(r.scale) + "\n";
  text += "Transparency= " + std::to_string(r.transparency) + "\n";
  text += "B1_X= " + std::to_string(r.b1_x) + "\n";
  text += "B1_Y= " + std::to_string(r.b1_y) + "\n";
  text += "B2_X= " + std::to_string(r.b2_x) + "\n";
  text += "B2_Y= " + std::to_string(r.b2_y) + "\n";
  return write_lines(path, text, error);
}

bool read_rovik_device_file(const std::string& path, rovik_device_record& out, std::string& error) {
  std::optional<tlstring> file;
  rovik_device_record r;
  if (!open_naming(path, "Icon_file", "icon file", file, r.icon_file, error)) return false;
  r.b1 = read_int(*file, "B1", 255);
  r.b2 = read_int(*file, "B2", 255);
  out = std::move(r);
  return true;
}

bool write_rovik_device_file(const std::string& path, const rovik_device_record& r, std::string& error) {
  const std::string text =
      "Icon_file= " + r.icon_file + "\nB1= " + std::to_string(r.b1) + "\nB2= " + std::to_string(r.b2) + "\n";
  return write_lines(path, text, error);
}

}  // namespace vz
