// The record actions that the request items reach through the rows link: a radio block's
// answer decoded into its rows, the radio block written back, the routed-device parameters
// written, the device's name and caption, and the yaw set-up's report on the map window.
// The colour dialog of the map window is a plain picker that edits no record while it is
// open, so a record's colour has no dialog pick to show: that part stands in.
#pragma once

#include "devices/links/device_list_link.h"

namespace vz {

class network_record_rows : public record_rows_link, public stand_in {
 public:
  network_record_rows() : stand_in("devices -> parameter rows: the colour dialog's pick while it edits a record") {}
  // The device's display name ("Beacon 12", "Modem 01"), as journal lines and messages name it.
  std::string display_name(const trobot_vodudoduz_parameters& device) override;
  // The device's button caption, hint and colours are built again.
  void refresh_caption(trobot_vodudoduz_parameters& device) override;
  void apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) override;
  void write_radio_block(trobot_vodudoduz_parameters& device) override;
  void write_routed_device_params(trobot_vodudoduz_parameters& device, bool force, bool ignore_sleeping) override;
  std::optional<uint32_t> colour_dialog_pick(const trobot_vodudoduz_parameters*) override { return std::nullopt; }
  // A fusion yaw set-up the device took is told on the map window for 5 s.
  void report_yaw_setup(trobot_vodudoduz_parameters& device, bool ok) override;
};

}  // namespace vz
