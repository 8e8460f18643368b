// The wake-lease files: which entries are written, what they hold, and that nothing is
// written outside the program's data folder or through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/logs/events_log.h"
#include "base/util/date_time.h"
#include "map/control/wake_leases.h"
#include "support/temp_folder.h"

using namespace vz;
namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 2026-12-12 18:40:05 local, as a day-based date-time.
double lease_time() { return 46368.0 + (18 * 3600 + 40 * 60 + 5) / 86400.0; }

}  // namespace

TEST(wake_leases, entries_trimmed_and_blank_ones_skipped) {
  EXPECT_EQ(wake_lease_entries(" a.txt ;   ; b.txt"), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(wake_lease_entries("").empty());
  EXPECT_TRUE(wake_lease_entries(";;").empty());
}

TEST(wake_leases, line_format) { EXPECT_EQ(wake_lease_line(lease_time()), "2026-12-12 18:40:05\n"); }

TEST(wake_leases, sleep_writes_now_minus_two_minutes_into_each_named_file) {
  testsupport::temp_folder home;
  const int written = write_wake_leases(" one.txt ;  ; sub/two.txt", home.path(), lease_time(), -2);
  fs::create_directory(home.file("sub"));
  EXPECT_EQ(written, 1);  // sub/ did not exist yet
  EXPECT_EQ(read_all(home.file("one.txt")), "2026-12-12 18:38:05\n");
  EXPECT_EQ(write_wake_leases("one.txt;sub/two.txt", home.path(), lease_time(), 20), 2);
  EXPECT_EQ(read_all(home.file("sub/two.txt")), "2026-12-12 19:00:05\n");
  for (const auto& e : fs::directory_iterator(home.path()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(wake_leases, nothing_outside_the_data_folder_nor_through_a_link) {
  testsupport::temp_folder home, outside;
  std::string path, reason;
  EXPECT_FALSE(wake_lease_target(home.path(), "../escape.txt", path, reason));
  EXPECT_FALSE(wake_lease_target(home.path(), outside.file("abs.txt"), path, reason));
  EXPECT_TRUE(wake_lease_target(home.path(), home.file("inside.txt"), path, reason)) << reason;

  // A link in the folder pointing out of it: neither the link's target nor a folder link
  // is written through.
  const std::string victim = outside.file("victim.txt");
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, home.file("lease.txt"));
  fs::create_directory_symlink(outside.path(), home.file("out"));
  EXPECT_EQ(write_wake_leases("lease.txt;out/x.txt", home.path(), lease_time(), 20), 0);
  EXPECT_EQ(read_all(victim), "keep");
  EXPECT_FALSE(fs::exists(outside.file("x.txt")));
}

// Every lease that is not written leaves its line in the events log, with the entry and
// the reason.
TEST(wake_leases, a_lease_not_written_is_logged_with_its_reason) {
  testsupport::temp_folder home, outside;
  fs::create_directory_symlink(outside.path(), home.file("out"));
  const std::string events = events_file_name(now_local_days());
  auto count = [&](const std::string& text) {
    const std::string all = testsupport::read_file(events);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  const size_t escapes = count("../escape-lease.txt: "), links = count("out/linked-lease.txt: ");
  EXPECT_EQ(write_wake_leases("../escape-lease.txt;out/linked-lease.txt", home.path(), lease_time(), 20), 0);
  EXPECT_EQ(count("../escape-lease.txt: "), escapes + 1);
  EXPECT_EQ(count("out/linked-lease.txt: "), links + 1);
}
