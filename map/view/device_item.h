// One device on the map: its address and second key, its map position (written by the
// position updates under the map view's position lock) and the per-frame flags the render
// pass and the minimap read. Its picture is a plain disc until the device painters draw it.
#pragma once

#include <cstdint>

#include "map/engine/map_object.h"

namespace vz {

class tdrawitem_ultrasound_beacon_calc : public tdrawitem_map_object {
 public:
  tdrawitem_ultrasound_beacon_calc(trobot_map_view* owner, int32_t address, uint8_t key, int32_t order_index);

  int32_t address() const { return address_; }
  uint8_t key() const { return key_; }

  // The map position as the position updates give it, under the view's position lock.
  void set_map_position(const tvector_3d& p);
  tvector_3d map_position() const;
  // Where the item is drawn in this frame.
  tvector_3d shown_position() const { return get_position(); }

  // Before the frame's draw: visible_in_frame when the device exists, is active, its
  // position is not hidden and it projects onto the panel.
  virtual void prepare_frame(map_canvas& canvas);
  void draw(map_canvas& canvas, int draw_mode) override;
  virtual void draw_timed_marks(map_canvas&) {}
  // A left press on the drawn disc.
  void mouse_down(int x, int y, int button, bool& taken) override;

  int32_t order_index = 0;
  int32_t colour_status = 0;  // 2: not shown by the centring
  bool is_rovik = false;
  bool position_hidden = false;
  bool fresh = false;
  bool drawn_in_frame = false;
  bool visible_in_frame = false;
  tvector_3d pair_position;
  // Where a drag of the map tools has taken the item.
  tvector_3d drag_position;

  // Radius of the plain disc in pixels.
  static constexpr int kDiscRadius = 10;

 private:
  int32_t address_;
  uint8_t key_;
  tvector_3d map_position_;
};

}  // namespace vz
