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
