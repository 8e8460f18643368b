// The flash bands and the Default after an update in the program. The bands go to the map
// window and the strip above the status bar; the Default apply reads the device list, runs
// the parameter panel's Default action, posts into the map window's lists and traces into
// the defaults trace file, one step per tick of its action-timer subscriber.
#include "base/timers/action_timers.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_post_update_devices.h"
#include "firmware/window/fw_band_text.h"
#include "map/window/flash_bands_on_windows.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_flash_bands() {
  static flash_bands_on_windows surfaces;
  fw_band_surfaces_link() = &surfaces;

  static defaults_by_action devices_side(map_window_checks(), &panel_default_action);
  post_update_default_link() = &devices_side;
  static defaults_watch_on_devices for_indicator;
  flash_links().defaults = &for_indicator;
  action_timers().subscribe(kDefaultApplyTimer, &post_update_default_check, kDefaultApplySubscriber,
                            timer_subscriber_name(kDefaultApplySubscriber));
}

}  // namespace vz
