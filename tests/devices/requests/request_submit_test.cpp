// What submit makes of a request, by the state of the link, the device and the class.
#include <gtest/gtest.h>

#include "devices/request_fixture.h"

using namespace vz;
using testsupport::probe_request;

namespace {

// Checks what submit() decides at once, before any dispatch: a request is queued, completed
// without an exchange, failed or dropped. A table pairs a state of the link, list or device with
// the traits of a request, and one loop builds the record, applies the state, submits and compares
// the result and the counters with the expected outcome. A second test covers the place a queued
// request takes and what starting it again does. Rows are independent because the loop resets the
// shared state and makes a new list for each.
enum class outcome { queued, completed, completed_unstamped, failed, dropped };

// The switch has no default, so a compiler can warn when an enumerator is added without a name
// here; the "?" covers values outside the enumeration.
const char* outcome_name(outcome o) {
  switch (o) {
    case outcome::queued: return "queued";
    case outcome::completed: return "completed";
    case outcome::completed_unstamped: return "completed_unstamped";
    case outcome::failed: return "failed";
    case outcome::dropped: return "dropped";
  }
  return "?";
}

struct submit_case {
  const char* name;
  int address;                  // -1: the request has no device record
  // Called with a null record when `address` is -1, so a setup used in such a row must not touch
  // its second argument.
  std::function<void(trobots_list&, trobot_vodudoduz_parameters*)> setup;
  request_traits traits;
  outcome expected;
};

request_traits version_read() { request_traits t; t.version_read = true; return t; }
request_traits sleep_or_wake() { request_traits t; t.sleep_or_wake = true; return t; }
request_traits routed_params() { request_traits t; t.routed_params = true; return t; }
// Sets both flags, so it differs from routed_params() by `routed_ext_write` alone. The table
// relies on that: on an inactive device this one is queued and the plain routed read fails.
request_traits routed_ext_write() { request_traits t; t.routed_params = t.routed_ext_write = true; return t; }
request_traits state_read() { request_traits t; t.state_read = true; return t; }

// The loop calls `setup` unconditionally, and calling an empty std::function would throw, so rows
// without a special state need a real function.
void nothing(trobots_list&, trobot_vodudoduz_parameters*) {}
void inactive(trobots_list&, trobot_vodudoduz_parameters* d) { d->active = false; }
void sleeping(trobots_list&, trobot_vodudoduz_parameters* d) { d->sleeping = true; }
// The mark goes on device 0's record whatever device the row addresses. A request to device 5 is
// therefore dropped because of a flag on another record.
void demo(trobots_list& l, trobot_vodudoduz_parameters*) { l.device0()->demo_mark = true; }
// The main port's stream reader runs until the next reset of the links.
void stream_active(trobots_list&, trobot_vodudoduz_parameters*) {
  // Static because the links keep a pointer to it after this function returns; an ordinary local
  // would be gone by the time submit() asks it.
  static struct streaming_port : tessaro_port {
    bool main_stream_active() override { return true; }
  } port;
  device_links().port = &port;
}
void busy(trobots_list&, trobot_vodudoduz_parameters*) {
  // The predicate stays registered after the setup returns, so the following rows depend on
  // reset() to remove it.
  busy_register([] { return true; });
}
void hubrex_without_computer(trobots_list&, trobot_vodudoduz_parameters* d) {
  d->type_code = 46;
  d->embedded_absent = true;
}
void unknown_type(trobots_list&, trobot_vodudoduz_parameters* d) { d->type_code = 255; }

}  // namespace

class submit_decision : public testsupport::request_test {};

TEST_F(submit_decision, table) {
  // Neighbouring rows often differ in one trait or in the address, which shows the exception
  // beside the rule: an inactive device 5 fails its request, while an inactive device 0 gets it
  // queued.
  const submit_case cases[] = {
      {"an active device", 5, nothing, {}, outcome::queued},
      {"no device record", -1, nothing, {}, outcome::queued},
      {"the main port streams", 5, stream_active, {}, outcome::completed},
      {"the main port streams, no record", -1, stream_active, {}, outcome::completed},
      {"inactive device", 5, inactive, {}, outcome::failed},
      {"inactive device 0", 0, inactive, {}, outcome::queued},
      {"inactive device, sleep or wake", 5, inactive, sleep_or_wake(), outcome::queued},
      {"inactive device, routed ext write", 5, inactive, routed_ext_write(), outcome::queued},
      {"inactive device, routed read", 5, inactive, routed_params(), outcome::failed},
      {"sleeping device", 5, sleeping, {}, outcome::failed},
      {"sleeping device, sleep or wake", 5, sleeping, sleep_or_wake(), outcome::queued},
      {"sleeping device, routed read", 5, sleeping, routed_params(), outcome::queued},
      {"demonstration mark", 5, demo, {}, outcome::dropped},
      {"demonstration mark, device 0", 0, demo, {}, outcome::dropped},
      {"demonstration mark, version read", 5, demo, version_read(), outcome::queued},
      {"a busy predicate holds", 5, busy, {}, outcome::completed},
      {"hubrex without its computer", 5, hubrex_without_computer, {}, outcome::completed_unstamped},
      {"hubrex without its computer, state read", 5, hubrex_without_computer, state_read(), outcome::queued},
      {"unknown type code", 5, unknown_type, {}, outcome::completed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    trobots_list fresh;
    trobot_vodudoduz_parameters* d = nullptr;
    if (c.address >= 0) {
      d = fresh.device(c.address);
      // An active device of type 30 is the baseline, set before `setup` runs so that a row can
      // override it.
      d->active = true;
      d->type_code = 30;
    }
    c.setup(fresh, d);
    probe_request item(d, c.traits);
    item.failures = 0;
    const double before = item.last_success;
    // Moves the time on after `before` is read; otherwise a fresh stamp could equal the old one
    // and go unnoticed.
    clock.advance(1);

    const bool queued = item.submit();

    EXPECT_EQ(queued, c.expected == outcome::queued) << outcome_name(c.expected);
    EXPECT_EQ(item.is_queued(), queued);
    const bool completed = c.expected == outcome::completed || c.expected == outcome::completed_unstamped;
    EXPECT_EQ(item.ok, completed);
    EXPECT_EQ(item.failures, c.expected == outcome::failed ? 1 : 0);
    // A completion stamps the item only if it has a record: the streaming row without one ends
    // with `ok` true and `last_success` unchanged.
    EXPECT_EQ(item.last_success != before, c.expected == outcome::completed && d != nullptr);
    if (d) {
      EXPECT_EQ(d->failed_exchanges, c.expected == outcome::failed ? 1 : 0);
      EXPECT_EQ(d->last_good_exchange == clock.now(), c.expected == outcome::completed);
    }
    EXPECT_TRUE(item.finished_with.empty());  // nothing that submit decides runs the finish
    EXPECT_TRUE(posted.empty());
  }
}

// Where the request goes in the queue, and what happens to a second enqueue.
TEST_F(submit_decision, queue_position_and_repeated_submits) {
  auto* d0 = awake(0, 24);
  auto* d5 = awake(5);
  probe_request first(d5), second(d5), plain0(d0), version0(d0, version_read()), urgent(d5, {}, true);
  ASSERT_TRUE(first.submit());
  ASSERT_TRUE(second.submit());
  EXPECT_FALSE(second.submit());  // already queued: unchanged
  ASSERT_TRUE(plain0.submit());
  ASSERT_TRUE(version0.submit());  // device 0's version read goes first without the option
  ASSERT_TRUE(urgent.submit());
  // Ordinary submits append, giving first, second, plain0. The version read then goes to the
  // front, and `urgent`, built with the priority argument, goes ahead of it.
  const std::vector<tasync_item*> expected{&urgent, &version0, &first, &second, &plain0};
  EXPECT_EQ(q->items(), expected);

  // A waiting item that is started again jumps the queue and is launched at once.
  EXPECT_TRUE(second.start_or_prompt());
  EXPECT_EQ(q->items().front(), &second);
  EXPECT_TRUE(second.started);
  EXPECT_TRUE(second.priority);
  // A running one is left as it is.
  EXPECT_TRUE(prompt_run_if_queued(second));
  // Five items and one posted function show that the second prompt neither added an entry nor
  // launched the running item again.
  EXPECT_EQ(q->count(), 5);
  EXPECT_EQ(posted.size(), 1u);
}
