/*
 * Gives the map's side panel its device data and runs the search for beacons. The operator's path
 * goes from send_beacon_search to connected_beacons, then to wake_beacons, which marks the chosen
 * devices and starts countdowns that wake_in_progress watches. Separately, list_beacons_autodetect
 * gathers facts about device 0 at every tick, lets beacons_autodetect_tick decide, and sends a
 * search when told to. Both searches leave through the same command helper.
 */
#include "map/links/map_side_devices_on_device_list.h"

#include <optional>
#include <random>
#include <utility>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

constexpr int32_t kWakeMode = 2;

// A numbered command to device 0 through its command queue, with one argument byte.
void send_device0_command(trobot_vodudoduz_parameters& d0, int32_t code, std::optional<uint8_t> arg) {
  misc_command c{};
  c.code = uint8_t(code);
  // With no argument the byte keeps the value c{} gave it, so no stray memory is sent.
  if (arg) c.args[0] = *arg;
  d0.request<trobot_async_write_misc_commands>().start(false, c);
}

}  // namespace

// Both rows are checked before any output is written, so on false the four strings keep their old
// contents.
bool map_side_devices_on_device_list::robot_info(int32_t address, std::string& rssi_caption, std::string& rssi,
                                          std::string& address_caption, std::string& address_text) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list && address >= 0 ? list->device_by_address(address) : nullptr;
  if (!d || !d->rows.rssi || !d->rows.device_address) return false;
  rssi_caption = d->rows.rssi->caption();
  rssi = d->rows.rssi->value_text();
  address_caption = d->rows.device_address->caption();
  address_text = d->rows.device_address->value_text();
  return true;
}

void map_side_devices_on_device_list::clear_map() {
  if (Tvodudoduz_graph_form* form = form_()) form->clear_map(false);
}

bool map_side_devices_on_device_list::devices_exist() { return list_() != nullptr; }

bool map_side_devices_on_device_list::wake_in_progress() {
  trobots_list* list = list_();
  // The scan covers 1 to 254, which leaves out device 0, the modem itself. The list test in the
  // loop condition makes a missing list end the loop at once, giving false.
  for (int a = 1; list && a <= 254; ++a)
    if (const trobot_vodudoduz_parameters* d = list->device_by_address(a); d && d->wake_countdown > 0) return true;
  return false;
}

void map_side_devices_on_device_list::send_beacon_search() {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr)
    send_device0_command(*d0, kForcedSearchCommand, kForcedSearchPayload);
}

std::vector<found_beacon> map_side_devices_on_device_list::connected_beacons() {
  std::vector<found_beacon> out;
  trobots_list* list = list_();
  for (int a = 1; list && a <= 254; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_by_address(a);
    // Only active devices are reported, in rising address order; one without a signal row gets 0
    // as its strength.
    if (d && d->active) out.push_back({a, d->rows.rssi ? d->rows.rssi->value() : 0, true, true});
  }
  return out;
}

void map_side_devices_on_device_list::wake_beacons(const std::vector<found_beacon>& beacons) {
  trobots_list* list = list_();
  if (!list) return;
  // First the "use" marks are set to what is awake now, then the given beacons override them. If 5
  // is awake and not in the list, it stays marked; if 7 sleeps and is listed as selected, it
  // becomes marked. In the reverse order the first pass would wipe out the operator's choice.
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

list_beacons_autodetect::list_beacons_autodetect(trobots_list* (*list)(), std::function<int()> coin)
    : list_(list), coin_(std::move(coin)) {
  // Without a supplied coin a random 0 or 1 is used. The lambda is mutable because the generator
  // lives inside it and must advance between calls; a caller can pass a fixed coin to get
  // repeatable ticks.
  if (!coin_) coin_ = [random = std::mt19937{std::random_device{}()}]() mutable { return int(random() & 1); };
}

void list_beacons_autodetect::tick() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // Without device 0 the modem facts keep their defaults, yet the step is still computed, so
  // running_ is refreshed at every tick.
  beacons_autodetect_facts f;
  f.profile_allows = current_profile().beacons_autodetect_allowed;
  f.setting_on = gparams().auto_detecting_beacons;
  if (d0) {
    f.modem_active = d0->active;
    f.is_modem = device_type_is_modem(d0->type_code) != 0;
    f.is_modem_hw27 = device_type_is_modem_hw27(d0->type_code);
    f.resiliency_mode = d0->rows.resiliency_mode && d0->rows.resiliency_mode->is_enabled();
  }
  const beacons_autodetect_step step = beacons_autodetect_tick(f, coin_());
  running_ = step.running;
  // The step may ask for a search, but device 0 can be null here, so it is tested again before
  // use.
  if (step.send_search && d0) send_device0_command(*d0, kAutodetectSearchCommand, std::nullopt);
}

bool list_beacons_autodetect::status_text(std::string& text) const {
  // Reports the result of the latest tick; when nothing runs, text is left untouched.
  if (!running_) return false;
  text = "Auto detecting beacons";
  return true;
}

}  // namespace vz
