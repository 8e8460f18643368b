// The small windows beside the map, made once with the map window: the robot popup, the
// obstacles window (the map view's obstacle set shows its selection), the button 1 action,
// the forced beacon search and the hard hand-over grid; and the automatic beacon detection.

#include <memory>
#include <optional>
#include <random>

#include <QCoreApplication>

#include "base/device_helpers/device_type_helpers.h"
#include "tessaro.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/build_profile.h"
#include "base/timers/action_timers.h"

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "map/editors/map_editors.h"
#include "map/view/map_view.h"
#include "map/window/map_side_windows.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

constexpr int32_t kWakeMode = 2;

// A numbered command to device 0 through its command queue, with one argument byte.
void send_device0_command(trobot_vodudoduz_parameters& d0, int32_t code, std::optional<uint8_t> arg) {
  misc_command c{};
  c.code = uint8_t(code);
  if (arg) c.args[0] = *arg;
  d0.request<trobot_async_write_misc_commands>().start(false, c);
}

class devices_for_side_windows : public map_side_devices {
 public:
  Tvodudoduz_graph_form* form = nullptr;

  bool robot_info(int32_t address, std::string& rssi_caption, std::string& rssi, std::string& address_caption,
                  std::string& address_text) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list && address >= 0 ? list->device_by_address(address) : nullptr;
    if (!d || !d->rows.rssi || !d->rows.device_address) return false;
    rssi_caption = d->rows.rssi->caption();
    rssi = d->rows.rssi->value_text();
    address_caption = d->rows.device_address->caption();
    address_text = d->rows.device_address->value_text();
    return true;
  }
  void clear_map() override {
    if (form) form->clear_map(false);
  }
  bool devices_exist() override { return robots_list() != nullptr; }
  bool wake_in_progress() override {
    trobots_list* list = robots_list();
    for (int a = 1; list && a <= 254; ++a)
      if (const trobot_vodudoduz_parameters* d = list->device_by_address(a); d && d->wake_countdown > 0) return true;
    return false;
  }
  void send_beacon_search() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr)
      send_device0_command(*d0, kForcedSearchCommand, kForcedSearchPayload);
  }
  std::vector<found_beacon> connected_beacons() override {
    std::vector<found_beacon> out;
    trobots_list* list = robots_list();
    for (int a = 1; list && a <= 254; ++a) {
      const trobot_vodudoduz_parameters* d = list->device_by_address(a);
      if (d && d->active) out.push_back({a, d->rows.rssi ? d->rows.rssi->value() : 0, true, true});
    }
    return out;
  }
  void wake_beacons(const std::vector<found_beacon>& beacons) override {
    trobots_list* list = robots_list();
    if (!list) return;
    for (int a = 1; a <= 254; ++a)
      if (trobot_vodudoduz_parameters* d = list->device_by_address(a)) d->set_use_checked(d->is_awake());
    for (const found_beacon& b : beacons) {
      trobot_vodudoduz_parameters* d = list->device_by_address(b.address);
      if (!d) break;
      d->set_use_checked(b.selected);
      d->wake_countdown = uint16_t(wake_countdown_start(list));
    }
    // The modem takes the new "use" marks, then wakes the system.
    if (trobot_vodudoduz_parameters* d0 = list->device0()) {
      write_devices_submaps_mask(*d0);
      d0->sleep_wake(kWakeMode, true);
    }
  }
};

struct side_windows {
  devices_for_side_windows devices;
  std::unique_ptr<Trobot_shortinf_form> robot_popup;
  std::unique_ptr<Tobstacles_form> obstacles;
  std::unique_ptr<Trovik_buttons_form> rovik_buttons;
  std::unique_ptr<Tpreliminary_search_beacons_form> beacon_search;
  std::unique_ptr<Trovik_hard_handover_form> hard_handover;
};

side_windows& windows() {
  static side_windows w;
  return w;
}

constexpr int32_t kAutodetectTimer = 3;
constexpr int32_t kAutodetectSubscriber = 13;
bool autodetect_running = false;

// Every 500 ms, while device 0 is an active resilient modem (not a HW v2.7 one) and the
// setting asks for it: on one tick in two at random the modem is told to search for beacons.
void beacons_autodetect_tick() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  beacons_autodetect_facts f;
  f.profile_allows = current_profile().beacons_autodetect_allowed;
  f.setting_on = gparams().auto_detecting_beacons;
  if (d0) {
    f.modem_active = d0->active;
    f.is_modem = device_type_is_modem(d0->type_code) != 0;
    f.is_modem_hw27 = device_type_is_modem_hw27(d0->type_code);
    f.resiliency_mode = d0->rows.resiliency_mode && d0->rows.resiliency_mode->is_enabled();
  }
  static std::mt19937 random{std::random_device{}()};
  const beacons_autodetect_step step = beacons_autodetect_tick(f, int(random() & 1));
  autodetect_running = step.running;
  if (step.send_search && d0) send_device0_command(*d0, kAutodetectSearchCommand, std::nullopt);
}

}  // namespace

bool beacons_autodetect_enabled() { return gparams().auto_detecting_beacons; }

void set_beacons_autodetect(bool on) {
  if (gparams().auto_detecting_beacons == on) return;
  gparams().auto_detecting_beacons = on;
  save_global_params();
}

bool beacons_autodetect_status_text(std::string& text) {
  if (!autodetect_running) return false;
  text = "Auto detecting beacons";
  return true;
}

Trovik_hard_handover_form* hard_handover_window() { return windows().hard_handover.get(); }

Tpreliminary_search_beacons_form* beacon_search_window() { return windows().beacon_search.get(); }

namespace {

// The windows are top-level widgets held by a static: they go while the application still
// exists (first thing in its end, after the main window), since a static's own end comes
// after the application took the window system with it, and a window destroyed then crashes
// the program on its way out.
void destroy_map_side_windows() {
  side_windows& w = windows();
  if (editor_links().obstacles == w.obstacles.get()) editor_links().obstacles = map_editor_links{}.obstacles;
  w.robot_popup.reset();
  w.obstacles.reset();
  w.rovik_buttons.reset();
  w.beacon_search.reset();
  w.hard_handover.reset();
}

}  // namespace

void make_map_side_windows() {
  side_windows& w = windows();
  if (w.obstacles) return;
  qAddPostRoutine(&destroy_map_side_windows);
  w.robot_popup = std::make_unique<Trobot_shortinf_form>(w.devices);
  w.obstacles = std::make_unique<Tobstacles_form>();
  w.rovik_buttons = std::make_unique<Trovik_buttons_form>(w.devices);
  w.beacon_search = std::make_unique<Tpreliminary_search_beacons_form>(w.devices);
  w.hard_handover = std::make_unique<Trovik_hard_handover_form>();
  editor_links().obstacles = w.obstacles.get();
  // The menu items that open them; each is placed from the main window's corner.
  const auto main_corner = [] {
    Tmainform* main = main_form();
    return main ? main->frameGeometry().topLeft() : QPoint(0, 0);
  };
  window_links().open_window["menu_obstacles_item"] = [main_corner] { windows().obstacles->open(main_corner()); };
  window_links().open_window["preliminary_search_beacons_item"] = [main_corner] {
    windows().beacon_search->open(main_corner());
  };
  window_links().open_window["rovik_buttons_item"] = [] {
    windows().rovik_buttons->show();
    windows().rovik_buttons->raise();
  };
  action_timers().subscribe(kAutodetectTimer, &beacons_autodetect_tick, kAutodetectSubscriber, "Beacons autodetect");
}

Trobot_shortinf_form* map_robot_short_info() { return windows().robot_popup.get(); }

void bind_map_side_windows(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  side_windows& w = windows();
  w.devices.form = &form;
  if (w.obstacles && view.editors) w.obstacles->set_obstacles(view.editors->obstacles.get());
}

}  // namespace vz
