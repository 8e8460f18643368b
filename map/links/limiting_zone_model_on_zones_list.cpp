/*
 * Answers the zone editor's index-based calls from the zone list, and its device questions from
 * the device list and the map view. A missing list, device, row or view gives a plain "no", so the
 * editor needs no null checks of its own.
 */
#include "map/links/limiting_zone_model_on_zones_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

int limiting_zone_model_on_zones_list::zone_count() { return zones_.count(); }

limiting_zone* limiting_zone_model_on_zones_list::zone(int index) { return zones_.zone_at(index); }

int limiting_zone_model_on_zones_list::selected_index() { return zones_.index_of(zones_.selected()); }

void limiting_zone_model_on_zones_list::select(int index) { zones_.select_zone_index(index); }

// The returned index is that of the last zone, which relies on the list appending new ones at its
// end: with three zones before the call, the count becomes 4 and the new zone's index is 3.
int limiting_zone_model_on_zones_list::add_zone() {
  zones_.add_zone();
  return zones_.count() - 1;
}

void limiting_zone_model_on_zones_list::schedule_upload(int index) {
  if (tlimiting_zone* z = zones_.zone_at(index)) z->schedule_upload();
}

bool limiting_zone_model_on_zones_list::zones_window_visible() { return zones_.window().shown(); }

bool limiting_zone_model_on_zones_list::submap_without_service_zone() {
  return submaps_.first_without_service_area() != nullptr;
}

bool limiting_zone_model_on_zones_list::drawing_allowed() {
  trobots_list* list = list_();
  return list && list->modem_present();
}

bool limiting_zone_model_on_zones_list::auto_build_enabled() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  const auto* row = d0 ? d0->rows.automatic_map_build_enabled : nullptr;
  return row && row->is_enabled();
}

bool limiting_zone_model_on_zones_list::bound_position(int address, tvector_3d& out) {
  trobots_list* list = list_();
  // The range test runs before the list is asked, so 255 or a negative address leaves d null and
  // ends in false below.
  const trobot_vodudoduz_parameters* d = list && address >= 0 && address <= 254 ? list->device(address) : nullptr;
  trobot_map_view* view = view_();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  // A sleeping device or one of another type is refused even if its item is still on the map. out
  // is written only after all the tests pass.
  if (!d || !d->active || d->sleeping || !device_type_is_rovik(d->type_code) || !item) return false;
  out = item->map_position();
  return true;
}

}  // namespace vz
