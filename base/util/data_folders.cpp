/*
 * Turns folder names into paths below the program folder, creating folders on demand and
 * remembering the answers for a while. The named getters all lead to program_subfolder_ex, which
 * asks the cache, then the disk, then tries to create the folder. g_lock covers only the cache and
 * is released before any disk call, so a slow disk does not hold up callers whose answer is
 * cached. The getters for "maps" and "tmp" also record that this run created the folder.
 */
#include "base/util/data_folders.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/util/open_hook.h"
#include "base/util/program_folder.h"

namespace vz {

namespace {

using clock_type = std::chrono::steady_clock;
// Within this time a folder deleted from outside is still reported as present and is not created
// again.
constexpr auto kCacheLife = std::chrono::seconds(60);

struct cache_entry {
  std::string answer;
  clock_type::time_point stored;
};

std::mutex g_lock;
std::map<std::string, cache_entry> g_cache;
// Read and set outside g_lock, hence atomic.
std::atomic<bool> g_first_run{false};
std::atomic<bool> g_maps_created{false};

void store(const std::string& path) {
  std::lock_guard<std::mutex> g(g_lock);
  g_cache[path] = {path, clock_type::now()};
}

bool is_dir(const std::string& path) {
  std::error_code ec;
  // The error_code form does not throw on a failed test; the answer is then false, as for a
  // missing folder.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

// The name should be a single level, because create_directory does not create missing parents.
subfolder_answer program_subfolder_ex(const std::string& name) {
  const std::string base = exe_folder();
  const std::string path = base + name + "/";
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_cache.find(path);
    // Age is measured on the steady clock, so setting the system time neither extends nor ends an
    // entry's life.
    if (it != g_cache.end() && clock_type::now() - it->second.stored < kCacheLife)
      return {it->second.answer, false};
  }
  if (is_dir(path)) {
    store(path);
    return {path, false};
  }
  std::error_code ec;
  std::filesystem::create_directory(path, ec);  // a refusal shows as the folder missing
  if (is_dir(path)) {
    store(path);
    return {path, true};
  }
  // Not cached, so the next request tries to create it again.
  return {base, false};
}

std::string program_subfolder(const std::string& name) { return program_subfolder_ex(name).path; }

void open_program_folder(const std::string& name) { open_document(program_subfolder(name)); }

namespace {
// The position is the menu index, so 3 is "oscilloscope"; reordering changes what each menu item
// opens. A list shorter than kFolderMenuCount would still compile and leave null names at its end.
constexpr const char* kFolderMenu[kFolderMenuCount] = {
    "logs", "floorplans", "screenshots", "oscilloscope", "power_monitor",
    "radio_debug", "imu", "movement_programs", "radio_freq_scanner"};
}

const char* folder_menu_name(int index) {
  return index >= 0 && index < kFolderMenuCount ? kFolderMenu[index] : "";
}

void open_menu_folder(int index) {
  // Checked here as well, because the empty name that folder_menu_name gives for a bad index would
  // lead to the program folder itself.
  if (index >= 0 && index < kFolderMenuCount) open_program_folder(kFolderMenu[index]);
}

// Stays false until tmp_folder() has run and created the folder, so ask for that folder first;
// maps_folder_created() depends on maps_folder() in the same way.
bool first_run() { return g_first_run; }
bool maps_folder_created() { return g_maps_created; }

std::string maps_folder() {
  auto a = program_subfolder_ex("maps");
  // Only ever set, not assigned: the next call finds the folder and reports created as false,
  // which would wipe the flag.
  if (a.created) g_maps_created = true;
  return a.path;
}

std::string tmp_folder() {
  auto a = program_subfolder_ex("tmp");
  if (a.created) g_first_run = true;
  return a.path;
}

// Each getter asks anew instead of keeping its path, so a folder that has vanished is created
// again once its cache entry has expired.
#define VZ_FOLDER(getter, name) \
  std::string getter() { return program_subfolder(name); }
VZ_FOLDER(logs_folder, "logs")
VZ_FOLDER(debug_folder, "debug")
VZ_FOLDER(events_folder, "events")
VZ_FOLDER(floorplans_folder, "floorplans")
VZ_FOLDER(help_folder, "help")
VZ_FOLDER(map_build_folder, "map_build")
VZ_FOLDER(screenshots_folder, "screenshots")
VZ_FOLDER(oscilloscope_folder, "oscilloscope")
VZ_FOLDER(ai_track_log_folder, "ai_track_log")
VZ_FOLDER(dump_folder, "dump")
VZ_FOLDER(timings_folder, "timings")
VZ_FOLDER(power_monitor_folder, "power_monitor")
VZ_FOLDER(radio_debug_folder, "radio_debug")
VZ_FOLDER(imu_folder, "imu")
VZ_FOLDER(odo_folder, "odo")
VZ_FOLDER(distances_folder, "distances")
VZ_FOLDER(movement_programs_folder, "movement_programs")
VZ_FOLDER(radio_freq_scanner_folder, "radio_freq_scanner")
VZ_FOLDER(rovik_icons_folder, "rovik_icons")
VZ_FOLDER(sniffer_folder, "sniffer")
VZ_FOLDER(handover_log_folder, "handover_log")
VZ_FOLDER(profiles_folder, "profiles")
VZ_FOLDER(actions_folder, "actions")
VZ_FOLDER(config_folder, "config")
VZ_FOLDER(features_config_folder, "features_config")
VZ_FOLDER(defaults_folder, "defaults")
VZ_FOLDER(calibration_folder, "calibration")
#undef VZ_FOLDER

void reset_folder_cache() {
  // The two creation flags are left as they are.
  std::lock_guard<std::mutex> g(g_lock);
  g_cache.clear();
}

bool is_bare_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The cast matters where char is signed: bytes of UTF-8 letters would be negative there, count
  // as below 32 and make the name fail.
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

std::string file_in_folder(const std::string& folder, std::string_view name) {
  if (!is_bare_file_name(name)) return {};
  return folder + std::string(name);
}

}  // namespace vz
