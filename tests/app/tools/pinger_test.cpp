/*
 * Checks a single ICMP ping and the background thread that repeats pings and hands over their
 * results. Most tests replace the real ping with a scripted one that counts its calls, so no
 * network is needed. The thread holds a finished result until poll() or the events-log post takes
 * it, and taking it empties the slot. Since the count rises before a result is published, tests
 * either stop the thread or wait for a second ping before they look.
 */
#include "app/tools/pinger.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "base/logs/events_log.h"
#include "support/temp_folder.h"

namespace {

// Whether this system lets the test open either kind of ICMP socket.
bool icmp_allowed() {
  // Systems may allow the datagram kind without privileges and the raw kind only with them, so one
  // that opens is enough.
  for (int type : {SOCK_DGRAM, SOCK_RAW}) {
    const int fd = socket(AF_INET, type, IPPROTO_ICMP);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

// A pinger whose pings are scripted and counted; its thread pings every millisecond.
struct scripted_pinger {
  explicit scripted_pinger(bool ok, int32_t rtt)
      : pinger("127.0.0.1", 1,
               [this, ok, rtt](const std::string&, int32_t& r) {
                 r = rtt;
                 // Counted inside the ping itself, before the thread has the return value; a count
                 // of 1 does not yet mean that a result can be polled.
                 ++pings;
                 return ok;
               },
               [this] { return enabled.load(); }) {}
  void wait_for_pings(int n) {
    // The deadline turns a thread that never pings into a failed check instead of a hanging test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pings < n && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The counters stand before the pinger, so they are built first and destroyed last; its
  // callbacks use them from the other thread.
  std::atomic<int> pings{0};
  std::atomic<bool> enabled{true};
  vz::tpinger_thread pinger;
};

}  // namespace

TEST(icmp_ping, loopback_answers_or_reports_no_answer_where_icmp_is_not_allowed) {
  int32_t rtt = 0;
  const bool ok = vz::icmp_ping("127.0.0.1", 2000, rtt);
  if (icmp_allowed()) {
    EXPECT_TRUE(ok);
    EXPECT_GE(rtt, 0);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(rtt, -1);
  }
}

TEST(icmp_ping, a_text_that_is_no_address_has_no_answer) {
  // Starts at 5 to show that a failure overwrites the time with -1.
  int32_t rtt = 5;
  EXPECT_FALSE(vz::icmp_ping("not an address", 100, rtt));
  EXPECT_EQ(rtt, -1);
}

TEST(pinger, hands_out_each_finished_ping_once) {
  scripted_pinger s(true, 23);
  bool ok = false;
  int32_t rtt = 0;
  EXPECT_FALSE(s.pinger.poll(ok, rtt));  // nothing before the first ping
  s.pinger.start();
  s.wait_for_pings(1);
  // Stopping lets the ping in progress finish publishing and prevents a new result from arriving
  // between the two polls below.
  ASSERT_TRUE(s.pinger.stop(std::chrono::seconds(5)));
  ASSERT_TRUE(s.pinger.poll(ok, rtt));
  EXPECT_TRUE(ok);
  EXPECT_EQ(rtt, 23);
  EXPECT_FALSE(s.pinger.poll(ok, rtt));
}

TEST(pinger, switched_off_it_publishes_nothing) {
  scripted_pinger s(true, 23);
  s.enabled = false;
  s.pinger.start();
  // Thirty milliseconds would be time for many pings at the one-millisecond interval.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(s.pings, 0);
  bool ok = false;
  int32_t rtt = 0;
  EXPECT_FALSE(s.pinger.poll(ok, rtt));
}

TEST(pinger, a_failed_ping_is_handed_out_and_a_zero_time_never) {
  {
    scripted_pinger s(false, -1);
    s.pinger.start();
    // The second ping begins only after the first has been published, so a result is ready without
    // stopping the thread.
    s.wait_for_pings(2);
    bool ok = true;
    int32_t rtt = 0;
    ASSERT_TRUE(s.pinger.poll(ok, rtt));
    EXPECT_FALSE(ok);
    EXPECT_EQ(rtt, -1);
  }
  scripted_pinger zero(true, 0);
  zero.pinger.start();
  zero.wait_for_pings(2);
  bool ok = false;
  int32_t rtt = 7;
  // A success with a time of 0 counts as no result, so ok and rtt must not be relied on here.
  EXPECT_FALSE(zero.pinger.poll(ok, rtt));
}

// The map window's once-a-second look: a finished ping waits until it is posted, and the
// post writes its events-log line once.
TEST(pinger, a_waiting_result_is_posted_to_the_events_log_once) {
  vz::events_log log;
  const double day = 45000.5;  // a day of this test's own
  log.now = [day] { return day; };
  // A file left by an earlier run would break the check for a single line.
  std::filesystem::remove(vz::events_file_name(day));
  scripted_pinger s(true, 23);
  EXPECT_FALSE(s.pinger.pending());
  EXPECT_FALSE(vz::post_ping_result(s.pinger, log));
  s.pinger.start();
  s.wait_for_pings(1);
  ASSERT_TRUE(s.pinger.stop(std::chrono::seconds(5)));
  EXPECT_TRUE(s.pinger.pending());
  EXPECT_TRUE(s.pinger.pending());  // looking takes nothing
  EXPECT_TRUE(vz::post_ping_result(s.pinger, log));
  EXPECT_FALSE(s.pinger.pending());
  EXPECT_FALSE(vz::post_ping_result(s.pinger, log));
  const std::string text = testsupport::read_file(vz::events_file_name(day));
  // The logged address is fixed text: this pinger was built with 127.0.0.1.
  EXPECT_NE(text.find(",ping 1.1.1.1,23 ms\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ping", text.find("ping") + 5), std::string::npos);  // one line
}
