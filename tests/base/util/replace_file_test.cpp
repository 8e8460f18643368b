// Replacing a file whole: a reader sees the old text or the new one, never a part, whether
// the flush to disk comes before the rename or is left to the flushing thread.
#include "base/util/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "support/held_disk.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Gives the entries in whatever order the directory iterator yields, so a comparison with a whole
// vector is dependable only while one name is expected. The tests use it that way: a single
// expected name also proves that no temporary file stayed beside the target.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Counts through Linux's /proc. The iterator's own descriptor is in the count each time, so only
// the difference between two calls means anything.
size_t open_descriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct flush_case {
  const char* name;
  vz::file_flush flush;
};
const flush_case both_flushes[] = {{"before_rename", vz::file_flush::before_rename},
                                   {"behind", vz::file_flush::behind}};

TEST(replace_file, a_burst_of_replacements_ends_with_the_last_text_and_leaves_nothing_open) {
  for (const flush_case& c : both_flushes) {
    SCOPED_TRACE(c.name);
    testsupport::temp_folder home;
    const std::string path = home.file("settings.ini");
    vz::replace_file(path, "first\r\n", c.flush);
    vz::settle_file_flushes();
    // The baseline comes after one finished save, so whatever the first save opens for good is
    // already counted and only a leak per save would show.
    const size_t open_before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
      const std::string text = "value= " + std::to_string(i) + "\r\n";
      vz::replace_file(path, text, c.flush);
      // Readers see each text as soon as the call returns.
      ASSERT_EQ(testsupport::read_file(path), text);
    }
    // Flushes left behind may still hold files open, so both checks below must wait for them.
    vz::settle_file_flushes();
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(open_descriptors(), open_before);
  }
}

TEST(replace_file, a_replacement_that_cannot_land_throws_and_keeps_no_temporary_file) {
  for (const flush_case& c : both_flushes) {
    SCOPED_TRACE(c.name);
    testsupport::temp_folder home;
    const std::string path = home.file("taken");
    fs::create_directory(path);  // a folder holds the name: the rename must fail
    const size_t open_before = open_descriptors();
    try {
      vz::replace_file(path, "text", c.flush);
      FAIL() << "no throw";
    } catch (const std::system_error& e) {
      // The text has to name the target path, not only carry the system's error.
      EXPECT_NE(std::string(e.what()).find("cannot replace " + path), std::string::npos) << e.what();
    }
    vz::settle_file_flushes();
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(open_descriptors(), open_before);
  }
}

TEST(replace_file, a_save_neither_waits_on_the_disk_nor_frees_the_replaced_file_on_the_writers_thread) {
  testsupport::temp_folder home;
  const std::string path = home.file("map.ini");
  vz::replace_file(path, "old text\r\n");
  vz::settle_file_flushes();
  struct stat old_file {};
  // The old file's identity is taken before the second save: after the rename the path leads to
  // the new file.
  ASSERT_EQ(::stat(path.c_str(), &old_file), 0);
  // The hold starts only once the first save has settled, so the flush it catches belongs to the
  // second one.
  testsupport::held_disk disk;
  // The default save: renamed at once, flushed behind.
  vz::replace_file(path, "new text\r\n");
  EXPECT_EQ(testsupport::read_file(path), "new text\r\n");
  ASSERT_TRUE(disk.wait_for_held_flush()) << "no flush left behind";
  EXPECT_EQ(disk.on_writer_thread(), 0);
  // The replaced file outlives the writer's call while the flush waits: freeing its blocks
  // is the flusher's.
  EXPECT_TRUE(testsupport::file_still_there(old_file, home.path()));
  // The held flush has to be let go before settling, which waits for it to finish. Only then can
  // the old file be expected gone.
  disk.release();
  vz::settle_file_flushes();
  EXPECT_FALSE(testsupport::file_still_there(old_file, home.path()));
  EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"map.ini"});
}

TEST(replace_file, a_flush_left_behind_that_fails_is_told_to_the_writer_or_else_to_the_programs_teller) {
  struct told_case {
    const char* name;
    bool own_teller;
  };
  for (const told_case c :
       {told_case{"the writer's teller", true}, told_case{"the program's teller", false}}) {
    SCOPED_TRACE(c.name);
    testsupport::temp_folder home;
    const std::string path = home.file("floor1_last.dsf");
    // A failure may be told on the flushing thread, so both lists are filled under this lock.
    std::mutex m;
    std::vector<std::string> own, program;
    vz::flush_failure_teller() = [&](const std::string& what) {
      std::lock_guard<std::mutex> l(m);
      program.push_back(what);
    };
    vz::flush_failure mine;
    if (c.own_teller)
      mine = [&](const std::string& what) {
        std::lock_guard<std::mutex> l(m);
        own.push_back(what);
      };
    {
      testsupport::held_disk disk(EIO);
      vz::replace_file(path, "text", vz::file_flush::behind, mine);
      disk.release();
    }
    // The program's teller is process-wide and captures this round's locals by reference, so it
    // must be cleared before they go out of scope.
    vz::flush_failure_teller() = nullptr;
    const std::vector<std::string> expected = {"cannot flush " + path + ": " + std::strerror(EIO)};
    // Whole lists are compared, so the failure must be told exactly once and to one side only: a
    // writer with its own teller keeps the program's teller silent.
    EXPECT_EQ(own, c.own_teller ? expected : std::vector<std::string>{});
    EXPECT_EQ(program, c.own_teller ? std::vector<std::string>{} : expected);
    // The text stands: only its way to the disk failed.
    EXPECT_EQ(testsupport::read_file(path), "text");
  }
}

}  // namespace
