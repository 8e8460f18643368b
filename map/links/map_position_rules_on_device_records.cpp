/*
 * Answers the map's questions about whether and how a position may be shown, mostly by handing the
 * current device list or a single record to the live rules. The rest comes from program state:
 * settings, submaps, the menu and the AI track window. Nothing is cached, so each answer reflects
 * the moment of the call. The one method that changes anything writes to the coordinates row.
 */
#include "map/links/map_position_rules_on_device_records.h"

#include <QAction>

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/tools/ai_track_record_form.h"
#include "base/device_helpers/shared_objects.h"
#include "base/messages/messages_list.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/submap_write_time.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/stream/position_rules.h"
#include "live/stream/time_sync.h"
#include "map/assistant/abm_assistant.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// Checks the range before the lookup, so a caller may pass any integer. Null means no list, an
// address outside 0 to 255, or no record there.
trobot_vodudoduz_parameters* record(trobots_list* list, int32_t address) {
  return list && address >= 0 && address <= 255 ? list->device(address) : nullptr;
}

}  // namespace

map_position_rules_on_device_records::map_position_rules_on_device_records(trobots_list* (*list)(),
                                                                           bool (*imu_post_processing)())
    : list_(list), imu_post_processing_(imu_post_processing) {}

bool map_position_rules_on_device_records::position_hold(int32_t address) {
  // The first pair of parentheses gets the clock, the second reads it. The hold must be compared
  // with this clock, not with mono_now(), because the two don't share a starting point.
  return vz::position_hold(record(list_(), address), messages_clock()());
}

void map_position_rules_on_device_records::write_coordinates_row(int32_t address, int32_t x_mm,
                                                                 int32_t y_mm) {
  trobot_vodudoduz_parameters* d = record(list_(), address);
  // Not every record need have a coordinates row; without one the position is dropped silently.
  if (!d || !d->rows.coordinates) return;
  d->rows.coordinates->set_x_millimetres(x_mm);
  d->rows.coordinates->set_y_millimetres(y_mm);
}

int32_t map_position_rules_on_device_records::quality_threshold() { return vz::quality_threshold(list_()); }

int32_t map_position_rules_on_device_records::track_show_mode() { return vz::track_show_mode(list_()); }

bool map_position_rules_on_device_records::inertial_fixes_accepted() { return vz::inertial_fixes_accepted(list_()); }

bool map_position_rules_on_device_records::position_outputs_modem() { return vz::position_outputs_modem(list_()); }

bool map_position_rules_on_device_records::submap_mode_on() { return modem_state().submap_mode_on(); }

color_t map_position_rules_on_device_records::smooth_track_colour() {
  return color_t(gparams().player_smooth_track_color);
}

bool map_position_rules_on_device_records::track_colour_by_profile() {
  return gparams().track_color_by_profile;
}

// Any one of three reasons blocks the packs: a map move still pending, IMU post-processing
// running, or the modem's own rule, which weighs the last submap write against the monotonic
// clock. The post-processing callback is optional, so the pointer is tested before the call.
bool map_position_rules_on_device_records::coordinates_pack_blocked() {
  if (main_submaps().has_pending_map_move()) return true;
  if (imu_post_processing_ && imu_post_processing_()) return true;
  return modem_blocks_coordinates_packs(list_(), submap_write_time(), mono_now());
}

bool map_position_rules_on_device_records::map_build_assistant_visible() { return auto_map_build_visible(); }

bool map_position_rules_on_device_records::ultrasound_sand() {
  // Checked from the start: before the menu exists the mobile beacons leave tracks.
  Tmainform* main = main_form();
  // The window, its menu and the item are tested in turn, since this may be asked while the
  // program is still starting.
  const QAction* item = main && main->mainmenu() ? main->mainmenu()->item("ultrasound_sand_item") : nullptr;
  return !item || item->isChecked();
}

bool map_position_rules_on_device_records::position_usable(int32_t address) {
  return modem_position_usable(address);
}

bool map_position_rules_on_device_records::beacon_in_any_submap(int32_t address) {
  // The range test comes before the narrowing; without it address 256 would be looked up as 0.
  return address >= 0 && address <= 255 && main_submaps().beacon_in_any_submap(uint8_t(address), true);
}

bool map_position_rules_on_device_records::modem_clock_ms(int64_t& out) {
  return time_sync().modem_clock_now_ms(out);
}

int32_t map_position_rules_on_device_records::track_mode() { return gparams().map_track_mode; }

bool map_position_rules_on_device_records::ai_track_window_blocks() {
  const Tai_track_record_form* w = ai_track_record_form();
  // Blocks only while the window is open but not recording. A window that was never made, is
  // hidden or is recording lets positions through.
  return w && w->isVisible() && !w->recording();
}

}  // namespace vz
