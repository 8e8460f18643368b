// The polling beats on a stepped clock with a request layer that only records what the
// beats start: who has a turn on which beat, when device 0 and the selected device are
// asked, when a silent beacon is let go, and how the 10 ms beat backs off.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/blocks/fake_submaps.h"
#include "devices/blocks/network_blocks.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

struct started {
  const trobot_vodudoduz_parameters* device;
  poll_request what;
  int32_t arg;
};

class recording_requests : public poll_requests {
 public:
  void start(trobot_vodudoduz_parameters& d, poll_request what, int32_t arg, int32_t) override {
    log.push_back({&d, what, arg});
  }
  double state_answer_age(trobot_vodudoduz_parameters& d) override {
    auto it = ages.find(&d);
    return it == ages.end() ? 0.0 : it->second;
  }
  int32_t queue_length() override { return queue; }
  bool port_opened() override { return port_open; }

  // The devices that got this request, in the order they got it.
  std::vector<const trobot_vodudoduz_parameters*> devices_with(poll_request what) const {
    std::vector<const trobot_vodudoduz_parameters*> out;
    for (const auto& s : log)
      if (s.what == what) out.push_back(s.device);
    return out;
  }
  int count(const trobot_vodudoduz_parameters* d, poll_request what) const {
    return int(std::count_if(log.begin(), log.end(), [&](const started& s) { return s.device == d && s.what == what; }));
  }

  std::vector<started> log;
  std::map<const trobot_vodudoduz_parameters*, double> ages;
  int32_t queue = 0;
  bool port_open = true;
};

class fake_host : public polling_host_stand_in {
 public:
  bool map_window_exists() override { return true; }
  bool capture_hold() override { return capture; }
  bool all_submaps_frozen() override { return frozen; }
  bool busy() override { return busy_now; }
  bool firmware_window_idle() override { return firmware_idle; }
  bool capture = false;
  bool firmware_idle = true;
  bool frozen = true;
  bool busy_now = false;
};

}  // namespace

class polling : public ::testing::Test {
 protected:
  void SetUp() override {
    trobot_vodudoduz_parameters& d0 = *list.device0();
    d0.active = true;
    d0.type_code = 48;  // a normal modem
    d0.firmware_major = 8, d0.firmware_minor = 47;
    settle(d0);
  }
  // Everything read once: a turn then only shows the reads that are never marked read
  // by the recorder.
  static void settle(trobot_vodudoduz_parameters& d) {
    d.ultrasound_read = d.ekf_read = d.control_read = d.imu_read = true;
    d.version_requested_answered = true;
    d.radio_block.mark_answered();
    d.radio_tx_block.mark_answered();
    d.router_read = d.mask_read = d.zones_read = true;
    d.routed_read = d.routed_ext2_read = true;
    d.range_adjust_read = true;
  }
  trobot_vodudoduz_parameters* beacon(int address, uint8_t type = 22) {
    trobot_vodudoduz_parameters* d = list.device(address);
    d->active = true;
    d->type_code = type;
    d->firmware_major = 7, d->firmware_minor = 5;
    settle(*d);
    return d;
  }
  // Addresses that had a turn on the last beat: a turn asks for the routed parameters
  // of a device whose routed parameters are not read.
  std::set<int> turns_of_beat() {
    requests.log.clear();
    scheduler.polling_tick();
    std::set<int> out;
    for (const auto* d : requests.devices_with(poll_request::routed_read)) out.insert(d->radio_address);
    return out;
  }

  testsupport::fake_clock clock;
  trobots_list list;
  recording_requests requests;
  fake_host host;
  tpolling_scheduler scheduler{list, requests, host};
};

TEST_F(polling, every_device_has_its_turn_once_in_eight_beats_spread_by_address) {
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) beacon(a)->routed_read = false;
  list.device0()->type_code = 54;  // a tarnex: device 0 shows no turn of its own here
  // The first beat is phase 1.
  std::map<int, std::set<int>> by_phase;
  for (int beat = 1; beat <= 8; ++beat) by_phase[beat % 8] = turns_of_beat();
  struct span {
    int phase, first, last;
  };
  const span spans[] = {{0, 1, 31}, {1, 32, 63}, {2, 64, 95}, {3, 96, 127},
                        {4, 128, 159}, {5, 160, 191}, {6, 192, 223}, {7, 224, 254}};
  for (const span& s : spans) {
    SCOPED_TRACE("phase " + std::to_string(s.phase));
    std::set<int> expected;
    for (int a = s.first; a <= s.last; ++a) expected.insert(a);
    EXPECT_EQ(by_phase[s.phase], expected);
  }
}

TEST_F(polling, device0_every_beat_the_selected_device_every_fifth) {
  trobot_vodudoduz_parameters* chosen = beacon(40);
  beacon(41);
  list.device(40)->routed_read = false;
  list.device(41)->routed_read = false;
  list.set_selected_device(chosen);
  int chosen_turns = 0, other_turns = 0, updates_masks = 0;
  for (int beat = 1; beat <= 40; ++beat) {
    requests.log.clear();
    scheduler.polling_tick();
    chosen_turns += requests.count(chosen, poll_request::routed_read);
    other_turns += requests.count(list.device(41), poll_request::routed_read);
    // Device 0, a modem, reads its updates mask on each of its turns.
    updates_masks += requests.count(list.device0(), poll_request::updates_mask);
  }
  EXPECT_EQ(chosen_turns, 8);
  EXPECT_EQ(other_turns, 5);
  EXPECT_EQ(updates_masks, 40);
}

TEST_F(polling, a_silent_beacon_goes_inactive_only_without_a_modem_in_charge) {
  struct silent_case {
    const char* name;
    double age;
    bool modem_active;
    bool capture;
    bool busy;
    bool goes;
  };
  const silent_case cases[] = {
      {"5.0 s is not yet silent", 5.0, false, false, false, false},
      {"5.1 s without a modem", 5.1, false, false, false, true},
      {"a normal modem in charge keeps it", 5.1, true, false, false, false},
      {"stream capture keeps it", 5.1, false, true, false, false},
      {"a busy predicate keeps it", 5.1, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters* d = beacon(9);
    list.device0()->active = c.modem_active;
    host.capture = c.capture;
    host.busy_now = c.busy;
    requests.ages[d] = c.age;
    scheduler.polling_tick();
    EXPECT_EQ(d->active, !c.goes);
  }
}

TEST_F(polling, state_reads_follow_the_age_of_the_last_answer) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  trobot_vodudoduz_parameters* unit = list.device(5);
  unit->active = true;
  unit->type_code = 48;  // not a beacon: read in mode 1 once its answer is a second old
  settle(*unit);
  struct age_case {
    const char* name;
    trobot_vodudoduz_parameters* device;
    double age;
    int reads;
  };
  const age_case cases[] = {
      {"device 0 at 0.29 s", d0, 0.29, 0},
      {"device 0 at 0.3 s", d0, 0.3, 1},
      {"another unit at 0.9 s", unit, 0.9, 0},
      {"another unit at 1.0 s", unit, 1.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.log.clear();
    requests.ages[c.device] = c.age;
    scheduler.polling_tick();
    EXPECT_EQ(requests.count(c.device, poll_request::state_read), c.reads);
  }
  // The 10 ms beat asks device 0 only when its answer is more than 3 s old, and then
  // does nothing else.
  list.device0()->type_code = 54;  // a tarnex: its positions come on this beat
  for (double age : {3.0, 3.01}) {
    requests.log.clear();
    requests.ages[d0] = age;
    scheduler.max_rate_tick();
    EXPECT_EQ(requests.count(d0, poll_request::state_read), age > 3.0 ? 1 : 0) << age;
    EXPECT_EQ(requests.count(d0, poll_request::coordinates_pack), age > 3.0 ? 0 : 1) << age;
  }
}

TEST_F(polling, the_10ms_beat_passes_once_in_50_while_the_queue_is_long) {
  requests.queue = 31;
  for (int beat = 1; beat <= 49; ++beat) scheduler.max_rate_tick();
  EXPECT_EQ(scheduler.max_rate_beats, 0);
  scheduler.max_rate_tick();
  EXPECT_EQ(scheduler.max_rate_beats, 1);
  requests.queue = 30;
  for (int beat = 1; beat <= 10; ++beat) scheduler.max_rate_tick();
  EXPECT_EQ(scheduler.max_rate_beats, 11);
}

TEST_F(polling, blocks_read_once_by_firmware_version) {
  struct version_case {
    const char* name;
    uint8_t major, minor;
    bool imu;
  };
  const version_case cases[] = {{"4.38 has no IMU block", 4, 38, false}, {"4.39 has", 4, 39, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters* d = list.device0();
    d->firmware_major = c.major, d->firmware_minor = c.minor;
    d->imu_read = false;
    d->zones_read = false;
    requests.log.clear();
    scheduler.polling_tick();
    EXPECT_EQ(requests.count(d, poll_request::imu_read), c.imu ? 1 : 0);
    // Zones come with 5.91: below it device 0 asks for none and keeps asking none.
    EXPECT_EQ(requests.count(d, poll_request::zones_read), 0);
  }
  for (uint8_t minor : {90, 91}) {
    trobot_vodudoduz_parameters* d = list.device0();
    d->firmware_major = 5, d->firmware_minor = minor;
    d->zones_read = false;
    requests.log.clear();
    scheduler.polling_tick();
    EXPECT_EQ(requests.count(d, poll_request::zones_read), minor >= 91 ? 1 : 0) << int(minor);
  }
}

// An IMU write that could not go out (or went unanswered) waits; the device's turn sends it
// again, over the block as last read: not before the block is read again.
TEST_F(polling, a_waiting_imu_write_is_sent_again_once_its_block_is_read) {
  struct pending_case {
    const char* name;
    bool pending, read;
    int writes;
  };
  const pending_case cases[] = {
      {"waiting, block read", true, true, 1}, {"waiting, block unread", true, false, 0}, {"none waiting", false, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters* d = list.device0();
    d->imu_write_pending = c.pending;
    d->imu_read = c.read;
    requests.log.clear();
    scheduler.polling_tick();
    EXPECT_EQ(requests.count(d, poll_request::imu_write), c.writes);
  }
}

// A device the modem reports found again is re-read: its radio blocks and its version (the
// unit back on the address may be another one, or run other firmware), on its next turns.
TEST_F(polling, a_come_back_re_read_asks_the_version_and_the_radio_block_again) {
  trobot_vodudoduz_parameters* d = list.device0();
  requests.log.clear();
  scheduler.polling_tick();
  ASSERT_EQ(requests.count(d, poll_request::version), 0);
  list.comeback_reread_start(0);
  requests.log.clear();
  scheduler.polling_tick();
  EXPECT_EQ(requests.count(d, poll_request::version), 1);
  EXPECT_EQ(requests.count(d, poll_request::radio_read), 1);
}

TEST_F(polling, a_port_unit_nobody_asked_for_its_identification_is_journalled_once) {
  std::vector<std::string> journal;
  testsupport::journal_capture capture(journal);
  testsupport::plugged<automation_link> plug(device_links().automation, capture);
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, "ttyACM1"));
  unit.active = true;
  unit.sleeping = true;  // sleeping: the beat reaches it but asks nothing
  auto stall_lines = [&] {
    return std::count_if(journal.begin(), journal.end(),
                         [](const std::string& l) { return l.find("no read attempt for 3 s") != std::string::npos; });
  };
  clock.advance(2.9);
  scheduler.polling_tick();
  EXPECT_EQ(stall_lines(), 0);
  clock.advance(0.2);
  scheduler.polling_tick();
  ASSERT_EQ(stall_lines(), 1);
  EXPECT_NE(journal.back().find("IDENT ttyACM1: no read attempt for 3 s after the request - the poll loop did not "
                                "reach the unit (sleeping=True bootloader=False)"),
            std::string::npos)
      << journal.back();
  clock.advance(5);
  scheduler.polling_tick();
  EXPECT_EQ(stall_lines(), 1);
}

TEST_F(polling, nothing_without_the_map_window) {
  polling_host_stand_in none;
  tpolling_scheduler idle(list, requests, none);
  idle.polling_tick();
  EXPECT_TRUE(requests.log.empty());
  EXPECT_EQ(idle.poll_phase, 0);
}

// A beacon's self-calibration state is read on its first turns until it answered, then
// only on the turns the self-calibration window asks for it by its address.
TEST_F(polling, the_self_calibration_state_is_read_once_then_only_while_the_window_asks) {
  struct asking_window {
    int32_t wanted = -1;
  } window;
  scoped_listener asks(device_events().selfcal_poll_wanted, "self-calibration",
                       [&](int32_t address) { return address == window.wanted; });
  trobot_vodudoduz_parameters* b = beacon(40);
  auto reads_in_a_round = [&] {
    int n = 0;
    for (int beat = 0; beat < 8; ++beat) {
      requests.log.clear();
      scheduler.polling_tick();
      n += requests.count(b, poll_request::selfcal_read);
    }
    return n;
  };
  EXPECT_EQ(reads_in_a_round(), 1);
  b->selfcal_read = true;
  EXPECT_EQ(reads_in_a_round(), 0);
  window.wanted = 41;
  EXPECT_EQ(reads_in_a_round(), 0);
  window.wanted = 40;
  EXPECT_EQ(reads_in_a_round(), 1);
}

// Every beat that reaches the selected device tells the windows that follow it (the receive
// oscilloscope paces its dumps by them); other devices tell nothing. A selected robot tells
// every beat as its own (the robot bench names the device its oscilloscope stage reads).
TEST_F(polling, every_beat_of_the_selected_device_reaches_the_oscilloscope) {
  struct counting_window {
    std::map<int, int> beats, robot_beats;
    std::map<int, int> every_turn;
  } window;
  scoped_listener selected(device_events().selected_turn, "oscilloscope",
                           [&](trobot_vodudoduz_parameters& d) { ++window.beats[d.radio_address]; });
  scoped_listener robot(device_events().selected_robot_turn, "robot bench",
                        [&](trobot_vodudoduz_parameters& d) { ++window.robot_beats[d.radio_address]; });
  scoped_listener every(device_events().turn, "pair distance",
                        [&](trobot_vodudoduz_parameters& d) { ++window.every_turn[d.radio_address]; });
  trobot_vodudoduz_parameters* chosen = beacon(40);
  beacon(41);
  list.set_selected_device(chosen);
  for (int beat = 0; beat < 10; ++beat) scheduler.polling_tick();
  EXPECT_EQ(window.beats, (std::map<int, int>{{40, 10}}));
  // Every device polled is told of its turn, selected or not (the pair distance window
  // asks the beacon of its second box).
  EXPECT_GT(window.every_turn[41], 0);
  EXPECT_EQ(window.every_turn[40], 10);
  chosen->sleeping = true;  // the window says so itself
  scheduler.polling_tick();
  EXPECT_EQ(window.beats[40], 11);

  beacon(42, 31);
  list.robot_seen(42, nullptr);
  ASSERT_NE(list.robot(42), nullptr);
  list.set_selected_device(list.robot(42));
  window.beats.clear();
  for (int beat = 0; beat < 3; ++beat) scheduler.polling_tick();
  EXPECT_TRUE(window.beats.empty()) << "a robot's beat is the robot's, not a device's";
  EXPECT_EQ(window.robot_beats, (std::map<int, int>{{42, 3}}));
}

// A device whose wake wait runs out while it is still silent, with the main port open, is
// reported once as not found; one that answered in time, or a closed port, reports nothing.
TEST_F(polling, a_device_still_silent_when_its_wait_runs_out_is_reported_not_found) {
  struct asking_window {
    std::vector<int32_t> missing;
  } window;
  scoped_listener asks(device_events().not_found, "extended search",
                       [&](int32_t address) { window.missing.push_back(address); });
  trobot_vodudoduz_parameters* silent = list.device(30);
  trobot_vodudoduz_parameters* back = list.device(31);
  trobot_vodudoduz_parameters* unheard = list.device(32);
  silent->wake_countdown = back->wake_countdown = 2;
  scheduler.polling_tick();
  EXPECT_TRUE(window.missing.empty()) << "the wait has not run out yet";
  back->active = true;
  settle(*back);
  scheduler.polling_tick();
  scheduler.polling_tick();
  EXPECT_EQ(window.missing, std::vector<int32_t>{30});
  requests.port_open = false;
  unheard->wake_countdown = 1;
  scheduler.polling_tick();
  EXPECT_EQ(window.missing, std::vector<int32_t>{30}) << "nothing to search with the port closed";
}

// The 10 ms beat keeps the sensor charts fed: device 0's state in mode 2 while the
// accelerometer chart shows, device 0's gyroscope data while it is the selected device and
// the gyroscope chart's Turbo box is on.
TEST_F(polling, the_10ms_beat_feeds_the_accelerometer_chart_and_the_turbo_gyroscope) {
  struct chart_windows {
    bool accel = false, turbo = false;
  } windows;
  scoped_listener shown(device_events().sensor_window_shown, "charts",
                        [&](sensor_window w) { return w == sensor_window::accelerometer && windows.accel; });
  scoped_listener turbo(device_events().gyroscope_turbo, "charts", [&] { return windows.turbo; });
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->type_code = 56;  // a beacon on the port
  trobot_vodudoduz_parameters* other = beacon(5);
  struct row {
    const char* name;
    bool accel, turbo;
    trobot_vodudoduz_parameters* selected;
    int state_mode_2, gyro;
  };
  const row rows[] = {
      {"nothing shown", false, false, d0, 0, 0},
      {"accelerometer chart", true, false, d0, 1, 0},
      {"turbo on device 0", false, true, d0, 0, 1},
      {"turbo with another device selected", false, true, other, 0, 0},
      {"both", true, true, d0, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    windows.accel = r.accel, windows.turbo = r.turbo;
    list.set_selected_device(r.selected);
    requests.log.clear();
    scheduler.max_rate_tick();
    int mode_2 = 0;
    for (const started& s : requests.log)
      if (s.device == d0 && s.what == poll_request::state_read && s.arg == 2) ++mode_2;
    EXPECT_EQ(mode_2, r.state_mode_2);
    EXPECT_EQ(requests.count(d0, poll_request::gyro_read), r.gyro);
    EXPECT_EQ(requests.count(other, poll_request::gyro_read), 0);
  }
}

namespace {
// The fast beats' callbacks as their timers know them (different bodies: distinct addresses).
int g_max_beats = 0, g_high_beats = 0;
void max_beat() { ++g_max_beats; }
void high_beat() { ++g_high_beats; }
}  // namespace

// The 10 and 50 ms beats sleep while they have nothing to look at: the 10 ms beat needs
// the port; the 50 ms beat a submap the map asks for (with the port), a running list
// write of the submaps or frozen distances waiting, and nothing while a firmware write
// runs.
TEST_F(polling, the_fast_beats_have_work_only_with_the_port_or_their_own_jobs) {
  taction_timers timers;
  ASSERT_TRUE(timers.subscribe(7, &max_beat, 33, "max"));
  ASSERT_TRUE(timers.subscribe(8, &high_beat, 34, "high"));
  struct frozen_waiting : map_data_stand_in {
    bool busy = false;
    bool frozen_ranges_busy() override { return busy; }
  } map_data;
  struct asking_map : testsupport::fake_submaps {
    int32_t next = -1;
    int32_t next_to_read() override { return next; }
  } submaps;
  testsupport::plugged<map_data_link> plug(device_links().map_data, map_data);
  testsupport::plugged<network_submaps> plug_submaps(network_submaps_link(), submaps);
  struct row {
    const char* what;
    bool port;
    int32_t submap_to_read;
    uint8_t write_state;
    bool frozen;
    bool firmware_idle;
    bool max_rate;
    bool high_rate;
  };
  const row rows[] = {
      {"port open, the map asks for submap 3", true, 3, 0, false, true, true, true},
      {"port open, nothing to read", true, -1, 0, false, true, true, false},
      {"no port, the map asks for submap 3", false, 3, 0, false, true, false, false},
      {"no port, a list write runs", false, -1, 1, false, true, false, true},
      {"no port, frozen distances wait", false, -1, 0, true, true, false, true},
      {"port open, a firmware write runs", true, 3, 0, false, false, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    requests.port_open = r.port;
    submaps.next = r.submap_to_read;
    list.device0()->submap_write_state = r.write_state;
    map_data.busy = r.frozen;
    host.firmware_idle = r.firmware_idle;
    EXPECT_EQ(scheduler.max_rate_has_work(), r.max_rate);
    EXPECT_EQ(scheduler.high_rate_has_work(), r.high_rate);
    // A beat without work rests on its timer, one with work is awake.
    rest_or_wake_fast_beats(timers, &scheduler, &max_beat, &high_beat);
    EXPECT_EQ(timers.resting(&max_beat), !r.max_rate);
    EXPECT_EQ(timers.resting(&high_beat), !r.high_rate);
    // A beat without work starts nothing.
    requests.log.clear();
    scheduler.max_rate_tick();
    if (!r.max_rate) EXPECT_TRUE(requests.log.empty());
  }
  // No scheduler yet (no device list): both rest, whatever the port.
  requests.port_open = true;
  rest_or_wake_fast_beats(timers, nullptr, &max_beat, &high_beat);
  EXPECT_TRUE(timers.resting(&max_beat));
  EXPECT_TRUE(timers.resting(&high_beat));
}
