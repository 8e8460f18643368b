/*
 * Checks text files whose writes are queued in memory and put on disk by a background writer. Each
 * file object buffers its text and passes it on at a flush or close, while one backlog with a byte
 * limit is shared by all files. Tests read a file back only after shutting the writer down, since
 * an empty queue alone does not prove that the close has run. Holding the writer imitates a
 * stalled disk and makes the queue's content predictable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/util/async_text_file.h"
#include "support/temp_folder.h"

namespace {

// Waits until the writer has written everything queued (a few seconds at most).
void wait_drained() {
  // The deadline keeps a stuck writer from hanging the whole test run; the caller's own checks
  // then fail instead.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (vz::async_writer_pending_bytes() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The writer reaches the disk soon after the queue drains; a file's content settles once
// its close command has run. Closing then shutting down is the certain way.
void finish_writer() { vz::async_writer_shutdown(); }

class async_writer : public ::testing::Test {
 protected:
  // Hold and limit are global to the writer and would leak into the next test. Shutting down here
  // also ends pending writes before the temporary folder, a member, is destroyed.
  void TearDown() override {
    vz::async_writer_hold(false);
    vz::async_writer_set_backlog_cap(uint64_t(1) << 26);
    finish_writer();
  }
  testsupport::temp_folder dir;
};

}  // namespace

TEST_F(async_writer, rewrite_writes_lines_and_a_second_rewrite_empties_the_file) {
  const std::string path = dir.file("log.csv");
  vz::async_text_file f;
  f.assign(path);
  EXPECT_EQ(f.rewrite(), 0);
  for (const char* line : {"one", "two", "three"}) EXPECT_EQ(f.writeln(line), 0);
  EXPECT_EQ(f.close(), 0);
  finish_writer();
  EXPECT_EQ(testsupport::read_file(path), "one\r\ntwo\r\nthree\r\n");

  // The same object is used again after a shutdown, so a later rewrite must bring the writer back
  // to work.
  f.rewrite();
  f.write("x");
  f.close();
  finish_writer();
  EXPECT_EQ(testsupport::read_file(path), "x");
}

TEST_F(async_writer, append_creates_a_missing_file_and_extends_an_existing_one) {
  const std::string fresh = dir.file("fresh.txt"), old = dir.file("old.txt");
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // append opens the file.
  std::ofstream(old) << "kept\n";
  vz::async_text_file a, b;
  a.assign(fresh);
  b.assign(old);
  EXPECT_NE(a.key(), b.key());
  a.append();
  b.append();
  a.writeln("new");
  b.writeln("more");
  a.close();
  b.close();
  finish_writer();
  EXPECT_EQ(testsupport::read_file(fresh), "new\r\n");
  // The old line keeps its bare newline; only lines added by writeln end in CR LF.
  EXPECT_EQ(testsupport::read_file(old), "kept\nmore\r\n");
}

TEST_F(async_writer, reading_is_refused) {
  vz::async_text_file f;
  f.assign(dir.file("r.txt"));
  EXPECT_EQ(f.reset(), vz::kIoAccessDenied);
  EXPECT_FALSE(f.is_open());
}

TEST_F(async_writer, each_file_keeps_the_order_of_its_writes) {
  // Interleaved writers, many buffers each: every file holds its own lines in order.
  vz::async_text_file files[3];
  for (int i = 0; i < 3; ++i) {
    files[i].assign(dir.file("f" + std::to_string(i)));
    files[i].rewrite();
  }
  std::string expected[3];
  for (int n = 0; n < 3000; ++n)
    for (int i = 0; i < 3; ++i) {
      const std::string line = std::to_string(i) + ":" + std::to_string(n);
      files[i].writeln(line);
      expected[i] += line + "\r\n";
      // Extra flushes cut the text into pieces of uneven size, so the order must hold across
      // partly filled buffers too.
      if (n % 500 == 0) files[i].flush();
    }
  for (auto& f : files) f.close();
  finish_writer();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testsupport::read_file(dir.file("f" + std::to_string(i))), expected[i]);
}

TEST_F(async_writer, a_full_backlog_drops_writes_without_blocking_and_counts_them) {
  const std::string path = dir.file("capped.txt");
  vz::async_text_file f;
  f.assign(path);
  f.rewrite();
  vz::async_writer_set_backlog_cap(100);
  vz::async_writer_hold(true);  // a stalled disk
  // The counter runs on across tests, so only its growth is checked.
  const uint64_t dropped_before = vz::async_writer_dropped_writes();

  const auto start = std::chrono::steady_clock::now();
  f.write(std::string(60, 'a'));
  f.flush();  // queued: 60 of 100
  f.write(std::string(60, 'b'));
  // The write is dropped whole and takes up no room in the backlog, which is why the 30 bytes
  // after it still fit: 60 + 30 = 90.
  f.flush();  // would make 120: dropped
  f.write(std::string(30, 'c'));
  f.flush();  // fits: 90
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(vz::async_writer_dropped_writes(), dropped_before + 1);
  EXPECT_EQ(vz::async_writer_pending_bytes(), 90u);

  vz::async_writer_hold(false);  // the disk catches up
  // Without this wait the 90 bytes could still be queued, and 80 more would pass the limit of 100
  // and be dropped.
  wait_drained();
  f.write(std::string(80, 'd'));  // fits again
  f.close();
  finish_writer();
  EXPECT_EQ(testsupport::read_file(path), std::string(60, 'a') + std::string(30, 'c') + std::string(80, 'd'));
}

TEST_F(async_writer, exit_drains_the_queue) {
  const std::string path = dir.file("exit.txt");
  vz::async_text_file f;
  f.assign(path);
  f.rewrite();
  vz::async_writer_hold(true);  // everything still queued when the program ends
  std::string expected;
  for (int n = 0; n < 2000; ++n) {
    f.writeln("line " + std::to_string(n));
    expected += "line " + std::to_string(n) + "\r\n";
  }
  f.close();
  // Proves that text was still waiting, so the complete file below is the work of the shutdown,
  // which must drain the queue even while the writer is held.
  EXPECT_GT(vz::async_writer_pending_bytes(), 0u);
  vz::async_writer_shutdown();
  EXPECT_EQ(testsupport::read_file(path), expected);
}
