// The modem tree's submap rows on the map's submaps list: they edit the selected submap's
// settings in place, read and set the list's choices, a member beacon's height and the
// service zone's top, and have the pending changes applied through the submaps' devices.
#pragma once

#include "devices/params/submap_rows.h"

namespace vz {

class submap_devices;
class tsubmaps_list;
struct tsubmap_member;

class tsubmap_store_on_submaps_list final : public tsubmap_store {
 public:
  tsubmap_store_on_submaps_list(tsubmaps_list& submaps, submap_devices& devices)
      : submaps_(submaps), devices_(devices) {}

  tsubmap_settings* selected() override;
  const tsubmap_settings& defaults() const override;
  void shift_member_heights(double dz) override;
  void mark_position_edited() override;
  bool selected_frozen() override;
  // The plane follows the angles whenever it is asked for.
  void orientation_changed() override {}
  int32_t choice(submap_choice which) override;
  void set_choice(submap_choice which, int32_t v) override;
  void set_all(submap_choice which, bool on) override;
  bool beacon_sets(std::array<uint8_t, 4>& starting, std::vector<uint8_t>& extra) override;
  int32_t selected_number() override;
  bool member_height(int32_t address, double& metres) override;
  void set_member_height(int32_t address, double metres) override;
  bool fit_service_top() override;
  bool map_changed() override;
  void apply_map_changes() override;
  bool assistant_open() override;

 private:
  tsubmap_member* member(int32_t address);

  tsubmaps_list& submaps_;
  submap_devices& devices_;
};

}  // namespace vz
