// What the device code asks of the map data: the submaps from the list, the distances into
// the distance table, the calibration file, the zones, the super-map's modems and command
// ends, the map load's progress and the floors' answers. The assistant's window and the
// system check's map side are reached through getters: they are made elsewhere.
#pragma once

#include <cstddef>
#include <vector>

#include "devices/links/map_links.h"
#include "map/data/range_matrix.h"

namespace vz {

class check_map_data;

// The distance records of a position pack, receiver first, in the table's own form.
std::vector<range_pack_record> pack_records(const distance_entry* entries, size_t count);

class map_data_link_on_map_data final : public map_data_link {
 public:
  struct hooks {
    check_map_data& (*checks)() = nullptr;
    // The map-build assistant drops a beacon (nothing while its window is not made).
    void (*drop_from_assistant)(int32_t address) = nullptr;
    // The automatic build window is shown.
    bool (*auto_build_shown)() = nullptr;
  };
  explicit map_data_link_on_map_data(hooks h) : hooks_(h) {}
  bool map_build_assistant_open() override;
  void drop_from_assistant(int32_t address) override;
  void calibration_file_read(int32_t address, const std::vector<uint8_t>& content) override;
  void calibration_file_written(bool ok, int pairs) override;
  void select_submap_of_device(const trobot_vodudoduz_parameters& d) override;
  void select_first_zone() override;
  void range_matrix_show_all() override;
  bool supermap_has_modems() override;
  int32_t supermap_current_modem() override;
  void supermap_select_modem(int32_t index) override;
  void supermap_relay_through_modem(int32_t index) override;
  void range_channel_in_use(int32_t a, int c, bool on) override;
  bool frozen_ranges_busy() override;
  bool apply_next_frozen_range() override;
  void store_pack_ranges(const pack_ultrasound_ranges& p) override;
  void store_coordinates_pack_ranges(const last_ultrasound_ranges& r, bool all_frozen) override;
  bool submaps_all_frozen() override;
  bool submap_by_rovik_shown() override;
  void refresh_submaps_copy() override;
  void frozen_range_written() override;
  void clear_submaps_list() override;
  bool map_loader_busy() override;
  void set_map_state_flag(bool on) override;
  void map_load_progress_text(trobot_vodudoduz_parameters& d, const std::string& s) override;
  void map_load_progress_step(trobot_vodudoduz_parameters& d, const std::string& s) override;
  void supermap_command_completed(bool) override;
  bool beacon_in_any_submap(int32_t address, bool include_helper) override;
  void reset_address_distances(int32_t address) override;
  void device_range_pairs(int32_t address, const uint8_t (&table)[64]) override;
  void reset_pair_settings() override;
  void set_map_changed(bool changed) override;
  void set_distance_decimals(int decimals) override;
  void floors_written(bool ok) override;
  void floors_read(bool ok, const floors& record) override;
  bool read_zones_from_modem() override;
  void follow_selected_submap() override;

 private:
  hooks hooks_;
};

}  // namespace vz
