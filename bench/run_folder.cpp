/*
 * Decides where test results go: it checks the configured folder name, builds the tests folder
 * path from it and keeps one run folder inside that until a new run begins. The run state is a
 * single static object shared by all callers, and results_written() on it is what allows a later
 * request to open a new run.
 */
#include "bench/run_folder.h"

#include <filesystem>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"

namespace vz {

std::string ttests_run_folder::request(double now, const std::string& tests_folder, const std::string& stamp) {
  // Measured before last_request_ is overwritten, since each request restarts the idle time. With
  // results written and the last request at 10:00, one at 10:20 keeps the folder and one at 10:31
  // opens a new one.
  const bool idle = now - last_request_ > kIdleDays;
  last_request_ = now;
  if (have_ && !(written_ && idle)) return path_;
  have_ = true;
  written_ = false;
  const std::string path = tests_folder + "tests_" + stamp + "/";
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The directory itself is checked rather than the creation result, so a folder that already
  // exists is accepted. The fallback is remembered too and is not retried within the run.
  path_ = std::filesystem::is_directory(path, ec) ? path : tests_folder;
  return path_;
}

ttests_run_folder& tests_run_folder_state() {
  static ttests_run_folder state;
  return state;
}

bool plain_folder_name(const std::string& name) {
  // The explicit length of 3 keeps the null character in the set; without it the string would end
  // after the backslash.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

tests_folder_entry enter_tests_folder_name(const std::string& name) {
  if (!plain_folder_name(name)) {
    events_logger().log_event("TEST RESULTS", "tests folder \"" + name + "\" refused: not one folder name");
    return tests_folder_entry::refused;
  }
  if (name == gparams().test_folder) return tests_folder_entry::unchanged;
  gparams().test_folder = name;
  write_settings_file();
  return tests_folder_entry::changed;
}

std::string tests_folder() {
  std::string name = gparams().test_folder;
  if (!plain_folder_name(name)) name = "tests";
  return program_subfolder(name);
}

std::string tests_run_folder() {
  // The folder and stamp are worked out on every call but used only when a run begins, so a
  // changed tests folder takes effect with the next run.
  return tests_run_folder_state().request(now_local_days(), tests_folder(), file_stamp_minutes());
}

}  // namespace vz
