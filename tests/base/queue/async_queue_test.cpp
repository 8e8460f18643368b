// The request queue, driven one dispatch step at a time on a stepped clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/queue/async_queue.h"
#include "base/queue/async_queue_db.h"
#include "base/queue/running_work.h"
#include "base/util/program_folder.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

struct probe : tasync_item {
  explicit probe(std::string n) : name(std::move(n)) {}
  std::string name;
  bool done_at_finish = false;
};

void reset_queue(tasync_queue* q) {
  async_queue_release_hold();
  async_queue_cancel_clear();
  q->clear();
  q->busy = q->exclusive = q->clear_requested = false;
  q->busy_since = 0;
}

}  // namespace

// Items on the program's queue whose start takes the link, like a request's launch,
// and whose work the test reports done when it chooses.
class queue_steps : public ::testing::Test {
 protected:
  void SetUp() override { reset_queue(q); }
  void TearDown() override { reset_queue(q); }

  void add(probe& p, bool at_front = false) {
    q->add(
        &p,
        [this, &p] {
          log.push_back("start " + p.name);
          q->busy = true;
        },
        [this, &p] {
          p.done_at_finish = p.done;
          log.push_back("finish " + p.name);
        },
        at_front);
  }
  // The item's work ends: the link is free again.
  void work(probe& p) {
    p.done = true;
    q->busy = false;
  }
  // One dispatch step; what it did, or "-".
  std::string step() {
    const size_t before = log.size();
    q->dispatch();
    return log.size() == before ? "-" : log.back();
  }

  testsupport::fake_clock clock;
  tasync_queue* q = get_async_queue();
  std::vector<std::string> log;
};

TEST_F(queue_steps, each_step_starts_or_completes_one_item_in_order) {
  probe a("A"), b("B"), c("C"), d("D");
  add(a);
  add(b);
  add(c);
  b.not_before = clock.now() + 5;
  add(d, true);
  ASSERT_EQ(q->items().front(), &d);

  EXPECT_EQ(step(), "start D");  // at front: considered first
  EXPECT_EQ(step(), "-");        // D's work holds the link: no start, nothing done
  work(d);
  EXPECT_EQ(step(), "start A");  // a start wins over the completion of D
  work(a);
  EXPECT_EQ(step(), "start C");  // B waits for its not-before time
  EXPECT_EQ(step(), "finish D");
  EXPECT_EQ(step(), "finish A");
  EXPECT_EQ(step(), "-");        // C has not done its work
  work(c);
  EXPECT_EQ(step(), "finish C");
  EXPECT_EQ(step(), "-");
  clock.advance(5.1);
  EXPECT_EQ(step(), "start B");
  work(b);
  EXPECT_EQ(step(), "finish B");
  EXPECT_EQ(q->count(), 0);
  for (probe* p : {&a, &b, &c, &d}) EXPECT_FALSE(p->queued) << p->name;
}

TEST_F(queue_steps, completions_follow_the_order_in_which_works_end) {
  probe a("A"), b("B"), c("C");
  add(a);
  add(b);
  add(c);
  for (probe* p : {&a, &b, &c}) {
    EXPECT_EQ(step(), "start " + p->name);
    q->busy = false;  // the work is posted and runs later
  }
  c.done = true;
  EXPECT_EQ(step(), "finish C");
  a.done = true;
  b.done = true;
  EXPECT_EQ(step(), "finish A");  // both done: list order decides
  EXPECT_EQ(step(), "finish B");
}

TEST_F(queue_steps, a_hold_stops_starts_until_released) {
  probe a("A");
  add(a);
  ASSERT_TRUE(async_queue_try_hold());
  EXPECT_FALSE(async_queue_try_hold());  // taken
  EXPECT_EQ(step(), "-");
  async_queue_release_hold();
  EXPECT_EQ(step(), "start A");
  EXPECT_FALSE(async_queue_try_hold());  // an item runs
  async_queue_release_hold();            // no hold was taken: busy stays
  EXPECT_TRUE(q->busy);
}

TEST_F(queue_steps, a_stuck_busy_flag_is_released_after_two_seconds_unless_exclusive) {
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "plain");
    reset_queue(q);
    probe a("A");
    add(a);
    q->busy = true;
    q->exclusive = exclusive;
    EXPECT_EQ(step(), "-");  // first sight of busy
    clock.advance(2.0);
    EXPECT_EQ(step(), "-");  // not more than 2 s yet
    clock.advance(0.1);
    EXPECT_EQ(step(), "-");  // released here when not exclusive
    EXPECT_EQ(q->busy, exclusive);
    clock.advance(10);
    EXPECT_EQ(step(), exclusive ? "-" : "start A");
  }
}

TEST_F(queue_steps, an_overrun_item_is_completed_with_or_without_its_answer) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answer came" : "no answer");
    reset_queue(q);
    probe a("A"), b("B");
    add(a);
    EXPECT_EQ(step(), "start A");
    if (answered) a.done = true;
    q->busy = false;
    add(b);
    EXPECT_EQ(step(), "start B");  // a start keeps winning over A's completion
    q->busy = false;
    clock.advance(10.5);
    EXPECT_EQ(step(), "finish A");
    EXPECT_TRUE(a.timed_out);
    EXPECT_EQ(a.done_at_finish, answered);
    EXPECT_FALSE(a.queued);
    EXPECT_TRUE(b.queued);
  }
}

TEST_F(queue_steps, an_overrun_item_whose_work_is_still_running_is_left_alone) {
  probe a("A");
  add(a);
  EXPECT_EQ(step(), "start A");
  a.work_entered = true;  // its work pumps events and a nested step comes in
  q->busy = false;
  clock.advance(11);
  EXPECT_EQ(step(), "-");
  EXPECT_TRUE(a.queued);
  a.done = true;
  EXPECT_EQ(step(), "finish A");
}

TEST_F(queue_steps, a_completion_may_put_its_item_back) {
  probe a("A");
  bool requeued = false;
  q->add(
      &a, [this] { q->busy = true; },
      [&] {
        if (requeued) return;
        requeued = true;
        q->remove(&a);
        add(a);
      },
      false);
  step();
  work(a);
  step();
  EXPECT_TRUE(requeued);
  EXPECT_TRUE(a.queued);
  EXPECT_FALSE(a.started);
  EXPECT_EQ(step(), "start A");
}

TEST_F(queue_steps, a_clear_request_from_a_completion_waits_for_the_step_to_end) {
  probe a("A"), b("B");
  q->add(&a, [this] { q->busy = true; }, [this] { q->clear_requested = true; }, false);
  add(b);
  step();
  work(a);
  step();  // starts B
  q->busy = false;
  async_queue_pump_tick();  // completes A, whose completion asks for the clear
  EXPECT_FALSE(q->clear_requested);
  EXPECT_EQ(q->count(), 0);
  EXPECT_FALSE(b.queued);
}

TEST_F(queue_steps, the_clearing_deadline_clears_once_passed_unless_cancelled) {
  probe a("A");
  add(a);
  async_queue_clear_after(2);
  clock.advance(1);
  async_queue_check();
  EXPECT_EQ(q->count(), 1);
  async_queue_cancel_clear();
  clock.advance(5);
  async_queue_check();
  EXPECT_EQ(q->count(), 1);
  async_queue_clear_after(2);
  clock.advance(2.5);
  async_queue_check();
  EXPECT_EQ(q->count(), 0);
}

TEST(async_queue, the_last_removal_runs_on_empty_once_and_a_destroyed_item_leaves) {
  tasync_queue q([] { return 1.0; });
  int empties = 0;
  q.set_on_empty([&] { ++empties; });
  probe a("A"), b("B");
  {
    probe c("C");
    q.add(&a, {}, {}, false);
    q.add(&b, {}, {}, false);
    q.add(&c, {}, {}, true);
    q.remove(&c);
    q.remove(&c);  // not queued any more: nothing
  }
  EXPECT_EQ(q.count(), 2);
  q.clear();
  EXPECT_EQ(empties, 1);
  {
    probe gone("gone");
    q.add(&gone, {}, {}, false);
  }
  EXPECT_EQ(q.count(), 0);
  EXPECT_EQ(empties, 2);
}

TEST_F(queue_steps, an_exception_in_a_tick_is_logged_and_the_queue_goes_on) {
  const std::string crash_log = program_file("_crash_log.txt");
  std::remove(crash_log.c_str());
  probe a("A"), b("B");
  q->add(&a, [] { throw std::runtime_error("port gone"); }, {}, false);
  add(b);
  async_queue_pump_tick();
  EXPECT_FALSE(q->running);
  const std::string text = testsupport::read_file(crash_log);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  ASYNC-QUEUE tick exception "
                       "survived: std::runtime_error: port gone\n")))
      << text;
  q->busy = false;
  EXPECT_EQ(step(), "start B");
}

// A completion that throws leaves the queue all the same: it is logged once and never
// runs again, and the items behind it go on.
TEST_F(queue_steps, a_completion_that_throws_is_logged_once_and_its_item_leaves) {
  const std::string crash_log = program_file("_crash_log.txt");
  std::remove(crash_log.c_str());
  probe a("A"), b("B");
  int finishes = 0;
  q->add(&a, [this] { q->busy = true; }, [&] {
    ++finishes;
    throw std::runtime_error("answer lost");
  }, false);
  add(b);
  step();
  work(a);
  for (int i = 0; i < 5; ++i) async_queue_pump_tick();
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(a.queued);
  EXPECT_FALSE(a.started);
  const std::string text = testsupport::read_file(crash_log);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  ASYNC-QUEUE finish exception "
                       "survived: std::runtime_error: answer lost\n")))
      << text;
  EXPECT_TRUE(b.started);
}

// A clear while an item's work runs (a firmware write letting events through when the port
// goes) keeps that item and the exclusive mark: its completion still comes when it ends.
TEST(async_queue, a_clear_keeps_an_item_whose_work_runs_and_its_exclusive_mark) {
  tasync_queue q([] { return 1.0; });
  probe running("running"), waiting("waiting");
  q.add(&running, {}, {}, false);
  q.add(&waiting, {}, {}, false);
  q.exclusive = true;
  {
    const running_work work(&running);
    EXPECT_TRUE(work_running(&running));
    EXPECT_FALSE(work_running(&waiting));
    q.clear();
    EXPECT_EQ(q.items(), std::vector<tasync_item*>{&running});
    EXPECT_TRUE(q.exclusive);
  }
  EXPECT_FALSE(work_running(&running));
  q.clear();
  EXPECT_EQ(q.count(), 0);
  EXPECT_FALSE(q.exclusive);
}
