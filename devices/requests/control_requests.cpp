/*
 * Carries out direct control of a device: movement commands, oscilloscope frames, the interfaces
 * self-test result and the reset. Starting a request queues its item; prepare then packs the
 * library call together with copies of the values it needs. The call itself never touches the
 * item: it writes into a shared block, which the job's then step reads back before it accounts the
 * exchange. The answer methods come last and pass the outcome to the windows, the robots list or a
 * callback.
 */
#include "devices/requests/control_requests.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/record_request.h"

namespace vz {

namespace {

constexpr uint8_t kAwaitedStop = 3;    // enable byte of a stop the odometry window awaits
constexpr uint8_t kStartProgram = 9;   // direction byte that starts the robot program
constexpr double kDemoPendingS = 0.1;  // the program state stays unconfirmed this long
constexpr uint8_t kQ58Driven = 2;
constexpr int kResetMessageS = 10;
constexpr uint32_t kResetMessageColour = 0x0000FF;

}  // namespace

// ---- Movement control ----

q58_motor_control q58_motors_from(const movement_control_command& c) {
  // Direction bits of the left and right motor for directions 0..3.
  static constexpr uint8_t kDirections[4] = {0b00, 0b11, 0b01, 0b10};
  // The zeroed record means stopped, and a direction of 4 or more, such as the program start 9,
  // leaves it so. Direction 2 with command 1 and speed 50 gives directions 0b01, both speeds 50
  // and mode 2; with command 0 only the direction bits are set.
  q58_motor_control m{};
  if (c.direction < 4) {
    m.directions = kDirections[c.direction];
    if (c.command != 0) {
      m.speed_left = m.speed_right = c.speed;
      m.mode = kQ58Driven;
    }
  }
  return m;
}

bool trobot_async_write_movement_control::start(const movement_control_command& c, bool failure_message,
                                                uint8_t command_kind, completion done, void* user_data) {
  if (!device || !(device_type_is_robot(device->type_code) || device_type_is_rovik(device->type_code)))
    return false;
  // Must be asked before submit, which would queue the item itself. A start that finds the item
  // waiting replaces its record and its callback, so the earlier callback is not called for the
  // command it came with.
  was_queued = is_queued();
  record = c;
  show_failure = failure_message;
  kind = command_kind;
  on_done = std::move(done);
  done_data = user_data;
  if (was_queued) return true;
  if (!submit()) return false;
  prompt_run(*this);
  return true;
}

bool trobot_async_write_movement_control::prepare(exchange_job& job) {
  const uint8_t a = device ? device->request_address() : 255;
  auto ok_byte = std::make_shared<uint8_t>(0);
  if (device && device_type_is_q58_robot(device->type_code)) {
    job.call = [a, ok_byte, m = q58_motors_from(record)] {
      mb_write_robotq58_motors_ctrl(a, reinterpret_cast<const uint8_t*>(&m), ok_byte.get());
    };
  } else {
    move_control m{};
    // Only the leading bytes of the 24-byte record go out as move_control, so that type may never
    // outgrow the record or the copy would read past its end.
    static_assert(sizeof(move_control) <= sizeof(movement_control_command));
    std::memcpy(&m, &record, sizeof m);
    job.call = [a, ok_byte, m] { mb_write_move_control(a, &m, ok_byte.get()); };
  }
  job.then = [this, ok_byte] { account(*ok_byte); };
  return true;
}

void trobot_async_write_movement_control::answer() {
  robots_link& robots = *device_links().robots;
  map_view_link& map = *device_links().map_view;
  // Judged from the record as it stands now, not from the copy that was sent.
  const bool awaited_stop = kind == 0 && record.command == kAwaitedStop;
  if (ok && device) {
    if (kind == 0) {
      if (awaited_stop) robots.odometry_pending_stop(*device);
      if (record.direction == kStartProgram && map.robot_control_on()) {
        map.set_robot_demo_state(1);
        map.set_robot_demo_pending(kDemoPendingS);
      }
    } else if (kind == 1) {
      robots.odometry_told(*device, true);
    }
  } else if (!ok) {
    if (show_failure) message_dlg(ml_string(s_msg_write_motors_ctrl_fail), dlg_error, btn_ok);
    if (awaited_stop && device) robots.odometry_told(*device, false);
  }
  // Runs on success and failure alike, and before failed is updated, so a callback must rely on
  // the ok it is given.
  if (on_done) on_done(done_data, ok);
  failed = !ok;
}

// ---- USB oscilloscope ----

int32_t lost_usb_oscill_frames(uint8_t previous, uint8_t sequence, bool first_frame) {
  const uint8_t expected = uint8_t(previous + 1);
  if (first_frame || sequence == previous || sequence == expected) return 0;
  // No wrap: after 250 comes 253, 251 was expected, so 2 frames are lost. With a wrap: after 254
  // comes 2, 255 was expected, and 255 - (255 - 2) gives 2.
  if (expected <= sequence) return sequence - expected;
  // Across a wrap the count comes out one lower: the unit's counter skips a value there.
  return 255 - (expected - sequence);
}

bool trobot_async_read_rovik_usb_oscill::prepare(exchange_job& job) {
  struct frame {
    rovik_usb_oscill record{};
    float scale = 0;
    uint8_t ok_byte = 0;
  };
  auto run = std::make_shared<frame>();
  job.call = [run, a = device ? device->request_address() : uint8_t(255)] {
    run->ok_byte = ok_of(mb_read_rovik_usb_oscill, a, &run->record, &run->scale);
  };
  job.then = [this, run] {
    record = run->record;
    scale = run->scale;
    account(run->ok_byte);
  };
  return true;
}

void trobot_async_read_rovik_usb_oscill::answer() {
  // A failed read leaves previous_sequence alone, so the next good frame is compared with the last
  // one received.
  if (!ok || !device) return;
  device->keep_answer(record);
  const uint8_t sequence = sequence_of(record);
  device_event_lists& windows = device_events();
  if (windows.receive_window_counts_frames.any_of())
    windows.receive_frames_lost.notify(lost_usb_oscill_frames(previous_sequence, sequence, first_frame));
  // Kept up to date even when no window counts frames, so that one opened later does not get a
  // loss summed over the time before it.
  previous_sequence = sequence;
  first_frame = false;
}

// ---- Interfaces self-test ----

bool trobot_async_read_interfaces_test_res::start(int32_t test) {
  test_number = test;
  return submit();
}

bool trobot_async_read_interfaces_test_res::prepare(exchange_job& job) {
  struct reading {
    uint8_t result = 0;
    uint8_t ok_byte = 0;
    int32_t reads = 0;
  };
  auto run = std::make_shared<reading>();
  job.call = [run] {
    // Up to five reads with a pause before each but the first, so a test that stays busy adds 200
    // ms of waiting; the last result read is then reported, still nonzero.
    for (int i = 0; i < kReads; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kReadPauseMs));
      mb_read_interfaces_test_res(255, &run->result, &run->ok_byte);
      ++run->reads;
      // A failed read says nothing about the test: its result byte is not asked about.
      if (!run->ok_byte || run->result == 0) break;
    }
  };
  job.then = [this, run] {
    result = run->result;
    ok_byte = run->ok_byte;
    reads = run->reads;
    account(ok_byte);
  };
  return true;
}

void trobot_async_read_interfaces_test_res::answer() {
  // Sent after a failed read too; listeners have to check the ok argument before they use the
  // result.
  device_events().interfaces_test_result.notify(test_number, result, uint8_t(ok), device);
}

// ---- Reset ----

const request_traits& trobot_async_force_reset::traits() const {
  static const request_traits t{.own_port_on_ext_usb = true};
  return t;
}

bool trobot_async_force_reset::start(bool all_devices) {
  broadcast = all_devices;
  // Registered before the item is submitted, so the tracker knows the device before its reset can
  // go out. A broadcast is not tracked.
  if (!broadcast && device && gparams().reset_confirm_timeout_s > 0)
    device_links().live->reset_tracker_register(device->radio_address, display_name_of(*device),
                                                is_ext_usb_unit(device));
  return start_or_prompt();
}

// Sends nothing by itself: the reset goes out only through the job from prepare, which builds none
// without a device.
void trobot_async_force_reset::run() { fail(false); }

bool trobot_async_force_reset::prepare(exchange_job& job) {
  if (!device) return false;
  // The port of a unit reached at 255 closes, so that it is opened afresh after the
  // restart; an isolated EXT-USB unit keeps its port.
  const bool close_port = !(gparams().rhu_reset_isolated && is_ext_usb_unit(device));
  auto ok_byte = std::make_shared<uint8_t>(0);
  job.call = [ok_byte, close_port, a = device->command_address(broadcast), port_unit = device->request_address()] {
    *ok_byte = ok_of(mb_force_reset, a);
    // Follows the reset because that needs the port open, and happens even if the reset failed.
    // The port is found by the request address, since the command address may be the broadcast
    // one.
    if (close_port) robot_port_close_if_usb(port_unit);
  };
  job.then = [this, ok_byte] { reset_sent(*ok_byte); };
  return true;
}

void trobot_async_force_reset::reset_sent(uint8_t ok_byte) {
  // Done whatever the result of the reset, and before the accounting.
  if (device && device->is_device0()) {
    if (trobots_list* devices = robots_list()) devices->deactivate_all();
    // The queue is cleared once no dispatch step runs: nothing waiting was meant for
    // the unit that restarts.
    get_async_queue()->clear_requested = true;
  }
  account(ok_byte);
}

void trobot_async_force_reset::answer() {
  if (broadcast || !device) return;
  if (gparams().rhu_reset_recycle && is_ext_usb_unit(device)) {
    // Set even when the reset was not acknowledged.
    device->recreate_on_port = true;
    journal("RESET: " + device_port_name(device) + " - the unit is recreated on its port after its Reset");
  }
  if (!ok && gparams().reset_confirm_timeout_s < 1) {
    device_links().map_view->left_panel_message("Reset not executed", kResetMessageS, kResetMessageColour);
  }
}

}  // namespace vz
