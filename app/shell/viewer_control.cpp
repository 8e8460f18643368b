/*
 * Keeps one hand-over number for the whole process, from which the port check and the status text
 * are both worked out at each call.
 */
#include "app/shell/viewer_control.h"

namespace vz {

namespace {
int32_t g_state = 0;
}  // namespace

int32_t control_handover_state() { return g_state; }
void set_control_handover_state(int32_t state) { g_state = state; }

bool control_with_3d_program() { return g_state == 2 || g_state == 3; }

void control_status_text(std::string& text) {
  text = control_with_3d_program() ? "Control: Diduvizoz 3O" : "";
}

}  // namespace vz
