// A record's parameter tree built on its first need.
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_row_facts.h"
#include "devices/records/robots_list.h"

namespace vz {

void trobot_vodudoduz_parameters::ensure_tree() {
  if (root) return;
  building_tree = true;
  make_radio_rows(*this, owner);
  build_device_tree(*this, owner, owner ? &owner->list_rows() : nullptr, rows, unplaced_rows, calibration_at_start);
  fusion_params = build_fparam_rows(owner, this, rows.profiles);
  rows.radio_stream->on_expand = this;
  set_chip_kind(*this, radio_chip_kind);
  // Every radio record's tree shows the device-wide fusion switch as the others took it last.
  if (owner && is_radio_device() && owner->fusion_summary >= 0) {
    rows.imu_sensor_fusion->clear_no_data();
    rows.imu_sensor_fusion->set_enabled(owner->fusion_summary != 0);
  }
  building_tree = false;
}

}  // namespace vz
