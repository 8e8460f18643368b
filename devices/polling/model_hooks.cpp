/*
 * Turns news of the main port into marks on device 0's record, which the medium-rate poll acts on
 * later, and copies the map-display settings into the list's rows.
 */
#include "devices/polling/model_hooks.h"

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"

namespace vz {

void device_model_hooks::on_port_opened(const std::string& port_name) {
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (!d0) return;
  // last_port_ moves only inside this branch: while the setting is off, opened ports go
  // unrecorded, so a later comparison is with the last port opened while it was on.
  if (gparams().bind_change_marks_stale && port_name != last_port_) {
    const std::string text =
        "port " + port_name + " opened, the last one opened was " + (last_port_.empty() ? "none" : last_port_);
    d0->mark_stale(text);
    journal(text);
    last_port_ = port_name;
  }
  d0->reread_deadline = mono_now() + kReopenRereadSeconds;
  // With these flags cleared, turn_reads asks for the three again on device 0's next turns, as far
  // as its type has them.
  d0->router_read = d0->mask_read = d0->zones_read = false;
}

void device_model_hooks::on_no_port(bool capture, bool playback, bool udp) {
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (capture || !d0 || !d0->active || playback || udp) return;
  list_.deactivate_all();
  device_links().map_data->clear_submaps_list();
}

void device_model_hooks::apply_map_display_settings() {
  const global_params& g = gparams();
  tlist_rows& rows = list_.list_rows();
  if (rows.beacons_visible) rows.beacons_visible->set_enabled(g.stat_beacons_visible);
  if (rows.grid_visible) rows.grid_visible->set_enabled(g.map_grid_visible);
  if (rows.axes_visible) rows.axes_visible->set_enabled(g.map_axes_visible);
  if (rows.pair_angle_visible) rows.pair_angle_visible->set_enabled(g.paired_beacon_angle_visible2);
  if (rows.beacons_view) rows.beacons_view->set_value(g.beacons_view_mode);
}

}  // namespace vz
