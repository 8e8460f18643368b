// The map's stand-ins shared by the map benchmarks: every address an active beacon (the
// modem at 0 selected) with the grid and axes shown, and floors that exist with an
// optional floor plan.
#pragma once

#include <random>

#include "map/view/map_view.h"
#include "map/view/track_dots.h"

namespace benchscene {

struct bench_devices : vz::map_device_list {
  bool exists() override { return true; }
  bool device_state(int32_t a, vz::map_device_state& out) override {
    out = {};
    out.active = true;
    out.beacon = a != 0;
    out.modem = a == 0;
    out.type_code = a == 0 ? 24 : 42;
    return true;
  }
  bool selected_is_modem() override { return true; }
  void device_left_map(int32_t) override {}
  void set_fail_marks(int32_t, bool, int) override {}
  bool grid_visible() override { return true; }
  bool axes_visible() override { return true; }
};

struct bench_floors : vz::map_floors {
  vz::map_floor_plan* plan = nullptr;
  bool exists() override { return true; }
  vz::map_floor_plan* top_floor_plan() override { return plan; }
  void request_rescale() override {}
  bool z_range_visible(int32_t) override { return true; }
};

// Puts the devices first..last at seeded random places of an 18 x 10 m area, each placed
// by a fix: shown, with its labels and its number.
inline void place_devices_at_random(vz::trobot_map_view& view, int first, int last) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(-9, 9), y(-5, 5);
  for (int a = first; a <= last; ++a) {
    auto* item = view.get_or_create_device_item(a, 0);
    const vz::tvector_3d p{x(rng), y(rng), 0};
    item->set_position(p);
    item->set_map_position(p);
    item->fresh = true;
    item->position_hidden = false;
    item->position_flags = 0;
  }
}

// The new dots of one frame of a live map: a few positions arrive between two frames, over
// the goal tracks' area.
struct frame_dots {
  static constexpr int kPerFrame = 4;
  std::mt19937 rng{9};
  std::uniform_real_distribution<double> dx{-9.5, 9.5}, dy{-5, 5};
  void add(vz::tdrawitem_dotted_path& tracks) {
    for (int i = 0; i < kPerFrame; ++i)
      tracks.add_dot(uint8_t(i), {dx(rng), dy(rng), 0}, 0xFF0000 + uint32_t(i) * 0x100, 999, 0, -1,
                     vz::kDotUltrasoundLayer, 0, 0, 0);
  }
};

// The live tracks of a full map: 50,000 dots of 40 mobile devices at seeded random places
// of a 19 x 10 m area (a view's own first path is where the position updates put theirs).
// The dots stay for the whole run only if the settings' dots_timeout is long enough.
inline void add_goal_tracks(vz::tdrawitem_dotted_path& tracks, int count = 50000) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dx(-9.5, 9.5), dy(-5, 5);
  for (int i = 0; i < count; ++i)
    tracks.add_dot(uint8_t(i % 40), {dx(rng), dy(rng), 0}, 0xFF0000 + uint32_t(i % 40) * 0x100, 999, 0, -1,
                   vz::kDotUltrasoundLayer, 0, 0, 0);
}

// The goal tracks as a live map holds them: the 50,000 dots arrive a frame's few at a time
// at 100 frames a second, so a track window of kLiveWindow seconds holds every one of them
// and its oldest 2 s fade out. step() moves the path's clock on by one frame.
inline constexpr double kLiveFrame = 0.01, kLiveWindow = 126;
template <typename Step>
void add_live_goal_tracks(vz::tdrawitem_dotted_path& tracks, Step step, int count = 50000) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dx(-9.5, 9.5), dy(-5, 5);
  for (int i = 0; i < count; ++i) {
    tracks.add_dot(uint8_t(i % 40), {dx(rng), dy(rng), 0}, 0xFF0000 + uint32_t(i % 40) * 0x100, 999, 0, -1,
                   vz::kDotUltrasoundLayer, 0, 0, 0);
    if (i % frame_dots::kPerFrame == frame_dots::kPerFrame - 1) step();
  }
}

}  // namespace benchscene
