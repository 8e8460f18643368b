/*
 * Exercises the timer registry and the Qt clocks that drive it. Subscribers bind a callback to a
 * numbered timer, and overrides or rebinding can move them to another one. The clocks turn each
 * timer's interval and callback list into ticks: they skip a timer that is still running, contain
 * exceptions and sleep when nothing has work. The first tests need no event loop, while the clock
 * tests share a fixture whose plain function callbacks report through globals.
 */
#include "base/timers/action_timers.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/timers/action_timer_clocks.h"
#include "base/state/global_state.h"
#include "support/qt_core_app.h"

namespace {

// The callbacks are told apart by address: the tests compare which function a timer holds and in
// what order.
std::vector<char> g_calls;
void cb_a() { g_calls.push_back('a'); }
void cb_b() { g_calls.push_back('b'); }
void cb_c() { g_calls.push_back('c'); }

// The id must belong to an existing timer, since the result of the search is dereferenced
// unchecked.
std::vector<vz::action_callback> callbacks_of(vz::taction_timers& t, int id) {
  return vz::find_action_timer(t, id)->callbacks();
}

}  // namespace

TEST(action_timers, intervals_are_clamped) {
  struct {
    int32_t asked, kept;
  } cases[] = {{5, 10}, {10, 10}, {-3, 10}, {60000, 60000}, {70000, 60000}, {250, 250}};
  // One timer serves all rows, so each call must replace the interval left by the row before. The
  // kept range is 10 to 60000 ms: -3 becomes 10 and 70000 becomes 60000.
  vz::taction_timer t(1, 1000);
  for (auto c : cases) {
    t.set_interval(c.asked);
    EXPECT_EQ(t.interval_ms(), c.kept) << c.asked;
  }
}

TEST(action_timers, registration_rules) {
  vz::taction_timers t;
  // Overrides are filled in before subscribing because subscribe consults them to choose the
  // timer. Slot 31 sends its subscriber to timer 4 although timer 1 is asked for.
  t.subscriber_timer_override[30] = 12;  // no such timer: the default stays
  t.subscriber_timer_override[31] = 4;

  EXPECT_TRUE(t.subscribe(1, &cb_a, 16, "Request monitor timeout check"));
  EXPECT_FALSE(t.subscribe(1, &cb_b, 16, "again"));  // the first registration stays
  EXPECT_EQ(t.find_subscriber(16)->callback, &cb_a);
  // The refused second registration must not leave cb_b behind in the timer's list either.
  EXPECT_EQ(callbacks_of(t, 1), std::vector<vz::action_callback>{&cb_a});

  EXPECT_FALSE(t.subscribe(9, &cb_b, 20, "no such timer"));
  EXPECT_EQ(t.find_subscriber(20), nullptr);

  EXPECT_TRUE(t.subscribe(6, &cb_b, 30, "Auto build map open delay"));
  EXPECT_EQ(t.find_subscriber(30)->timer_id, 6);
  EXPECT_TRUE(t.subscribe(1, &cb_c, 31, "override honoured"));
  EXPECT_EQ(t.find_subscriber(31)->timer_id, 4);
  EXPECT_EQ(callbacks_of(t, 4), std::vector<vz::action_callback>{&cb_c});
}

TEST(action_timers, rebinding_moves_the_callback_to_the_end_of_the_target) {
  vz::taction_timers t;
  ASSERT_TRUE(t.subscribe(7, &cb_a, 32, "Stream polling"));
  ASSERT_TRUE(t.subscribe(8, &cb_b, 34, "High rate devices communication"));
  // A subscriber without a callback is allowed: it only borrows the interval of its timer to
  // measure a delay.
  ASSERT_TRUE(t.subscribe(5, nullptr, 26, "No modem show delay"));

  EXPECT_TRUE(t.rebind_subscriber(32, 8));
  EXPECT_TRUE(callbacks_of(t, 7).empty());
  EXPECT_EQ(callbacks_of(t, 8), (std::vector<vz::action_callback>{&cb_b, &cb_a}));
  // Both failures return false: timer 9 does not exist, and 99 was never subscribed.
  EXPECT_FALSE(t.rebind_subscriber(32, 9));
  EXPECT_FALSE(t.rebind_subscriber(99, 1));

  // A delay subscriber only changes the interval it reports.
  t.now = [] { return 100.0; };
  // Times are counted in days, so one millisecond is 1/86400000. With the clock fixed at 100.0, a
  // start 4000 ms back has not yet elapsed on timer 5 (5000 ms), but has on timer 6 (2500 ms).
  const double ms = 1.0 / 86400000.0;
  EXPECT_EQ(t.subscriber_interval(26), 5000);
  EXPECT_TRUE(t.subscriber_delay_elapsed(26, 100.0 - 5000 * ms));
  EXPECT_FALSE(t.subscriber_delay_elapsed(26, 100.0 - 4000 * ms));
  EXPECT_TRUE(t.rebind_subscriber(26, 6));
  EXPECT_EQ(t.subscriber_interval(26), 2500);
  EXPECT_TRUE(t.subscriber_delay_elapsed(26, 100.0 - 4000 * ms));
  // Only timer 8 may hold callbacks now. Subscriber 26 passed through timers 5 and 6 without
  // putting its null callback into their lists.
  for (auto& timer : t.timers) EXPECT_TRUE(timer->id() == 8 || timer->callbacks().empty());
  EXPECT_EQ(t.subscriber_interval(99), 0);
  EXPECT_FALSE(t.subscriber_delay_elapsed(99, 0));
}

TEST(action_timers, overrides_and_defaults) {
  vz::taction_timers t;
  ASSERT_TRUE(t.subscribe(7, &cb_a, 32, "Stream polling"));
  ASSERT_TRUE(t.subscribe(2, &cb_b, 70, "beyond the override slots"));

  // The first list pairs a timer with an interval, the second a subscriber with a timer. Timer 2
  // asks for 5 and gets 10, timer 3 asks for 70000 and gets 60000, and the entry for timer 9 finds
  // no timer. Subscriber 70 stays on timer 2 because its number lies beyond the override slots.
  vz::apply_timer_overrides(t, {{4, 0}, {2, 5}, {3, 70000}, {9, 100}, {1, -4}},
                            {{32, 8}, {70, 1}, {65, 2}, {5, 12}});
  EXPECT_EQ(vz::find_action_timer(t, 4)->interval_ms(), 10000);  // 0: no override
  EXPECT_EQ(vz::find_action_timer(t, 1)->interval_ms(), 1000);    // negative: none
  EXPECT_EQ(vz::find_action_timer(t, 2)->interval_ms(), 10);
  EXPECT_EQ(vz::find_action_timer(t, 3)->interval_ms(), 60000);
  EXPECT_EQ(t.find_subscriber(32)->timer_id, 8);
  EXPECT_EQ(t.find_subscriber(70)->timer_id, 2);

  // Resetting restores the default intervals, moves subscriber 32 back from timer 8 to the timer
  // it asked for, and zeroes the stored overrides so that they cannot take effect again.
  t.reset_to_defaults();
  EXPECT_EQ(vz::find_action_timer(t, 2)->interval_ms(), 100);
  EXPECT_EQ(vz::find_action_timer(t, 3)->interval_ms(), 500);
  EXPECT_EQ(t.find_subscriber(32)->timer_id, 7);
  EXPECT_EQ(callbacks_of(t, 7), std::vector<vz::action_callback>{&cb_a});
  EXPECT_EQ(t.interval_override[2], 0);
  EXPECT_EQ(t.subscriber_timer_override[32], 0);
}

TEST(action_timers, subscriber_names) {
  EXPECT_EQ(vz::timer_subscriber_name(1), "Devices monitor");
  EXPECT_EQ(vz::timer_subscriber_name(45), "Status bar clock");
  // Numbers without a name of their own, 0 included, are answered with a text built from the
  // number.
  EXPECT_EQ(vz::timer_subscriber_name(8), "Subscriber #8");
  EXPECT_EQ(vz::timer_subscriber_name(15), "Subscriber #15");
  EXPECT_EQ(vz::timer_subscriber_name(47), "Subscriber #47");
  EXPECT_EQ(vz::timer_subscriber_name(0), "Subscriber #0");
}

namespace {

vz::action_timer_clocks* g_clocks = nullptr;
int g_runs7 = 0, g_runs8 = 0;
bool g_throw = false;

// Ticks its own timer from inside its callback. Without the busy check this would recurse without
// end; with it, g_runs7 rises by one per outer tick while timer 8 still gets its run.
void reentering() {
  ++g_runs7;
  g_clocks->tick(7);  // the same timer again: skipped
  g_clocks->tick(8);  // another timer: runs
}
void counting8() { ++g_runs8; }
// Counts before it throws, so a failed run shows in g_runs8 as well.
void throwing() {
  ++g_runs8;
  if (g_throw) throw std::runtime_error("callback failed");
}

class clocks_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt timers and event loops need an application object, so it must exist before the clocks are
    // made.
    testsupport::qt_core_app();
    vz::set_app_closing(false);
    g_runs7 = g_runs8 = 0;
    g_throw = false;
    clocks = std::make_unique<vz::action_timer_clocks>(timers);
    g_clocks = clocks.get();
  }
  void TearDown() override {
    vz::set_app_closing(false);
    g_clocks = nullptr;
  }
  // Declared before the clocks, which refer to it, so that it is destroyed after them.
  vz::taction_timers timers;
  std::unique_ptr<vz::action_timer_clocks> clocks;
};

}  // namespace

TEST_F(clocks_test, a_tick_is_skipped_while_the_same_timer_still_runs) {
  ASSERT_TRUE(timers.subscribe(7, &reentering, 32, "Stream polling"));
  ASSERT_TRUE(timers.subscribe(8, &counting8, 34, "High rate devices communication"));
  clocks->tick(7);
  EXPECT_EQ(g_runs7, 1);
  EXPECT_EQ(g_runs8, 1);
  clocks->tick(7);  // the busy flag was cleared when the first run ended
  EXPECT_EQ(g_runs7, 2);
}

TEST_F(clocks_test, a_failing_callback_ends_its_tick_and_frees_the_timer) {
  ASSERT_TRUE(timers.subscribe(8, &throwing, 34, "first"));
  ASSERT_TRUE(timers.subscribe(8, &counting8, 33, "second"));
  g_throw = true;
  clocks->tick(8);
  EXPECT_EQ(g_runs8, 1);  // the second callback did not run in that tick
  g_throw = false;
  clocks->tick(8);
  // The failed tick left 1. This tick finds the timer free again and runs both callbacks, which
  // makes 3.
  EXPECT_EQ(g_runs8, 3);
}

TEST_F(clocks_test, after_closing_no_callback_runs) {
  ASSERT_TRUE(timers.subscribe(7, &counting8, 32, "Stream polling"));
  vz::set_app_closing(true);
  // Ticking directly, without the event loop, shows that the closing flag is checked in the tick
  // itself.
  for (int id = 1; id <= 8; ++id) clocks->tick(id);
  EXPECT_EQ(g_runs8, 0);
}

TEST_F(clocks_test, clocks_follow_the_action_timers_in_the_event_loop) {
  ASSERT_TRUE(timers.subscribe(7, &counting8, 32, "Stream polling"));
  vz::find_action_timer(timers, 7)->set_interval(20);
  clocks->start();
  EXPECT_EQ(clocks->clock(7)->interval(), 20);
  // The interval is changed while the clock is already running at 20 ms; the clock takes it over
  // when it next fires, hence the event loop before the check.
  vz::find_action_timer(timers, 7)->set_interval(10);
  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  clocks->stop();
  // The bound is far below the number of runs that fit into 200 ms, so a slow machine does not
  // fail the test.
  EXPECT_GT(g_runs8, 2);
  EXPECT_EQ(clocks->clock(7)->interval(), 10);  // changed at the next run
}

// An idle program must not wake for timers with nothing to run: a clock sleeps until its
// timer gains a callback, and falls asleep again when the last one moves away.
TEST_F(clocks_test, a_clock_runs_only_while_its_timer_has_work) {
  clocks->start();
  for (int id = 1; id <= 8; ++id) EXPECT_FALSE(clocks->clock(id)->isActive()) << "timer " << id;

  ASSERT_TRUE(timers.subscribe(7, &counting8, 32, "Stream polling"));
  EXPECT_TRUE(clocks->clock(7)->isActive());
  ASSERT_TRUE(timers.rebind_subscriber(32, 5));
  EXPECT_FALSE(clocks->clock(7)->isActive());
  EXPECT_TRUE(clocks->clock(5)->isActive());
  EXPECT_EQ(clocks->clock(5)->interval(), vz::find_action_timer(timers, 5)->interval_ms());

  clocks->stop();
  ASSERT_TRUE(timers.rebind_subscriber(32, 7));
  EXPECT_FALSE(clocks->clock(7)->isActive());  // stopped clocks stay stopped
}

// A callback with nothing to do rests: its clock sleeps once every callback of its timer
// rests, starts again when one is woken, and a rest follows the callback when it moves.
TEST_F(clocks_test, a_clock_sleeps_while_all_its_callbacks_rest) {
  ASSERT_TRUE(timers.subscribe(8, &counting8, 34, "High rate devices communication"));
  ASSERT_TRUE(timers.subscribe(8, &throwing, 33, "Maximum rate devices communication"));
  clocks->start();
  // A rest is set by callback, not by subscriber number or timer, which is why it can follow the
  // callback to another timer.
  timers.set_resting(&counting8, true);
  EXPECT_TRUE(clocks->clock(8)->isActive()) << "one callback still has work";
  timers.set_resting(&throwing, true);
  EXPECT_FALSE(clocks->clock(8)->isActive());

  ASSERT_TRUE(timers.rebind_subscriber(34, 5));
  EXPECT_FALSE(clocks->clock(5)->isActive()) << "the rest moved with the callback";
  timers.set_resting(&counting8, false);
  EXPECT_TRUE(clocks->clock(5)->isActive());
  // Waking counting8 must not start timer 8, whose one remaining callback still rests.
  EXPECT_FALSE(clocks->clock(8)->isActive());
  timers.set_resting(&throwing, false);
  EXPECT_TRUE(clocks->clock(8)->isActive());
  clocks->stop();
}
