// The robot part of the system check: each active robot's link, configuration, reboot and
// component messages and the message of the command in progress; and the demonstration
// set-up of a robot carrying mobile beacons 4 (right) and 5 (left) between stationary
// beacons 2 and 3.
#include <algorithm>
#include <optional>

#include "base/messages/message_slots.h"
#include "base/util/mono_clock.h"
#include "devices/checks/check_helpers.h"
#include "devices/blocks/network_settings.h"
#include "devices/checks/system_check.h"
#include "devices/records/robots_list.h"

namespace vz {

using namespace checks;

namespace {

// The position in this array also picks the text in kNotReady and the message slot 10 + index:
// index 2 is beacon 4, the third text and slot 12.
constexpr int32_t kDemoUnits[4] = {2, 3, 4, 5};
constexpr const char* kNotReady[4] = {
    "Stationary beacon n2 not ready. Check beacon n2",
    "Stationary beacon n3 not ready. Check beacon n3",
    "Mobile beacon n4 (right beacon on robot) not ready. Check beacon n4",
    "Mobile beacon n5 (left beacon on robot) not ready. Check beacon n5",
};

// Accepts a null record as not ready, so the caller can pass the result of an address lookup
// directly. A device whose identification reads are still running doesn't count as ready either.
bool demo_device_ready(const trobot_vodudoduz_parameters* d) {
  return d && d->active && d->init_confirmed() && !d->identification_reads_pending();
}

}  // namespace

// Goes through the robot records and ends with the count of robots still active. A robot found to
// be gone is left by continue, so it is not counted and gets no configuration step or command
// message in this run.
void tsystem_check::robots_check() {
  check_robots& robots = *links_.robots;
  active_robot_count = 0;
  const trobot_vodudoduz_parameters* d0 = device0();
  for (int r = 1; r <= trobots_list::kRobotCount; ++r) {
    trobot_vodudoduz_parameters_robot* robot = list_.robot_record(r);
    if (!robot || !robot->active) continue;
    const int32_t b = robot->beacon_address;
    // Without a record for the beacon, the link, payload and component part is skipped, but the
    // robot is still counted and its command message, configuration step and reread go on.
    if (trobot_vodudoduz_parameters* beacon = list_.device_by_address(b)) {
      if (robot->network_settings) robot->network_settings->tick();
      // An inactive beacon ends the robot, unless there is no device0 or device0 is that same
      // beacon and not a modem. With b = 7, a modem as device0 makes the test apply, while rovik 7
      // as device0 skips it.
      if ((d0 && b != address_row(*d0)) || (d0 && is_modem(*d0))) {
        if (!beacon->active) {
          list_.robot_gone(b);
          continue;
        }
      }
      robots.start_udp_link(r);
      const robot_payload_report payload = robots.payload(b);
      if (payload.is_robot_payload) {
        if (robot->sleeping) robots.payload_asleep(b);
        tmessages_list_item* status = message_slot(156, b);
        // A countdown above zero gives the rebooting text with the number in the info list. At
        // zero or below, the payload's own status text goes to the left list under the same slot.
        if (b >= 1 && b <= 254 && payload.has_reboot_countdown) {
          robot->update_button();
          robot_status_shown_[size_t(r)] = true;
          if (payload.reboot_countdown > 0)
            info().put_message(status, "Robot " + std::to_string(b) + " is rebooting: " +
                                           std::to_string(payload.reboot_countdown),
                               10, check_colour::orange);
          else
            left().put_message(status, "Robot " + std::to_string(b) + payload.status_text, 10, check_colour::orange);
        } else {
          // robot_status_shown_ remembers that the last run had a countdown, so the button is
          // updated one more time when it ends and not on each later run.
          if (robot_status_shown_[size_t(r)]) robot->update_button();
          robot_status_shown_[size_t(r)] = false;
          left().clear_message(status);
        }
      }
      // The low four bits select names from kParts by position: 0x05 has bits 0 and 2 set and
      // reports the LIDARs CPU and the master rovik. Higher bits are ignored.
      const uint8_t missing = robot->component_missing_bits & 0x0F;
      if (missing && b >= 1 && b <= 254) {
        static constexpr const char* kParts[4] = {" LIDARs CPU", " odometry CPU", " master rovik", " slave rovik"};
        std::string text = "Robot n" + std::to_string(b) + " components not found: ";
        bool first = true;
        for (int bit = 0; bit < 4; ++bit)
          if (missing & (1 << bit)) {
            if (!first) text += ", ";
            text += kParts[bit];
            first = false;
          }
        left().put_message(message_slot(93, b), text, 2, check_colour::red);
      }
      // An empty optional means there is no pair state to pass on, so no command is sent;
      // otherwise both true and false are sent.
      if (const std::optional<bool> incomplete = beacon->pair_fusion_incomplete())
        robots.send_pair_command(r, *incomplete);
      robots.publish_track_visibility(b, robot->show_track);
      robots.publish_track_visibility(row_value(robot->rows.imu_sensor), robot->show_track);
    }
    if (robot->command_code != 0) {
      // The deadline is on the monotonic clock, unlike the now_ used in the demonstration steps.
      // Until it passes, the text is posted again on each run; the first run after it zeroes the
      // code, which ends the message.
      if (mono_now() > robot->command_deadline) {
        robot->command_code = 0;
      } else {
        std::string text;
        tcolor colour = check_colour::green;
        switch (robot->command_code) {
          case 1:
            text = "Can't run robot. Ultrasonic and IMU fusion not completed.";
            colour = check_colour::red;
            break;
          case 2: text = "Map is frozen. Robot is ready to go."; break;
          case 3: text = "Map is frozen. Robot continues to go."; break;
          case 4: text = "Robot is ready to go."; break;
          case 5: text = "Uploaded path to robot"; break;
          case 6:
            text = "Uploading path to robot failed";
            colour = check_colour::red;
            break;
          case 7: text = "Robot " + std::to_string(b) + " settings reading finished"; break;
          case 8: text = "Uploading path items to robot: " + robots.upload_counters(); break;
          // A code without a text leaves the string empty, and the test below then posts nothing.
          default: break;
        }
        if (!text.empty()) left().put_message(message_slot(21), text, 2, colour);
      }
    }
    ++active_robot_count;
    robots.next_config_step(r);
    // Zero means no reread is planned. The deadline is cleared before the blocks are read, so one
    // deadline gives one reread.
    if (robot->reread_deadline != 0 && mono_now() > robot->reread_deadline) {
      robot->reread_deadline = 0;
      robot->read_all_blocks(false);
    }
  }
  robots.active_robots(active_robot_count);
}

void tsystem_check::demo_beacon_not_ready(int index) {
  const trobot_vodudoduz_parameters* d0 = device0();
  tmessages_list_item* slot = message_slot(10 + index);
  // The complaint waits until device0's time is known and above 15: at 15 the slot is still
  // cleared, at 16 the red text is posted.
  if (d0 && d0->device_time_known && d0->device_time > 15)
    left().put_message(slot, kNotReady[index], 2, check_colour::red);
  else
    left().remove(slot);
}

// Leads the demonstration through its stages over many runs: the four beacons become ready, the
// map is frozen, the path is uploaded, then the robot's starting place and fusion are checked. The
// members starting with demo_ carry the progress from one run to the next.
void tsystem_check::demo_robot_check() {
  const trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !is_modem(*d0) || !d0->robot_mode_1_or_2()) return;
  check_robots& robots = *links_.robots;
  tdemo_robot_context& demo = links_.environment->demo_context();
  // A press holds the start button off for a moment; once that has passed it may be pressed
  // again (the pending time is on the monotonic clock, as the map window sets it).
  if (demo.allowed_after == 0 || mono_now() >= demo.allowed_after) {
    demo.start_allowed = true;
    demo.allowed_after = 0;
  }
  std::string text = "Beacons ";
  int ready = 0;
  for (int i = 0; i < 4; ++i) {
    if (demo_device_ready(list_.device_by_address(kDemoUnits[i]))) {
      // The first ready unit is written without a comma: with units 2 and 4 ready the text becomes
      // "Beacons n2, n4".
      text += (ready ? ", n" : "n") + std::to_string(kDemoUnits[i]);
      ++ready;
    } else {
      demo_beacon_not_ready(i);
    }
  }
  const bool frozen = links_.map_data->map_frozen();
  const bool all_ready = ready == 4 && frozen;
  // The list of ready beacons is shown while at least one is ready, and goes once everything is
  // ready and a settling time has run out.
  left().show_message(ready > 0 && !(all_ready && demo_readiness_count > 0), message_slot(14), text + " ready", 2,
                      check_colour::green);
  // frozen was read before press_freeze(), so if the map was not frozen, all_ready is false for
  // the rest of this run and the upload waits for a later one.
  if (ready == 4 && (!frozen || !links_.map_data->all_frozen())) {
    robots.set_controlled_robot(5);
    if (trobot_vodudoduz_parameters* m = device0()) m->select(false);
    robots.press_freeze();
    demo.ready = false;
    demo.settle_time = 0;
  }
  const robot_payload_report n5 = robots.payload(5);
  if (demo.state == 1 && n5.is_robot_payload && n5.path_loaded) {
    // Two path items make one pass. With a total of 10 and current item 4 the text is 3/5; at item
    // 10 the sum gives 6, which std::min holds at 5.
    const int32_t total = n5.path_total / 2;
    const int32_t pass = std::min(n5.path_current / 2 + 1, total);
    info().put_message(message_slot(8), "Movement pass " + std::to_string(pass) + "/" + std::to_string(total), 2,
                       check_colour::green);
  }
  left().show_message(demo.state == 2, message_slot(15), "Robot is paused", 2, check_colour::green);

  if (all_ready && demo_upload_count == 0) {
    robots.set_controlled_robot(5);
    robots.load_demo_path();
    // A timer of 0 starts an upload and gives it 5 seconds. Later runs ask whether it is done;
    // after the limit the timer goes back to 0, so the following run starts another attempt.
    if (demo_upload_timer == 0) {
      robots.upload_program();
      demo_upload_timer = now_ + 5.0 / 86400.0;
    } else if (robots.upload_done()) {
      demo_upload_timer = 0;
      demo_upload_failures = 0;
      // A count above zero closes this block for later runs and opens the next one in the same
      // run.
      ++demo_upload_count;
      left().remove(message_slot(16));
    } else if (now_ > demo_upload_timer) {
      demo_upload_timer = 0;
      ++demo_upload_failures;
    }
    if (demo_upload_count == 0) {
      // The failure count goes back to 0 on success alone, so the red text also stays during the
      // retries.
      if (demo_upload_failures == 0)
        info().put_message(message_slot(16), "Uploading waypoints to robot.", 5, check_colour::orange);
      else
        left().put_message(message_slot(16), "Uploading waypoints to robot failed. Check robot", 3, check_colour::red);
    }
  }
  if (all_ready && demo_upload_count > 0) {
    // Without the flag the view would be centred again on each run while the robot stands outside
    // the starting area.
    auto centre_once = [&] {
      if (!demo_centre_once) return;
      robots.center_map_view();
      demo_centre_once = false;
    };
    if (demo.state == 0 && !demo.at_start_point) {
      left().put_message(message_slot(17), "Robot is outside starting area. Place robot near start point.", 2,
                         check_colour::red);
      demo.ready = false;
      // Pushed 3 seconds ahead on each run while the robot is outside, so it must be back in the
      // area for that long before ready is set again. The fusion case below works the same way
      // with 1 second.
      demo.settle_time = now_ + 3.0 / 86400.0;
      centre_once();
    } else if (!list(problem::fusion).empty() && demo.state != 1) {
      demo.ready = false;
      demo.settle_time = now_ + 1.0 / 86400.0;
    }
    if (demo.settle_time == 0) {
      demo.ready = true;
    } else if (now_ > demo.settle_time) {
      demo.ready = true;
      demo.settle_time = 0;
      ++demo_readiness_count;
    } else if (demo_readiness_count == 1 && demo.ready && demo.state == 0) {
      info().put_message(message_slot(18), "Robot is ready to go. Press Start button.", 1, check_colour::green);
      centre_once();
    }
  }
  if (demo.message_seconds != 0) {
    left().put_message(message_slot(19), demo.message, demo.message_seconds, check_colour::green);
    // Zeroing the seconds makes this a single post for each message left in the context.
    demo.message_seconds = 0;
  }
  if (n5.is_robot_payload && !n5.message_text.empty())
    left().put_message(message_slot(9), n5.message_text, 5, check_colour::red);
  trobot_vodudoduz_parameters* unit5 = list_.device_by_address(5);
  // Starts a 3 second hold for unit 5, while the notice below stays for 5 seconds. Until that time
  // has passed a further interruption report starts no new hold.
  if (n5.tracking_interruption && now_ > demo_interruption_time + 1.0 / 86400.0 && unit5) {
    unit5->tracking_hold_until = now_ + 3.0 / 86400.0;
    demo_interruption_time = now_ + 5.0 / 86400.0;
  }
  if (demo_interruption_time != 0) {
    if (now_ > demo_interruption_time) {
      demo_interruption_time = 0;
      left().remove(message_slot(20));
    } else {
      left().put_message(message_slot(20), "Temporary tracking system interruption", 2, check_colour::orange);
    }
  }
  // Units 4 and 5 ride on the same robot, so unit 4 takes over unit 5's hold and the two stop and
  // resume together.
  if (trobot_vodudoduz_parameters* unit4 = list_.device_by_address(4); unit4 && unit5)
    unit4->tracking_hold_until = unit5->tracking_hold_until;
}

}  // namespace vz
