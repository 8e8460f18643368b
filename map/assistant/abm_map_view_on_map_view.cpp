/*
 * Carries out the assistant's requests on the real map view, in its device items and its three
 * dotted track paths. Calls that take an address first check its range, then look the item up.
 * Queries of a map position, marks and headings work only on items that exist, while state, glide
 * and placement calls create a missing one. Paths and items can be absent, and then a call does
 * nothing or returns false or null. The two methods that clear items' dot buffers hold the view's
 * item lock.
 */
#include "map/assistant/abm_map_view_on_map_view.h"

#include <mutex>

#include "base/util/mono_clock.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"

namespace vz {

namespace {

// The view's ultrasound track paths: the clusters' own dots, the solver's trials, the
// located track.
constexpr int kClusterTrackPath = 0;
constexpr int kTrialPath = 1;
constexpr int kLocatedTrackPath = 2;
// A solved beacon glides to its new place unless it is nearly there.
constexpr double kGlideSeconds = 2.5;
constexpr double kGlideThreshold = 0.1;

// Valid addresses are 0 to 255; a caller may pass -1 for no beacon and the call is ignored.
bool radio_address(int32_t address) { return address >= 0 && address <= 255; }

}  // namespace

void abm_map_view_on_map_view::set_focus_addresses(const std::vector<int32_t>& addresses, double seconds) {
  view_.set_focus_addresses(addresses, seconds);
}

void abm_map_view_on_map_view::center_map_view() { view_.center_map_view(); }

// On false, out keeps its old value, so the caller must test the result before using it.
bool abm_map_view_on_map_view::map_position(int32_t address, tvector_3d& out) {
  if (!radio_address(address)) return false;
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return false;
  out = item->map_position();
  return true;
}

void abm_map_view_on_map_view::clear_located_track() {
  if (tdrawitem_dotted_path* path = view_.track_path(kLocatedTrackPath)) path->clear();
}

void abm_map_view_on_map_view::limit_located_track(double seconds) {
  // Source 0 reaches every dot of the path.
  if (tdrawitem_dotted_path* path = view_.track_path(kLocatedTrackPath)) path->limit_dot_lifetime(0, seconds);
}

// May return null, which callers have to check before they draw.
tdrawitem_dotted_path* abm_map_view_on_map_view::located_track_path() {
  return view_.track_path(kLocatedTrackPath);
}

// Only the items' buffers: the view's own clear of the device tracks also empties the
// clusters' and the trials' paths, which the located track must leave alone.
void abm_map_view_on_map_view::clear_device_tracks() {
  // The lock covers the whole walk, so the list of items stays put while their buffers are
  // emptied.
  std::lock_guard hold(view_.item_lock);
  for (const auto& item : view_.device_items)
    if (item) item->dot_ring.clear();
}

void abm_map_view_on_map_view::clear_item_dots(int32_t address) {
  if (!radio_address(address)) return;
  std::lock_guard hold(view_.item_lock);
  if (tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address)) item->dot_ring.clear();
}

// Asking for the state creates the item if it is missing, so a false result means a bad address or
// a failed creation.
bool abm_map_view_on_map_view::item_state(int32_t address, abm_item_state& out) {
  if (!radio_address(address)) return false;
  tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0);
  if (!item) return false;
  out.shown = item->shown_position();
  out.map_position = item->map_position();
  // A glide runs from its start until its end time is cleared.
  out.gliding = item->glide_end != 0;
  return true;
}

// Starts the glide before the positions change, so glide_to still sees the old ones. The stored
// position and map position are the target from then on, not only when the glide ends.
void abm_map_view_on_map_view::glide_item(int32_t address, const tvector_3d& target, double seconds,
                                          double threshold) {
  if (!radio_address(address)) return;
  tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0);
  if (!item) return;
  item->glide_to(target, seconds, threshold);
  item->set_position(target);
  item->set_map_position(target);
}

void abm_map_view_on_map_view::expire_cluster_dots(int32_t source) {
  if (tdrawitem_dotted_path* path = view_.track_path(kClusterTrackPath)) path->expire_source_dots(source);
}

double abm_map_view_on_map_view::view_scale() { return view_.transform().scale(); }

void abm_map_view_on_map_view::prepare_slot_item(int32_t address) {
  if (radio_address(address)) view_.get_or_create_device_item(address, 0);
}

// Glides the beacon to p and then makes it visible. glide_item checks the address only for itself,
// so the check is repeated before the item is fetched again.
void abm_map_view_on_map_view::place_solved_beacon(int32_t address, const tvector_3d& p) {
  glide_item(address, p, kGlideSeconds, kGlideThreshold);
  if (!radio_address(address)) return;
  if (tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0)) item->position_hidden = false;
}

void abm_map_view_on_map_view::clear_trial_path() {
  if (tdrawitem_dotted_path* path = view_.track_path(kTrialPath)) path->clear();
}

// Draws a mark that lasts the given seconds. A missing item is not created; false tells the caller
// that nothing was drawn.
bool abm_map_view_on_map_view::set_mark(int32_t address, int32_t index, const tvector_3d& from,
                                        const tvector_3d& to, int32_t colour, int32_t width, double seconds) {
  if (!radio_address(address)) return false;
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return false;
  // The mark stores an absolute end time on the monotonic clock, hence the sum of now and the
  // duration.
  item->set_timed_mark(index, 0, float(from.x), float(from.y), float(to.x), float(to.y), mono_now() + seconds,
                       color_t(colour), "", "", "", width);
  return true;
}

void abm_map_view_on_map_view::keep_mark(int32_t address, int32_t index, double seconds) {
  if (!radio_address(address)) return;
  if (tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address)) item->extend_timed_mark(index, seconds);
}

void abm_map_view_on_map_view::show_heading(int32_t address, float degrees, double seconds) {
  if (!radio_address(address)) return;
  tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
  if (!item) return;
  // A positive duration starts a turn even if another is under way; only the immediate setting
  // below waits for one to end.
  if (seconds > 0) item->turn_heading(degrees, seconds);
  // A turn under way is left to finish.
  else if (item->heading_turn_end == 0) item->set_heading(degrees, true);
}

}  // namespace vz
