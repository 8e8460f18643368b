// The log cache over a real stream log: order, the hold, day changes, the writing switch,
// new files and the exit.
#include <gtest/gtest.h>

#include <functional>

#include "base/util/file_stamps.h"
#include "live/log/csv_log_fixture.h"

using namespace vz;
using namespace livetest;
using strings = std::vector<std::string>;

TEST_F(csv_log_test, lines_leave_in_time_order_and_equal_times_in_insert_order) {
  log_at(0.0, 1);
  log_at(-1.0, 2);  // late: before 1
  log_at(0.0, 3);   // same time as 1: after it
  log_at(-5.0, 4);  // older than all: first
  log_at(-1.0, 5);  // same time as 2: after it
  log_at(3.0, 6);   // newest, holds the rest within reach
  unit->stream_cache.write_out(0);
  unit->stream_log.close();
  EXPECT_EQ(tags(lines_of(unit->stream_log.full_path())), (strings{"4", "2", "5", "1", "3"}));
  EXPECT_EQ(unit->stream_cache.pending(), 1u);  // the newest time stays with a hold of 0
}

TEST_F(csv_log_test, the_hold_keeps_lines_within_it_of_the_newest) {
  log_at(0.0, 1);
  log_at(2.4, 2);
  unit->stream_cache.write_out(2.5);
  EXPECT_EQ(unit->stream_cache.pending(), 2u);
  log_at(2.6, 3);
  unit->stream_cache.write_out(2.5);
  EXPECT_EQ(unit->stream_cache.pending(), 2u);
  EXPECT_EQ(unit->stream_log.line_count(), 1u);
  // A line older than one already written still goes out at its turn, after it.
  log_at(-1.0, 4);
  log_at(6.0, 5);
  unit->stream_cache.write_out(2.5);
  unit->stream_log.close();
  EXPECT_EQ(tags(lines_of(unit->stream_log.full_path())), (strings{"1", "4", "2", "3"}));
}

TEST_F(csv_log_test, the_first_insert_after_midnight_starts_a_new_file_with_the_new_days_lines_only) {
  stepped_clock::days() = 46000.0 + (86400.0 - 1.0) / 86400.0;  // 23:59:59
  log_at(0.0, 1);
  log_at(0.5, 2);
  unit->stream_cache.write_out(0);  // opens the day's file; writes 1
  const std::string first = unit->stream_log.full_path();
  advance_ms(1000);  // 00:00:00.000 of the next day
  log_at(0.0, 3);
  const std::string second = unit->stream_log.full_path();
  EXPECT_NE(first, second);
  EXPECT_EQ(host.new_log_events, 1);
  EXPECT_EQ(std::filesystem::path(second).filename().string().substr(0, 18), file_stamp_seconds_at(live_now()));
  unit->stream_cache.write_out_all();
  unit->stream_log.close();
  EXPECT_EQ(tags(lines_of(first)), (strings{"1", "2"}));  // 2 was pending from before midnight
  EXPECT_EQ(tags(lines_of(second)), (strings{"3"}));
}

// The name's time is the earliest a file's lines may carry: a file opened by the
// write-out, by a new file or at midnight starts with lines of the hold, older than now.
TEST_F(csv_log_test, no_line_of_a_file_is_older_than_the_time_in_its_name) {
  struct step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<step> steps = {
      {"first write-out", [&] { unit->stream_cache.write_out(2.5); }},
      {"new file with lines pending", [&] { unit->stream_log.new_file({}); unit->stream_cache.write_out(2.5); }},
      {"writing enabled again", [&] {
         gparams().csv_log_mode = 1;
         unit->stream_cache.write_out(2.5);
         gparams().csv_log_mode = 0;
         unit->stream_cache.write_out(2.5);
       }},
  };
  int tag = 0;
  std::vector<std::string> paths;
  for (const step& s : steps) {
    for (int i = 0; i < 8; ++i) {  // 4 s of lines, one each half second, measured 0.8 s ago
      advance_ms(500);
      log_at(-0.8, ++tag);
    }
    s.act();
    paths.push_back(unit->stream_log.full_path());
  }
  unit->close_at_exit();
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    const std::string name_time = std::filesystem::path(paths[i]).filename().string().substr(0, 18);
    const std::vector<std::string> lines = lines_of(paths[i]);
    EXPECT_FALSE(tags(lines).empty());
    for (const std::string& l : lines)
      if (l.rfind("T", 0) == 0) EXPECT_GE(l.substr(1, 18), name_time) << l;
  }
}

TEST_F(csv_log_test, disabled_writing_refuses_inserts_and_drops_what_is_pending) {
  log_at(0.0, 1);
  log_at(1.0, 2);
  unit->stream_cache.write_out(0);
  ASSERT_TRUE(unit->stream_log.is_open());
  const std::string path = unit->stream_log.full_path();
  log_at(2.0, 3);
  gparams().csv_log_mode = 1;
  log_at(3.0, 4);  // refused
  EXPECT_EQ(unit->stream_cache.pending(), 2u);
  unit->stream_cache.write_out(0);
  EXPECT_FALSE(unit->stream_log.is_open());
  EXPECT_EQ(unit->stream_cache.pending(), 1u);  // 2 dropped, 3 (newest) held
  EXPECT_EQ(tags(lines_of(path)), (strings{"1"}));
  // Ticked again: the next write-out with lines opens a new file.
  gparams().csv_log_mode = 0;
  log_at(4.0, 5);
  unit->stream_cache.write_out(0);
  EXPECT_TRUE(unit->stream_log.is_open());
  EXPECT_NE(unit->stream_log.full_path(), path);
}

TEST_F(csv_log_test, inserts_while_closing_are_refused) {
  set_app_closing(true);
  log_at(0.0, 1);
  EXPECT_EQ(unit->stream_cache.pending(), 0u);
}

TEST_F(csv_log_test, a_reentered_new_file_is_ignored) {
  host.reenter = &unit->stream_log;
  unit->stream_log.new_file({});
  EXPECT_EQ(host.new_log_events, 1);
  EXPECT_TRUE(unit->stream_log.is_open());
  async_writer_shutdown();
  EXPECT_EQ(files().size(), 1u);
  EXPECT_FALSE(unit->stream_log.in_new_file());
}

TEST_F(csv_log_test, files_started_within_one_second_get_their_own_names) {
  log_at(0.0, 1);
  log_at(0.1, 2);
  unit->stream_cache.write_out(0);
  const std::string first = unit->stream_log.full_path();
  unit->stream_log.new_file({});
  log_at(0.2, 3);
  unit->stream_cache.write_out(0);
  unit->stream_log.close();
  const std::string second = unit->stream_log.full_path();
  ASSERT_NE(first, second);
  EXPECT_EQ(tags(lines_of(first)), (strings{"1"}));
  EXPECT_EQ(tags(lines_of(second)), (strings{"2"}));
  EXPECT_EQ(std::filesystem::path(second).filename().string().substr(0, 18),
            std::filesystem::path(first).filename().string().substr(0, 18));
}

TEST_F(csv_log_test, closing_the_program_writes_the_lines_within_the_hold) {
  log_at(0.0, 1);
  log_at(1.0, 2);
  log_at(1.0, 3);
  unit->write_out(2.5);
  EXPECT_EQ(unit->stream_cache.pending(), 3u);
  unit->close_at_exit();
  EXPECT_TRUE(unit->stream_log.finished());
  EXPECT_EQ(tags(lines_of(unit->stream_log.full_path())), (strings{"1", "2", "3"}));
  // Nothing more is written, even when the file is opened again.
  log_at(2.0, 4);
  unit->stream_log.open({});
  unit->write_out(0);
  EXPECT_EQ(unit->stream_log.line_count(), 0u);
}

TEST_F(csv_log_test, a_write_out_flushes_when_the_newest_line_is_ten_seconds_past_the_last_flush) {
  log_at(0.0, 1);
  log_at(5.0, 2);
  unit->stream_cache.write_out(0);
  const double opened = unit->stream_log.last_flush_time();
  log_at(9.0, 3);
  unit->stream_cache.write_out(0);
  EXPECT_EQ(unit->stream_log.last_flush_time(), opened);
  log_at(11.0, 4);
  advance_ms(50);
  unit->stream_cache.write_out(0);
  EXPECT_GT(unit->stream_log.last_flush_time(), opened);
}

TEST_F(csv_log_test, file_names_carry_the_stamp_the_ending_and_the_suffix) {
  unit->stream_log.set_ending("Korvane_log");
  unit->stream_log.open("_IMU");
  unit->debug_log.open({});
  const std::string stamp = file_stamp_seconds_at(live_now());
  EXPECT_EQ(unit->stream_log.file_name(), stamp + "__Korvane_log_IMU.csv");
  EXPECT_EQ(unit->debug_log.file_name(), stamp + "__debug.csv");
  EXPECT_EQ(host.notices, (strings{"Started log file: " + stamp + "__Korvane_log_IMU.csv"}));
  EXPECT_EQ(host.links_due, 1);
}
