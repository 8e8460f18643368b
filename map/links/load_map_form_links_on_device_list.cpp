/*
 * Carries out what the map loading window needs from the rest of the program, mostly through
 * device 0 and the device list. A load that replaces beacons first goes through the erase, which
 * asks the user and sends one command for the awake beacons. The reload armed before that erase is
 * released separately, by a check that watches device 0's request queue. Without a list or a
 * device 0 the calls report failure or do nothing.
 */
#include "map/links/load_map_form_links_on_device_list.h"

#include "app/widgets/file_dialogs.h"
#include "devices/blocks/map_erase.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "map/view/map_view.h"

namespace vz {

std::optional<std::string> load_map_form_links_on_device_list::choose_file(const std::string& preset) {
  const QString chosen =
      open_file_name(nullptr, QStringLiteral("Load map"),
                     QString::fromStdString(preset.empty() ? map_saver().map_folder() : preset),
                     QStringLiteral("Map files (*.ini);;All files (*)"));
  // An empty name means the dialog was left without a choice; it becomes no value, so a caller
  // can't take it for a path.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

load_map_form_links::erase_outcome load_map_form_links_on_device_list::erase_then_load(const std::vector<uint8_t>& beacons) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return erase_outcome::not_sent;
  // The question comes before the loop, so a refusal leaves the network, the submaps and the
  // beacons as they were.
  if (!confirm_map_erase(*d0)) return erase_outcome::declined;
  // One bit per address: bit (address mod 8) of byte (address / 8).
  uint8_t mask[32] = {};
  for (uint8_t a : beacons) {
    trobot_vodudoduz_parameters* d = list->device(a);
    if (!d || !d->active) continue;
    // A sleeping beacon gets no bit in the erase mask; it is taken out of the network and out of
    // the submaps here instead.
    if (d->sleeping) {
      remove_from_network(*d);
      d->set_active(false);
      main_submaps().remove_beacon_everywhere(a);
    } else {
      // Address 21 sets bit 5 of byte 2, the value 0x20. The 32 bytes cover the addresses 0 to
      // 255, and an address listed twice sets the same bit again.
      mask[a / 8] |= uint8_t(1u << (a % 8));
    }
  }
  return erase_map(*d0, false, 0, mask, sizeof mask) ? erase_outcome::sent : erase_outcome::not_sent;
}

bool load_map_form_links_on_device_list::needs_waking(uint8_t a) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(a) : nullptr;
  // An address the list doesn't know needs no waking; a known one does when it is inactive or
  // asleep.
  return d && (!d->active || d->sleeping);
}

void load_map_form_links_on_device_list::use_and_wake(uint8_t a) {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d = list ? list->device(a) : nullptr) d->use_and_wake();
}

bool load_map_form_links_on_device_list::submap_write_pending() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && d0->submap_write_state != 0;
}

void load_map_form_links_on_device_list::center_map_view() {
  if (trobot_map_view* view = current_map_view()) view->center_map_view();
}

void load_map_form_links_on_device_list::clear_pending_device_writes() { main_submaps().clear_pending_device_writes(); }

// Does nothing until a reload is armed, so it can be called repeatedly. While the erase command is
// queued the reload waits; a command not found counts as finished, so a missing device can't hold
// the load for ever.
void settle_map_erase_reload(tmap_load& load, trobots_list* list) {
  if (!load.reload_armed) return;
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  const auto* erase = d0 ? d0->find_request<trobot_async_write_misc_commands>() : nullptr;
  if (!erase || !erase->is_queued()) load.reload_erase_done();
}

}  // namespace vz
