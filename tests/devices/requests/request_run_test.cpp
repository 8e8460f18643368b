// A request's road through the queue: launch, posted work, accounting and finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <regex>

#include "base/util/program_folder.h"
#include "devices/request_fixture.h"
#include "support/temp_folder.h"

using namespace vz;
using testsupport::probe_request;

// Takes requests through the queue by hand, so that the state between two stages can be checked. A
// submitted item is launched by one step(), which leaves its work in `posted`; run_posted() does
// the exchange and its accounting, and a later step() runs the finish. The tests share the
// fixture's queue `q`, the fake clock and the journal, and the order of these calls is what
// decides which stage an item is in. Small request classes and fake ports stand in for long jobs,
// repeated commands and units with ports of their own.
class request_run : public testsupport::request_test {};

TEST_F(request_run, the_work_runs_posted_and_the_finish_a_step_later) {
  auto* d = awake(7);
  d->retranslator_mode = true;
  probe_request item(d);
  ASSERT_TRUE(item.submit());

  step();  // launch
  EXPECT_TRUE(item.started);
  EXPECT_TRUE(q->busy);
  // The launch leaves exactly one function behind and performs no exchange itself, which is why
  // `called_at` is still empty here.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FALSE(item.thread_ran);
  EXPECT_TRUE(item.called_at.empty());

  run_posted();  // the work, on the GUI thread
  EXPECT_TRUE(item.thread_ran && item.synchronised && item.work_entered && item.done);
  EXPECT_EQ(item.called_at, std::vector<uint8_t>{255});  // relayed by a retranslator
  EXPECT_FALSE(q->busy);
  EXPECT_TRUE(item.ok);
  // Equality is exact because nothing advances the fake clock between the exchange and this check.
  EXPECT_EQ(d->last_good_exchange, clock.now());
  // The item is already done and the queue no longer busy, yet the finish waits for another step,
  // so code that reacts to `done` must not assume the finish has run.
  EXPECT_TRUE(item.finished_with.empty());

  step();  // completion
  EXPECT_EQ(item.finished_with, std::vector<bool>{true});
  EXPECT_FALSE(item.is_queued());
  EXPECT_TRUE(item.submit());  // and it can run again
}

TEST_F(request_run, an_overrun_run_is_finished_with_its_answer_or_as_a_failure) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answer came" : "no answer");
    reset();
    auto* d = awake(7);
    // Zeroed so that the check after the overrun shows whether the timeout itself added a failure.
    d->failed_exchanges = 0;
    probe_request slow(d), other(d);
    ASSERT_TRUE(slow.submit());
    step();
    if (answered) run_posted();
    // Takes away the launch's work if it has not run. In the answered pass it has already run, so
    // `stale` is empty and the loop over it does nothing. The clear() after the move matters
    // because a moved-from vector has no guaranteed content.
    auto stale = std::move(posted);
    posted.clear();
    ASSERT_TRUE(other.submit());
    // Without an answer the slow run would still hold `busy`, and the next step could not launch
    // `other`. In the answered pass the work has already lowered the flag.
    q->busy = false;
    step();  // a start keeps winning over the completion of the slow one
    run_posted();
    // Carries the slow run past its time limit. Both passes then end with `timed_out` set, but an
    // answer that came before the limit still gives a finish with true.
    clock.advance(10.5);
    step();
    EXPECT_EQ(slow.finished_with, std::vector<bool>{answered});
    EXPECT_TRUE(slow.timed_out);
    EXPECT_FALSE(slow.is_queued());
    EXPECT_EQ(d->failed_exchanges, 0);  // nothing was exchanged: nothing is counted
    // Work still posted for the overrun run no longer counts.
    for (auto& fn : stale) fn();
    EXPECT_EQ(slow.called_at.size(), answered ? 1u : 0u);
  }
}

// A long job owns the link while its work runs; however the work ends, the queue
// takes requests again afterwards.
class file_job : public testsupport::probe_request {
 public:
  using probe_request::probe_request;
  // The loop in run() compares its index with `failing_part`, so -1 matches no part and the job
  // succeeds, 0 fails before a part is counted in `sent`, and 2 fails after two of the three.
  int parts = 3;
  int failing_part = -1;
  int sent = 0;
  bool refused_meanwhile = false;
  probe_request* intruder = nullptr;

 protected:
  void run() override {
    // The scope of `owner` is the time the link is held. Its destructor runs on the early return
    // as well as at the normal end, so neither path needs a release of its own.
    async_queue_exclusive owner(*get_async_queue());
    for (int i = 0; i < parts; ++i) {
      // Tried before the failure check, so a job that fails at part 0 has still made one attempt
      // to submit while it owned the queue. A later part overwrites the result of an earlier one.
      if (intruder) refused_meanwhile = !intruder->submit();
      if (i == failing_part) {
        fail(false);
        return;
      }
      ++sent;
    }
    succeed(false, true);
  }
};

TEST_F(request_run, a_long_job_releases_the_queue_however_its_work_ends) {
  for (int failing : {-1, 0, 2}) {
    SCOPED_TRACE(failing);
    reset();
    auto* d = awake(9);
    file_job job(d);
    probe_request intruder(d), later(d);
    job.failing_part = failing;
    job.intruder = &intruder;
    // A limit this large keeps the overrun finish out of this test, so the result comes from the
    // way run() ends.
    job.timeout_s = 1000;
    ASSERT_TRUE(job.submit());
    drain();
    EXPECT_TRUE(job.refused_meanwhile);
    EXPECT_EQ(job.finished_with, std::vector<bool>{failing < 0});
    EXPECT_FALSE(q->exclusive);
    EXPECT_TRUE(later.submit());
  }
}

// Commands given while the previous one is still on its way are each sent, in order:
// the class keeps its payloads and puts itself back after each finish.
class command_queue : public vz::trobot_async_any_modbus_item {
 public:
  using trobot_async_any_modbus_item::trobot_async_any_modbus_item;
  // The payload is stored before the submit, so run() finds one at the front. When the item is
  // already queued, storing is enough: answer() sees the remaining payloads and submits again.
  void start(int payload) {
    payloads.push_back(payload);
    if (!is_queued()) submit();
  }
  std::deque<int> payloads;
  std::vector<int> sent;
  std::vector<int> finished;

 protected:
  // The front payload is read but left in place, since answer() still needs it to record which
  // command has finished.
  void run() override {
    exchange_when_awake([this](uint8_t) {
      sent.push_back(payloads.front());
      return uint8_t(1);
    });
  }
  // Removes the finished payload before testing for more. In the other order the finished command
  // would count as remaining and be sent again.
  void answer() override {
    finished.push_back(payloads.front());
    payloads.pop_front();
    if (!payloads.empty()) submit_again();
  }
};

TEST_F(request_run, payloads_given_while_a_command_runs_are_each_sent) {
  auto& cmd = awake(4)->request<command_queue>(false);
  cmd.start(1);
  step();
  cmd.start(2);  // while 1 runs
  run_posted();
  cmd.start(3);  // while 1 waits for its finish
  // At this point `sent` is {1} and `payloads` is {1, 2, 3}. The finish of 1 pops it and resubmits
  // the item for 2, and the finish of 2 does the same for 3. After 3 the deque is empty and the
  // item stays out of the queue.
  drain();
  EXPECT_EQ(cmd.sent, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cmd.finished, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(cmd.is_queued());
}

// Units on ports of their own: the stream reader of the port pauses for the exchange
// and the port is selected for exactly that one exchange.
TEST_F(request_run, units_on_their_own_ports_select_them_for_one_exchange) {
  std::vector<std::string> paused, selected;
  auto& usb1 = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(11, &list));
  auto& usb2 = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(12, &list));
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(13, &list));
  auto& lone_rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(14, &list));
  usb1.port_name = "ttyACM1";
  // Longer than the 16 bytes a port selection can carry. The pause gets the whole name as a
  // string, while the selection gets the first 16 characters, "ttyACM_with_a_lo".
  usb2.port_name = "ttyACM_with_a_long_name";
  // This unit gets no port name of its own; its requests use "ttyACM1" from the main unit, even
  // with default traits.
  rhu.main_unit = &usb1;
  for (auto* u : std::initializer_list<trobot_vodudoduz_parameters*>{&usb1, &usb2, &rhu, &lone_rhu}) {
    u->active = true;
    u->type_code = 30;
  }
  request_traits own;
  own.own_port_on_ext_usb = true;
  request_traits firmware = own;
  firmware.firmware_update = true;

  struct port_case {
    const char* name;
    trobot_vodudoduz_parameters* unit;
    request_traits traits;
    const char* paused;    // "" = none
    const char* selected;  // "" = none
  };
  // The two effects are separate: a firmware update pauses the reader without selecting a port,
  // and default traits on a USB unit do neither.
  const port_case cases[] = {
      {"served class, first unit", &usb1, own, "ttyACM1", "ttyACM1"},
      {"served class, second unit", &usb2, own, "ttyACM_with_a_long_name", "ttyACM_with_a_lo"},
      {"class the unit does not serve", &usb1, {}, "", ""},
      {"firmware update keeps the current port", &usb1, firmware, "ttyACM1", ""},
      {"unit behind its main unit, any class", &rhu, {}, "ttyACM1", "ttyACM1"},
      {"unit without a main unit", &lone_rhu, {}, "", ""},
  };
  struct unit_ports : tessaro_port {
    std::vector<std::string>& paused;
    std::vector<std::string>& selected;
    unit_ports(std::vector<std::string>& p, std::vector<std::string>& s) : paused(p), selected(s) {}
    void pause_stream_reader(const std::string& port, float tenths) override {
      // Five tenths of a second, the same 500 ms that the journal line about a stuck reader gives.
      EXPECT_EQ(tenths, 5.0f);
      paused.push_back(port);
    }
    void select_port_single_exchange(const std::array<uint8_t, 16>& name) override {
      const char* text = reinterpret_cast<const char*>(name.data());
      // A name that fills all 16 bytes has no terminating zero, so the length has to be bounded by
      // the array size.
      selected.emplace_back(text, strnlen(text, 16));
    }
  } ports(paused, selected);
  // `ports` is declared before `plug` and therefore outlives it.
  testsupport::plugged<port_link> plug(device_links().port, ports);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    paused.clear();
    selected.clear();
    probe_request item(c.unit, c.traits);
    ASSERT_TRUE(item.submit());
    drain();
    EXPECT_EQ(paused, *c.paused ? std::vector<std::string>{c.paused} : std::vector<std::string>{});
    EXPECT_EQ(selected, *c.selected ? std::vector<std::string>{c.selected} : std::vector<std::string>{});
    EXPECT_EQ(item.called_at.size(), 1u);
  }
}

TEST_F(request_run, stuck_readers_and_unspent_redirects_are_journalled_at_milestones) {
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(11, &list));
  unit.port_name = "ttyACM1";
  unit.active = true;
  request_traits own;
  own.own_port_on_ext_usb = true;
  // A reader that never takes its pause, and a selection left armed before every launch.
  struct stuck_port : tessaro_port {
    testsupport::fake_clock& clock;
    explicit stuck_port(testsupport::fake_clock& c) : clock(c) {}
    // The override returns nothing, so time is its one visible effect: moving the clock by 0.5 s
    // uses up the whole bounded wait, which is how the reader counts as stuck.
    void pause_stream_reader(const std::string&, float) override { clock.advance(0.5); }
    bool single_exchange_pending() override { return true; }
    bool single_exchange_cancel() override { return true; }
  } port(clock);
  testsupport::plugged<port_link> plug(device_links().port, port);
  probe_request item(&unit, own);
  // Twelve runs pass the milestone at 10 and go two further, so a line written for the 2nd, 11th
  // or 12th occurrence would change the journal size.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(item.submit());
    drain();
  }
  EXPECT_EQ(requests_state().reader_pause_overruns, 12);
  EXPECT_EQ(requests_state().redirect_leaks, 12);
  ASSERT_EQ(journal.size(), 4u);  // the 1st and the 10th of each
  EXPECT_EQ(journal[0],
            "REDIRECT LEAK dropped before probe_request (an armed one-request port redirect was left unspent "
            "by the previous item; count=1)");
  EXPECT_EQ(journal[1],
            "READER ttyACM1: stream reader did NOT acknowledge the pause within 500 ms (bounded wait, tessaro "
            "59) - exchange probe_request proceeds; the reader thread of this port is dead or stuck (count=1)");
  EXPECT_NE(journal[2].find("count=10)"), std::string::npos);
  EXPECT_NE(journal[3].find("count=10)"), std::string::npos);
  EXPECT_EQ(item.called_at.size(), 12u);  // the exchanges go on regardless
}

TEST_F(request_run, the_queue_resets_writes_in_flight_when_it_empties) {
  probe_request item(awake(3));
  // Two increments with no matching decrement. Submitting leaves the count alone; it returns to
  // zero once the drained queue is empty.
  writes_in_flight_inc();
  writes_in_flight_inc();
  ASSERT_TRUE(item.submit());
  EXPECT_TRUE(writes_in_flight_any());
  drain();
  EXPECT_FALSE(writes_in_flight_any());
  writes_in_flight_dec();  // never below 0
  EXPECT_EQ(requests_state().writes_in_flight, 0);
}

TEST_F(request_run, trace_lines_go_beside_the_program_with_the_time_of_day) {
  const std::string path = program_file("_def_trace.txt");
  // Both trace lines must end up in one file, and the pattern has to match the whole of it, so
  // lines left by an earlier run would fail the test.
  std::remove(path.c_str());
  def_trace("apply dev 5 begin");
  def_trace("modes ok=TRUE");
  EXPECT_TRUE(std::regex_match(testsupport::read_file(path),
                               std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} apply dev 5 begin\n"
                                          "[0-9]{2}:[0-9]{2}:[0-9]{2} modes ok=TRUE\n")));
}
