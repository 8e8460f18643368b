// The recent track of up to four tracked mobile devices drawn as connected lines: the
// layers the device computes and streams, the post-processed track coloured by its quality
// and the piece joining it to the newest fix. While the operator picks a point on the curves,
// the picked device's fixes are drawn as dots, with a marker at the picked fix showing its
// velocity and heading, its time and its speed. The curves themselves belong to the live
// data; the map only asks for their points.
#pragma once

#include <array>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/view/robot_items.h"

namespace vz {

// A point of a curve; joined says whether the line from the point before may be drawn (the
// live data's gap test between consecutive samples).
struct track_curve_point {
  tvector_3d p;
  bool joined = true;
  float quality = 0;  // the post-processed track's quality value at the point
  double time_ms = 0;
};

constexpr int32_t kNoCurveHeading = -32768;

// One fix of a device's fix rings.
struct track_curve_fix {
  double time_ms = 0;
  tvector_3d p;
  double vx = 0, vy = 0;                // metres a second
  int32_t heading = kNoCurveHeading;    // tenths of a degree
  bool gap_filled = false;
  bool valid_at_pick = true;            // ring 1: the live data marks it valid at the picked time
};

// The live data's pick cursor as the map reads it.
struct map_curve_pick {
  bool active = false;
  int address = -1;
  double time_ms = 0;
};

// What the map needs of the live data's curves. Times are in milliseconds.
class track_curve_source {
 public:
  virtual ~track_curve_source() = default;
  // Post-processing is on, a curve window is shown or a curve layer switch is on.
  virtual bool curves_active() = 0;
  // The tracked devices' addresses (at most four).
  virtual std::vector<int> tracked_devices() = 0;
  virtual map_curve_pick pick() = 0;
  // The device list's two map flags of the address: device shown and track shown.
  virtual bool shown_on_map(int address) = 0;
  virtual double newest_fix_ms(int address) = 0;
  virtual bool fix_fresh(int address) = 0;
  virtual bool has_fix_samples(int address) = 0;
  virtual bool layer_on(int layer) = 0;
  // An RHU device is known (the post-processed track is computed).
  virtual bool rhu_known() = 0;
  // The samples of a fix-buffer channel from `from` up to `to`.
  virtual void channel_points(int address, int channel, double from, double to,
                              std::vector<track_curve_point>& out) = 0;
  // The join from the post-processed track's last time to the newest fix.
  virtual void join_points(int address, double from, double to, std::vector<track_curve_point>& out) = 0;
  // Fixes of ring 0..2 from `from` up to `to`.
  virtual void ring_fixes(int address, int ring, double from, double to, std::vector<track_curve_fix>& out) = 0;
  // The picked fix, with a gap-filled fix's heading taken from the live data.
  virtual bool picked_fix(track_curve_fix& out) = 0;
  virtual color_t gap_fill_colour() = 0;
};

class track_curve_source_stand_in : public track_curve_source, public stand_in {
 public:
  track_curve_source_stand_in() : stand_in("map track curves -> live-data curves") {}
  bool curves_active() override { return false; }
  std::vector<int> tracked_devices() override { return {}; }
  map_curve_pick pick() override { return {}; }
  bool shown_on_map(int) override { return false; }
  double newest_fix_ms(int) override { return 0; }
  bool fix_fresh(int) override { return false; }
  bool has_fix_samples(int) override { return false; }
  bool layer_on(int) override { return false; }
  bool rhu_known() override { return false; }
  void channel_points(int, int, double, double, std::vector<track_curve_point>&) override {}
  void join_points(int, double, double, std::vector<track_curve_point>&) override {}
  void ring_fixes(int, int, double, double, std::vector<track_curve_fix>&) override {}
  bool picked_fix(track_curve_fix&) override { return false; }
  color_t gap_fill_colour() override { return 0x808080; }
};

// The post-processed track's colour for a quality value: the base up to 0.005, towards the
// middle colour up to 1, then towards the high colour.
color_t post_track_colour(float quality);

// One item owned by the main robot, drawn after the dotted paths.
class tdrawitem_us_curves : public tdrawitem_robot_owned {
 public:
  tdrawitem_us_curves(trobot_map_view* owner_view, tdrawitem_robot& owner_robot, track_curve_source& source,
                      color_t background = 0xFFFFFF);
  void draw(map_canvas& canvas, int draw_mode) override;
  // The map background the colours must stand out against.
  color_t background;

 private:
  void draw_device(map_canvas& c, int address, const map_curve_pick& pick);
  void draw_polyline(map_canvas& c, const std::vector<track_curve_point>& points, color_t colour, int width);
  // The picked device's fixes; the map window's track mode (0..3) hides them in 1 and 3.
  void draw_picked(map_canvas& c, int address, double end, double window, double head, int track_mode);
  track_curve_source& source_;
  std::vector<track_curve_point> points_;
  std::vector<track_curve_fix> fixes_;
};

}  // namespace vz
