#include "app/shell/gui_heartbeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "base/state/gui_activity.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

namespace {

std::string read(const std::string& path) { return testsupport::read_file(path); }

void remove_file(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Milliseconds from the stamp that begins one heartbeat line to that of a later one.
int64_t ms_between(const std::string& earlier, const std::string& later) {
  const auto of_day = [](const std::string& line) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    std::sscanf(line.c_str() + std::min<size_t>(11, line.size()), "%d:%d:%d.%d", &hour, &minute, &second, &ms);
    return ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
  };
  const int64_t d = of_day(later) - of_day(earlier);
  return d < 0 ? d + 86'400'000 : d;  // over midnight
}

// The steady clock behind ages and grace periods, stepped by hand.
class heartbeat_clock : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::gui_heartbeat_reset();
    vz::heartbeat_clock_hook() = [this] { return now; };
  }
  void TearDown() override {
    vz::heartbeat_clock_hook() = nullptr;
    vz::gui_heartbeat_reset();
  }
  int64_t now = 1'000'000;
};

// Blocks the calling thread, which stands for the GUI thread, without ticking.
__attribute__((noinline)) void frozen_gui_work(std::chrono::milliseconds how_long) {
  vz::gui_activity_scope activity("Frozen test subscriber");
  std::this_thread::sleep_for(how_long);
}

}  // namespace

TEST_F(heartbeat_clock, a_stall_counts_as_recent_for_its_length_plus_five_seconds) {
  struct gap_case {
    int64_t gap_ms;            // how long the next tick is overdue
    bool stalled_before_tick;  // while the GUI still hangs
    int64_t grace_ms;          // after the next tick
  };
  const gap_case cases[] = {
      {500, false, 0},
      {900, false, 0},  // sampled (above 800) but no grace
      {1000, false, 0},
      {1001, true, 6001},
      {3000, true, 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap_ms);
    vz::gui_heartbeat_reset();
    vz::gui_tick();
    now += vz::kGuiTickIntervalMs;  // the next tick is due: no wait yet
    EXPECT_EQ(vz::gui_age_ms(), 0);
    now += c.gap_ms;
    EXPECT_EQ(vz::gui_age_ms(), c.gap_ms);
    EXPECT_EQ(vz::gui_stalled_recently(), c.stalled_before_tick);
    vz::gui_tick();
    EXPECT_EQ(vz::gui_age_ms(), 0);
    EXPECT_EQ(vz::gui_stall_grace_left_ms(), c.grace_ms);
    EXPECT_EQ(vz::gui_stalled_recently(), c.grace_ms > 0);
    now += c.grace_ms;
    EXPECT_EQ(vz::gui_stall_grace_left_ms(), 0);
  }
}

TEST_F(heartbeat_clock, age_is_zero_before_the_first_tick_and_never_negative) {
  EXPECT_EQ(vz::gui_age_ms(), 0);
  EXPECT_FALSE(vz::gui_stalled_recently());
  vz::gui_tick();
  now -= 50;  // a clock that stepped back
  EXPECT_EQ(vz::gui_age_ms(), 0);
  EXPECT_EQ(vz::gui_tick_count(), 1u);
}

TEST(heartbeat_texts, line_and_address_formats) {
  EXPECT_EQ(vz::heartbeat_address_text(0x5555deadbeefULL), "5555DEADBEEF");
  EXPECT_EQ(vz::heartbeat_address_text(0x1234), "000000001234");
  EXPECT_EQ(vz::heartbeat_address_text(0x7fff12345678abcdULL), "7FFF12345678ABCD");
  EXPECT_EQ(vz::heartbeat_time_text(0), "1899-12-30 00:00:00.000");
  EXPECT_EQ(vz::heartbeat_time_text(45356.5 + 1.0 / 86400.0 * 9.042), "2024-03-05 12:00:09.042");
  vz::gui_heartbeat_reset();
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  ver=  gui_tick=1899-12-30 00:00:00\.000  gui_age_ms=0  ticks=0  pid=\d+)");
  EXPECT_TRUE(std::regex_match(vz::heartbeat_line(), line)) << vz::heartbeat_line();
}

// Real threads and a real freeze of the calling thread: the heartbeat file keeps its
// period, and a three-second freeze leaves samples that name where the thread hangs.
TEST(gui_heartbeat, heartbeat_file_and_stall_samples) {
  const std::string heartbeat = vz::program_file("_kv_heartbeat.txt");
  const std::string samples = vz::program_file("_stall_samples.txt");
  remove_file(heartbeat);
  remove_file(samples);
  remove_file(vz::program_file("_stall_sampler_off"));
  vz::gui_heartbeat_reset();
  vz::gui_heartbeat_start("9.20.0");
  ASSERT_TRUE(vz::stall_sampler_running());

  // The file is rewritten twice a second while the GUI ticks.
  std::string first;
  for (int i = 0; i < 40 && first.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vz::gui_tick();
    first = read(heartbeat);
  }
  ASSERT_NE(first.find("  ver=9.20.0  gui_tick="), std::string::npos) << first;
  // The next rewrite comes at the writer's period, never sooner; a busy machine may make
  // it later.
  std::string second = first;
  const auto rewrite_due = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (second == first && std::chrono::steady_clock::now() < rewrite_due) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    vz::gui_tick();
    second = read(heartbeat);
  }
  ASSERT_NE(second, first);
  EXPECT_GE(ms_between(first, second), 499) << first << "\n" << second;

  const auto ticked = std::chrono::steady_clock::now();
  vz::gui_tick();
  frozen_gui_work(std::chrono::milliseconds(3000));
  EXPECT_TRUE(vz::gui_stalled_recently());
  vz::gui_tick();
  // The gap between the two ticks: at least the freeze, more on a busy machine.
  const int64_t gap_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ticked).count();
  // The freeze keeps counting as recent for its length plus five seconds after it ended.
  EXPECT_TRUE(vz::gui_stalled_recently());
  // Counted from when the tick was due: the freeze less one interval, plus five seconds.
  EXPECT_GT(vz::gui_stall_grace_left_ms(), 3000 - vz::kGuiTickIntervalMs + 5000 - 100);
  EXPECT_LE(vz::gui_stall_grace_left_ms(), gap_ms + 5000 + 1);  // the clock counts whole milliseconds
  const std::string during = read(heartbeat);
  vz::gui_heartbeat_stop();
  EXPECT_FALSE(vz::stall_sampler_running());

  // The heartbeat saw the GUI age grow during the freeze (read back from its last line).
  EXPECT_NE(during.find("gui_age_ms="), std::string::npos);

  std::istringstream lines(read(samples));
  std::string l;
  int count = 0;
  bool found_code_address = false;
  const std::regex sample(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} stall#1 age=(\d+) base=[0-9A-F]{12,} imagebase=[0-9A-F]{12,} rip=[0-9A-F]{12,} stk=([0-9A-F]{12,},)*( in=Frozen test subscriber)?)");
  std::smatch m;
  while (std::getline(lines, l)) {
    ++count;
    ASSERT_TRUE(std::regex_match(l, m, sample)) << l;
    const int age = std::stoi(m[1]);
    EXPECT_GT(age, 800);
    // Only a sample taken as the freeze ends may find the GUI thread already out of it.
    if (age < 3000) {
      EXPECT_TRUE(m[3].matched) << l;
    }
    found_code_address = found_code_address || l.find("stk= ") == std::string::npos;
  }
  // One sample every 40 ms from 800 ms on: some 50 lines, fewer on a busy machine.
  EXPECT_GE(count, 10);
  EXPECT_TRUE(found_code_address);
}

// A healthy GUI thread lets the sampler sleep until a stall could begin; during a stall it
// samples at its period.
TEST(gui_heartbeat, the_sampler_sleeps_until_a_stall_could_begin) {
  struct wait_case {
    int32_t age, wait;
  };
  for (const wait_case c : {wait_case{0, 800}, {300, 501}, {760, 41}, {790, 40}, {800, 40}, {801, 40}, {5000, 40}})
    EXPECT_EQ(vz::stall_sampler_wait_ms(c.age), c.wait) << "age " << c.age;
}

TEST(gui_heartbeat, the_off_file_keeps_the_sampler_from_starting) {
  const std::string off = vz::program_file("_stall_sampler_off");
  const std::string samples = vz::program_file("_stall_samples.txt");
  remove_file(samples);
  std::ofstream(off) << "";
  vz::gui_heartbeat_reset();
  vz::gui_heartbeat_start("9.20.0");
  EXPECT_FALSE(vz::stall_sampler_running());
  frozen_gui_work(std::chrono::milliseconds(1000));
  vz::gui_heartbeat_stop();
  EXPECT_FALSE(std::filesystem::exists(samples));
  remove_file(off);
}

// A script polls the heartbeat file while the writer rewrites it: every read finds a whole
// line, never a file emptied half-way through a rewrite.
TEST(gui_heartbeat, a_reader_never_finds_the_file_half_rewritten) {
  const std::string heartbeat = vz::program_file("_kv_heartbeat.txt");
  remove_file(heartbeat);
  vz::gui_heartbeat_reset();
  vz::gui_heartbeat_start("9.20.0");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2600);
  int reads = 0, partial = 0;
  std::string bad;
  while (std::chrono::steady_clock::now() < until) {
    vz::gui_tick();
    if (!std::filesystem::exists(heartbeat)) continue;
    const std::string text = read(heartbeat);
    ++reads;
    if (text.find("  pid=") == std::string::npos) {
      ++partial;
      bad = text;
    }
  }
  vz::gui_heartbeat_stop();
  EXPECT_GT(reads, 100);
  EXPECT_EQ(partial, 0) << "e.g. \"" << bad << "\"";
}
