/*
 * Forwards movement-program calls to the robot window's program area. Each method asks area_ anew
 * for the area, so a window created later is picked up without plugging the links again. While
 * area_ returns null, queries answer with an empty list or false, and setters and requests do
 * nothing; they are not kept for later.
 */
#include "robots/program/program_area_links.h"

namespace vz {

std::vector<std::string> program_area_links::memo_lines() {
  robot_program_area* p = area_();
  return p ? p->memo_lines() : std::vector<std::string>{};
}

void program_area_links::set_memo_lines(const std::vector<std::string>& lines) {
  if (robot_program_area* p = area_()) p->set_memo_lines(lines);
}

bool program_area_links::run_forever_checked() {
  robot_program_area* p = area_();
  return p && p->run_forever_checked();
}

void program_area_links::set_run_forever_checked(bool checked) {
  if (robot_program_area* p = area_()) p->set_run_forever_checked(checked);
}

void program_area_links::set_updating(bool updating) {
  if (robot_program_area* p = area_()) p->set_updating(updating);
}

std::vector<tmove_program_item> program_area_links::waypoint_items() {
  robot_program_area* p = area_();
  return p ? p->waypoint_items() : std::vector<tmove_program_item>{};
}

// False can mean either that there is no area or that the item is not acknowledged yet.
bool program_area_links::is_item_acknowledged() {
  robot_program_area* p = area_();
  return p && p->is_item_acknowledged();
}

void program_area_links::send_next_path_item() {
  if (robot_program_area* p = area_()) p->send_next_path_item();
}

void program_area_links::raise_start_request() {
  if (robot_program_area* p = area_()) p->raise_start_request();
}

}  // namespace vz
