/*
 * Passes values taken from the stream on to what shows them: the ones of a single device go to the
 * map view's item of that address, the rates go to the main window. Each call finds its target
 * afresh and drops the value when there is none, so a readout that comes too early is lost, not
 * kept.
 */
#include "map/links/live_readouts_on_map_view.h"

#include "app/shell/control_handover.h"
#include "app/shell/main_window.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

// The range is tested before the view is asked because asking makes a missing item: address 256
// gives none instead of a new item.
tdrawitem_ultrasound_beacon_calc* live_readouts_on_map_view::item_of(int32_t address) const {
  trobot_map_view* view = view_();
  if (!view || address < 0 || address > 255) return nullptr;
  return view->get_or_create_device_item(address, 0);
}

void live_readouts_on_map_view::set_item_telemetry(int32_t address, uint16_t vcc_mv, int8_t rssi_dbm) {
  if (auto* item = item_of(address)) item->set_telemetry(vcc_mv, rssi_dbm);
}

void live_readouts_on_map_view::set_system_rate(double hz) {
  if (Tmainform* f = main_()) f->set_system_rate(hz);
}

void live_readouts_on_map_view::set_rovik_rate(double hz) {
  if (Tmainform* f = main_()) f->set_rovik_rate(hz);
}

void live_readouts_on_map_view::set_item_fusion_mode(int32_t address, int32_t mode, uint8_t from_kind_135) {
  if (auto* item = item_of(address)) {
    item->fusion_mode = mode;
    item->from_kind_135 = from_kind_135;
  }
}

// The control return count is read at the moment of the call, so the item gets it together with
// the attitude it belongs to.
void live_readouts_on_map_view::set_item_attitude(int32_t address, const fusion_attitude& a) {
  if (auto* item = item_of(address))
    item->take_imu_attitude(a.reverse, float(a.heading), a.moving, control_handover().control_returns_count());
}

}  // namespace vz
