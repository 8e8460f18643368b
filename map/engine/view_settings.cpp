#include "map/engine/view_settings.h"

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/util/mono_clock.h"
#include "map/engine/pixel_round.h"

namespace vz {

namespace {

constexpr double kSaveDelaySeconds = 1.0;
// A narrower panel is collapsed or minimised: its centre says nothing of the view.
constexpr int kMinCentrePanelWidth = 50;

// The bottom button row the preset keeps the origin above.
constexpr int kBottomRowsHeight = 35;

bool panel_gives_centre(const map_panel* panel) { return panel && panel->client_width() > kMinCentrePanelWidth; }

}  // namespace

void map_view_save::mark_view_changed() { due_ = mono_now() + kSaveDelaySeconds; }

bool map_view_save::save_view_if_due(const taffine_transform_map_view& t, const map_panel* panel) {
  if (due_ <= 0 || mono_now() <= due_) return false;
  global_params& p = gparams();
  p.map_view_x_shift = round_pixel(t.offset().x);
  p.map_view_y_shift = round_pixel(t.offset().y);
  p.map_view_rotation = float(t.view_plane() == kViewPlaneXY ? t.angle_z() : t.saved_xy_angle());
  p.map_view_pixels_per_meter = float(t.scale());
  if (panel_gives_centre(panel)) {
    p.map_view_cx = float(panel->client_width() * 0.5 + t.offset().x);
    p.map_view_cy = float(t.offset().y - panel->client_height() * 0.5);
    p.map_view_centre_stored = true;
  }
  // A failed write is in the events log; the next change of the view tries again.
  const bool written = write_settings_file();
  due_ = 0;
  return written;
}

void preset_saved_view_centre(int image_width, int image_height) {
  global_params& p = gparams();
  if (p.map_view_centre_stored) return;
  p.map_view_x_shift = -image_width / 2;
  p.map_view_y_shift = (image_height - kBottomRowsHeight) / 2;
}

void apply_saved_map_view(taffine_transform_map_view& t, const map_panel* panel) {
  const global_params& p = gparams();
  t.set_angle_z(p.map_view_rotation);
  t.set_offset_x(p.map_view_x_shift);
  t.set_offset_y(p.map_view_y_shift);
  t.set_scale(p.map_view_pixels_per_meter);
  if (p.map_view_centre_stored && panel_gives_centre(panel)) {
    t.set_offset_x(double(p.map_view_cx) - panel->client_width() * 0.5);
    t.set_offset_y(panel->client_height() * 0.5 + double(p.map_view_cy));
  }
}

}  // namespace vz
