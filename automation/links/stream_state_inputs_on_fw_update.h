// The modem stream state's inputs: the firmware update's (busy, the port it holds and
// whether a mobile beacon or a modem sits on it, the flash indicator) and the idle mark
// from the RHU notes (since when a mobile beacon has been awake while the modem port is
// open). The port units are looked up at every call: the state runs before they are made.
#pragma once

#include "live/stream/stream_state.h"

namespace vz {

class stream_state_inputs_on_fw_update final : public stream_state_inputs {
 public:
  double idle_mark() override;
  bool fw_update_busy() override;
  bool fw_port_hold_active() override;
  int32_t fw_flash_indicator_state() override;
  bool fw_held_port_is_rovik_or_modem() override;
};

}  // namespace vz
