// The health of the link to each device, as the requests' accounting drives it.
#include <gtest/gtest.h>

#include "devices/links/device_events.h"
#include "devices/request_fixture.h"

using namespace vz;
using testsupport::plugged;
using testsupport::probe_request;

namespace {

// An open port, possibly a UDP link that its modem stopped answering.
struct open_port : tessaro_port {
  // The port always reports itself open, so this flag alone decides whether a failed request is
  // counted.
  bool link_down = false;
  bool port_opened() override { return true; }
  bool udp_link_down_refused() override { return link_down; }
};

// Counts the device list's modem re-checks.
struct recheck_counter : device_list_stand_in {
  int rechecks = 0;
  void restart_modem_version_read() override { ++rechecks; }
};

}  // namespace

class link_health : public testsupport::request_test {};

TEST_F(link_health, failures_back_off_half_a_second_each_up_to_thirty) {
  struct backoff_case {
    int failed;
    double delay;
    bool capped;
  };
  // The delay is half a second for each failure past the third: 10 failures give (10 - 3) * 0.5 =
  // 3.5 s. At 63 the formula itself reaches 30 s, so the capped flag is first set at 64, where it
  // would give 30.5.
  const backoff_case cases[] = {
      {1, 0, false}, {3, 0, false}, {4, 0.5, false}, {10, 3.5, false},
      {63, 30, false}, {64, 30, true}, {200, 30, true},
  };
  auto* d = awake(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    // Starts one short, so that the counting call itself reaches the tabled number and computes
    // the delay from it.
    d->failed_exchanges = c.failed - 1;
    d->count_failed_exchange();
    EXPECT_EQ(d->failed_exchanges, c.failed);
    EXPECT_DOUBLE_EQ(d->exchange_not_before - clock.now(), c.delay);
    EXPECT_EQ(d->backoff_capped, c.capped);
  }
}

TEST_F(link_health, a_failing_device_gets_one_attempt_per_interval_and_a_capped_one_only_when_selected) {
  auto* d = awake(5);
  d->failed_exchanges = 7;  // 2 s interval
  d->compute_backoff();
  EXPECT_TRUE(d->exchange_delayed());
  clock.advance(2.1);
  // Asking changes state: the call that answers false uses up the attempt and starts a new
  // interval. A second call at the same clock reading is therefore delayed again, so code should
  // ask once per attempt.
  EXPECT_FALSE(d->exchange_delayed());  // one attempt, and the interval starts again
  EXPECT_TRUE(d->exchange_delayed());

  d->failed_exchanges = 80;
  d->compute_backoff();
  // 31 s is past the longest delay of 30 s, so what still holds the device back is the cap and not
  // the time.
  clock.advance(31);
  EXPECT_TRUE(d->exchange_delayed());  // capped and not selected: left alone
  list.set_selected_device(d);
  EXPECT_FALSE(d->exchange_delayed());

  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(9, &list));
  // Device 0 and the unit on its own port are exempt: 80 failures in a row neither delay them nor
  // set the cap. The cast gives both list entries one pointer type, which the braced list needs.
  for (trobot_vodudoduz_parameters* never : {list.device0(), static_cast<trobot_vodudoduz_parameters*>(&unit)}) {
    for (int i = 0; i < 80; ++i) never->count_failed_exchange();
    EXPECT_FALSE(never->exchange_delayed());
    EXPECT_FALSE(never->backoff_capped);
  }
}

TEST_F(link_health, failed_runs_count_up_to_six_while_the_device_count_goes_on) {
  auto* d = awake(5);
  probe_request item(d);
  item.answer_ok = 0;
  for (int run = 1; run <= 9; ++run) {
    ASSERT_TRUE(item.submit());
    drain();
    EXPECT_EQ(item.failures, 6);  // a request that never succeeded starts at 6
    EXPECT_EQ(d->failed_exchanges, run);
  }
  // One success clears both counts, and it also ends the special start at 6: the next failure of
  // the same request counts as 1.
  item.answer_ok = 1;
  ASSERT_TRUE(item.submit());
  drain();
  EXPECT_EQ(item.failures, 0);
  EXPECT_EQ(d->failed_exchanges, 0);
  EXPECT_FALSE(d->backoff_capped);
  item.answer_ok = 0;
  ASSERT_TRUE(item.submit());
  drain();
  EXPECT_EQ(item.failures, 1);
}

TEST_F(link_health, nothing_is_counted_while_the_udp_link_is_down) {
  auto* d = awake(5);
  open_port port;
  recheck_counter devices;
  plugged<port_link> plug_port(device_links().port, port);
  plugged<device_list_link> plug_list(device_links().device_list, devices);
  probe_request item(d);
  item.answer_ok = 0;
  // Starting at 2 tells an untouched count apart from both a cleared one (0) and that of a request
  // that never succeeded (6).
  item.failures = 2;

  port.link_down = true;
  ASSERT_TRUE(item.submit());
  drain();
  // The request still ends as failed while the link is down; only the counting and the modem
  // re-check are left out.
  EXPECT_FALSE(item.ok);
  EXPECT_EQ(item.failures, 2);
  EXPECT_EQ(d->failed_exchanges, 0);
  EXPECT_EQ(devices.rechecks, 0);

  port.link_down = false;
  ASSERT_TRUE(item.submit());
  drain();
  EXPECT_EQ(item.failures, 3);
  EXPECT_EQ(d->failed_exchanges, 1);
  EXPECT_EQ(devices.rechecks, 1);  // a failure with a device re-checks the modem
}

TEST_F(link_health, a_failure_with_device_0_logs_an_empty_record_instead_of_a_recheck) {
  struct position_log : live_stand_in {
    int empty_records = 0;
    void log_empty_record() override { ++empty_records; }
  } log;
  open_port port;
  recheck_counter devices;
  plugged<port_link> plug_port(device_links().port, port);
  plugged<device_list_link> plug_list(device_links().device_list, devices);
  plugged<live_link> plug_log(device_links().live, log);
  probe_request item(awake(0, 24));
  item.answer_ok = 0;
  ASSERT_TRUE(item.submit());
  drain();
  EXPECT_EQ(log.empty_records, 1);
  EXPECT_EQ(devices.rechecks, 0);
  // Device 0 still gets its own failure counted; only the follow-up action differs from that of
  // other devices.
  EXPECT_EQ(list.device0()->failed_exchanges, 1);
}

TEST_F(link_health, an_answer_of_a_device_proves_the_modem_link_too) {
  auto* d0 = awake(0, 24);
  auto* d = awake(5);
  d->failed_exchanges = 9;
  d->compute_backoff();
  // Goes past the 3 s delay that 9 failures give, and moves the clock so that the times checked
  // below can only come from this answer.
  clock.advance(100);
  probe_request item(d);
  ASSERT_TRUE(item.submit());
  drain();
  EXPECT_EQ(d->last_good_exchange, clock.now());
  // Device 0 made no exchange of its own here; the answer of device 5 refreshed its time.
  EXPECT_EQ(d0->last_good_exchange, clock.now());
  EXPECT_EQ(d->failed_exchanges, 0);
  EXPECT_EQ(d->exchange_not_before, clock.now());
}

TEST_F(link_health, staleness_limits_by_kind_of_record) {
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(9, &list));
  trobot_vodudoduz_parameters_robot robot(3);
  struct stale_case {
    const char* name;
    trobot_vodudoduz_parameters* record;
    double limit;  // 0: never stale
  };
  const stale_case cases[] = {
      {"device 0", list.device0(), 2},
      {"a device", list.device(5), 60},
      {"a unit on its own port", &unit, 2},
      {"a robot", &robot, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.record->record_good_exchange();
    // A record without a limit is tried at a million seconds instead, to show that age alone does
    // not make it stale.
    const double limit = c.limit ? c.limit : 1e6;
    clock.advance(limit);
    // The limit itself still counts as fresh: a device is not stale at exactly 60 s but is at 60.1
    // s.
    EXPECT_FALSE(c.record->is_link_stale());
    clock.advance(0.1);
    EXPECT_EQ(c.record->is_link_stale(), c.limit != 0);
  }
}

TEST_F(link_health, fail_status_codes) {
  struct status_case {
    const char* name;
    bool good;
    double age;
    bool sleeping;
    bool busy;
    bool transparency;
    bool battery_test;
    int32_t code;
  };
  // Only a bad mark ages, from failing through timed out to lost. Sleep or a busy predicate hides
  // even a 61 s old one, and a running battery test suspends the short timeout of transparency.
  const status_case cases[] = {
      {"fresh good mark", true, 1, false, false, false, false, kFailFine},
      {"bad mark", false, 1, false, false, false, false, kFailFailing},
      {"bad mark after 6 s", false, 6, false, false, false, false, kFailTimedOut},
      {"bad mark after 61 s", false, 61, false, false, false, false, kFailLost},
      {"good mark 61 s ago, never expired", true, 61, false, false, false, false, kFailFine},
      {"sleeping", false, 61, true, false, false, false, kFailFine},
      {"a busy predicate holds", false, 61, false, true, false, false, kFailFine},
      {"transparency: 0.2 s is timed out", false, 0.2, false, false, true, false, kFailTimedOut},
      {"transparency during a battery test", false, 0.2, false, false, true, true, kFailFailing},
  };
  struct battery_bench {
    bool running = false;
  } bench;
  scoped_listener battery(device_events().battery_test_running, "battery test",
                          [&] { return bench.running; });
  bool busy = false;
  busy_register([&] { return busy; });
  auto* d = awake(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->sleeping = c.sleeping;
    busy = c.busy;
    bench.running = c.battery_test;
    set_fail_status_timeouts(c.transparency);
    tdevice_fail_status& s = d->communication_status;
    // The good mark first wipes what the previous case left on the shared device. Both marks fall
    // on the same clock reading, so the age runs from here.
    s.set(true);
    if (!c.good) s.set(false);
    clock.advance(c.age);
    EXPECT_EQ(s.status(), c.code);
  }
  // The timeouts are set through a free function and not on the device, and the last case leaves
  // the transparency ones on.
  set_fail_status_timeouts(false);
}

TEST_F(link_health, the_last_ten_seconds_before_lost_count_down) {
  auto* d = awake(5);
  tdevice_fail_status& s = d->location_status;
  s.set(true);
  // Exactly ten seconds before the 60 s limit the fraction is still 0; the countdown starts only
  // after that.
  clock.advance(50);
  EXPECT_EQ(s.lost_countdown_fraction(), 0.0);
  clock.advance(2);  // 8 s + 1 left
  EXPECT_DOUBLE_EQ(s.lost_countdown_fraction(), 9.0 / 20);
  clock.advance(20);
  EXPECT_EQ(s.lost_countdown_fraction(), 0.0);
  s.set(true);
  // At 55 s an awake device would show (5 + 1) / 20 = 0.3, so the 0 below comes from the sleeping
  // flag.
  clock.advance(55);
  d->sleeping = true;
  EXPECT_EQ(s.lost_countdown_fraction(), 0.0);
}

TEST_F(link_health, no_connection_after_thirteen_failures_of_a_device_still_being_identified) {
  auto* d = awake(5);
  d->failed_exchanges = 13;
  EXPECT_TRUE(d->no_connection_state());  // not init-confirmed, nothing read yet

  {
    struct updating : firmware_stand_in {
      bool update_stage_is_update() override { return true; }
    } firmware;
    plugged<firmware_link> plug(device_links().firmware, firmware);
    // The check is not a plain query: during an update it also clears the failure count and stamps
    // the last good exchange with the current time.
    EXPECT_FALSE(d->no_connection_state());
    EXPECT_EQ(d->failed_exchanges, 0);
    EXPECT_EQ(d->last_good_exchange, clock.now());
  }

  // A healthy, identified and idle device has its counter cleared at the next check.
  d->failed_exchanges = 13;
  // Confirmation and a read identification are both set, so the open receive window is what keeps
  // the count in the next check.
  d->set_init_confirmed(true);
  d->mark_identification_read();
  {
    scoped_listener window(device_events().receive_windows_shown, "receive window", [] { return true; });
    EXPECT_TRUE(d->no_connection_state());  // a receive window keeps the count
  }
  // The listener ended with its block, so this check finds the device idle and clears the 13
  // failures.
  EXPECT_FALSE(d->no_connection_state());
  EXPECT_EQ(d->failed_exchanges, 0);
}
