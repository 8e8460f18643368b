// The record actions that the request items reach through the rows link: a radio block's
// answer decoded into its rows, the radio block written back, the routed-device parameters
// written, the device's name and caption, and the yaw set-up's report on the map window.
// While the colour dialog picks a record's colour, the record shows the pick.
#pragma once

#include <functional>

#include "devices/links/device_list_link.h"

namespace vz {

class network_record_rows : public record_rows_link {
 public:
  // The colour dialog's pick for the record it edits, nothing for any other record (or
  // while no dialog is open); the program's colour dialog answers it.
  std::function<std::optional<uint32_t>(const trobot_vodudoduz_parameters*)> colour_pick;

  // The device's display name ("Beacon 12", "Modem 01"), as journal lines and messages name it.
  std::string display_name(const trobot_vodudoduz_parameters& device) override;
  // The device's button caption, hint and colours are built again.
  void refresh_caption(trobot_vodudoduz_parameters& device) override;
  void apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) override;
  void write_radio_block(trobot_vodudoduz_parameters& device) override;
  void write_routed_device_params(trobot_vodudoduz_parameters& device, bool force, bool ignore_sleeping) override;
  std::optional<uint32_t> colour_dialog_pick(const trobot_vodudoduz_parameters* device) override {
    if (!colour_pick) return std::nullopt;
    return colour_pick(device);
  }
  // A fusion yaw set-up the device took is told on the map window for 5 s.
  void report_yaw_setup(trobot_vodudoduz_parameters& device, bool ok) override;
};

}  // namespace vz
