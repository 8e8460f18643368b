/*
 * Opens a watch on a temporary folder, changes files there and asks whether the watch fired. The
 * table test gives each kind of change a new folder and watch, so no row sees another's events.
 * The other tests take one watch through firing, rearming and closing, and try paths that cannot
 * be opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/util/folder_watch.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct change_case {
  const char* name;
  std::function<void(const testsupport::temp_folder&)> change;
  bool fires;
};

// The unnamed stream closes at the end of the statement, so the text has left its buffer before
// the caller asks fired().
void write(const std::string& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream(path, std::ios::binary | mode) << text;
}

}  // namespace

// Every way a file of the folder comes, goes or changes fires the watch; what happens in a
// subfolder does not.
TEST(folder_watch, changes_of_the_folders_files_fire_and_a_subfolders_do_not) {
  const change_case cases[] = {
      {"new file", [](auto& d) { write(d.file("new.csv"), "1,1\n"); }, true},
      {"written in place", [](auto& d) { write(d.file("grad.csv"), "2,2\n", std::ios::app); }, true},
      {"removed", [](auto& d) { fs::remove(d.file("grad.csv")); }, true},
      {"renamed over", [](auto& d) { fs::rename(d.file("sub/other.csv"), d.file("grad.csv")); }, true},
      {"touched", [](auto& d) { fs::last_write_time(d.file("grad.csv"), fs::file_time_type::clock::now()); }, true},
      {"read only", [](auto& d) { (void)testsupport::read_file(d.file("grad.csv")); }, false},
      {"subfolder file written", [](auto& d) { write(d.file("sub/other.csv"), "3,3\n", std::ios::app); }, false},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::temp_folder dir;
    fs::create_directory(dir.file("sub"));
    // Both files are made before open(); made later, they would be changes themselves.
    write(dir.file("grad.csv"), "1,1\n");
    write(dir.file("sub/other.csv"), "0,0\n");
    vz::folder_change_watch watch;
    ASSERT_TRUE(watch.open(dir.path()));
    // Shows that a true answer further down comes from the change and not from opening.
    EXPECT_FALSE(watch.fired());
    c.change(dir);
    EXPECT_EQ(watch.fired(), c.fires);
  }
}

TEST(folder_watch, rearming_forgets_the_changes_seen_and_later_ones_fire_again) {
  testsupport::temp_folder dir;
  vz::folder_change_watch watch;
  ASSERT_TRUE(watch.open(dir.path()));
  for (int i = 0; i < 200; ++i) write(dir.file("grad.csv"), std::to_string(i) + ",1\n");  // more than one read's worth
  EXPECT_TRUE(watch.fired());
  watch.rearm();
  // Events of the 200 writes that were still unread must go too; one left over would make this
  // true.
  EXPECT_FALSE(watch.fired());
  write(dir.file("grad.csv"), "5,5\n");
  EXPECT_TRUE(watch.fired());
  watch.close();
  // The watch reported true just before close(), so closing has to end that report.
  EXPECT_FALSE(watch.fired());
}

TEST(folder_watch, a_folder_that_cannot_be_watched_never_fires) {
  testsupport::temp_folder dir;
  write(dir.file("plain.txt"), "x");
  for (const std::string& path : {dir.file("missing"), dir.file("plain.txt"), std::string()}) {
    SCOPED_TRACE(path);
    vz::folder_change_watch watch;
    EXPECT_FALSE(watch.open(path));
    EXPECT_FALSE(watch.is_open());
    // In the plain.txt round this writes to the very path given to open(), and still nothing may
    // fire.
    write(dir.file("plain.txt"), "y");
    EXPECT_FALSE(watch.fired());
    watch.rearm();  // harmless
  }
}
