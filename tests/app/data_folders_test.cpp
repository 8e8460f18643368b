/*
 * Checks how program subfolders are created, cached and opened, each test working in a temporary
 * program folder. program_home redirects the environment variable and drops the folder cache, so
 * the lookups that follow resolve inside that folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/util/data_folders.h"
#include "app/util/open_hook.h"
#include "support/temp_folder.h"

namespace {
// Points the program folder at a fresh folder for one test.
class program_home {
 public:
  program_home() {
    old_ = getenv("VODUDODUZ_HOME") ? getenv("VODUDODUZ_HOME") : "";
    setenv("VODUDODUZ_HOME", dir.path().c_str(), 1);
    // The cache may still hold paths under the previous home, so it is dropped after each change
    // of the variable.
    vz::reset_folder_cache();
  }
  ~program_home() {
    // Runs before dir is destroyed, since members go after the destructor body.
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
  // The lambda refers to the local string opened, so the saved hook has to be put back before the
  // test returns.
  vz::open_document_hook() = [&](const std::string& p) { opened = p; };
  vz::open_program_folder("screenshots");
  vz::open_document_hook() = saved;
  EXPECT_EQ(opened, home.dir.path() + "/screenshots/");
}
