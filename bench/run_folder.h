// The run folder of the device tests: the result files and pictures of one test run go
// into a folder tests_<stamp> inside the tests folder. A run starts with the first request
// after the program starts, and again when results were written since the last run began
// and nobody asked for the folder for more than half an hour.
#pragma once

#include <string>

namespace vz {

class ttests_run_folder {
 public:
  static constexpr double kIdleDays = 1.0 / 48;  // 30 minutes

  // The run's folder (with a trailing '/'), made in tests_folder when a new run begins;
  // tests_folder itself when the folder cannot be made. now is a day-based date-time,
  // stamp the file-name stamp of now to the minute.
  std::string request(double now, const std::string& tests_folder, const std::string& stamp);
  // A bench wrote results into the current run.
  void results_written() { written_ = true; }

 private:
  bool have_ = false, written_ = false;
  double last_request_ = 0;
  std::string path_;
};

// The program's one run folder, in the tests folder the settings name.
std::string tests_run_folder();
ttests_run_folder& tests_run_folder_state();

// A tests folder name the settings may hold: one plain folder name (not empty, "." or "..",
// without a separator).
bool plain_folder_name(const std::string& name);

// A tests folder name the operator entered on a bench: one plain folder name different from
// the settings' is stored there and in the settings file (changed); anything else that is not
// a plain folder name is refused and journalled, and the settings keep theirs.
enum class tests_folder_entry { refused, unchanged, changed };
tests_folder_entry enter_tests_folder_name(const std::string& name);

// The tests folder: the settings' folder name inside the program folder. A name that is
// not one plain folder name (empty, "." or "..", holding a separator) counts as "tests",
// so that the settings file cannot send results elsewhere.
std::string tests_folder();

}  // namespace vz
