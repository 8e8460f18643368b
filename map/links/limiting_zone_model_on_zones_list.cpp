#include "map/links/limiting_zone_model_on_zones_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

int zones_list_for_editor::zone_count() { return zones_.count(); }

limiting_zone* zones_list_for_editor::zone(int index) { return zones_.zone_at(index); }

int zones_list_for_editor::selected_index() { return zones_.index_of(zones_.selected()); }

void zones_list_for_editor::select(int index) { zones_.select_zone_index(index); }

int zones_list_for_editor::add_zone() {
  zones_.add_zone();
  return zones_.count() - 1;
}

void zones_list_for_editor::schedule_upload(int index) {
  if (tlimiting_zone* z = zones_.zone_at(index)) z->schedule_upload();
}

bool zones_list_for_editor::zones_window_visible() { return zones_.window().shown(); }

bool zones_list_for_editor::submap_without_service_zone() {
  return submaps_.first_without_service_area() != nullptr;
}

bool zones_list_for_editor::drawing_allowed() {
  trobots_list* list = list_();
  return list && list->modem_present();
}

bool zones_list_for_editor::auto_build_enabled() {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  const auto* row = d0 ? d0->rows.automatic_map_build_enabled : nullptr;
  return row && row->is_enabled();
}

bool zones_list_for_editor::bound_position(int address, tvector_3d& out) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list && address >= 0 && address <= 254 ? list->device(address) : nullptr;
  trobot_map_view* view = view_();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!d || !d->active || d->sleeping || !device_type_is_rovik(d->type_code) || !item) return false;
  out = item->map_position();
  return true;
}

}  // namespace vz
