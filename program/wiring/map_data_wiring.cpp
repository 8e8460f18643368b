// The map data: the system's submap list, plugged wherever another area asks for the
// submaps (the modem tree's submap rows, the modem's devices/submaps mask, the modem
// state, the device code's map data, the map view's buttons), and given the device list
// it reads for the map display.

#include <cmath>

#include "base/device_helpers/shared_objects.h"
#include "base/state/global_state.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_links.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/params/submap_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "base/settings/global_params.h"
#include "map/data/submap_block.h"
#include "map/data/submap_model.h"
#include "map/view/map_view_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The device list as the submaps read it.
class devices_for_submaps : public submaps_links {
 public:
  // The modem's router block carries the selected submap; the grid shows its rows.
  void selection_changed(tsubmap*) override {
    trobots_list* list = robots_list();
    if (!list) return;
    if (trobot_vodudoduz_parameters* d0 = list->device0(); d0 && device_type_is_modem(d0->type_code))
      write_router_params(*d0, false, false);
    if (list->presenter) list->presenter->relayout();
  }
  void lock_submap_rows() override {}
  void members_changed() override {}
  void save_state_snapshot() override {}
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return robots_list() != nullptr; }
  device_facts device(uint8_t address) override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
    if (!d || !d->active) return {};
    return {.present = true,
            .robot = device_type_is_robot(d->type_code) != 0,
            .sleeping = d->sleeping,
            .beacon = device_type_is_beacon(d->type_code) != 0,
            .channel_count = d->channel_count()};
  }
  int32_t selected_device() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
    return d ? d->radio_address : -1;
  }
  bool selected_is_rovik() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
    return d && device_type_is_rovik(d->type_code);
  }
  // The submap a mobile beacon is tracked in comes with the live positions, which do
  // not name it yet.
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override { return get_interface_mode(); }
  bool device_shown(uint8_t) override { return true; }
  double now_days() override { return now_local_days(); }
};

// The modem tree's submap rows edit the selected submap's settings in place.
class submap_rows_store : public tsubmap_store {
 public:
  tsubmap_settings* selected() override {
    tsubmap* s = main_submaps().selected();
    return s ? &s->settings : nullptr;
  }
  const tsubmap_settings& defaults() const override { return tsubmaps_list::settings_without_selection(); }
  void shift_member_heights(double dz) override {
    if (tsubmap* s = main_submaps().selected()) s->shift_member_heights(dz);
  }
  void mark_position_edited() override { main_submaps().mark_position_edited(); }
  // The plane follows the angles whenever it is asked for.
  void orientation_changed() override {}
};

// The modem's devices/submaps mask mirrors the list.
class mask_submaps : public network_submaps {
 public:
  std::vector<uint8_t> submap_numbers() override {
    std::vector<uint8_t> out;
    const tsubmaps_list& l = main_submaps();
    for (int32_t i = 0; i < l.count(); ++i) out.push_back(uint8_t(l.at(i)->id()));
    return out;
  }
  void create_submap(uint8_t number) override { main_submaps().add_submap(number, false); }
  void remove_submap(uint8_t number) override {
    tsubmaps_list& l = main_submaps();
    tsubmap* s = l.find_submap(number);
    if (!s) return;
    if (l.selected() == s) l.select_submap(nullptr);
    l.remove_submap(s);
  }
  uint8_t state_bits(uint8_t number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return s ? uint8_t((s->not_used_for_tracking ? 1 : 0) | (s->sleeping ? 2 : 0)) : 0;
  }
  void set_state_bits(uint8_t number, uint8_t bits) override {
    if (tsubmap* s = main_submaps().find_submap(number)) {
      s->not_used_for_tracking = bits & 1;
      s->sleeping = bits & 2;
    }
  }
  void submaps_changed(bool added) override { main_submaps().after_modem_mask_change(added); }
  bool params_write_in_progress() override { return main_submaps().write_index >= 0; }

  void mark_submap_for_read(uint8_t number) override {
    if (tsubmap* s = main_submaps().find_submap(number)) s->read_pending = true;
  }
  // Add and delete show at the next mask read, which then takes a snapshot; a submap the
  // add made becomes the selection.
  void submap_command_sent(uint8_t command, uint8_t) override {
    tsubmaps_list& l = main_submaps();
    if (command > 1) return;
    l.snapshot_due = true;
    if (command == 0) {
      l.add_command_time = now_local_days();
      l.add_command_sent = true;
    }
  }

  int32_t count() override { return main_submaps().count(); }
  int32_t number_at(int32_t index) override {
    const tsubmaps_list& l = main_submaps();
    return index >= 0 && index < l.count() ? l.at(index)->id() : -1;
  }
  int32_t current_number() override {
    const tsubmap* s = main_submaps().current_submap();
    return s ? s->id() : -1;
  }
  int32_t write_index() override { return main_submaps().write_index; }
  void set_write_index(int32_t index) override { main_submaps().write_index = index; }
  int32_t next_to_read() override {
    const int32_t i = main_submaps().first_pending_read();
    return i < 0 ? -1 : main_submaps().at(i)->id();
  }
  bool write_pending(uint8_t number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return s && s->write_pending;
  }
  bool whole_map_move_pending() override { return main_submaps().pending_move.pending(); }
  bool pack_params(uint8_t number, submap_params& record) override {
    tsubmap* s = main_submaps().find_submap(number);
    if (!s) return false;
    pack_submap_params(*s, record);
    return true;
  }
  answer_result apply_params(const submap_params& record) override {
    tsubmap* s = main_submaps().find_submap(record.number);
    if (!s) return {};
    const submap_answer a = apply_submap_params(*s, record, whole_map_move_pending(), gparams().zone_owner_guard);
    if (a.tracking_changed) main_submaps().request_read_all(false);
    return {.found = true, .zone_kept = a.zone_kept, .tracking_changed = a.tracking_changed,
            .zone_owner = s->owner_source};
  }
  void params_written(uint8_t number) override {
    if (tsubmap* s = main_submaps().find_submap(number)) {
      s->write_pending = false;
      s->position_edited = false;
    }
  }
  // The members' heights go to their devices again.
  void mark_all_members_changed() override {
    tsubmaps_list& l = main_submaps();
    for (int32_t i = 0; i < l.count(); ++i) {
      tsubmap* s = l.at(i);
      for (const auto& m : s->members()) s->find_beacon(m.address)->height_write_pending = true;
    }
  }
};

class modem_state_submaps : public modem_submaps {
 public:
  int submap_count() override { return main_submaps().count(); }
};

// What the device code asks of the map data: the submaps from the list; the distance
// table, frozen distances, map upload and super-map still stand in.
class map_data_for_devices : public map_data_link {
 public:
  void range_channel_in_use(int32_t a, int c, bool on) override { rest_.range_channel_in_use(a, c, on); }
  bool frozen_ranges_busy() override { return rest_.frozen_ranges_busy(); }
  bool apply_next_frozen_range() override { return rest_.apply_next_frozen_range(); }
  void store_pack_ranges(const pack_ultrasound_ranges& p) override { rest_.store_pack_ranges(p); }
  void store_coordinates_pack_ranges(const last_ultrasound_ranges& r, bool all_frozen) override {
    rest_.store_coordinates_pack_ranges(r, all_frozen);
  }
  bool submaps_all_frozen() override { return main_submaps().all_frozen(); }
  // The map window keeps no copy of its own: it draws the list.
  void refresh_submaps_copy() override {}
  void clear_submaps_list() override { main_submaps().clear(true); }
  bool map_loader_busy() override { return rest_.map_loader_busy(); }
  void set_map_state_flag(bool on) override { rest_.set_map_state_flag(on); }
  void map_load_progress_text(trobot_vodudoduz_parameters& d, const std::string& s) override {
    rest_.map_load_progress_text(d, s);
  }
  void map_load_progress_step(trobot_vodudoduz_parameters& d, const std::string& s) override {
    rest_.map_load_progress_step(d, s);
  }
  void supermap_command_completed(bool ok) override { rest_.supermap_command_completed(ok); }
  bool beacon_in_any_submap(int32_t address, bool include_helper) override {
    return address >= 0 && address <= 255 && main_submaps().beacon_in_any_submap(uint8_t(address), include_helper);
  }
  void reset_address_distances(int32_t address) override { rest_.reset_address_distances(address); }

 private:
  map_data_stand_in rest_;
};

// The map view's buttons and double click.
class view_submaps : public map_submaps {
 public:
  bool exists() override { return true; }
  int selected() override {
    const tsubmap* s = main_submaps().selected();
    return s ? s->id() : -1;
  }
  int count() override { return main_submaps().count(); }
  int first() override { return main_submaps().count() > 0 ? main_submaps().at(0)->id() : -1; }
  bool has(int number) override { return main_submaps().find_submap(number) != nullptr; }
  bool frozen() override { return main_submaps().map_frozen(); }
  bool locked(int number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return s && s->locked();
  }
  bool mirror(int number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return s && s->mirror;
  }
  void set_mirror(int number, bool on) override {
    if (tsubmap* s = main_submaps().find_submap(number)) s->mirror = on;
  }
  bool service_zone_mirror(int number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return s && s->service_area_mirror;
  }
  void set_service_zone_mirror(int number, bool on) override {
    if (tsubmap* s = main_submaps().find_submap(number)) s->service_area_mirror = on;
  }
  bool beacons_on_top(int number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    return !s || s->beacons_on_top;
  }
  void set_beacons_on_top(int number, bool on) override {
    if (tsubmap* s = main_submaps().find_submap(number)) s->beacons_on_top = on;
  }
  // The pair of submaps shown in two-submap mode belongs to the submap tabs, not built yet.
  void fill_shown_pair() override {}
  void select_submap(uint8_t number) override {
    if (tsubmap* s = main_submaps().find_submap(number)) main_submaps().select_submap(s);
  }
};

// The map view's submap plane.
class selected_plane : public submap_plane_source {
 public:
  taffine_transform_submap_plane* selected_submap_plane() override { return main_submaps().current_plane(); }
};

// The system check's view of the submaps. The model keeps no change marks of frozen
// submaps, no temperature reference distance, no remembered count and no M2 submaps yet:
// those answer "none".
class submaps_for_checks : public check_map_data {
 public:
  const std::vector<check_submap>& submaps() override {
    view_.clear();
    tsubmaps_list& list = main_submaps();
    for (int32_t i = 0; i < list.count(); ++i) {
      const tsubmap& s = *list.at(i);
      check_submap c;
      c.number = s.id();
      c.frozen = s.frozen();
      c.sleeping = s.sleeping;
      c.used_for_tracking = !s.not_used_for_tracking;
      c.measure_temperature = s.measure_temperature;
      c.has_sleeping_beacon = s.has_sleeping_beacon();
      for (const tsubmap_member& m : s.members())
        c.members.push_back({m.address, m.position.z, m.height_source == 1 || !m.height_read_pending});
      view_.push_back(std::move(c));
    }
    return view_;
  }
  bool map_frozen() override { return main_submaps().map_frozen(); }
  bool all_frozen() override { return main_submaps().all_frozen(); }
  int32_t remembered_count() override { return -1; }
  bool creating_first_submap() override { return false; }
  void create_first_submap() override {}
  int32_t m2_submap(int) override { return kNoSubmap; }
  void apply_pending_beacon_settings() override {}
  void refresh_if_flagged() override {}
  int32_t selected_submap() override {
    const tsubmap* s = main_submaps().selected();
    return s ? s->id() : -1;
  }
  void select_submap(int32_t number) override {
    if (tsubmap* s = main_submaps().find_submap(number)) main_submaps().select_submap(s);
  }

 private:
  std::vector<check_submap> view_;
};

}  // namespace

check_map_data& checks_map_data() {
  static submaps_for_checks checks;
  return checks;
}

map_submaps& map_view_submaps() {
  static view_submaps s;
  return s;
}

map_data_link& devices_map_data_link() {
  static map_data_for_devices link;
  return link;
}

void wire_map_data() {
  static devices_for_submaps devices;
  main_submaps().set_links(&devices);
  auto_build_submaps().set_links(&devices);
  static submap_rows_store rows;
  set_submap_store(&rows);
  static mask_submaps mask;
  network_submaps_link() = &mask;
  static modem_state_submaps modem;
  modem_state().submaps = &modem;
  static selected_plane plane;
  set_submap_plane_source(&plane);
  note_stand_in("devices -> map data: distance table, frozen distances, map upload, super-map");
}

}  // namespace vz
