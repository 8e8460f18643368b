// The submap parameter blocks of device 0: a write of the current submap or of the whole
// list one submap after the other, the read of the next submap the map asks for, and
// what their answers do. The map's submap list packs and takes the block's bytes.
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/submap_map_state.h"
#include "devices/blocks/submap_write_time.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/list_rows.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"

namespace vz {

using namespace netgate;

namespace {

constexpr double kZoneOwnerJournalS = 5.0;

bool device0_modem(const trobot_vodudoduz_parameters& d) {
  return is_device0_record(d) && device_type_is_modem(d.type_code);
}

// Ends a whole-list write: the state and the index go back to rest, and a router write
// asked for while the submaps went out follows them now.
void end_list_write(trobot_vodudoduz_parameters& d, network_submaps& submaps, int32_t mode) {
  d.submap_write_state = 0;
  submaps.set_write_index(-1);
  if (mode == 4) submaps.mark_all_members_changed();
  if (d.router_write_after_submaps) {
    d.router_write_after_submaps = false;
    write_router_params(d, false, false);
  }
}

}  // namespace

namespace {
// System checks that pass before position packs are applied again after a submap write.
constexpr int32_t kSubmapWriteCountdown = 6;
}  // namespace

namespace {

double& last_submap_write() {
  static double at = 0;
  return at;
}

}  // namespace

double submap_write_time() { return last_submap_write(); }

bool write_submap_params(trobot_vodudoduz_parameters& d, int32_t mode, bool skip_while_saving, uint8_t snapshot) {
  if (!app_running() || !link_ready() || !device0_modem(d)) return false;
  if (!check_block_cpu_before_write(d, "submap parameters", d.mask_read_cpu)) {
    d.mask_read = false;  // read from another unit: the mask is read again first
    return false;
  }
  if (skip_while_saving && device_links().map_data->map_loader_busy()) return false;
  network_submaps& submaps = *network_submaps_link();
  int32_t number = -1;
  if (mode == 0) {
    number = submaps.current_number();
  } else {
    if (mode == 1 || mode == 3) {
      d.submap_write_state = mode == 1 ? 1 : 2;
      submaps.set_write_index(0);
    }
    const int32_t index = submaps.write_index();
    if (index < 0 || index >= submaps.count()) {
      end_list_write(d, submaps, mode);
      return false;
    }
    number = submaps.number_at(index);
  }
  if (number < 0 || number > 254) return false;
  if (snapshot == 1) {
    // Every write but the current submap's belongs to an apply, which saves the map itself.
    submap_map_state_link()->save_state_snapshot();
    if (mode == 0) submap_map_state_link()->autosave_map();
  }
  submap_params record{};
  record.number = uint8_t(number);
  record.extended = d.submap_params_extended() ? 1 : 0;
  if (!submaps.pack_params(uint8_t(number), record)) return false;
  journal("DEVICE-WRITE submap parameters: cpu=" + d.mask_read_cpu + " submap=" + std::to_string(number));
  // Positions the modem computed with the old submap would jump the devices back.
  device_links().device_list->set_submap_countdown(kSubmapWriteCountdown);
  if (!d.request<trobot_async_submap_parameters_write>().start_params(record)) return false;
  last_submap_write() = mono_now();
  return true;
}

bool apply_map_changes(trobot_vodudoduz_parameters& d) { return write_submap_params(d, 1, false, 0); }

bool submap_write_pump(trobot_vodudoduz_parameters& d) {
  if (d.submap_write_state == 0) return false;
  auto* write = d.find_request<trobot_async_submap_parameters_write>();
  if (write && write->is_queued()) return false;
  network_submaps& submaps = *network_submaps_link();
  submaps.set_write_index(submaps.write_index() + 1);
  return write_submap_params(d, d.submap_write_state == 1 ? 2 : 4, false, 0);
}

bool submap_read_poll(trobot_vodudoduz_parameters& d) {
  if (!device0_modem(d) || !device_is_normal_modem(d) || d.is_in_bootloader() || !link_ready()) return false;
  if (d.submap_write_state != 0) return false;
  network_submaps& submaps = *network_submaps_link();
  if (submaps.whole_map_move_pending() || device_links().map_data->map_loader_busy()) return false;
  // A read would overwrite what the operator changed, built or is playing back.
  submap_map_state& map = *submap_map_state_link();
  if (map.unsaved_changes() || map.automatic_build_mode() || device_links().live->log_player_active()) return false;
  auto& read = d.request<trobot_async_submap_parameters_read>();
  auto* write = d.find_request<trobot_async_submap_parameters_write>();
  if (read.is_queued() || (write && write->is_queued())) return false;
  const int32_t number = submaps.next_to_read();
  if (number < 0 || number > 254 || submaps.write_pending(uint8_t(number))) return false;
  return read.start_submap(uint8_t(number), d.submap_params_extended() ? 1 : 0);
}

void apply_submap_answer(trobot_vodudoduz_parameters& d, const submap_params& record) {
  if (submap_map_state_link()->automatic_build_mode()) return;
  auto* write = d.find_request<trobot_async_submap_parameters_write>();
  if ((write && write->is_queued()) || d.submap_write_state != 0) return;
  network_submaps& submaps = *network_submaps_link();
  const network_submaps::answer_result r = submaps.apply_params(record);
  if (!r.found) return;
  if (r.zone_kept) {
    const double now = mono_now();
    if (now - d.zone_owner_journal_time >= kZoneOwnerJournalS) {
      d.zone_owner_journal_time = now;
      journal("ZONE OWNER: submap " + std::to_string(record.number) +
              " - the modem's zone differs from the one set by " + r.zone_owner +
              "; keeping the hand-set zone and writing it back");
    }
    write_submap_params(d, 0, true, 1);
  }
  if (r.tracking_changed) write_devices_submaps_mask(d);
}

void submap_params_written(trobot_vodudoduz_parameters& d, const submap_params& record, bool ok) {
  if (!ok) return;
  if (trobots_list* list = list_of(d)) list->list_rows().settle_submap_rows();
  // With the frequencies measured locally, a submap written on its own sends the modem
  // the frequency group again; the submaps of a whole-list write do not.
  if (d.submap_write_state == 0 && on(d.rows.ultrasonic_frequencies_measure_mode))
    write_router_params2(d, true, false);
  network_submaps_link()->params_written(record.number);
  // Each submap a map load sends is a step of its progress.
  if (d.map_upload_mark & d.kMapLoadSubmaps) device_links().map_data->map_load_progress_step(d, "submap parameters");
}

submap_map_state*& submap_map_state_link() {
  static submap_map_state_stand_in stand_in;
  static submap_map_state* link = &stand_in;
  return link;
}

}  // namespace vz
