/*
 * Saves and loads lists of text lines, either under a plain name in the movement programs folder
 * or at a full path. The functions that take a name first have waypoint_path_location check it and
 * build the path, then pass that path to save_lines_at or load_lines_at, so both routes share the
 * same reading and writing. A refused name or a failed read or write comes back as false with the
 * reason in error. Nothing is kept between calls.
 */
#include "robots/motion/waypoint_path_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/util/replace_file.h"

namespace vz {

const char* const kWaypointPathExt = ".mpr";
const char* const kLastUsedPathName = "last_used.mpr";

std::string proposed_path_file_name() { return "path_" + file_stamp_seconds() + kWaypointPathExt; }

std::string path_file_name(const std::string& chosen) { return add_ext_if_missing(chosen, kWaypointPathExt); }

bool waypoint_path_location(const std::string& name, std::string& path, std::string& error) {
  // A '/' would let the name lead to another folder, and a NUL would cut the path short once it
  // reaches the system as a C string.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    error = "not a file name in the movement programs folder: " + name;
    return false;
  }
  path = movement_programs_folder() + name;
  return true;
}

bool waypoint_path_exists(const std::string& name) {
  std::string path, error;
  std::error_code ec;
  return waypoint_path_location(name, path, error) && std::filesystem::exists(path, ec);
}

bool save_lines_at(const std::string& path, const std::vector<std::string>& lines, bool overwrite,
                   std::string& error) {
  std::error_code ec;
  if (!overwrite && std::filesystem::exists(path, ec)) {
    error = "file already exists: " + path;
    return false;
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  try {
    // replace_file reports a failure by throwing; it is turned into false and a text here, so
    // callers need no try block of their own.
    replace_file(path, text);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool load_lines_at(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "no such file: " + path;
    return false;
  }
  // Binary mode leaves the bytes as they are, so a "\r\n" break still has its '\r' when the loop
  // below strips it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // Lines gather in a local list first, so the caller's list stays as it was when the read fails
  // halfway.
  std::vector<std::string> read;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    read.push_back(line);
  }
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  lines = std::move(read);
  return true;
}

bool save_waypoint_path(const std::string& name, const std::vector<std::string>& lines, bool overwrite,
                        std::string& error) {
  std::string path;
  return waypoint_path_location(name, path, error) && save_lines_at(path, lines, overwrite, error);
}

bool load_waypoint_path(const std::string& name, std::vector<std::string>& lines, std::string& error) {
  std::string path;
  return waypoint_path_location(name, path, error) && load_lines_at(path, lines, error);
}

bool save_last_used_path(const std::vector<std::string>& lines, std::string& error) {
  return save_waypoint_path(kLastUsedPathName, lines, true, error);
}

}  // namespace vz
