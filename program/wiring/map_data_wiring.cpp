// The map data: the system's submap list, plugged wherever another area asks for the
// submaps (the modem tree's submap rows, the modem's devices/submaps mask, the modem
// state, the device code's map data, the map view's buttons), and given the device list
// it reads for the map display.

#include <algorithm>
#include <optional>
#include <utility>

#include "automation/commands/map_freeze_on_devices.h"
#include "app/shell/main_window_links.h"
#include "app/shell/shell_stand_ins.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/device_helpers/shared_objects.h"
#include "base/logs/actions_log.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_blocks.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "devices/checks/check_links.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/params/submap_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/assistant/abm_assistant.h"
#include "map/files/abs_calibration.h"
#include "map/data/floors_model.h"
#include "map/data/map_freeze.h"
#include "map/data/map_project_file.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_block.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "map/editors/map_editors.h"
#include "map/files/supermap.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/window/map_window_links.h"
#include "map/window/list_submap_links.h"
#include "map/window/map_data_views.h"
#include "map/window/map_data_views_for_list.h"
#include "map/window/range_devices.h"
#include "map/window/map_window_answers.h"
#include "map/window/submaps_for_checks.h"
#include "map/window/submaps_for_modem.h"
#include "map/window/submap_devices.h"
#include "map/window/zones_for_program.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"

namespace vz {

namespace {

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
  bool selected_frozen() override { return main_submaps().current_frozen(); }
  // The plane follows the angles whenever it is asked for.
  void orientation_changed() override {}

  int32_t choice(submap_choice which) override {
    const tsubmaps_list& l = main_submaps();
    switch (which) {
      case submap_choice::navigation_3d:
        return l.get_2d3dnav() ? 1 : 0;
      case submap_choice::thickness_mode:
        return l.get_thickness_mode();
      case submap_choice::use_for_z:
        return l.get_use_for_z() ? 1 : 0;
      case submap_choice::max_range_mode:
        return l.get_max_range_mode();
      case submap_choice::measure_temperature:
        return l.get_measure_temperature() ? 1 : 0;
      case submap_choice::temperature_source:
        return l.get_temperature_source();
      case submap_choice::calibrating_beacons:
        return l.get_calibrating_beacons();
      case submap_choice::stat_beacons_visible:
        return l.get_stat_beacons_visible() ? 1 : 0;
      case submap_choice::service_areas_visible:
        return l.get_service_areas_visible() ? 1 : 0;
    }
    return 0;
  }
  void set_choice(submap_choice which, int32_t v) override {
    tsubmaps_list& l = main_submaps();
    switch (which) {
      case submap_choice::navigation_3d:
        l.set_2d3dnav(v != 0);
        break;
      case submap_choice::thickness_mode:
        l.set_thickness_mode(v);
        break;
      case submap_choice::use_for_z:
        l.set_use_for_z(v != 0);
        break;
      case submap_choice::max_range_mode:
        l.set_max_range_mode(v);
        break;
      case submap_choice::measure_temperature:
        l.set_measure_temperature(v != 0);
        break;
      case submap_choice::temperature_source:
        l.set_temperature_source(v);
        break;
      case submap_choice::calibrating_beacons:
        l.set_calibrating_beacons(v);
        break;
      case submap_choice::stat_beacons_visible:
        l.set_stat_beacons_visible(v != 0);
        break;
      case submap_choice::service_areas_visible:
        l.set_service_areas_visible(v != 0);
        break;
    }
  }
  void set_all(submap_choice which, bool on) override {
    if (which == submap_choice::stat_beacons_visible) main_submaps().set_all_stat_beacons_visible(on);
    if (which == submap_choice::service_areas_visible) main_submaps().set_all_service_areas_visible(on);
  }
  bool beacon_sets(std::array<uint8_t, 4>& starting, std::vector<uint8_t>& extra) override {
    const tsubmap* s = main_submaps().selected();
    if (!s) return false;
    starting = s->members_to_bytes();
    extra = s->extra_beacons();
    return true;
  }
  int32_t selected_number() override {
    const tsubmap* s = main_submaps().selected();
    return s ? s->id() : -1;
  }
  bool member_height(int32_t address, double& metres) override {
    const tsubmap_member* m = member(address);
    if (m) metres = m->position.z;
    return m != nullptr;
  }
  // The edit goes to the beacon with the next write; the list keeps the last change for
  // the map's height notice.
  void set_member_height(int32_t address, double metres) override {
    set_selected_member_height(main_submaps(), address, metres, now_local_days());
  }
  // With the beacons on top and the zone thickness automatic, the zone's top is the highest
  // member (at least 0); it moved when that changed it by more than 5 cm.
  bool fit_service_top() override {
    tsubmap* s = main_submaps().selected();
    return s && s->fit_service_top_to_beacons();
  }
  // Changes the operator has not applied yet.
  bool map_changed() override { return vz::map_changed(); }
  void apply_map_changes() override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    if (d0 && device_type_is_modem(d0->type_code)) vz::apply_map_changes(*d0);
  }
  bool assistant_open() override { return device_links().map_data->map_build_assistant_open(); }

 private:
  static tsubmap_member* member(int32_t address) {
    tsubmap* s = main_submaps().selected();
    return s && address >= 0 && address < 256 ? s->find_beacon(uint8_t(address)) : nullptr;
  }
};


class modem_state_submaps : public modem_submaps {
 public:
  int submap_count() override { return main_submaps().count(); }
};

std::vector<range_pack_record> pack_records(const distance_entry* entries, size_t count) {
  std::vector<range_pack_record> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const distance_entry& e = entries[i];
    out.push_back({.rx = e.first, .rx_sub = e.first_channel, .tx = e.second, .tx_sub = e.second_channel,
                   .distance_mm = e.distance, .mode = e.zero});
  }
  return out;
}

// What the device code asks of the map data: the submaps from the list, the distances into
// the distance table, the super-map's command ends to the super-map; the map upload still
// stands in.
class map_data_for_devices : public map_data_link {
 public:
  bool map_build_assistant_open() override { return auto_map_build_open(); }
  void drop_from_assistant(int32_t address) override { assistant_drop_beacon(address); }
  void calibration_file_read(int32_t address, const std::vector<uint8_t>& content) override {
    abs_calibration().load_from_device_file(address, content);
  }
  void calibration_file_written(bool ok, int pairs) override { abs_calibration().file_written(ok, pairs); }
  void select_submap_of_device(const trobot_vodudoduz_parameters& d) override {
    vz::select_submap_of_device(checks_map_data(), d);
  }
  void select_first_zone() override { zones_list().select_zone_index(0); }
  void range_matrix_show_all() override { main_range_matrix().show_all(); }
  bool supermap_has_modems() override { return !current_supermap().modems.empty(); }
  int32_t supermap_current_modem() override { return current_supermap().selected_modem_index; }
  void supermap_select_modem(int32_t index) override { current_supermap().select_by_modem_index(index); }
  void supermap_relay_through_modem(int32_t index) override { current_supermap().relay_through_modem(index); }
  // A device's ranging channels are the table's rows of that device.
  void range_channel_in_use(int32_t a, int c, bool on) override {
    if (a > 0 && a < 256 && c >= 0 && c < 4) main_range_matrix().set_device_present(uint8_t(a), uint8_t(c), on);
  }
  bool frozen_ranges_busy() override { return main_distance_popup().frozen_ranges_busy(); }
  bool apply_next_frozen_range() override { return main_distance_popup().apply_next_frozen_range(); }
  void store_pack_ranges(const pack_ultrasound_ranges& p) override {
    main_range_matrix().store_ultrasound_pack(pack_records(p.entries, std::size(p.entries)));
  }
  void store_coordinates_pack_ranges(const last_ultrasound_ranges& r, bool all_frozen) override {
    main_range_matrix().store_coordinates_pack(pack_records(r.entries, std::size(r.entries)), all_frozen, 0);
  }
  bool submaps_all_frozen() override { return main_submaps().all_frozen(); }
  // While the automatic build window is shown the beacons offer their plain height row.
  bool submap_by_rovik_shown() override { return auto_build_window_shown(); }
  // The map window keeps no copy of its own: it draws the list.
  void refresh_submaps_copy() override {}
  void frozen_range_written() override { main_submaps().frozen_distance_written(); }
  void clear_submaps_list() override { main_submaps().clear(true); }
  bool map_loader_busy() override { return map_load().running() || map_load().pending(); }
  void set_map_state_flag(bool on) override { map_state_history().map_state_flag = on; }
  void map_load_progress_text(trobot_vodudoduz_parameters& d, const std::string& s) override {
    map_load().load_progress_text(message_for_device(s, uint8_t(d.radio_address), device_type_is_modem(d.type_code)));
  }
  void map_load_progress_step(trobot_vodudoduz_parameters& d, const std::string& s) override {
    map_load().load_progress_step(message_for_device(s, uint8_t(d.radio_address), device_type_is_modem(d.type_code)));
  }
  void supermap_command_completed(bool) override { current_supermap().on_misc_command_done(); }
  bool beacon_in_any_submap(int32_t address, bool include_helper) override {
    return address >= 0 && address <= 255 && main_submaps().beacon_in_any_submap(uint8_t(address), include_helper);
  }
  void reset_address_distances(int32_t address) override {
    if (address >= 0 && address < 256) main_range_matrix().clear_device_distances(uint8_t(address), false);
  }
  void device_range_pairs(int32_t address, const uint8_t (&table)[64]) override {
    if (address < 0 || address > 255) return;
    range_adjust_table t;
    std::copy(std::begin(table), std::end(table), t.begin());
    main_range_matrix().set_device_pairs(uint8_t(address), t);
  }
  void reset_pair_settings() override { main_range_matrix().reset_pair_settings(); }
  void set_map_changed(bool changed) override { vz::set_map_changed(changed); }
  void set_distance_decimals(int decimals) override { main_range_matrix().set_decimals(decimals); }
  void floors_written(bool ok) override { floors_list().write_confirm(ok); }
  void floors_read(bool ok, const floors& record) override { floors_list().read_confirm(ok, record); }
  bool read_zones_from_modem() override { return read_modem_zones(); }
  void follow_selected_submap() override { main_submaps().follow_selected_submap(); }

 private:
  map_data_stand_in rest_;
};

// The map view's submap plane.
class selected_plane : public submap_plane_source {
 public:
  taffine_transform_submap_plane* selected_submap_plane() override { return main_submaps().current_plane(); }
};

}  // namespace

check_map_data& checks_map_data() {
  static submaps_for_checks checks(main_submaps(), &settle_map_erase_reload);
  return checks;
}

map_submaps& map_view_submaps() {
  static submaps_for_view s(main_submaps());
  return s;
}

map_data_link& devices_map_data_link() {
  static map_data_for_devices link;
  return link;
}

void plug_map_data_view_links(map_view_links& links) {
  static submap_links_view submap_links(main_submaps());
  links.submap_links = &submap_links;
}

void plug_map_data_window_links(map_window_links& links) {
  static list_map_tables_view tables(&robots_list);
  static list_submap_rows_view rows(&robots_list, &map_window_form);
  static list_service_zones_view zones(&robots_list);
  links.tables = &tables;
  links.rows = &rows;
  editor_links().service_zones = &zones;
  // What these views still answer neutrally.
  note_stand_in("map tables -> device records: no-service table (no set kept), compact-table and no-service view rows");
}

namespace {

// What the main window asks of the map data: the changes not applied (its close query)
// and the submaps cleared when device 0's link went stale. The delayed map save's check
// has no saving of its own described, so it stays with the stand-in.
class map_data_for_shell final : public map_data_view_stand_in {
 public:
  map_data_for_shell() : map_data_view_stand_in("main window -> map data: delayed map save") {}
  bool map_changed() override { return vz::map_changed(); }
  void submaps_clear() override { main_submaps().clear(true); }
};

}  // namespace

void wire_map_data() {
  static map_data_for_shell for_shell;
  window_links().map_data = &for_shell;
  static map_freeze_on_devices freeze([] {
    Trobot_odo_form* window = robot_control_window();
    return window ? window->robot_address() : -1;
  });
  set_freeze_links(&freeze);
  static list_range_devices range_devices(&robots_list);
  main_range_matrix().set_devices(&range_devices);
  static list_range_pair_lists pair_lists(&robots_list);
  main_range_matrix().set_pair_lists(&pair_lists);
  main_range_matrix().subscribe(&pair_lists);
  main_range_matrix().set_ranges_file(distances_folder() + "ranges.txt");
  main_range_matrix().read_ranges_file();
  static device0_frozen_ranges frozen_writer(&robots_list);
  main_distance_popup().set_frozen_range_hook(&frozen_writer);
  static list_submap_links devices(&robots_list, &current_map_view);
  main_submaps().set_links(&devices);
  static list_submap_devices submap_writes(&robots_list);
  main_submaps().set_devices(&submap_writes);
  auto_build_submaps().set_links(&devices);
  static submap_rows_store rows;
  set_submap_store(&rows);
  static submaps_for_modem mask(main_submaps(), &robots_list);
  network_submaps_link() = &mask;
  static modem_state_submaps modem;
  modem_state().submaps = &modem;
  static selected_plane plane;
  set_submap_plane_source(&plane);
  note_stand_in("devices -> map data: map upload");
}

}  // namespace vz
