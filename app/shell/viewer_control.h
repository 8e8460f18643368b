// Who owns the modem port when the companion 3D viewer is in use: this program, the
// viewer, or neither yet because control is being taken back. The hand-over keeps the
// state; the port opener and the status bar only ask it.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// 0 hand-over not in use, 1 control is here, 2 the viewer has control, 3 taking it back.
int32_t control_handover_state();
void set_control_handover_state(int32_t state);

// The viewer holds the port, or control is being taken back: nothing may open it here.
bool control_with_3d_program();
// "Control: Diduvizoz 3O" while the viewer is in control, else the empty text.
void control_status_text(std::string& text);

}  // namespace vz
