/*
 * Answers the map's questions about positions from the device list, the modem state and the global
 * settings, read anew at each call, so a changed row or setting counts from the next question on.
 * The answers taken from device 0 fall back to 0 or false while the list, the device or its row is
 * absent.
 */
#include "map/window/position_rules_for_map.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/device_helpers/shared_objects.h"
#include "base/messages/messages_list.h"
#include "base/settings/global_params.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// An address outside 0..255 gives null without asking the list, and so does a list not made yet,
// so callers test the result.
trobot_vodudoduz_parameters* record(trobots_list* list, int32_t address) {
  return list && address >= 0 && address <= 255 ? list->device(address) : nullptr;
}

}  // namespace

position_rules_for_map::position_rules_for_map(trobots_list* (*list)())
    : map_position_rules_stand_in(
          "map view -> position rules: pack blocking, usable positions, modem clock, assistant and AI "
          "track windows, the \"Ultrasound sand\" item, the track layers"),
      list_(list) {}

// A hold time of 0 means no hold. The first call at or after the end clears the time, so a clock
// set back later cannot revive an old hold.
bool position_rules_for_map::position_hold(int32_t address) {
  trobot_vodudoduz_parameters* d = record(list_(), address);
  if (!d || d->tracking_hold_until == 0) return false;
  if (messages_clock()() < d->tracking_hold_until) return true;
  d->tracking_hold_until = 0;
  return false;
}

void position_rules_for_map::write_coordinates_row(int32_t address, int32_t x_mm, int32_t y_mm) {
  trobot_vodudoduz_parameters* d = record(list_(), address);
  if (!d || !d->rows.coordinates) return;
  d->rows.coordinates->set_x_millimetres(x_mm);
  d->rows.coordinates->set_y_millimetres(y_mm);
}

int32_t position_rules_for_map::quality_threshold() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  return zero && zero->rows.tracking_quality_threshold ? zero->rows.tracking_quality_threshold->value() : 0;
}

int32_t position_rules_for_map::track_show_mode() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  return zero && zero->rows.track_show_mode ? zero->rows.track_show_mode->index : 0;
}

bool position_rules_for_map::inertial_fixes_accepted() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  // The variant must lie in 0x30..0x3F: 0x35 >> 4 is 3 and passes, 0x25 >> 4 is 2 and does not.
  return zero && device_type_is_modem_hw32(zero->type_code) && (zero->variant >> 4) == 3;
}

bool position_rules_for_map::position_outputs_modem() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* zero = list ? list->device0() : nullptr;
  return zero && device_type_is_modem_hw27(zero->type_code);
}

bool position_rules_for_map::submap_mode_on() { return modem_state().submap_mode_on(); }

color_t position_rules_for_map::smooth_track_colour() { return color_t(gparams().player_smooth_track_color); }

bool position_rules_for_map::track_colour_by_profile() { return gparams().track_color_by_profile; }

}  // namespace vz
