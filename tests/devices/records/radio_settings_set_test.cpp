// The waiting of a radio register block: when its answer is overdue, how long it has been
// awaited and what its read state says.
#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "devices/records/radio_settings_set.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

class radio_settings_set : public ::testing::Test {
 protected:
  ~radio_settings_set() override { gparams().startup_read_first = saved_; }
  testsupport::fake_clock clock;
  bool saved_ = gparams().startup_read_first;
};

TEST_F(radio_settings_set, overdue_counts_from_the_request) {
  struct overdue_case {
    const char* name;
    double after;  // seconds after the request
    bool overdue;
  };
  const overdue_case cases[] = {{"1.5 s", 1.5, false}, {"2.5 s", 2.5, true}};
  for (const overdue_case& c : cases) {
    SCOPED_TRACE(c.name);
    tradio_settings_set set;  // created waiting: its request time is now
    clock.advance(1);
    set.start_second_timer();  // the first read does not move the request time
    clock.advance(c.after - 1);
    EXPECT_EQ(set.answer_overdue(), c.overdue);
    EXPECT_NE(set.read_started_at, 0.0);
    set.set_answered(true);
    EXPECT_FALSE(set.answer_overdue());
    EXPECT_EQ(set.seconds_since_request(), 0);
    EXPECT_EQ(set.read_started_at, 0.0);
  }
}

TEST_F(radio_settings_set, the_request_time_starts_only_when_waiting_begins) {
  gparams().startup_read_first = false;
  tradio_settings_set set;
  clock.advance(1.6);
  EXPECT_EQ(set.seconds_since_request(), 2);  // nearest whole second
  set.set_answered(false);                    // still waiting: the time keeps running
  EXPECT_EQ(set.seconds_since_request(), 2);
  set.restart_timers();  // a waiting block starts again
  EXPECT_EQ(set.seconds_since_request(), 0);
  set.set_answered(true);
  set.restart_timers();  // an answered block has no times to restart
  clock.advance(5);
  set.set_answered(false);  // waiting again: from now
  EXPECT_EQ(set.seconds_since_request(), 0);
  clock.advance(2.1);
  EXPECT_TRUE(set.answer_overdue());
}

TEST_F(radio_settings_set, read_state_text) {
  tradio_settings_set set;
  EXPECT_EQ(set.read_state_text(), "cached");
  set.registers_read = true;
  EXPECT_EQ(set.read_state_text(), "unread");
  set.set_answered(true);
  EXPECT_EQ(set.read_state_text(), "read");
  EXPECT_TRUE(set.regs_valid());
}

}  // namespace
