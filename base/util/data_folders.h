// The program's data folders: one subfolder of the program folder per kind of data,
// created the first time anything asks for it. Callers ask by role, never build paths.
#pragma once

#include <string>
#include <string_view>

namespace vz {

struct subfolder_answer {
  std::string path;      // with a trailing '/'
  bool created = false;  // this call created the folder
};

// The subfolder's path (created when missing), or the program folder itself when it
// cannot be created. Answers are cached for a minute.
subfolder_answer program_subfolder_ex(const std::string& name);
std::string program_subfolder(const std::string& name);

// Opens the subfolder in the desktop's file browser (through the replaceable hook).
void open_program_folder(const std::string& name);

// The nine folders of the main window's folder items, in menu order: logs, floor plans,
// screenshots, oscilloscope, power monitor, radio debug, IMU, movement programs, radio
// frequencies scanner.
constexpr int kFolderMenuCount = 9;
const char* folder_menu_name(int index);
// Opens folder index of that list (creating it when missing); nothing outside 0..8.
// The main window's nine folder hooks call these.
void open_menu_folder(int index);

// Set when this run created "tmp" (the installation's first start) or "maps".
bool first_run();
bool maps_folder_created();

std::string logs_folder();
std::string debug_folder();
std::string events_folder();
std::string floorplans_folder();
std::string maps_folder();
std::string help_folder();
std::string map_build_folder();
std::string screenshots_folder();
std::string oscilloscope_folder();
std::string ai_track_log_folder();
std::string dump_folder();
std::string timings_folder();
std::string power_monitor_folder();
std::string radio_debug_folder();
std::string imu_folder();
std::string odo_folder();
std::string distances_folder();
std::string movement_programs_folder();
std::string radio_freq_scanner_folder();
std::string rovik_icons_folder();
std::string sniffer_folder();
std::string handover_log_folder();
std::string profiles_folder();
std::string actions_folder();
std::string config_folder();
std::string features_config_folder();
std::string defaults_folder();
std::string calibration_folder();
std::string tmp_folder();

// A name that stays inside its folder: not empty, no '/', '\\' or ':', no control
// character, not "." or "..". Names read from files or typed by the operator pass it
// before they are joined to a folder.
bool is_bare_file_name(std::string_view name);
// The folder (with its trailing '/') followed by the name; empty when the name is not bare.
std::string file_in_folder(const std::string& folder, std::string_view name);

// Forgets cached answers (tests that move the program folder).
void reset_folder_cache();

}  // namespace vz
