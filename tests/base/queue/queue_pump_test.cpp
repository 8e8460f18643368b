// When the queue's pump runs: a step is due only when it can do something, the pump
// sleeps while the link waits on a call of the exchange worker or a hold, and what
// frees the link (the worker's hand-back, a posted work, a hold given back, a start
// delay running out) brings the next item on at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/queue/async_queue.h"
#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/queue/hand_back_carrier.h"
#include "base/timers/action_timer_clocks.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

struct probe : tasync_item {};

void reset_queue(tasync_queue* q) {
  async_queue_release_hold();
  q->clear();
  q->busy = q->exclusive = q->clear_requested = false;
  q->busy_since = 0;
}

}  // namespace

// What the pump's wait is made of, on a stepped clock: each row sets the queue up and
// names how long until the next step (negative: never, until an event).
TEST(queue_pump, a_step_is_due_only_when_it_can_do_something) {
  struct row {
    const char* what;
    std::function<void(tasync_queue&, probe&, testsupport::fake_clock&)> setup;
    double due_in;
  };
  const std::vector<row> rows = {
      {"an item that may start", [](tasync_queue&, probe&, testsupport::fake_clock&) {}, 0},
      {"an item that waits 5 s to start",
       [](tasync_queue&, probe& p, testsupport::fake_clock& c) { p.not_before = c.now() + 5; }, 5},
      {"a started item whose work ended, with the link held",
       [](tasync_queue& q, probe& p, testsupport::fake_clock&) {
         q.dispatch();
         p.done = true;
       },
       0},
      {"a started item, link free, waits for its 10 s time-out",
       [](tasync_queue& q, probe&, testsupport::fake_clock& c) {
         q.dispatch();
         q.busy = false;
         c.advance(4);
       },
       6},
      {"the link held by a run that owes nothing: the stuck-link release",
       [](tasync_queue& q, probe&, testsupport::fake_clock& c) {
         q.dispatch();
         (void)q.next_step_in();  // the busy spell starts here
         c.advance(0.5);
       },
       1.5},
      {"the link held by a long job, which wakes nothing as it ends: a look now and then",
       [](tasync_queue& q, probe&, testsupport::fake_clock&) {
         q.dispatch();
         q.exclusive = true;
       },
       0.25},
      {"a clear requested", [](tasync_queue& q, probe&, testsupport::fake_clock&) {
         q.dispatch();
         q.clear_requested = true;
       },
       0},
  };
  tasync_queue* q = get_async_queue();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    testsupport::fake_clock clock;
    reset_queue(q);
    probe p;
    q->add(&p, [q] { q->busy = true; }, {}, false);
    r.setup(*q, p, clock);
    const double in = q->next_step_in();
    if (r.due_in < 0) {
      EXPECT_TRUE(std::isinf(in)) << in;
    } else {
      EXPECT_NEAR(in, r.due_in, 1e-9);
    }
    reset_queue(q);
  }
  EXPECT_TRUE(std::isinf(q->next_step_in())) << "nothing waits";
}

// Counts the queued calls posted to the application object: each is a wake-up of the
// GUI thread of its own when it sleeps.
class posted_call_counter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MetaCall) ++count;
    return false;
  }
  int count = 0;
};

// The program's queue with its pump on a real event loop and the exchange worker.
class queue_pump_loop : public ::testing::Test {
 public:
  void SetUp() override {
    reset_queue(q);
    async_work_poster() = {};
    app.installEventFilter(&posted);
  }
  void TearDown() override {
    exchange_hand_back_carrier(false);
    reset_queue(q);
    gate = true;
  }

  // Pump ticks from now on are counted (the pump's timer exists once an item waited).
  void count_ticks() {
    auto* pump = app.findChild<QTimer*>(QStringLiteral("async_queue_pump"));
    ASSERT_NE(pump, nullptr);
    QObject::connect(pump, &QTimer::timeout, [this] { ++ticks; });
  }
  bool run_until(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
  }
  void run_for(int ms) {
    run_until([] { return false; }, ms);
  }
  // An item whose start takes the link and hands its work over as a request does.
  void add_item(probe& p, const std::string& name, std::function<void(probe&)> handed_over) {
    q->add(
        &p,
        [this, &p, name, handed_over] {
          log.push_back("start " + name);
          q->busy = true;
          handed_over(p);
        },
        [this, name] { log.push_back("finish " + name); }, false);
  }
  // The work ends: the item is done and the link free.
  static void work_ended(probe& p) {
    p.done = true;
    get_async_queue()->busy = false;
  }
  bool logged(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }

  int argc = 1;
  char name[11] = "base_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  exchange_worker worker;
  tasync_queue* q = get_async_queue();
  std::vector<std::string> log;
  std::vector<std::unique_ptr<probe>> owned;
  int ticks = 0;
  std::atomic<bool> gate{false};
  posted_call_counter posted;
};

// While the worker's call holds the link the pump does not tick; the call's hand-back
// completes its item and starts the next one without any other event.
TEST_F(queue_pump_loop, the_pump_sleeps_while_a_worker_call_holds_the_link_and_its_hand_back_goes_on) {
  probe first, second;
  add_item(first, "first", [this](probe& p) {
    run_exchange(
        [this] {
          while (!gate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&p] { work_ended(p); });
  });
  add_item(second, "second", [](probe& p) { work_ended(p); });
  ASSERT_TRUE(run_until([this] { return logged("start first"); }));
  count_ticks();
  run_for(120);
  EXPECT_LE(ticks, 2) << "the pump ticked while the link waited on the worker";
  EXPECT_FALSE(logged("start second"));

  gate = true;
  EXPECT_TRUE(run_until([this] { return logged("finish second"); }, 1000));
  EXPECT_EQ(log, (std::vector<std::string>{"start first", "start second", "finish first", "finish second"}));
  run_for(50);
  auto* pump = app.findChild<QTimer*>(QStringLiteral("async_queue_pump"));
  EXPECT_FALSE(pump->isActive()) << "the pump runs with nothing waiting";
}

// What else frees the link or lets an item start wakes the pump at once, and the pump
// does not tick while it waits for it.
TEST_F(queue_pump_loop, what_frees_the_link_or_lets_an_item_start_wakes_the_pump) {
  struct row {
    const char* what;
    // Sets up the wait; answers what ends it.
    std::function<std::function<void()>(queue_pump_loop&, probe&)> wait;
  };
  const std::vector<row> rows = {
      {"a hold given back",
       [](queue_pump_loop& t, probe& p) -> std::function<void()> {
         EXPECT_TRUE(async_queue_try_hold());
         t.add_item(p, "held", work_ended);
         return [] { async_queue_release_hold(); };
       }},
      {"a work posted to the GUI thread that ended",
       [](queue_pump_loop& t, probe& p) -> std::function<void()> {
         auto release = std::make_shared<bool>(false);
         probe* first = new probe;
         // The work is posted again until the test lets it end; each post carries its own
         // copy of the step (a step holding itself would never be freed).
         struct repost {
           std::shared_ptr<bool> release;
           probe* f;
           void operator()() const {
             if (*release) {
               work_ended(*f);
               return;
             }
             QTimer::singleShot(10, [next = *this] { async_work_poster()(next); });
           }
         };
         t.add_item(*first, "posting", [release](probe& f) { async_work_poster()(repost{release, &f}); });
         t.add_item(p, "held", work_ended);
         t.owned.emplace_back(first);
         return [release] { *release = true; };
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_queue(q);
    log.clear();
    probe p;
    const std::function<void()> end_wait = r.wait(*this, p);
    run_for(30);
    ASSERT_FALSE(logged("start held"));
    ticks = 0;
    count_ticks();
    run_for(100);
    EXPECT_LE(ticks, 12);
    end_wait();
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(run_until([this] { return logged("finish held"); }, 1000));
    // Without the wake the step would wait for the 2 s release of a stuck link; the bound
    // leaves a busy machine its room.
    EXPECT_LT(since.elapsed(), 1000);
    reset_queue(q);
  }
}

// A delayed item starts once its delay has run out, without ticks in between; after an
// exception in a tick the next one still waits 50 ms, even when an item is added.
TEST_F(queue_pump_loop, a_start_delay_and_the_pause_after_an_exception_are_waited_out_without_ticking) {
  probe delayed;
  delayed.not_before = mono_now() + 0.1;
  add_item(delayed, "delayed", work_ended);
  QElapsedTimer since;
  since.start();
  count_ticks();
  ASSERT_TRUE(run_until([this] { return logged("finish delayed"); }));
  EXPECT_GE(since.elapsed(), 95);
  EXPECT_LE(ticks, 4);

  probe throwing, after;
  QElapsedTimer thrown;
  q->add(&throwing, [&] {
    thrown.start();
    throw std::runtime_error("port gone");
  }, {}, false);
  ASSERT_TRUE(run_until([&] { return thrown.isValid(); }));
  add_item(after, "after", work_ended);
  ASSERT_TRUE(run_until([this] { return logged("start after"); }));
  EXPECT_GE(thrown.elapsed(), 45);
}

// A work that an item's start posts runs in the pump's own event when the pump started the
// item, right after the step (the queue's step is over, as for a posted work); an item
// started by a step called from elsewhere still posts its work.
TEST_F(queue_pump_loop, a_work_launched_by_the_pump_runs_in_the_same_event_outside_the_step) {
  struct row {
    const char* what;
    bool by_pump;
    int posted_calls;
  };
  for (const row& r : {row{"started by the pump", true, 0}, row{"started by a step called directly", false, 1}}) {
    SCOPED_TRACE(r.what);
    reset_queue(q);
    log.clear();
    probe p;
    bool step_running = true;
    add_item(p, "posting", [&](probe& item) {
      async_work_poster()([&] {
        step_running = q->running;
        work_ended(item);
      });
    });
    posted.count = 0;
    if (!r.by_pump) q->dispatch();
    ASSERT_TRUE(run_until([this] { return logged("finish posting"); }));
    EXPECT_FALSE(step_running);
    EXPECT_EQ(posted.count, r.posted_calls);
    reset_queue(q);
  }
}

namespace {
probe* g_beat_item = nullptr;
queue_pump_loop* g_beat_test = nullptr;
int g_beats = 0, g_beats_found_queued = 0, g_exchanges = 0;

// The fastest beat asks for its read whenever the last one has gone, as the program's
// 10 ms beat asks for the modem's positions.
void fastest_beat() {
  ++g_beats;
  if (g_beat_item->is_queued()) {
    ++g_beats_found_queued;
    return;
  }
  g_beat_test->add_item(*g_beat_item, "read", [](probe& p) {
    // The line takes its time, as the modem's answer does: the step that started the
    // read has said by then that nothing else waits for the link.
    run_exchange(
        [] {
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
          ++g_exchanges;
        },
        [&p] { queue_pump_loop::work_ended(p); });
  });
}
}  // namespace

// While the fastest clock runs and nothing else waits, an exchange wakes the GUI thread
// once: the worker's hand-back waits for the clock's next tick, which takes it before its
// callbacks run, so each beat finds the last read completed and starts the next.
TEST_F(queue_pump_loop, a_hand_back_rides_on_the_fastest_clock_and_each_beat_starts_the_next_read) {
  taction_timers timers;
  ASSERT_TRUE(timers.subscribe(7, &fastest_beat, 33, "Maximum rate devices communication"));
  ASSERT_EQ(find_action_timer(timers, 7)->interval_ms(), 10);
  probe item;
  g_beat_item = &item;
  g_beat_test = this;
  g_beats = g_beats_found_queued = g_exchanges = 0;
  {
    action_timer_clocks clocks(timers);
    clocks.start();
    posted.count = 0;
    run_for(300);
    clocks.stop();
  }
  run_until([&] { return !item.is_queued(); }, 500);
  EXPECT_GE(g_beats, 10);
  // Without the take at the tick's top every beat finds the last read waiting for its
  // accounting; a busy machine may keep a worker from ending its read before a beat or two.
  EXPECT_LE(g_beats_found_queued, g_beats / 4) << "beats found the last read still waiting for its accounting";
  EXPECT_GE(g_exchanges, g_beats - 1 - g_beats_found_queued);
  // Posted as before, each exchange's hand-back would be a wake-up of its own. A busy
  // machine may let a read end before its step has said nothing waits: a few then go out.
  EXPECT_LE(posted.count, g_exchanges / 4) << "hand-backs were posted for " << g_exchanges << " exchanges";
  g_beat_item = nullptr;
  g_beat_test = nullptr;
}

// A hand-back waiting for the clock's tick goes on at once when someone waits for the link
// or the clock stops; a hold asked meanwhile runs it first and gets the link. The clock is
// either one that ticks within a few milliseconds anyway, or any clock whose next tick,
// as told, comes within the display frame.
TEST_F(queue_pump_loop, a_hand_back_waits_for_the_tick_only_while_nothing_else_waits_for_the_link) {
  using steady = std::chrono::steady_clock;
  struct carrier {
    const char* what;
    std::function<void()> start, stop;
  };
  const carrier carriers[] = {
      {"a fast clock", [] { exchange_hand_back_carrier(true); }, [] { exchange_hand_back_carrier(false); }},
      {"a clock ticking within the frame",
       [] { exchange_hand_back_next_tick(steady::now() + std::chrono::seconds(1), std::chrono::seconds(2)); },
       [] { exchange_hand_back_next_tick(steady::time_point::max(), std::chrono::seconds(2)); }},
  };
  const carrier* c = nullptr;
  struct row {
    const char* what;
    // Ends the wait; false when what it did failed.
    std::function<bool(queue_pump_loop&)> end_wait;
  };
  std::vector<std::unique_ptr<probe>> behind;
  const std::vector<row> rows = {
      {"the clock's tick", [](queue_pump_loop&) { exchange_take_hand_backs(); return true; }},
      {"the clock stopping", [&c](queue_pump_loop&) { c->stop(); return true; }},
      {"an item queued behind it",
       [&behind](queue_pump_loop& t) {
         behind.push_back(std::make_unique<probe>());
         t.add_item(*behind.back(), "behind", work_ended);
         return true;
       }},
      {"a hold asked for, which gets the link", [](queue_pump_loop&) {
         const bool held = async_queue_try_hold();
         async_queue_release_hold();
         return held;
       }},
  };
  std::vector<std::pair<const carrier*, const row*>> cases;
  for (const carrier& each : carriers)
    for (const row& r : rows) cases.emplace_back(&each, &r);
  for (const auto& [by, r] : cases) {
    c = by;
    SCOPED_TRACE(std::string(c->what) + ", ended by " + r->what);
    reset_queue(q);
    log.clear();
    probe p;
    std::shared_ptr<exchange_ticket> call;
    c->start();
    gate = false;
    add_item(p, "read", [this, &call](probe& item) {
      call = run_exchange([this] { while (!gate) std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                          [&item] { work_ended(item); });
    });
    // The call ends once the step that started it is over (on a busy machine the worker
    // could otherwise end it first, while an item still waited to start).
    ASSERT_TRUE(run_until([&call] { return call != nullptr; }));
    run_for(20);
    gate = true;
    ASSERT_TRUE(run_until([&call] { return call && call->over(); }));
    run_for(60);
    EXPECT_FALSE(p.done) << "the hand-back did not wait for the tick";
    EXPECT_TRUE(r->end_wait(*this));
    EXPECT_TRUE(run_until([this] { return logged("finish read"); }, 1000));
    c->stop();
    reset_queue(q);
  }
  exchange_hand_back_next_tick(steady::time_point::max(), steady::duration::zero());
}
