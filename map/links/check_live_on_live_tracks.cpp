#include "map/links/check_live_on_live_tracks.h"

#include "app/shell/gui_heartbeat.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_supervisors.h"
#include "live/stream/time_sync.h"
#include "live/trackers/device_health.h"
#include "live/trackers/fix_buffers.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"

namespace vz {

bool check_live_on_live_tracks::map_view_exists() { return view_() != nullptr; }

bool check_live_on_live_tracks::gui_stalled_recently() { return vz::gui_stalled_recently(); }

bool check_live_on_live_tracks::track_fix_fresh(int32_t address) { return track_curve_fix_fresh(address); }

// The track of a mobile beacon that went asleep or silent: its dots, its track-curve
// channels and fix batches go, and the ultrasound curves start afresh, so that its next
// track does not join the old one.
void check_live_on_live_tracks::clear_track(int32_t address) {
  if (trobot_map_view* view = view_())
    for (int i = 0; i < trobot_map_view::kOdometryPath; ++i)
      if (auto* path = view->track_path(i)) path->hide_source_dots(uint8_t(address));
  us_curves_reset_all();
  track_curve_release(address);
  fix_buffers().release(address);
}

void check_live_on_live_tracks::restart_heading(int32_t address) {
  trobot_map_view* view = view_();
  if (!view || address < 0 || address > 255) return;
  if (auto* item = view->get_or_create_device_item(address, 0)) item->restart_heading();
}

bool check_live_on_live_tracks::time_sync_valid() { return time_sync().time_sync_valid(); }

double check_live_on_live_tracks::time_sync_offset_ms() { return time_sync().time_sync_offset_ms(); }

void check_live_on_live_tracks::time_sync_mark_clock_written() { clock_drift().mark_written(pc_clock_ms()); }

void check_live_on_live_tracks::run_supervisors() {
  reset_tracking().check();
  stream_diagnosis().run();
}

}  // namespace vz
