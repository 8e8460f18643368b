#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_folder.h"
#include "tessaro/core/library.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The library's and the program's files go to folders of this run.
  testsupport::temp_folder home;
  setenv("TESSARO_HOME", home.path().c_str(), 1);
  const std::string program_home = home.path() + "/program";
  setenv("VODUDODUZ_HOME", program_home.c_str(), 1);
  tessaro::library_init();
  int rc = RUN_ALL_TESTS();
  tessaro::library_unload();
  return rc;
}
