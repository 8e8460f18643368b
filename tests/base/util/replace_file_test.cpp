// Replacing a file whole: a reader sees the old text or the new one, never a part, whether
// the flush to disk comes before the rename or is left to the flushing thread.
#include "base/util/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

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
    const size_t open_before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
      const std::string text = "value= " + std::to_string(i) + "\r\n";
      vz::replace_file(path, text, c.flush);
      // Readers see each text as soon as the call returns.
      ASSERT_EQ(testsupport::read_file(path), text);
    }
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
      EXPECT_NE(std::string(e.what()).find("cannot replace " + path), std::string::npos) << e.what();
    }
    vz::settle_file_flushes();
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(open_descriptors(), open_before);
  }
}

}  // namespace
