// Commands, device files and robot frames through the queue and the library to the
// simulated network: what reaches the device, with which guard, in how many parts, and
// what is refused before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>

#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "devices/link_fakes.h"
#include "devices/blocks/network_fixture.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/records/location_update.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/network_requests.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/firmware_target.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeacon = 3;
constexpr uint8_t kRovik = 4;
constexpr uint16_t kByteArrayRegister = 0xF004;

// Radio portions of the defaults, one per block, so that the radio commands send.
class radio_defaults : public defaults_portions {
 public:
  std::optional<portion_bytes> radio_portion(const trobot_vodudoduz_parameters&, int block, bool apply) override {
    return portion_bytes{uint8_t(apply ? 10 : 0), uint8_t(block), 'R'};
  }
};

// The misc item with the PC clock stopped at a chosen millisecond.
class clocked_misc : public trobot_async_write_misc_commands {
 public:
  clocked_misc(trobot_vodudoduz_parameters* d, int64_t ms) : trobot_async_write_misc_commands(d), ms_(ms) {}

 protected:
  int64_t unix_ms_now() override { return ms_; }

 private:
  int64_t ms_;
};

}  // namespace

class device_commands : public testsupport::network_test {
 protected:
  std::vector<devsim::command_registers::command> accepted(uint8_t address) {
    return sim.net.behaviour<devsim::command_registers>()->accepted(address);
  }
  std::vector<uint8_t> codes(uint8_t address, uint16_t reg = proto::kRegMisc) {
    std::vector<uint8_t> out;
    for (const auto& c : accepted(address))
      if (c.reg == reg) out.push_back(c.code);
    return out;
  }
};

// Two radio commands given one after the other before the queue runs both arrive, in order.
TEST_F(device_commands, radio_commands_36_then_37_both_reach_the_device) {
  auto* beacon = confirmed(kBeacon, 30);
  radio_defaults defaults;
  testsupport::plugged<defaults_portions> plug(device_links().defaults, defaults);
  ASSERT_TRUE(send_misc_36(*beacon));
  ASSERT_TRUE(send_misc_37(*beacon, false));
  drain();
  EXPECT_EQ(codes(kBeacon), (std::vector<uint8_t>{36, 37}));
}

// A default-settings portion carries its id, its data and the CRC over the data, byte
// for byte as loaded.
TEST_F(device_commands, a_defaults_portion_matches_its_golden_bytes) {
  auto* beacon = confirmed(kBeacon, 42);  // a beacon model with default-settings files
  for (size_t i = 0; i < beacon->beacon_defaults.bytes.size(); ++i) beacon->beacon_defaults.bytes[i] = uint8_t(i * 7);
  loaded_defaults_portions loaded;
  testsupport::plugged<defaults_portions> plug(device_links().defaults, loaded);
  uint8_t payload[51] = {};
  ASSERT_TRUE(send_misc_command(*beacon, 34, payload, sizeof payload, 0));
  drain();
  const auto got = accepted(kBeacon);
  ASSERT_FALSE(got.empty());
  const std::vector<uint8_t> golden = {0x01, 0x2A, 0x31, 0x38, 0x3F, 0x46, 0x4D, 0x54, 0x5B, 0x62, 0x69, 0x70,
                                       0x77, 0x7E, 0x85, 0x8C, 0x93, 0x9A, 0xA1, 0xA8, 0xAF, 0xB6, 0xE2, 0x61};
  EXPECT_EQ(got[0].code, 34);
  ASSERT_GE(got[0].args.size(), golden.size());
  EXPECT_EQ(std::vector<uint8_t>(got[0].args.begin(), got[0].args.begin() + long(golden.size())), golden);
}

// Code 29 sent at hh:mm:ss.995 carries 99 hundredths, never 100.
TEST_F(device_commands, time_sync_late_in_a_second_carries_99) {
  auto* beacon = confirmed(kBeacon, 30);
  constexpr int64_t kSeconds = 1765713600;  // 12:00:00 UTC
  clocked_misc item(beacon, kSeconds * 1000 + 995);
  misc_command command{};
  command.code = 29;
  ASSERT_TRUE(item.start(false, command));
  drain();
  const auto got = accepted(kBeacon);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 29);
  uint32_t seconds = 0;
  std::memcpy(&seconds, got[0].args.data(), 4);
  EXPECT_EQ(seconds, uint32_t(kSeconds));
  EXPECT_EQ(got[0].args[4], 99);
  // The record's own sender goes the same way.
  ASSERT_TRUE(send_time_sync(*beacon));
  drain();
  EXPECT_EQ(codes(kBeacon), (std::vector<uint8_t>{29, 29}));
  EXPECT_LE(accepted(kBeacon).back().args[4], 99);
}

// The guards of the record's commands: what is refused sends nothing.
TEST_F(device_commands, guarded_commands_send_nothing_when_refused) {
  auto* beacon = confirmed(kBeacon, 30);
  int answer = res_no;
  std::vector<std::string> asked;
  message_box_hook() = [&](const std::string& text, int, int) {
    asked.push_back(text);
    return answer;
  };

  // Not init-confirmed: no command at all.
  beacon->set_init_confirmed(false);
  uint8_t payload[51] = {};
  EXPECT_FALSE(send_misc_command(*beacon, 18, payload, sizeof payload, 0));
  beacon->set_init_confirmed(true);

  // Map erase on the modem, answered No, then Yes.
  const uint8_t data[2] = {0xAB, 0xCD};
  EXPECT_FALSE(erase_map(*d0, true, 1, data, sizeof data));
  answer = res_yes;
  EXPECT_TRUE(erase_map(*d0, true, 1, data, sizeof data));
  ASSERT_EQ(asked, (std::vector<std::string>{"Erase map in modem?", "Erase map in modem?"}));
  answer = res_no;
  EXPECT_FALSE(erase_map(*beacon, true, 0, nullptr, 0));
  EXPECT_EQ(asked.back(), "Erase map in the beacon 3");
  drain();
  const auto erased = accepted(255);
  ASSERT_EQ(erased.size(), 1u);
  EXPECT_EQ(erased[0].code, 6);
  EXPECT_EQ(std::vector<uint8_t>(erased[0].args.begin(), erased[0].args.begin() + 3),
            (std::vector<uint8_t>{1, 0xAB, 0xCD}));

  // Wake needs a modem as device 0.
  d0->type_code = 30;
  EXPECT_FALSE(force_sleep_wake(*beacon, 2, false));
  d0->type_code = kModemType;
  drain();
  EXPECT_TRUE(codes(kBeacon, proto::kRegSleep).empty());

  // Sleep and wake reach the device and pause the polling.
  EXPECT_TRUE(force_sleep_wake(*beacon, 0, false));
  drain();
  EXPECT_TRUE(force_sleep_wake(*beacon, 2, false));
  drain();
  EXPECT_EQ(codes(kBeacon, proto::kRegSleep), (std::vector<uint8_t>{0, 2}));
  EXPECT_TRUE(device_polling_paused());

  // A reset of this device reaches it; without the modem version nothing is sent.
  EXPECT_TRUE(force_reset(*beacon, false));
  drain();
  EXPECT_EQ(codes(kBeacon, proto::kRegReset).size(), 1u);
  d0->version_known = false;
  EXPECT_FALSE(force_reset(*beacon, false));
  EXPECT_FALSE(force_sleep_wake(*beacon, 0, false));
  EXPECT_FALSE(send_misc_36(*beacon));
}

// The record's own sleep and wake (the bar's double click, the panel's buttons, the use box)
// take the gates of every other sleep or wake; a wake of the whole network lets every
// device be asked again at once and makes the frozen-map notice blink.
TEST_F(device_commands, the_records_own_sleep_and_wake_take_the_same_gates_as_the_commands) {
  auto* beacon = confirmed(kBeacon, 30);
  auto* rovik = confirmed(kRovik, 57);
  rovik->failed_exchanges = 40;
  rovik->compute_backoff();
  ASSERT_GT(rovik->exchange_not_before, mono_now());
  list.wake_blink_request = false;
  pause_device_polling(0);  // no pause left by an earlier test

  // Refused: a wake while device 0 is no modem, anything without the modem's version.
  d0->type_code = 30;
  EXPECT_FALSE(beacon->sleep_wake(2, false));
  EXPECT_FALSE(d0->sleep_wake(2, true));
  d0->type_code = kModemType;
  d0->version_known = false;
  EXPECT_FALSE(beacon->sleep_wake(0, false));
  d0->version_known = true;
  drain();
  EXPECT_TRUE(codes(kBeacon, proto::kRegSleep).empty());
  EXPECT_FALSE(device_polling_paused());
  EXPECT_EQ(rovik->failed_exchanges, 40);

  // A sleep of one device: sent, the polling paused, no blink.
  EXPECT_TRUE(beacon->sleep_wake(0, false));
  drain();
  EXPECT_EQ(codes(kBeacon, proto::kRegSleep), std::vector<uint8_t>{0});
  EXPECT_TRUE(device_polling_paused());
  EXPECT_FALSE(list.wake_blink_request);
  EXPECT_EQ(rovik->failed_exchanges, 40);  // only a wake of all clears the back-offs

  // A wake of one device blinks the notice but leaves the others' back-offs.
  EXPECT_TRUE(beacon->sleep_wake(2, false));
  EXPECT_TRUE(list.wake_blink_request);
  EXPECT_EQ(rovik->failed_exchanges, 40);
  drain();
  // The network wake: every back-off cleared.
  list.wake_blink_request = false;
  EXPECT_TRUE(d0->sleep_wake(2, true));
  EXPECT_TRUE(list.wake_blink_request);
  EXPECT_EQ(rovik->failed_exchanges, 0);
  EXPECT_LE(rovik->exchange_not_before, mono_now());
  drain();
  EXPECT_EQ(codes(kBeacon, proto::kRegSleep), (std::vector<uint8_t>{0, 2}));
}

// The manual location update goes to device 0 only while it is an active modem whose
// "Location update mode" applies and is on "Triggered"; the map toolbar's mode says the same.
TEST_F(device_commands, the_manual_location_update_goes_out_only_while_the_modem_is_triggered) {
  tvodudoduz_parameter_enum* row = d0->rows.location_update_mode;
  ASSERT_NE(row, nullptr);
  struct {
    uint8_t type;
    bool active;
    bool applies;
    int32_t value;
    int32_t mode;
  } const cases[] = {{kModemType, true, true, 0, 0},  {kModemType, true, false, 1, 0},
                     {kModemType, false, true, 1, -1}, {43, true, true, 1, -1},  // a mobile beacon on the port
                     {kModemType, true, true, 1, 2}};
  for (const auto& c : cases) {
    d0->type_code = c.type;
    d0->active = c.active;
    row->not_applicable = !c.applies;
    row->set_value(c.value);
    const std::string where = std::to_string(c.type) + (c.active ? " active" : " inactive") +
                              (c.applies ? " applies " : " n/a ") + std::to_string(c.value);
    EXPECT_EQ(location_update_mode(list), c.mode) << where;
    EXPECT_EQ(request_location_update(list), c.mode == 2) << where;
  }
  drain();
  EXPECT_EQ(codes(255), (std::vector<uint8_t>{18})) << "one update, from the triggered modem";
}

class device_files : public testsupport::network_test {};

// 100 bytes go as parts of 40, 40 and 20, each naming 3 parts; only the final part is
// written as the last one. The GUI thread is held for one work run at a time: the
// longest run is measured against the time one part takes.
TEST_F(device_files, a_byte_array_goes_in_parts_of_40_with_last_only_on_the_final_part) {
  auto* rovik = confirmed(kRovik, 23);
  std::vector<uint8_t> data(100);
  std::iota(data.begin(), data.end(), uint8_t(1));
  const std::vector<filet_item> parts = device_file_parts(4, data);
  ASSERT_EQ(parts.size(), 3u);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].length, i < 2 ? 40 : 20);
    EXPECT_EQ(parts[i].parts, 3);
    EXPECT_EQ(parts[i].part, i);
    EXPECT_EQ(parts[i].data[0], data[i * 40]);
  }

  const size_t before = sim.net.request_count();
  ASSERT_TRUE(write_device_bytes(*rovik, data));
  double longest_run_s = 0;
  size_t most_exchanges = 0;
  size_t runs = 0;
  for (int i = 0; i < 200 && get_async_queue()->count() > 0; ++i) {
    get_async_queue()->dispatch();
    for (auto& fn : std::exchange(posted, {})) {
      const size_t requests_before = sim.net.request_count();
      const auto t0 = std::chrono::steady_clock::now();
      fn();
      longest_run_s = std::max(longest_run_s, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      most_exchanges = std::max(most_exchanges, sim.net.request_count() - requests_before);
      ++runs;
    }
  }
  EXPECT_EQ(runs, 3u);            // one run of the GUI thread per part
  EXPECT_EQ(most_exchanges, 1u);  // never more than one exchange in one run
  const auto sent = seen(kByteArrayRegister, before);
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].function, i + 1 == sent.size() ? 0x10 : 0x11) << i;
    EXPECT_EQ(sent[i].frame[4] | sent[i].frame[5] << 8, int(i));
  }
  EXPECT_TRUE(rovik->request<trobot_async_filet_write>().ok);
  RecordProperty("longest_gui_run_ms", std::to_string(int(longest_run_s * 1000)));
  std::printf("longest GUI-thread run of the 3-part transfer: %.2f ms\n", longest_run_s * 1000);
}

// A device that reports more parts than its file id can have is not asked for them.
TEST_F(device_files, a_read_does_not_trust_a_wild_part_count) {
  auto* rovik = confirmed(kRovik, 23);
  auto* target = sim.net.behaviour<devsim::firmware_target>();
  ASSERT_NE(target, nullptr);
  constexpr uint16_t kSettingsDump = 133;
  const auto part_bytes = [](uint16_t parts, uint8_t length) {
    std::vector<uint8_t> b(8 + 120, 0x5A);
    b[0] = uint8_t(parts);
    b[1] = uint8_t(parts >> 8);
    b[2] = length;
    return b;
  };
  target->set_file_part(kRovik, 0xF000 + kSettingsDump, 0, part_bytes(60000, 10));
  size_t before = sim.net.request_count();
  ASSERT_TRUE(read_device_file(*rovik, kSettingsDump));
  drain();
  EXPECT_FALSE(rovik->request<trobot_async_filet_read>().ok);
  EXPECT_EQ(seen(0xF000 + kSettingsDump, before).size(), 1u);

  // Within its cap the file is read to its end.
  for (uint16_t p = 0; p < 3; ++p) target->set_file_part(kRovik, 0xF000 + kSettingsDump, p, part_bytes(3, 10));
  before = sim.net.request_count();
  ASSERT_TRUE(read_device_file(*rovik, kSettingsDump));
  drain();
  EXPECT_TRUE(rovik->request<trobot_async_filet_read>().ok);
  EXPECT_EQ(seen(0xF000 + kSettingsDump, before).size(), 3u);
}

// The part parser takes parts in order, within the cap, with a sane length.
TEST(device_file_parts, parts_are_taken_in_order_within_the_cap) {
  struct part_case {
    const char* name;
    int index;
    uint16_t part;
    int reported;
    uint8_t length;
    bool taken;
  };
  const part_case cases[] = {
      {"first part", 0, 0, 3, 40, true},
      {"out of order", 1, 2, 3, 40, false},
      {"index beyond the count", 3, 3, 3, 40, false},
      {"count beyond the cap", 0, 0, 100000, 40, false},
      {"no parts", 0, 0, 0, 40, false},
      {"length beyond the buffer", 0, 0, 3, 200, false},
  };
  for (const auto& c : cases) {
    device_file_store store;
    store.file_id = 133;
    store.parts_taken = c.index;
    filet_item part{};
    part.part = c.part;
    part.length = c.length;
    EXPECT_EQ(take_file_part(store, part, c.index, c.reported), c.taken) << c.name;
    EXPECT_EQ(store.bytes.size(), c.taken ? c.length : 0u) << c.name;
  }
}

class robot_frames : public testsupport::network_test {};

// Every robot row lands in its byte of the parameter frame.
TEST_F(robot_frames, the_parameter_frame_packs_every_robot_row) {
  auto* rovik = confirmed(kRovik, 23);
  tdevice_rows& r = rovik->rows;
  ASSERT_TRUE(r.robot_speed && r.acceleration_time && r.pid_angle_p && r.ekf_use_mode && r.sound_of_alarms);
  r.robot_speed->set_value(0.35);
  r.acceleration_time->set_value(1.2);
  r.ekf_use_mode->set_value(1);
  r.forward_leds->set_value(1);
  r.pid_angle_p->set_value(11);
  r.pid_angle_i->set_value(12);
  r.pid_angle_d->set_value(13);
  r.pid_speed_p->set_value(21);
  r.pid_speed_i->set_value(22);
  r.pid_speed_d->set_value(23);
  r.left_motor_power->set_value(70);
  r.right_motor_power->set_value(71);
  r.delay_between_commands->set_value(0.25);
  r.stop_by_rotation->set_value(30);
  r.stop_by_odometry->set_value(31);
  r.stop_by_acceleration->set_value(32);
  r.ekf_odometry_weight->set_value(0.4);
  r.ekf_ultrasound_weight->set_value(0.6);
  r.time_of_move_without_radio->set_value(2.5);
  r.time_of_move_without_tracking->set_value(1.5);
  r.max_direction_error->set_value(15);
  r.sound_of_regular_beeps->set_value(0);
  r.sound_of_alarms->set_value(1);
  const std::array<uint8_t, 32> frame = pack_robot_parameter_frame(*rovik);
  std::array<uint8_t, 32> golden{};
  const uint8_t head[] = {0, 32, 4, 12,
                          uint8_t((r.lidars && r.lidars->checked() ? 1 : 0) | (r.sound && r.sound->checked() ? 2 : 0) |
                                  1 << 2 | (r.sound_of_motors_power->value() ? 0x40 : 0) | 0x80),
                          uint8_t(r.motors_type->value()), 11, 12, 13, 21, 22, 23, 70, 71, 25, 30, 31, 32, 40, 60,
                          25, 15, 15, 0x01};
  std::memcpy(golden.data(), head, sizeof head);
  EXPECT_EQ(frame, golden);
}

// A command frame carries the guard and the first 26 of 28 data bytes; nothing goes
// before the modem version is known; the "Default" command's completion tells the
// operator and leaves no robot row modified.
TEST_F(robot_frames, command_frames_and_the_default_completion) {
  auto* rovik = confirmed(kRovik, 23);
  uint8_t data[28];
  std::iota(data, data + 28, uint8_t(1));
  const std::array<uint8_t, 32> frame = robot_command_frame(7, data, sizeof data);
  EXPECT_EQ(frame[0], 99);
  EXPECT_EQ(frame[1], 32);
  EXPECT_EQ(frame[2], 7);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 6, frame.end()), std::vector<uint8_t>(data, data + 26));
  EXPECT_NE(frame[3] | frame[4] | frame[5], 0);

  d0->version_known = false;
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(send_robot_command(*rovik, 1, nullptr, 0));
  EXPECT_FALSE(write_robot_params(*rovik));
  drain();
  EXPECT_EQ(sim.net.request_count(), before);
  d0->version_known = true;

  rovik->rows.robot_speed->set_value(0.5);
  rovik->rows.robot_speed->set_modified_as(true, true);
  rovik->rows.pid_angle_p->set_value(3);
  rovik->rows.pid_angle_p->set_modified_as(true, true);
  ASSERT_TRUE(send_robot_command(*rovik, 1, nullptr, 0));
  drain();
  ASSERT_TRUE(rovik->request<trobot_async_write_robot_parameters>().ok);
  EXPECT_EQ(rovik->robot_command_sent, 1);
  EXPECT_GT(rovik->robot_command_hold_off, 0);
  ASSERT_EQ(info.lines.size(), 1u);
  EXPECT_EQ(info.lines[0].rfind("\"Default\" was applied to robot ", 0), 0u) << info.lines[0];
  EXPECT_NE(info.lines[0].find(" /10"), std::string::npos);
  EXPECT_FALSE(rovik->rows.robot_speed->modified);
  EXPECT_FALSE(rovik->rows.pid_angle_p->modified);
}

// A transfer cut off between its parts (the queue cleared, as a map erase clears it)
// leaves the queue taking requests again.
TEST_F(device_files, a_queue_cleared_between_parts_is_not_left_held) {
  auto* rovik = confirmed(kRovik, 23);
  ASSERT_TRUE(write_device_bytes(*rovik, std::vector<uint8_t>(100, 7)));
  get_async_queue()->dispatch();
  run_posted();
  get_async_queue()->dispatch();  // the first part's finish puts the next part in line
  ASSERT_TRUE(get_async_queue()->exclusive);
  get_async_queue()->clear();
  EXPECT_FALSE(get_async_queue()->exclusive);
  EXPECT_TRUE(rovik->request<trobot_async_read_gyro_data>().start());
  drain();
}

// An event that may set the modem's clock writes it once only with both time settings on
// and an active modem on the port that is not replayed from a log; the journal says which
// event came and why nothing was written otherwise.
TEST_F(device_commands, a_time_sync_event_writes_the_modem_clock_only_when_both_settings_allow) {
  std::vector<std::string> lines;
  testsupport::journal_capture journal_link{lines};
  testsupport::plugged<automation_link> plug(device_links().automation, journal_link);
  const global_params saved = gparams();
  struct sync_case {
    const char* name;
    bool with_pc, automatic, active, from_log;
    bool sent;
    const char* line;
  };
  const sync_case cases[] = {
      {"switched off", false, true, true, false, false,
       "TIME SYNC (map load): NOT sent - switched off in Settings (Sync the modem time with the PC)"},
      {"automatic sync off", true, false, true, false, false,
       "TIME SYNC (map load): NOT sent - automatic sync is off: only the modem-restart event (a modem clock counting "
       "from its reset) or the Time sync button write the modem clock"},
      {"both on", true, true, true, false, true,
       "TIME SYNC (map load): the PC time written to the modem ONCE (an instant jump)"},
      {"modem gone", true, true, false, false, false, "TIME SYNC (map load): NOT sent - no modem on the main port"},
      {"modem replayed", true, true, true, true, false, "TIME SYNC (map load): NOT sent - no modem on the main port"},
  };
  for (const sync_case& c : cases) {
    SCOPED_TRACE(c.name);
    gparams().modem_time_sync_pc = c.with_pc;
    gparams().modem_time_sync_auto = c.automatic;
    d0->active = c.active;
    d0->from_log = c.from_log;
    lines.clear();
    const size_t before = codes(proto::kAddressOnPort).size();
    EXPECT_EQ(modem_time_sync_on_event(&list, "map load"), c.sent);
    drain();
    EXPECT_EQ(codes(proto::kAddressOnPort).size() - before, c.sent ? 1u : 0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
  EXPECT_FALSE(modem_time_sync_on_event(nullptr, "new log"));
  gparams() = saved;
}

// The modem's new identity is the "modem / Vodudoduz start" event; the same answer again,
// or a beacon's new identity, writes no clock.
TEST_F(device_commands, a_new_modem_identity_is_a_time_sync_event) {
  std::vector<std::string> lines;
  testsupport::journal_capture journal_link{lines};
  testsupport::plugged<automation_link> plug(device_links().automation, journal_link);
  const global_params saved = gparams();
  gparams().modem_time_sync_pc = gparams().modem_time_sync_auto = true;
  trobot_vodudoduz_parameters::version_answer answer;
  answer.fw_major = 8, answer.fw_minor = 47, answer.fw_build = 2, answer.type_code = kModemType;
  const size_t before = codes(proto::kAddressOnPort).size();
  d0->apply_version_answer(answer, false, false);
  d0->apply_version_answer(answer, false, false);
  answer.type_code = 30;
  confirmed(kBeacon, 30)->apply_version_answer(answer, false, false);
  drain();
  EXPECT_EQ(codes(proto::kAddressOnPort).size() - before, 1u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "TIME SYNC (modem / Vodudoduz start): the PC time written to the modem ONCE (an instant jump)"),
            1);
  gparams() = saved;
}
