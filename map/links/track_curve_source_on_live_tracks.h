// The map's curve item reads the live data's track curves and fix buffers through this
// source: the tracked devices and the pick cursor of the track curves, the fix-buffer
// channels with their gap test and head, and the device list's map flag and RHU units.
#pragma once

#include "map/layers/track_curves.h"

namespace vz {

class trobots_list;
class fix_buffer_store;

class track_curve_source_on_live_tracks final : public track_curve_source {
 public:
  // The list is looked up at every call (it is made after the map's links are set); the
  // store is the program's fix buffers unless a test gives its own.
  explicit track_curve_source_on_live_tracks(trobots_list* (*list)(), fix_buffer_store* store = nullptr);

  bool curves_active() override;
  std::vector<int> tracked_devices() override;
  map_curve_pick pick() override;
  bool shown_on_map(int address) override;
  double newest_fix_ms(int address) override;
  bool fix_fresh(int address) override;
  bool has_fix_samples(int address) override;
  bool layer_on(int layer) override;
  bool rhu_known() override;
  void channel_points(int address, int channel, double from, double to, std::vector<track_curve_point>& out) override;
  void join_points(int address, double from, double to, std::vector<track_curve_point>& out) override;
  void ring_fixes(int address, int ring, double from, double to, std::vector<track_curve_fix>& out) override;
  bool picked_fix(track_curve_fix& out) override;
  color_t gap_fill_colour() override;

 private:
  fix_buffer_store& store() const;
  trobots_list* (*list_)();
  fix_buffer_store* store_;
  // The head's gathering buffers, kept between frames.
  std::vector<double> hx_, hy_, hz_;
  std::vector<int64_t> ht_;
};

}  // namespace vz
