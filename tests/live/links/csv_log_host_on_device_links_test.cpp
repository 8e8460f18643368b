// The map file a new stream log's header copies: the caller's wish first, else the map
// saved for the log, else the map file in force.
#include "live/links/csv_log_host_on_device_links.h"

#include <gtest/gtest.h>

#include "devices/checks/check_links.h"
#include "live/live_links.h"

using namespace vz;

namespace {

// Answers both map file questions from plain strings and counts the save calls, so a test can tell
// an empty answer to a save from a save that was not asked for.
struct map_files_for_test : live_map_files {
  std::string saved, current;
  int saves = 0;
  std::string current_map_file() override { return current; }
  std::string save_map_for_log() override {
    ++saves;
    return saved;
  }
};

// Plugs its own map files into the links shared by the whole process. The previous pointer has to
// go back in TearDown: `files` dies with the fixture, and a link left on it would point at a
// destroyed object in the next test.
class csv_log_host_on_device_links_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = live_links().map_files;
    live_links().map_files = &files;
  }
  void TearDown() override { live_links().map_files = saved_; }
  map_files_for_test files;
  check_window_stand_in notices;
  csv_log_host_on_device_links host{notices};

 private:
  live_map_files* saved_ = nullptr;
};

}  // namespace

TEST_F(csv_log_host_on_device_links_test, the_header_takes_the_wish_else_the_saved_map_else_the_map_in_force) {
  struct row {
    const char* wish;
    const char* saved;
    const char* current;
    const char* header;
    int saves;
  };
  // Each row takes away the source that won before it. In the third row the save is still asked
  // for once and answers with an empty name, which is what sends the header on to the map in
  // force.
  const row rows[] = {
      {"/maps/wished.vzm", "/maps/saved.vzm", "/maps/current.vzm", "/maps/wished.vzm", 0},  // no save when wished
      {"", "/maps/saved.vzm", "/maps/current.vzm", "/maps/saved.vzm", 1},
      {"", "", "/maps/current.vzm", "/maps/current.vzm", 1},
      {"", "", "", "", 1},
  };
  for (const row& r : rows) {
    files.saved = r.saved;
    files.current = r.current;
    // The fixture's `files` serves all the rows, so without this reset the count of the second row
    // would carry into the third.
    files.saves = 0;
    EXPECT_EQ(host.map_file_for_header(r.wish), r.header) << "wish '" << r.wish << "' saved '" << r.saved << "'";
    EXPECT_EQ(files.saves, r.saves) << "wish '" << r.wish << "'";
  }
}
