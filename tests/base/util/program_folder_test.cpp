#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/util/program_folder.h"
#include "support/temp_folder.h"

TEST(program_folder, the_home_variable_wins_and_is_created) {
  testsupport::temp_folder dir;
  const std::string old = getenv("VODUDODUZ_HOME") ? getenv("VODUDODUZ_HOME") : "";
  std::string home = dir.path() + "/nested/home";
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  EXPECT_EQ(vz::exe_folder(), home + "/");
  EXPECT_TRUE(std::filesystem::is_directory(home));
  EXPECT_EQ(vz::program_file("global_params.ini"), home + "/global_params.ini");
  setenv("VODUDODUZ_HOME", old.c_str(), 1);
}

// The folder is asked many times a second and worked out once, but never kept past a
// change of the variable that decides it: each home in turn is answered, the first one
// again when it comes back.
TEST(program_folder, each_change_of_the_home_variable_is_followed) {
  testsupport::temp_folder dir;
  const char* was = getenv("VODUDODUZ_HOME");
  const std::string old = was ? was : "";
  const std::string homes[] = {dir.path() + "/a", dir.path() + "/b", dir.path() + "/a", dir.path() + "/c/d"};
  for (const std::string& home : homes) {
    SCOPED_TRACE(home);
    setenv("VODUDODUZ_HOME", home.c_str(), 1);
    EXPECT_EQ(vz::exe_folder(), home + "/");
    EXPECT_EQ(vz::exe_folder(), home + "/");
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_EQ(vz::program_file("x.txt"), home + "/x.txt");
  }
  if (was) setenv("VODUDODUZ_HOME", old.c_str(), 1);
  else unsetenv("VODUDODUZ_HOME");
}
