// Waypoint path files: the program text of the robot window, line by line, in the
// "movement_programs" folder of the program folder ("path_" + time stamp + ".mpr" as the
// proposed name, "last_used.mpr" for the path last sent to a robot). The names are plain
// file names: a name that would lead out of the folder is refused.
#pragma once

#include <string>
#include <vector>

namespace vz {

extern const char* const kWaypointPathExt;   // ".mpr"
extern const char* const kLastUsedPathName;  // "last_used.mpr"

// "path_" + the seconds time stamp + ".mpr".
std::string proposed_path_file_name();
// The operator's name with ".mpr" added when it holds no '.'.
std::string path_file_name(const std::string& chosen);

// The file's full path for a plain name; false with the reason for an empty name, "." or
// "..", or a name holding a '/' or a NUL.
bool waypoint_path_location(const std::string& name, std::string& path, std::string& error);
bool waypoint_path_exists(const std::string& name);

// Writes the lines (each ended by a line break), replacing the file as a whole; an existing
// file is kept unless overwrite is set.
bool save_waypoint_path(const std::string& name, const std::vector<std::string>& lines, bool overwrite,
                        std::string& error);
// Reads the lines back; line breaks of either kind ("\n", "\r\n").
bool load_waypoint_path(const std::string& name, std::vector<std::string>& lines, std::string& error);

// The same at a full path the operator chose in a file dialog (any folder); the robot
// window's script files use them as well.
bool save_lines_at(const std::string& path, const std::vector<std::string>& lines, bool overwrite,
                   std::string& error);
bool load_lines_at(const std::string& path, std::vector<std::string>& lines, std::string& error);

// The path uploaded last, kept as "last_used.mpr".
bool save_last_used_path(const std::vector<std::string>& lines, std::string& error);

}  // namespace vz
