// A record's parameter tree built on its first need.
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_row_facts.h"
#include "devices/records/robots_list.h"

namespace vz {

void trobot_vodudoduz_parameters::ensure_tree() {
  if (root) return;
  make_radio_rows(*this, owner);
  build_device_tree(*this, owner, owner ? &owner->list_rows() : nullptr, rows, unplaced_rows);
  fusion_params = build_fparam_rows(owner, this, rows.profiles);
  rows.radio_stream->on_expand = this;
  set_chip_kind(*this, radio_chip_kind);
}

}  // namespace vz
