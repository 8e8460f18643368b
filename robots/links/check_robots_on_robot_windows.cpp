/*
 * Carries the system check's calls over to the device list, the robot window, its program area and
 * the map window. These targets are fetched afresh through the getters in w_, and a missing one
 * turns the call into a no-op or a neutral answer. Two calls go other ways: track visibility is
 * handed to a free function, and the UDP announcement to announcer_, which was built from the same
 * list getter and the servers' getter.
 */
#include "robots/links/check_robots_on_robot_windows.h"

#include "devices/blocks/robot_pair_command.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/view/map_view.h"
#include "map/view/track_visibility.h"
#include "map/window/map_window.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_window_rules.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/program/robot_program_area.h"

namespace vz {

namespace {

// The robot payload handler of the device record at the address, if it has one.
tuser_payload_robot* robot_payload_at(trobots_list* list, int32_t address) {
  trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // Null also when the record's payload is of another kind, as the cast then fails.
  return d ? dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) : nullptr;
}

template <class T>
T* got(T* (*getter)()) {
  // Covers two cases: a getter that was not set, and a getter whose object does not exist at the
  // moment.
  return getter ? getter() : nullptr;
}

}  // namespace

robot_payload_report check_robots_on_robot_windows::payload(int32_t beacon_address) {
  robot_payload_report r;
  tuser_payload_robot* p = robot_payload_at(got(w_.list), beacon_address);
  // Without a robot payload the report goes back as constructed, with nothing filled in.
  if (!p) return r;
  r.is_robot_payload = true;
  int32_t seconds = 0;
  r.has_reboot_countdown = p->get_reset_countdown(seconds);
  r.reboot_countdown = seconds;
  if (robot_control_devices* devices = got(w_.devices))
    r.status_text = robot_not_booted_text(beacon_address, *devices);
  p->get_obstacle_text(r.message_text);
  r.path_total = p->get_path_item_total();
  r.path_current = p->get_path_item_index();
  // Derived from the total alone: a path of one item or more counts as loaded, whatever the
  // current index is.
  r.path_loaded = r.path_total > 0;
  r.tracking_interruption = p->is_tracking_interrupted();
  return r;
}

void check_robots_on_robot_windows::payload_asleep(int32_t beacon_address) {
  if (tuser_payload_robot* p = robot_payload_at(got(w_.list), beacon_address)) p->touch_status_time();
}

void check_robots_on_robot_windows::start_udp_link(int32_t robot_address) {
  announcer_.start_udp_link(robot_address);
}

void check_robots_on_robot_windows::next_config_step(int32_t robot_address) {
  trobots_list* list = got(w_.list);
  // Looks for a robot record, unlike payload(), which takes a device record and goes by the type
  // of its payload handler.
  if (trobot_vodudoduz_parameters_robot* robot = list ? list->robot(robot_address) : nullptr)
    robot_config_check(*robot);
}

void check_robots_on_robot_windows::send_pair_command(int32_t robot_address, bool on) {
  trobots_list* list = got(w_.list);
  if (trobot_vodudoduz_parameters_robot* robot = list ? list->robot(robot_address) : nullptr)
    send_robot_pair_command(*robot, on);
}

void check_robots_on_robot_windows::publish_track_visibility(int32_t address, bool shown) {
  set_track_visible(address, shown);
}

void check_robots_on_robot_windows::active_robots(int32_t count) {
  if (Trobot_odo_form* window = got(w_.robot_window)) window->active_robot_count = count;
}

std::string check_robots_on_robot_windows::upload_counters() {
  robot_program_area* program = got(w_.program);
  return program ? program->upload_counters() : "0/0";
}

void check_robots_on_robot_windows::set_controlled_robot(int32_t robot_address) {
  if (Tvodudoduz_graph_form* form = got(w_.map_window)) form->set_controlled_robot(robot_address);
}

void check_robots_on_robot_windows::press_freeze() {
  if (Tvodudoduz_graph_form* form = got(w_.map_window)) form->freeze_actions().freeze_press();
}

void check_robots_on_robot_windows::load_demo_path() {
  // The demonstration's path ends where the robot starts from.
  if (robot_program_area* program = got(w_.program)) program->load_demo_path(false);
}

void check_robots_on_robot_windows::upload_program() {
  if (robot_program_area* program = got(w_.program)) program->upload_program(false);
}

bool check_robots_on_robot_windows::upload_done() {
  robot_program_area* program = got(w_.program);
  // False without a program area, so a caller waiting for the upload does not take a missing area
  // for a finished one.
  return program && program->upload_finished();
}

void check_robots_on_robot_windows::center_map_view() {
  if (trobot_map_view* view = got(w_.map_view)) view->center_map_view();
}

}  // namespace vz
