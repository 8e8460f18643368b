#include "map/view/device_item.h"

#include "map/view/map_view.h"

namespace vz {

namespace {
constexpr color_t kBeaconColour = 0x008000;
constexpr color_t kRovikColour = 0xFF0000;
}  // namespace

tdrawitem_ultrasound_beacon_calc::tdrawitem_ultrasound_beacon_calc(trobot_map_view* owner, int32_t address,
                                                                   uint8_t key, int32_t order_index)
    : tdrawitem_map_object(owner, {}, kNoHeading), order_index(order_index), address_(address), key_(key) {}

void tdrawitem_ultrasound_beacon_calc::set_map_position(const tvector_3d& p) {
  if (owner()) {
    std::lock_guard lock(owner()->position_lock);
    map_position_ = p;
  } else {
    map_position_ = p;
  }
}

tvector_3d tdrawitem_ultrasound_beacon_calc::map_position() const {
  if (owner()) {
    std::lock_guard lock(owner()->position_lock);
    return map_position_;
  }
  return map_position_;
}

void tdrawitem_ultrasound_beacon_calc::prepare_frame(map_canvas& canvas) {
  visible_in_frame = false;
  if (position_hidden || !owner()) return;
  map_device_state state;
  if (!owner()->links().devices->device_state(address_, state) || !state.active) return;
  const pixel_point p = canvas.world_to_pixel(shown_position());
  const int r = kDiscRadius;
  visible_in_frame = p.x >= -r && p.y >= -r && p.x <= canvas.panel_width + r && p.y <= canvas.panel_height + r;
}

void tdrawitem_ultrasound_beacon_calc::draw(map_canvas& canvas, int draw_mode) {
  if (draw_mode != 0) return;
  canvas.disc_outlined_at(shown_position(), double(kDiscRadius) / canvas.transform.scale(),
                          is_rovik ? kRovikColour : kBeaconColour, true);
  drawn_in_frame = true;
}

void tdrawitem_ultrasound_beacon_calc::mouse_down(int x, int y, int button, bool& taken) {
  taken = false;
  if (button != kLeftButton || !visible_in_frame || !owner()) return;
  const tvector_3d s = owner()->transform().forward_point(shown_position());
  const double dx = x - s.x, dy = y - s.y;
  taken = dx * dx + dy * dy <= double(kDiscRadius * kDiscRadius);
}

}  // namespace vz
