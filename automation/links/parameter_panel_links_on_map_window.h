// The parameter panel's buttons: Sleep clears the map's tracks without asking, Time sync
// writes the PC time into the modem and checks it. The map window is looked up at every
// call: before it is made there are no tracks to clear.
#pragma once

#include "devices/params/grid_presenter.h"
#include "map/window/map_window_answers.h"

namespace vz {

class parameter_panel_links_on_map_window final : public parameter_panel_links {
 public:
  explicit parameter_panel_links_on_map_window(map_form_getter form) : form_(form) {}
  void clear_map_silent() override;
  void manual_modem_time_sync() override;

 private:
  map_form_getter form_;
};

}  // namespace vz
