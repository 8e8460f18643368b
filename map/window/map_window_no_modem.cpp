// The "no USB connection" hint: a program that never reached a modem (no port was ever
// opened, no floor plan to look at, no modem over the network) tells the operator so once a
// configurable delay has passed since the first look, unless it is busy with something
// else. The system check posts the hint's text while the flag is set.
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "map/window/map_window.h"

namespace vz {

void Tvodudoduz_graph_form::set_no_usb_hint(bool on) {
  // A library of another interface version cannot be trusted to report its port.
  if (tessaro_api_mismatch()) on = false;
  if (on == no_usb_hint_) return;
  no_usb_hint_ = on;
  request_map_resize();
}

void Tvodudoduz_graph_form::check_no_modem_state() {
  taction_timers& timers = action_timers();
  const double now = timers.now ? timers.now() : 0;
  if (no_modem_first_check_ <= 0) no_modem_first_check_ = now;
  if (links_.status->modem_link_seen() || links_.floors->top_floorplan() > 0) {
    set_no_usb_hint(false);
    return;
  }
  if (timers.subscriber_interval(kNoModemDelaySubscriber) > 0 &&
      timers.subscriber_delay_elapsed(kNoModemDelaySubscriber, no_modem_first_check_) && !busy_any())
    set_no_usb_hint(true);
}

void Tvodudoduz_graph_form::refresh_floors_panel_visibility() {
  // Floors belong to a modem's map; a beacon or a mobile beacon on the port has none.
  if (const std::optional<bool> modem = links_.devices->device0_modem()) floor_panel_->setVisible(*modem);
}

}  // namespace vz
