/*
 * Carries the results of the live stream and of log playback onto the map: positions, headings,
 * notices, dots, floor plans and map loads. Device updates find their item in one of two ways:
 * item_of may create it, while live_item_of takes what the view gives as the live item and drops
 * the update on null. Floor plans, map loads and calibration go to program-wide objects and work
 * without a view. The heading source at the end reads the stream processor instead of the map.
 */
#include "map/links/live_map_on_map_view.h"

#include <algorithm>

#include "base/util/date_time.h"
#include "live/playback/log_player.h"
#include "live/stream/stream_processor.h"
#include "map/data/floors_model.h"
#include "map/files/abs_calibration.h"
#include "map/files/map_load.h"
#include "map/view/device_item.h"
#include "map/view/live_positions.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"

namespace vz {

namespace {
// The notices of a played log, in the map window's usual size.
constexpr int kNoticeSize = 12;
}  // namespace

bool live_map_on_map_view::view_exists() { return view_() != nullptr; }

// The calibration is dropped in every case; the message appears only if its window is shown.
void live_map_on_map_view::calibration_cleared(const std::string& text, int32_t seconds) {
  tabs_calibration& c = abs_calibration();
  c.calibrated = false;
  if (c.shown) c.show_message(text, seconds);
}

// False means there is no view or the update was not applied.
bool live_map_on_map_view::update_device_position(int32_t address, const map_position_update& u) {
  trobot_map_view* view = view_();
  return view && apply_live_position(*view, address, u);
}

void live_map_on_map_view::set_heading(int32_t address, bool valid, double degrees) {
  if (auto* item = live_item_of(address)) item->set_heading(float(degrees), valid);
}

void live_map_on_map_view::add_restored_point(int32_t address, double x, double y, double z, int64_t stamp) {
  if (auto* item = live_item_of(address)) item->update_device_position_gap_filled(float(x), float(y), float(z), stamp);
}

void live_map_on_map_view::mark_repaint() {
  if (auto* f = form_()) f->request_data_repaint();
}

void live_map_on_map_view::place_tarnex_rovik(int32_t address, double x, double y, double z,
                                              bool no_coordinates) {
  // The vz:: prefix is needed: inside this method the plain name finds the method itself, which
  // hides the free function that also takes the view.
  if (trobot_map_view* view = view_()) vz::place_tarnex_rovik(*view, address, x, y, z, no_coordinates);
}

void live_map_on_map_view::apply_position_report(int32_t address, double x, double y, double z) {
  if (auto* item = live_item_of(address)) item->take_position_report({x, y, z});
}

void live_map_on_map_view::remove_all_device_items() {
  if (trobot_map_view* view = view_()) view->remove_all_device_items();
}

// Clearing both flags goes with setting the position: otherwise an item marked as having no fix,
// or as hidden, would keep that mark although it now has a place.
void live_map_on_map_view::place_beacon(int32_t address, float x, float y, float z) {
  tdrawitem_ultrasound_beacon_calc* item = item_of(address);
  if (!item) return;
  item->set_map_position({x, y, z});
  item->no_fix_yet = false;
  item->position_hidden = false;
}

// The item may be created by the first sample of its address. A generated sample is passed on as
// 2, any other as 0, and the player's state is read anew for each sample.
void live_map_on_map_view::show_sample(const played_sample& s) {
  if (auto* item = item_of(s.address))
    item->update_from_player(s.x, s.y, s.z, kFixStream, s.unusable, s.generated ? 2 : 0, log_player_active());
}

void live_map_on_map_view::show_notice(const std::string& text, int32_t seconds, uint32_t colour) {
  if (auto* f = form_()) f->show_notice2(text, "", seconds, colour, kNoticeSize);
}

void live_map_on_map_view::clear_map(bool silent) {
  if (auto* f = form_()) f->clear_map(silent);
}

void live_map_on_map_view::centre_on_devices() {
  if (trobot_map_view* view = view_()) view->center_view_on_devices();
}

void live_map_on_map_view::load_floor_plan(int32_t floor, const std::string& file, double a, double b,
                                           double c) {
  floors_list().place_logged_floorplan(floor, file, a, b, c);
}

void live_map_on_map_view::load_map_offline(const std::string& file) {
  map_load().load_map_and_upload(file, true, false, false);
}

void live_map_on_map_view::set_fade(bool on, int32_t percent) {
  if (Tvodudoduz_graph_form* form = form_()) form->set_playback_fade(on, percent);
}

void live_map_on_map_view::keep_picture(bool on) {
  if (Tvodudoduz_graph_form* form = form_()) form->keep_picture = on;
}

// This empties path 0, the same one add_extrapolation_dot fills, so it has to run before a new
// extrapolation if the old dots are to go.
void live_map_on_map_view::clear_track_dots() {
  trobot_map_view* view = view_();
  if (tdrawitem_dotted_path* dots = view ? view->track_path(0) : nullptr) dots->clear();
}

namespace {
// An extrapolation's dots stay until the next run empties the path.
constexpr int32_t kExtrapolationDotLifetimeS = 100500;
}  // namespace

void live_map_on_map_view::add_extrapolation_dot(int32_t address, double x, double y, double z, int64_t time,
                                                 int64_t colour, int32_t label) {
  trobot_map_view* view = view_();
  tdrawitem_dotted_path* dots = view ? view->track_path(0) : nullptr;
  map_device_state device;
  // A non-null dots already proves that view is set, so view can be used here. The address is
  // checked before it is cast to a byte, and device_state has to succeed because it fills the
  // marker colour used next.
  if (!dots || address < 0 || address > 255 || !view->links().devices->device_state(address, device)) return;
  // A negative colour asks for the device's own marker colour; 0 is a real colour and is used as
  // given.
  const color_t c = colour >= 0 ? color_t(colour) : device.marker_colour;
  // The lifetime of 100500 s is about 28 hours. A negative time is raised to 0 before it becomes
  // unsigned, as -1 would otherwise turn into 18446744073709551615.
  dots->add_dot(uint8_t(address), {x, y, z}, c, kExtrapolationDotLifetimeS, kDotNormal, label, 0, 0,
                uint64_t(std::max<int64_t>(time, 0)), 0);
}

// Asking for an item can add it to the map, so the range test also keeps an address outside 0 to
// 255 from creating one.
tdrawitem_ultrasound_beacon_calc* live_map_on_map_view::item_of(int32_t address) const {
  trobot_map_view* view = view_();
  if (!view || address < 0 || address > 255) return nullptr;
  return view->get_or_create_device_item(address, 0);
}

// A null result makes the callers above skip the update without an error.
tdrawitem_ultrasound_beacon_calc* live_map_on_map_view::live_item_of(int32_t address) const {
  trobot_map_view* view = view_();
  return view ? view->live_device_item(address) : nullptr;
}

// The lock record counts only while its device has streamed within the last 5 seconds, so an old
// heading is not handed out as current. On false, out is untouched.
bool map_heading_source_on_stream_processor::heading_payload(map_heading_payload& out) {
  const tstream_process_main* p = processor_();
  if (!p || !p->device_streamed_within_5s(now_local_days())) return false;
  const imu_lock_record& r = p->imu_lock();
  out.address = r.address;
  out.heading_deg = r.value;
  out.next_states = r.next_states;
  return true;
}

}  // namespace vz
