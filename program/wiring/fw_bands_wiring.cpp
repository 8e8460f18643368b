// The flash bands and the Default after an update in the program. The band texts go to
// the main window's status bar and caption, the bands to the map window and the strip
// above the status bar; the Default apply reads the device list, runs the parameter
// panel's Default action, posts into the map window's lists and traces into the defaults
// trace file, one step per tick of its action-timer subscriber.
#include "app/shell/main_window_links.h"
#include "base/timers/action_timers.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_post_update_devices.h"
#include "firmware/window/fw_band_text.h"
#include "map/window/flash_bands_on_windows.h"
#include "program/wiring/firmware_view_relay.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The main window's status bar text and caption banner come from here; the rest of the
// firmware link stays with what was plugged before.
class firmware_view_with_bands final : public firmware_view_relay {
 public:
  using firmware_view_relay::firmware_view_relay;
  std::string flash_band_text(const QFont& font, int width) override { return flash_band_fitted(font, width); }
  std::string flash_banner_text() override { return fw_flash_banner_text(); }
};

class defaults_by_panel final : public defaults_on_devices {
 public:
  defaults_by_panel() : defaults_on_devices(map_window_checks()) {}

 protected:
  void run_default(trobot_vodudoduz_parameters& device) override {
    if (!panel_default_action(device)) trace("apply_monitor: no parameter panel to run the Default");
  }
};

// What the flash indicator asks of the Default: pending for the target, or reported.
class defaults_for_indicator final : public fw_default_watch {
 public:
  bool apply_scheduled(const std::string& cpu_id) override { return post_update_default_active_for(cpu_id); }
  bool default_confirmed(const std::string& cpu_id) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->find_device_by_name(cpu_id, true) : nullptr;
    return d && d->settings_default_state() == 1;
  }
};

}  // namespace

void wire_flash_bands() {
  static flash_bands_on_windows surfaces;
  fw_band_surfaces_link() = &surfaces;
  main_window_links& links = window_links();
  static firmware_view_with_bands view(*links.firmware);
  links.firmware = &view;

  static defaults_by_panel devices_side;
  post_update_default_link() = &devices_side;
  static defaults_for_indicator for_indicator;
  flash_links().defaults = &for_indicator;
  action_timers().subscribe(kDefaultApplyTimer, &post_update_default_check, kDefaultApplySubscriber,
                            timer_subscriber_name(kDefaultApplySubscriber));
}

}  // namespace vz
