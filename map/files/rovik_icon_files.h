// The stored pictures of mobile beacons, two small text files in the icons folder: an icon
// file "<name>.mif" holds one picture setting (the picture's file name, its scale and
// transparency and the two anchor pixels), and a device file "<address>.ini" tells which icon
// file a beacon (or a pair) shows. Both are lines of a key, "=", one space and the value;
// keys compare without case on reading. Every file name read from them, or typed by the
// operator, is a bare name inside the icons folder: a name that would lead elsewhere is
// refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/util/data_folders.h"

namespace vz {

struct rovik_icon_record {
  std::string image_file;  // the picture, inside the icons folder
  int32_t scale = 100;     // per cent
  int32_t transparency = 50;
  int32_t b1_x = -1, b1_y = -1, b2_x = -1, b2_y = -1;  // -1: not placed
};

struct rovik_device_record {
  std::string icon_file;
  int32_t b1 = 255, b2 = 255;  // 255: no beacon
};

// False with the reason when the file cannot be read, has no picture name or names one
// outside its folder. Missing numbers take their defaults; scale is held to 1..500 and
// transparency to 0..100.
bool read_rovik_icon_file(const std::string& path, rovik_icon_record& out, std::string& error);
bool write_rovik_icon_file(const std::string& path, const rovik_icon_record& record, std::string& error);

// False with the reason when the file cannot be read, names no icon file or one outside
// its folder. A missing address reads as 255.
bool read_rovik_device_file(const std::string& path, rovik_device_record& out, std::string& error);
bool write_rovik_device_file(const std::string& path, const rovik_device_record& record, std::string& error);

}  // namespace vz
