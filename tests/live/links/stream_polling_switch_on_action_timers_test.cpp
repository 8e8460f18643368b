// The stream polling's callback on the action timers: switched off it leaves its timer (so
// the timer can sleep), switched on it comes back once; it follows the subscriber to the
// timer the operator bound it to; with no subscriber yet nothing moves.
#include "live/links/stream_polling_switch_on_action_timers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vz;

namespace {

taction_timers* g_timers = nullptr;
taction_timers& the_timers() { return *g_timers; }
void polling() {}

long on_timer(taction_timers& timers, int32_t id) {
  const auto& c = find_action_timer(timers, id)->callbacks();
  return std::count(c.begin(), c.end(), &polling);
}

TEST(stream_polling_switch_on_action_timers, the_polling_leaves_and_rejoins_the_timer_its_subscriber_is_bound_to) {
  taction_timers timers;
  g_timers = &timers;
  stream_polling_switch_on_action_timers polling_switch(&the_timers, &polling);

  polling_switch.set_polling(true);  // no subscriber yet: no timer to join
  for (int32_t id = 1; id <= 8; ++id) EXPECT_EQ(on_timer(timers, id), 0) << id;

  ASSERT_TRUE(timers.subscribe(kStreamPollingTimer, &polling, kStreamPollingSubscriber, "Stream polling"));
  polling_switch.set_polling(false);
  EXPECT_EQ(on_timer(timers, kStreamPollingTimer), 0);
  polling_switch.set_polling(true);
  polling_switch.set_polling(true);
  EXPECT_EQ(on_timer(timers, kStreamPollingTimer), 1) << "once, however often switched on";

  ASSERT_TRUE(timers.rebind_subscriber(kStreamPollingSubscriber, 3));
  polling_switch.set_polling(false);
  EXPECT_EQ(on_timer(timers, 3), 0);
  polling_switch.set_polling(true);
  EXPECT_EQ(on_timer(timers, 3), 1) << "on the timer the operator chose";
  EXPECT_EQ(on_timer(timers, kStreamPollingTimer), 0);
  g_timers = nullptr;
}

// The stream processors learn how often the beat comes: from the timer the polling is on,
// with the interval the operator gave it, and none while it is off its timer.
TEST(stream_polling_switch_on_action_timers, the_beat_within_a_frame_follows_the_polling_timer_and_its_interval) {
  taction_timers timers;
  g_timers = &timers;
  stream_polling_switch_on_action_timers polling_switch(&the_timers, &polling);
  ASSERT_TRUE(timers.subscribe(kStreamPollingTimer, &polling, kStreamPollingSubscriber, "Stream polling"));
  polling_switch.set_polling(true);
  EXPECT_TRUE(stream_beat_within_frame()) << "10 ms";
  polling_switch.set_polling(false);
  EXPECT_FALSE(stream_beat_within_frame()) << "off its timer";
  polling_switch.set_polling(true);
  find_action_timer(timers, kStreamPollingTimer)->set_interval(40);
  polling_switch.note_beat();
  EXPECT_FALSE(stream_beat_within_frame()) << "40 ms is slower than a frame";
  find_action_timer(timers, kStreamPollingTimer)->set_interval(10);
  ASSERT_TRUE(timers.rebind_subscriber(kStreamPollingSubscriber, 1));
  polling_switch.set_polling(true);  // joins timer 1 (1000 ms)
  EXPECT_FALSE(stream_beat_within_frame()) << "moved to a slow timer";
  polling_switch.set_polling(false);
  g_timers = nullptr;
  set_stream_beat_interval(0);
}

}  // namespace
