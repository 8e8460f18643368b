// The tests' run folder: one folder per test run, a new one only after results were
// written and nobody asked for half an hour, and a tests folder the settings cannot move
// out of the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "bench/run_folder.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr double kT0 = 46000.5;
constexpr double kMinute = 1.0 / 1440;

}  // namespace

TEST(tests_run_folder, a_new_folder_needs_written_results_and_half_an_hour_without_requests) {
  testsupport::temp_folder dir;
  const std::string tests = dir.path() + "/";
  ttests_run_folder f;
  const std::string first = f.request(kT0, tests, "2026_12_15__0700");
  EXPECT_EQ(first, tests + "tests_2026_12_15__0700/");
  EXPECT_TRUE(std::filesystem::is_directory(first));
  struct step {
    double minutes_after_previous;
    bool written;
    const char* stamp;
    bool new_folder;
  };
  std::string current = first;
  double t = kT0;
  for (const step s : {step{45, false, "a", false},  // idle but nothing written
                       step{5, true, "b", false},    // written but asked again soon
                       step{31, false, "c", true},   // written before, then 31 idle minutes
                       step{31, false, "d", false}}) {  // the new run has written nothing yet
    t += s.minutes_after_previous * kMinute;
    if (s.written) f.results_written();
    const std::string got = f.request(t, tests, s.stamp);
    if (s.new_folder) {
      EXPECT_EQ(got, tests + "tests_" + s.stamp + "/");
      current = got;
    } else {
      EXPECT_EQ(got, current) << s.stamp;
    }
  }
  // A folder that cannot be made leaves the tests folder itself.
  ttests_run_folder blocked;
  const std::string file = dir.file("plain_file");
  std::FILE* out = std::fopen(file.c_str(), "w");
  std::fclose(out);
  EXPECT_EQ(blocked.request(kT0, file + "/", "x"), file + "/");
}

TEST(tests_run_folder, the_settings_name_only_a_folder_inside_the_program_folder) {
  testsupport::temp_folder home;
  const char* old = std::getenv("VODUDODUZ_HOME");
  const std::string saved = old ? old : "";
  setenv("VODUDODUZ_HOME", home.path().c_str(), 1);
  const std::string saved_name = gparams().test_folder;
  for (const char* name : {"results", "", "..", "../elsewhere", "a/b"}) {
    reset_folder_cache();
    gparams().test_folder = name;
    const std::string want = std::string(name) == "results" ? "results" : "tests";
    EXPECT_EQ(std::filesystem::path(tests_folder()).parent_path().filename().string(), want) << name;
    EXPECT_EQ(std::filesystem::path(tests_folder()).parent_path().parent_path(), std::filesystem::path(home.path()))
        << name;
  }
  gparams().test_folder = saved_name;
  if (old) setenv("VODUDODUZ_HOME", saved.c_str(), 1);
  else unsetenv("VODUDODUZ_HOME");
  reset_folder_cache();
}
