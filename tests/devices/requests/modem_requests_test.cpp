// The modem's reads and commands through the program's queue against the simulated
// network: the routed devices list reaches the device list, position packs fetch what
// they announce, block writes read the list or the block back, and the sleep command
// asks the modem's list once more afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/mono_clock.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "devices/request_fixture.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/sim_request_fixture.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/map_registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint8_t kRovik = 4;   // type 23
constexpr uint16_t kRegLastRanges = 0x4000;
constexpr uint16_t kRegPackRanges = 0x4001;
constexpr uint16_t kRegFrozenRange = 0x4003;
constexpr uint16_t kRegStreamLog = 0x4120;
constexpr uint16_t kRegImuViaModem = 0x1321;
constexpr uint16_t kRegSleep = 0xB006;
constexpr uint8_t kNewDistances = 0x08, kImuWaiting = 0x10, kMapState = 0x20, kLogWaiting = 0x40;

}  // namespace

class modem_requests : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    saved_params_ = gparams();
    // The routed list is read only while the library speaks the program's interface.
    check_tessaro_api([](int32_t v[4]) {
      v[0] = kExpectedTessaroApi;
      return true;
    });
    add(kBeacon, 30);
    add(kRovik, 23);
    d0 = list.device0();
    d0->active = true;
    d0->type_code = 48;  // a modem, HW 3.2
    d0->firmware_major = 8;
    d0->firmware_minor = 47;
  }
  void TearDown() override {
    check_tessaro_api({});
    gparams() = saved_params_;
    sim_request_test::TearDown();
  }

  // Requests for a register since the given request count.
  std::vector<devsim::request_info> asked(uint16_t reg, size_t since) const {
    std::vector<devsim::request_info> out;
    for (const auto& rq : sim.net.requests_since(since))
      if (rq.reg == reg) out.push_back(rq);
    return out;
  }
  // The modem's position pack in both the forms it is read in, with these status flags.
  void pack_flags(uint8_t status) {
    for (auto [reg, length, at] : {std::tuple{0x4110, 100, 96}, std::tuple{0x4112, 136, 132}}) {
      std::vector<uint8_t> pack(size_t(length), 0);
      pack[size_t(at)] = status;
      sim.net.modem().set_register(uint16_t(reg), pack);
    }
  }
  devsim::map_registers& map() { return *sim.net.behaviour<devsim::map_registers>(); }

  trobot_vodudoduz_parameters* d0 = nullptr;

 private:
  global_params saved_params_;
};

// The routed devices list read on its own, after a control write (awake or not) and
// after a routed-block write that asks for it: each time the device list gets the
// modem's list, with every device of the network.
TEST_F(modem_requests, routed_list_reads_reach_the_device_list) {
  struct list_case {
    const char* name;
    std::function<bool()> start;
    int verdicts;
  };
  auto* beacon = list.device(kBeacon);
  routed_device_params asks_list{};
  asks_list.byte2 = 0x04;
  routed_device_params plain{};
  const list_case cases[] = {
      {"routed list", [&] { return d0->request<trobot_async_read_routed_devices_list>().start(); }, 1},
      {"control write, awake",
       [&] { return list.device(kRovik)->request<trobot_async_control_params_write>().start_with({}); }, 1},
      {"control write, device 0 inactive",
       [&] {
         d0->active = false;
         return d0->request<trobot_async_control_params_write>().start_with({});
       },
       1},
      {"routed block asking for the list",
       [&] { return beacon->request<trobot_async_routed_device_params_write>().start_which(asks_list, 0); }, 1},
      {"routed block not asking", [&] { return beacon->request<trobot_async_routed_device_params_write>().start_which(plain, 0); },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d0->active = true;
    list.verdict_count = 0;
    ASSERT_TRUE(c.start());
    drain();
    EXPECT_EQ(list.verdict_count, c.verdicts);
    if (c.verdicts) {
      ASSERT_NE(list.last_routed_list(), nullptr);
      EXPECT_EQ(list.last_routed_list()->count, 2);
    }
    EXPECT_EQ(requests_state().writes_in_flight, 0);
  }
}

// A refused routed-block write reads the block back with the entry count 0; a written
// one is kept as written.
TEST_F(modem_requests, a_refused_routed_block_write_reads_the_block_back) {
  auto* beacon = list.device(kBeacon);
  auto& write = beacon->request<trobot_async_routed_device_params_write>();
  routed_device_params block{};
  block.height = 1234;
  ASSERT_TRUE(write.start_which(block, 0));
  drain();
  ASSERT_TRUE(write.ok);
  ASSERT_TRUE(beacon->kept_answer<routed_device_params>());
  EXPECT_EQ(beacon->kept_answer<routed_device_params>()->height, 1234);
  EXPECT_EQ(beacon->find_request<trobot_async_routed_device_params_read>(), nullptr);

  ASSERT_TRUE(write.start_which(block, 0));
  run_once_silent();
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(requests_state().writes_in_flight, 0);
  auto* reread = beacon->find_request<trobot_async_routed_device_params_read>();
  ASSERT_NE(reread, nullptr);
  EXPECT_TRUE(reread->is_queued());
  EXPECT_EQ(reread->count, 0);
  drain();
  EXPECT_TRUE(reread->ok);
}

// An older device knows only the short control block: once it refuses the long form,
// the block is asked and written in the device's own layout, whatever the caller's
// record says.
TEST_F(modem_requests, the_control_block_falls_back_to_the_device_layout) {
  auto* rovik = add(kRovik, 23, 5, 80);
  sim.net.device(kRovik)->registers().set_short_control_form(true);
  control_parameters caller{};
  caller.long_form = 1;
  auto& read = rovik->request<trobot_async_control_params_read>();
  read.record = caller;
  ASSERT_TRUE(read.start());
  drain();
  EXPECT_TRUE(read.ok);
  auto& write = rovik->request<trobot_async_control_params_write>();
  ASSERT_TRUE(write.start_with(caller));
  drain();
  EXPECT_TRUE(write.ok);
  EXPECT_EQ(rovik->failed_exchanges, 0);
}

// The inertial unit's fusion blocks go over the radio only when the setting allows it,
// and a read asks for them only in the advanced view or while the client view may.
TEST_F(modem_requests, imu_fusion_blocks_follow_the_setting_and_view) {
  struct view_case {
    const char* name;
    bool radio, advanced, client_view;
    bool blocks;
  };
  const view_case cases[] = {
      {"setting off", false, true, true, false},
      {"setting on, plain view", true, false, false, false},
      {"setting on, advanced view", true, true, false, true},
      {"setting on, client view allowed", true, false, true, true},
  };
  auto* rovik = add(57, 57);  // a lumetor-4 mobile beacon with the fusion block
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gparams().fusion_params_blocks_radio = c.radio;
    gparams().view_advanced = c.advanced;
    gparams().fusion_read_in_client_view = c.client_view;
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(rovik->request<trobot_async_imu_params_read>().start());
    drain();
    EXPECT_EQ(!asked(0x1323, before).empty(), c.blocks);
    auto& write = rovik->request<trobot_async_imu_params_write>();
    write.record.with_second = 1;
    write.start();
    drain();
    EXPECT_EQ(write.record.with_blocks, c.radio ? 1 : 0);
  }
}

// What a position pack announces is fetched along with it; the distances are also
// fetched when the last fetch is more than half a second old.
TEST_F(modem_requests, a_position_pack_fetches_what_it_announces) {
  struct pack_case {
    const char* name;
    uint8_t status;
    double ranges_age;
    std::vector<std::vector<uint8_t>> log_blocks;  // queued stream-log blocks; none: stored zeros
    size_t ranges_reads, imu_reads, log_reads;
    int pumped;
  };
  std::vector<uint8_t> more(128, 0), last(128, 0);
  last[4] = 0x01;
  const pack_case cases[] = {
      {"nothing announced, distances fresh", 0, 0.0, {}, 0, 0, 0, -1},
      {"nothing announced, distances 0.6 s old", 0, 0.6, {}, 1, 0, 0, -1},
      {"new distances", kNewDistances, 0.0, {}, 1, 0, 0, -1},
      {"inertial data", kImuWaiting, 0.0, {}, 0, 1, 0, -1},
      {"stream log, no block is the last", kLogWaiting, 0.0, {}, 0, 0, 8, 8},
      {"stream log, the second block is the last", kLogWaiting, 0.0, {more, last}, 0, 0, 2, 2},
      {"stream log, the second block fails", kLogWaiting, 0.0, {more, {}}, 0, 0, 2, 1},
  };
  struct imu_list : device_list_stand_in {
    int answers = 0;
    void coordinates_pack_imu_answer(const imu_via_modem&) override { ++answers; }
  } devices;
  struct position_log : live_stand_in {
    int pumped = -1;
    void log_stream_records_pump(const stream_log*, int count) override { pumped = count; }
  } log;
  struct map_positions : map_view_stand_in {
    int applied = 0;
    void apply_devices_coordinates_pack(const devices_coordinates_pack&) override { ++applied; }
  } view;
  struct map_history : map_data_stand_in {
    bool state = false;
    void set_map_state_flag(bool on) override { state = on; }
  } data;
  testsupport::plugged<device_list_link> plug_list(device_links().device_list, devices);
  testsupport::plugged<live_link> plug_log(device_links().live, log);
  testsupport::plugged<map_view_link> plug_view(device_links().map_view, view);
  testsupport::plugged<map_data_link> plug_data(device_links().map_data, data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pack_flags(c.status | kMapState);
    for (const auto& b : c.log_blocks) map().queue_stream_log(255, b);
    requests_state().last_ranges_read = mono_now() - c.ranges_age;
    devices.answers = view.applied = 0;
    log.pumped = -1;
    data.state = false;
    const size_t before = sim.net.request_count();
    d0->poll_coordinates_pack();
    drain();
    auto& item = *d0->find_request<trobot_async_read_devices_coordinates_pack>();
    EXPECT_TRUE(item.ok);
    EXPECT_EQ(view.applied, 1);
    EXPECT_TRUE(data.state);
    EXPECT_EQ(asked(kRegLastRanges, before).size(), c.ranges_reads);
    EXPECT_EQ(asked(kRegImuViaModem, before).size(), c.imu_reads);
    EXPECT_EQ(devices.answers, int(c.imu_reads));
    EXPECT_EQ(asked(kRegStreamLog, before).size(), c.log_reads);
    EXPECT_EQ(log.pumped, c.pumped);
  }
}

// The pack is not applied while the map loads or a submap change awaits the modem;
// fetched distances are not stored while frozen ones are being applied.
TEST_F(modem_requests, a_position_pack_waits_for_the_map) {
  struct map_case {
    const char* name;
    bool loader_busy;
    int32_t countdown;
    bool frozen_busy;
    int applied, stored;
  };
  const map_case cases[] = {
      {"map idle", false, 0, false, 1, 1},
      {"map loading", true, 0, false, 0, 1},
      {"submap change awaited", false, 3, false, 0, 1},
      {"frozen distances being applied", false, 0, true, 1, 0},
  };
  struct map_positions : map_view_stand_in {
    int applied = 0;
    void apply_devices_coordinates_pack(const devices_coordinates_pack&) override { ++applied; }
  } view;
  struct map_state : map_data_stand_in {
    bool loader_busy = false, frozen_busy = false;
    int stored = 0;
    bool map_loader_busy() override { return loader_busy; }
    bool frozen_ranges_busy() override { return frozen_busy; }
    void store_coordinates_pack_ranges(const last_ultrasound_ranges&, bool) override { ++stored; }
  } data;
  struct submap_list : device_list_stand_in {
    int32_t countdown = 0;
    int32_t submap_countdown() override { return countdown; }
  } devices;
  testsupport::plugged<map_view_link> plug_view(device_links().map_view, view);
  testsupport::plugged<map_data_link> plug_data(device_links().map_data, data);
  testsupport::plugged<device_list_link> plug_list(device_links().device_list, devices);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.applied = data.stored = 0;
    data.loader_busy = c.loader_busy;
    data.frozen_busy = c.frozen_busy;
    devices.countdown = c.countdown;
    pack_flags(kNewDistances);
    d0->poll_coordinates_pack();
    drain();
    EXPECT_EQ(view.applied, c.applied);
    EXPECT_EQ(data.stored, c.stored);
  }
}

// A packed-distances read sends its mode byte and hands the pack to the distance matrix
// unless frozen distances are being applied.
TEST_F(modem_requests, a_distance_pack_goes_to_the_matrix_unless_frozen_ones_are_applied) {
  std::vector<uint8_t> ranges(40, 0);
  ranges[0] = 7;
  ranges[1] = 9;
  sim.net.device(kBeacon)->set_register(kRegPackRanges, ranges);
  auto* beacon = list.device(kBeacon);
  struct distance_matrix : map_data_stand_in {
    bool frozen_busy = false;
    std::vector<distance_entry> stored;
    bool frozen_ranges_busy() override { return frozen_busy; }
    void store_pack_ranges(const pack_ultrasound_ranges& p) override { stored.push_back(p.entries[0]); }
  } matrix;
  testsupport::plugged<map_data_link> plug(device_links().map_data, matrix);
  for (bool frozen_busy : {false, true}) {
    SCOPED_TRACE(frozen_busy ? "frozen busy" : "frozen idle");
    matrix.frozen_busy = frozen_busy;
    matrix.stored.clear();
    const auto& stored = matrix.stored;
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(beacon->request<trobot_async_read_pack_ultrasound_ranges>().start_mode(5));
    drain();
    const auto seen = asked(kRegPackRanges, before);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mode, 5);
    ASSERT_EQ(stored.size(), frozen_busy ? 0u : 1u);
    if (!frozen_busy) {
      EXPECT_EQ(stored[0].first, 7);
      EXPECT_EQ(stored[0].second, 9);
    }
  }
}

// A written frozen distance makes way for the next one; when none is left the map
// window's copy of the submaps is refreshed. A refused write does neither.
TEST_F(modem_requests, a_frozen_distance_write_applies_the_next_one) {
  struct frozen_case {
    const char* name;
    bool more_left;
    bool refused;
    int refreshed;
  };
  const frozen_case cases[] = {
      {"more queued", true, false, 0},
      {"last one", false, false, 1},
      {"refused", false, true, 0},
  };
  auto* beacon = list.device(kBeacon);
  struct frozen_queue : map_data_stand_in {
    bool more_left = false;
    int next = 0, refreshed = 0;
    bool apply_next_frozen_range() override {
      ++next;
      return more_left;
    }
    void refresh_submaps_copy() override { ++refreshed; }
  } queue;
  testsupport::plugged<map_data_link> plug(device_links().map_data, queue);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue.more_left = c.more_left;
    queue.next = queue.refreshed = 0;
    const int& next = queue.next;
    const int& refreshed = queue.refreshed;
    frozen_us_range r{};
    r.first = 3;
    r.second = 4;
    r.distance = 2500;
    if (c.refused) sim.net.inject(devsim::fault::silence, 100);
    ASSERT_TRUE(beacon->request<trobot_async_write_frozen_ultrasound_range>().start_with(r));
    drain();
    sim.net.clear_faults();
    EXPECT_EQ(next, c.refused ? 0 : 1);
    EXPECT_EQ(refreshed, c.refreshed);
    if (!c.refused) {
      const auto held = sim.net.device(kBeacon)->get_register(kRegFrozenRange);
      ASSERT_GE(held.size(), 2u);
      EXPECT_EQ(held[0], 3);
      EXPECT_EQ(held[1], 4);
    }
  }
}

// After a sleep command the modem's list is read at once and once more through device
// 0's own list read, unless device 0 runs its bootloader.
TEST_F(modem_requests, a_sleep_command_asks_the_modem_list_again) {
  for (bool bootloader : {true, false}) {
    SCOPED_TRACE(bootloader ? "modem in its bootloader" : "modem running");
    d0->hardware_code = bootloader ? 0x10 : 0;
    list.verdict_count = 0;
    auto* beacon = list.device(kBeacon);
    beacon->sleeping = true;  // a wake command reaches a sleeping device
    auto& wake = beacon->request<trobot_async_force_sleep>();
    ASSERT_TRUE(wake.start(false, 2));
    drain();
    EXPECT_TRUE(wake.ok);
    const auto commands = sim.net.behaviour<devsim::command_registers>()->accepted(kBeacon);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().reg, kRegSleep);
    EXPECT_EQ(commands.back().code, 2);
    EXPECT_EQ(list.verdict_count, bootloader ? 1 : 2);
    auto* follow_up = d0->find_request<trobot_async_read_routed_devices_list>();
    EXPECT_EQ(follow_up != nullptr && follow_up->ok, !bootloader);
  }
}

// The diagnostic windows see every second successful dump; the self-test window's
// choices reach the request.
TEST_F(modem_requests, signal_dumps_are_kept_every_second_time) {
  selftest_window_options window;
  window.mode = 2;
  window.a_selector_at_first = true;
  window.second = 1;
  window.third = 5;
  scoped_listener selftest(device_events().selftest_window, "self-test window",
                           [&]() -> std::optional<selftest_window_options> { return window; });
  auto* beacon = list.device(kBeacon);
  auto& captured = sim.net.device(kBeacon)->registers();
  for (uint16_t p = 0; p < 8; ++p) {
    captured.set_dump_page(uint16_t(0x230E | p << 4), std::vector<uint8_t>(130, 1));  // receiver slot 9
    captured.set_dump_page(uint16_t(0x2505 | p << 4), std::vector<uint8_t>(130, 2));
  }
  struct dump_case {
    const char* name;
    std::function<bool()> start;
    std::function<bool()> kept;
  };
  const dump_case cases[] = {
      {"self-receive", [&] { return beacon->request<trobot_async_ultrasound_selfrcv_data_read>().start(); },
       [&] { return beacon->kept_answer<selfrcv_dump>().has_value(); }},
      {"listener", [&] { return beacon->request<trobot_async_ultrasound_listener_data_read>().start_channel(1); },
       [&] { return beacon->kept_answer<listener_dump>().has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> kept_after;
    const size_t before = sim.net.request_count();
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(c.start());
      drain();
      kept_after.push_back(c.kept());
    }
    EXPECT_EQ(kept_after, (std::vector<bool>{false, true, true, true}));
    if (std::string(c.name) == "self-receive") {
      // The third window value, with the start flag from the second, is the request's
      // byte 5.
      const auto seen = sim.net.requests_since(before);
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen[0].sub, 0x85);
    }
  }
  EXPECT_EQ(beacon->request<trobot_async_ultrasound_selfrcv_data_read>().answer_count, 4);
  EXPECT_EQ(beacon->request<trobot_async_ultrasound_listener_data_read>().answer_count, 4);
}

// A unit on a USB port of its own is asked its blocks through that port.
TEST_F(modem_requests, a_usb_unit_is_asked_its_blocks_through_its_own_port) {
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(21, &list));
  unit.port_name = "ttyACM3";
  unit.active = true;
  unit.type_code = 23;
  struct unit_port : tessaro_port {
    std::vector<std::string> selected;
    void select_port_single_exchange(const std::array<uint8_t, 16>& name) override {
      const char* text = reinterpret_cast<const char*>(name.data());
      selected.emplace_back(text, strnlen(text, name.size()));
    }
  } port;
  testsupport::plugged<port_link> plug(device_links().port, port);
  std::vector<std::string>& selected = port.selected;
  struct port_case {
    const char* name;
    std::function<bool()> start;
    bool own_port;
  };
  const port_case cases[] = {
      {"version", [&] { return unit.request<trobot_async_getversion>().start(); }, true},
      {"control", [&] { return unit.request<trobot_async_control_params_read>().start(); }, true},
      {"imu", [&] { return unit.request<trobot_async_imu_params_read>().start(); }, true},
      {"ekf", [&] { return unit.request<trobot_async_ekf_parameters_read>().start(); }, true},
      {"state", [&] { return unit.request<trobot_async_read_state_data>().start_mode(0); }, true},
      {"routed ext2", [&] { return unit.request<trobot_async_routed_device_ext2_params_read>().start(); }, true},
      {"state ext", [&] { return unit.request<trobot_async_read_state_ext_data>().start_pages(0, 1); }, false},
      {"gyroscope", [&] { return unit.request<trobot_async_read_gyro_data>().start(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    selected.clear();
    ASSERT_TRUE(c.start());
    drain();
    EXPECT_EQ(selected, c.own_port ? std::vector<std::string>{"ttyACM3"} : std::vector<std::string>{});
  }
}

// ---- When a position pack is asked ----

class coordinates_pack_start : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    d0 = awake(0, 48);
    d0->firmware_major = 5;
    d0->firmware_minor = 12;
  }
  bool asked_after_poll(trobot_vodudoduz_parameters* d) {
    d->poll_coordinates_pack();
    auto* item = d->find_request<trobot_async_read_devices_coordinates_pack>();
    const bool queued = item && item->is_queued();
    q->clear();
    return queued;
  }
  trobot_vodudoduz_parameters* d0 = nullptr;
};

TEST_F(coordinates_pack_start, only_a_modem_from_5_12_without_sleep_commands_waiting_is_asked) {
  EXPECT_TRUE(asked_after_poll(d0));

  d0->firmware_minor = 11;
  EXPECT_FALSE(asked_after_poll(d0));
  d0->firmware_minor = 12;

  auto* beacon = awake(7);
  ASSERT_TRUE(beacon->request<trobot_async_force_sleep>().start(false, 0));
  EXPECT_FALSE(asked_after_poll(d0));  // clears the queue too
  beacon->active = false;              // an inactive device's waiting command does not hold it
  ASSERT_TRUE(beacon->request<trobot_async_force_sleep>().start(false, 0));
  EXPECT_TRUE(asked_after_poll(d0));

  d0->hardware_code = 0x10;  // in its bootloader
  EXPECT_FALSE(asked_after_poll(d0));
  d0->hardware_code = 0;

  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(21, &list));
  unit.active = true;
  EXPECT_FALSE(asked_after_poll(&unit));
}
