#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/util/data_folders.h"
#include "base/util/open_hook.h"
#include "support/temp_folder.h"

namespace {
// Points the program folder at a fresh folder for one test.
class program_home {
 public:
  program_home() {
    old_ = getenv("VODUDODUZ_HOME") ? getenv("VODUDODUZ_HOME") : "";
    setenv("VODUDODUZ_HOME", dir.path().c_str(), 1);
    vz::reset_folder_cache();
  }
  ~program_home() {
    setenv("VODUDODUZ_HOME", old_.c_str(), 1);
    vz::reset_folder_cache();
  }
  testsupport::temp_folder dir;

 private:
  std::string old_;
};
}  // namespace

TEST(data_folders, created_on_first_request_then_answered_from_the_cache) {
  program_home home;
  auto first = vz::program_subfolder_ex("logs");
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.path, home.dir.path() + "/logs/");
  EXPECT_TRUE(std::filesystem::is_directory(first.path));
  auto second = vz::program_subfolder_ex("logs");
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.path, first.path);
  EXPECT_EQ(vz::events_folder(), home.dir.path() + "/events/");
}

TEST(data_folders, a_folder_that_cannot_be_created_answers_the_program_folder) {
  program_home home;
  // A file where the folder should be stands for any refusal (root ignores permissions).
  std::ofstream(home.dir.file("logs")) << "not a folder";
  EXPECT_EQ(vz::program_subfolder("logs"), home.dir.path() + "/");
  std::filesystem::remove(home.dir.file("logs"));
  // Not cached: the next request creates it.
  EXPECT_EQ(vz::program_subfolder("logs"), home.dir.path() + "/logs/");
}

TEST(data_folders, opening_goes_through_the_hook) {
  program_home home;
  std::string opened;
  auto saved = vz::open_document_hook();
  vz::open_document_hook() = [&](const std::string& p) {
    opened = p;
    return true;
  };
  vz::open_program_folder("screenshots");
  vz::open_document_hook() = saved;
  EXPECT_EQ(opened, home.dir.path() + "/screenshots/");
}

TEST(data_folders, the_nine_menu_folders_open_and_are_created) {
  program_home home;
  std::vector<std::string> opened;
  auto saved = vz::open_document_hook();
  vz::open_document_hook() = [&](const std::string& p) {
    opened.push_back(p);
    return true;
  };
  for (int i = -1; i <= vz::kFolderMenuCount; ++i) vz::open_menu_folder(i);  // ends do nothing
  vz::open_document_hook() = saved;
  const char* expected[] = {"logs",        "floorplans", "screenshots",       "oscilloscope",      "power_monitor",
                            "radio_debug", "imu",        "movement_programs", "radio_freq_scanner"};
  ASSERT_EQ(opened.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(opened[i], home.dir.path() + "/" + expected[i] + "/");
    EXPECT_TRUE(std::filesystem::is_directory(opened[i]));
  }
}

namespace {
// Runs body with the effective user of "nobody", so that permissions count for a test
// run by root; the folder must be reachable by that user.
template <typename F>
bool as_unprivileged(F body) {
  if (geteuid() != 0) {
    body();
    return true;
  }
  if (seteuid(65534) != 0) return false;
  body();
  return seteuid(0) == 0;
}
}  // namespace

TEST(data_folders, a_read_only_program_folder_answers_itself) {
  program_home home;
  chmod(home.dir.path().c_str(), 0555);
  std::vector<vz::subfolder_answer> answers;
  const bool ran = as_unprivileged([&] {
    for (int i = 0; i < 2; ++i) answers.push_back(vz::program_subfolder_ex("logs"));
    answers.push_back({vz::tmp_folder(), false});
  });
  chmod(home.dir.path().c_str(), 0700);
  if (!ran) GTEST_SKIP() << "cannot drop privileges";
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& a : answers) {
    EXPECT_EQ(a.path, home.dir.path() + "/");
    EXPECT_FALSE(a.created);
  }
  EXPECT_FALSE(std::filesystem::exists(home.dir.path() + "/logs"));
  // Every request tries again: once writable, the folder is made.
  EXPECT_EQ(vz::logs_folder(), home.dir.path() + "/logs/");
}
