// The event journal: lines keep their order and their call time, nothing is lost between
// threads, the excess beyond the pending limit is dropped and counted, the last lines reach
// the file at the end, and a file that cannot be written loses only its own period.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "automation/journal/events_journal.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

std::string journal_path() { return program_file("_kv_events.txt"); }

// The journal's file as lines without their stamps ("yyyy-mm-dd hh:nn:ss  ").
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (const std::string& line : testsupport::read_crlf_lines(journal_path())) out.push_back(line.substr(21));
  return out;
}

class events_journal : public ::testing::Test {
 protected:
  void SetUp() override {
    events_journal_finish();
    std::filesystem::remove_all(journal_path());
  }
  void TearDown() override { events_journal_finish(); }
};

TEST_F(events_journal, a_line_has_the_stamp_two_blanks_and_the_text_unchanged) {
  events_journal_write("IDENT: unit  named  Beacon3 ");
  events_journal_write("");
  events_journal_finish();
  const auto lines = testsupport::read_crlf_lines(journal_path());
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    ASSERT_GE(line.size(), 21u);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[7], '-');
    EXPECT_EQ(line[10], ' ');
    EXPECT_EQ(line[13], ':');
    EXPECT_EQ(line.substr(19, 2), "  ");
  }
  EXPECT_EQ(lines[0].substr(21), "IDENT: unit  named  Beacon3 ");
  EXPECT_EQ(lines[1].size(), 21u) << "an empty text gives the stamp and two blanks";
  // No byte order mark, CR LF line ends.
  const std::string raw = testsupport::read_file(journal_path());
  EXPECT_EQ(raw.substr(0, 2), lines[0].substr(0, 2));
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}

TEST_F(events_journal, new_lines_follow_the_earlier_content_of_the_file) {
  {
    FILE* f = std::fopen(journal_path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("2026-01-01 00:00:00  from an earlier run\r\n", f);
    std::fclose(f);
  }
  events_journal_write("this run");
  events_journal_finish();
  EXPECT_EQ(texts(), (std::vector<std::string>{"from an earlier run", "this run"}));
}

TEST_F(events_journal, the_writer_thread_writes_within_a_few_flush_periods) {
  events_journal_write("written by the writer");
  for (int i = 0; i < 100 && texts().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(texts(), std::vector<std::string>{"written by the writer"});
  EXPECT_EQ(events_journal_pending(), 0u);
}

TEST_F(events_journal, beyond_the_pending_limit_lines_are_dropped_and_the_drop_is_journalled_once) {
  // The writer starts with the first line; its first flush comes a period later.
  for (size_t i = 0; i <= kJournalPendingLimit; ++i) events_journal_write("line " + std::to_string(i));
  EXPECT_EQ(events_journal_pending(), kJournalPendingLimit);
  events_journal_finish();
  const auto lines = texts();
  ASSERT_EQ(lines.size(), kJournalPendingLimit + 1);
  for (size_t i = 0; i < kJournalPendingLimit; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i));
  EXPECT_EQ(lines.back(), "JOURNAL: 1 lines dropped (more than 10000 were waiting)");
  // The count is told once: the next flush has nothing to add.
  events_journal_write("after");
  events_journal_finish();
  EXPECT_EQ(texts().back(), "after");
  EXPECT_EQ(texts().size(), kJournalPendingLimit + 2);
}

TEST_F(events_journal, four_threads_adding_at_once_lose_nothing_and_keep_their_own_order) {
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) events_journal_add("T" + std::to_string(t) + " " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  events_journal_finish();
  int next[4] = {0, 0, 0, 0};
  for (const std::string& line : texts()) {
    const int t = line[1] - '0';
    ASSERT_EQ(line, "T" + std::to_string(t) + " " + std::to_string(next[t])) << "out of order";
    ++next[t];
  }
  for (int t = 0; t < 4; ++t) EXPECT_EQ(next[t], kPerThread) << "thread " << t;
}

TEST_F(events_journal, a_line_added_just_before_the_end_reaches_the_file) {
  events_journal_write("first");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  events_journal_write("50 ms before the end");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  events_journal_finish();
  EXPECT_EQ(texts(), (std::vector<std::string>{"first", "50 ms before the end"}));
}

TEST_F(events_journal, a_file_that_cannot_be_written_loses_only_the_lines_of_that_time) {
  // A folder in the file's place: opening it for appending fails.
  std::filesystem::create_directory(journal_path());
  events_journal_write("lost");
  events_journal_flush();
  std::filesystem::remove(journal_path());
  events_journal_write("kept");
  events_journal_finish();
  EXPECT_EQ(texts(), std::vector<std::string>{"kept"});
}

TEST_F(events_journal, is_never_appended_through_a_link_to_a_file_outside_the_folder) {
  testsupport::temp_folder elsewhere;
  const std::string target = elsewhere.file("precious.txt");
  struct row {
    const char* what;
    void (*make)(const std::string& target, const std::string& journal);
  } rows[] = {
      {"symbolic link",
       [](const std::string& t, const std::string& j) { std::filesystem::create_symlink(t, j); }},
      {"hard link",
       [](const std::string& t, const std::string& j) { std::filesystem::create_hard_link(t, j); }},
  };
  for (const row& r : rows) {
    {
      FILE* f = std::fopen(target.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("keep me\n", f);
      std::fclose(f);
    }
    std::filesystem::remove(journal_path());
    r.make(target, journal_path());
    events_journal_write("must not land outside");
    events_journal_flush();
    EXPECT_EQ(testsupport::read_file(target), "keep me\n") << r.what;
    // The folder's own journal is written again once the link is gone.
    std::filesystem::remove(journal_path());
    events_journal_write("kept");
    events_journal_flush();
    EXPECT_EQ(texts(), std::vector<std::string>{"kept"}) << r.what;
    std::filesystem::remove(journal_path());
  }
}

}  // namespace
}  // namespace vz
