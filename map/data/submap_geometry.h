// What moving and turning submaps on the map needs of the map view, the device list and
// the modem, and the colours a submap is drawn in. The wiring plugs the program's; alone
// there is no view, no device and nothing is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/util/colors.h"
#include "base/util/vector_3d.h"

namespace vz {

class submap_moves_links {
 public:
  virtual ~submap_moves_links() = default;
  // ---- the map view ----
  virtual bool view_exists() = 0;
  // Screen pixels of the map panel to map metres and back.
  virtual tvector_3d screen_to_map(double x, double y) = 0;
  virtual tvector_3d map_to_screen(const tvector_3d& p) = 0;
  virtual double view_scale() = 0;  // pixels per metre
  virtual void set_item_position(uint8_t address, const tvector_3d& p) = 0;
  // The items of the marked addresses move by (dx, dy) metres.
  virtual void shift_items(const std::array<bool, 256>& marked, float dx, float dy) = 0;
  virtual bool all_floors_shown() = 0;
  virtual bool z_visible(int32_t z_mm) = 0;
  virtual void repaint() = 0;
  // ---- the device list ----
  // kNailFloorPlan and kNailEther bits of tsubmaps_list; 0 without a record.
  virtual int32_t nail_kinds(uint8_t address) = 0;
  // The device's ultrasound frequency in Hz; -1 without a record.
  virtual int32_t frequency_hz(uint8_t address) = 0;
  // ---- the modem ----
  // The selected submap's parameters to device 0.
  virtual void write_submap_params() = 0;
  // ---- the map window and the map build assistant (used by the beacon drag) ----
  virtual bool ctrl_held() = 0;
  virtual void show_notice(const std::string& text, int seconds, color_t colour, int size) = 0;
  // The map's message slot of the drags.
  virtual void post_drag_message(const std::string& text, int seconds, color_t colour) = 0;
  virtual bool assistant_running() = 0;
  virtual bool assistant_in_setup() = 0;
  virtual void assistant_set_beacon_position(uint8_t address, double x, double y) = 0;
  // The beacon alone to a map point, height kept (the coordinates dialog's apply).
  virtual void place_beacon(uint8_t address, double x, double y) = 0;
};

// Position packs of the modem wait this many device-list checks after a chain of submaps
// moved on the map (the modem still computes with the old submaps).
constexpr int32_t kChainMoveHoldChecks = 4;

// The plugged links; a neutral set until the wiring plugs the program's.
submap_moves_links*& submap_moves_link();

// Each of red, green and blue raised by 60, at most 255.
color_t submap_light_color(color_t c);
// The colour 80 lighter on a 0..255 lightness scale (white from 176 up).
color_t submap_fill_colour(color_t c);

}  // namespace vz
