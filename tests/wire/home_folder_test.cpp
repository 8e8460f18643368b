// The folder rule the program and the library share: a read-only installation keeps its
// files in the user's data folder, never beside the executable.
#include <gtest/gtest.h>

#include "wire/home_folder.h"

using tessaro::home_folder_by_rule;
using tessaro::home_folder_facts;

TEST(home_folder, the_variable_then_a_writable_executable_folder_then_the_users_data_folder) {
  struct row {
    const char* what;
    home_folder_facts facts;
    const char* folder;
  };
  const row rows[] = {
      {"variable set", {"/srv/vz/", "/opt/vz/bin", true, "/home/u/.data", "/home/u"}, "/srv/vz"},
      {"writable executable folder", {"", "/home/u/vz/build", true, "/home/u/.data", "/home/u"}, "/home/u/vz/build"},
      {"read-only: XDG data folder", {"", "/usr/bin", false, "/home/u/.data/", "/home/u"}, "/home/u/.data/tool"},
      {"read-only, no XDG: ~/.local/share", {"", "/usr/bin", false, "", "/home/u/"}, "/home/u/.local/share/tool"},
      {"executable unknown", {"", "", true, "", "/home/u"}, "/home/u/.local/share/tool"},
      {"no home at all", {"", "/usr/bin", false, "", ""}, "/tmp/tool"},
  };
  for (const row& r : rows) EXPECT_EQ(home_folder_by_rule(r.facts, "tool"), r.folder) << r.what;
}
