/*
 * Carries out the context's message, starting-area and button tests; messages are cut to 255
 * characters and a button counts as hit only while the demonstration is active.
 */
#include "devices/checks/demo_robot_context.h"

#include <cmath>

namespace vz {

void tdemo_robot_context::set_message(const std::string& text, double seconds) {
  message = text.substr(0, 255);
  message_seconds = seconds;
}

void tdemo_robot_context::check_start_point(int address, double x, double y) {
  // Other robots leave the flag as robot 5 last set it.
  if (address != 5) return;
  at_start_point = std::hypot(x + 0.83, y - 4.74) < 1.0;
}

namespace {
bool inside(const screen_rect& r, int x, int y) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; }
}  // namespace

bool tdemo_robot_context::start_button_hit(int x, int y) const { return active && start_allowed && inside(start_rect, x, y); }

bool tdemo_robot_context::stop_button_hit(int x, int y) const {
  return active && stop_button_shown && inside(stop_rect, x, y);
}

}  // namespace vz
