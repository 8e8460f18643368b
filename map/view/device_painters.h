// The device icons: one painter per kind of device, chosen by the device-type code through
// one table. An item asks the table to paint the icon of a device address at the item's
// position; the table adds the state flags of the device record (sleeping, nailed, blinking,
// controlling a robot) and hands the icon to the painter of the type code, or to the default
// painter, which paints a grey disc for a code it does not know. Icons keep their size in
// pixels at every zoom.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/engine/map_object.h"
#include "map/view/map_view_links.h"

namespace vz {

// Paint flags: the caller's bits, then the ones paint_device adds.
inline constexpr uint32_t kPaintMainRobot = 0x1;
inline constexpr uint32_t kPaintRovik = 0x2;
inline constexpr uint32_t kPaintImuNotOk = 0x4;
inline constexpr uint32_t kPaintSmallScale = 0x8;
inline constexpr uint32_t kPaintBadBeacon = 0x10;
inline constexpr uint32_t kPaintFirstFailShift = 5;   // 2 bits
inline constexpr uint32_t kPaintSecondFailShift = 7;  // 2 bits
inline constexpr uint32_t kPaintStatusBit4 = 0x200;
inline constexpr uint32_t kPaintLowQuality = 0x400;
inline constexpr uint32_t kPaintBadRovik = 0x800;
inline constexpr uint32_t kPaintSleeping = 0x1000;
inline constexpr uint32_t kPaintSubmapMember = 0x4000;
inline constexpr uint32_t kPaintNailedFloorplan = 0x8000;
inline constexpr uint32_t kPaintNailedEther = 0x10000;
inline constexpr uint32_t kPaintBlinking = 0x20000;
inline constexpr uint32_t kPaintBlackLeft = 0x40000;
inline constexpr uint32_t kPaintBlackRight = 0x80000;
inline constexpr uint32_t kPaintPairedHeading = 0x100000;
inline constexpr uint32_t kPaintNoPainter = 0x200000;
inline constexpr uint32_t kPaintPackMark = 0x400000;
inline constexpr uint32_t kPaintControlsRobot = 0x800000;
inline constexpr uint32_t kPaintTarnex = 0x1000000;
inline constexpr uint32_t kPaintSecondary = 0x2000000;
inline constexpr uint32_t kPaintTwoColour = 0x4000000;
inline constexpr uint32_t kPaintReference = 0x8000000;
inline constexpr uint32_t kPaintAttachedSubmap = 0x10000000;

// What the last paint leaves for the labels and the heading arrow.
struct device_paint_state {
  double beacon_icon_size = 0;  // metres: the beacon icon's diameter
  color_t last_icon_colour = 0;
  color_t second_icon_colour = 0;
  float icon_fade = 0;
  double paired_heading = 0;
};

// What a painter needs besides the item: the canvas, the device's state and the map's
// background.
struct device_paint_request {
  map_canvas& canvas;
  tdrawitem_map_object& item;
  const map_device_state& device;
  color_t background = 0xFFFFFF;
  int32_t beacons_view = 0;  // the "Beacons view" value
};

// The two-microphone status the main stream processor's heading payload gives a device:
// the payload's own address gets the heading flag (and the heading), the next two
// addresses blacken the halves whose microphones are not valid.
uint32_t two_microphone_flags(map_heading_source& source, int32_t address, double& paired_heading);

class tdraw_device_type {
 public:
  explicit tdraw_device_type(int32_t code) : code(code) {}
  virtual ~tdraw_device_type() = default;
  // Mode 0 paints; other modes paint nothing.
  virtual void paint(int mode, device_paint_request& r, uint32_t flags, color_t colour, bool use_state_colour,
                     device_paint_state& state) {}
  int32_t code;  // -1: the default painter
};

class tdraw_device_beacon : public tdraw_device_type {
 public:
  using tdraw_device_type::tdraw_device_type;
  // The icon's diameter in metres at a scale (pixels per metre), halved in the small view.
  static double icon_size(double scale, int32_t beacons_view);
  void paint(int mode, device_paint_request& r, uint32_t flags, color_t colour, bool use_state_colour,
             device_paint_state& state) override;

 private:
  void paint_stationary(device_paint_request& r, uint32_t flags, color_t colour, double s, bool details,
                        device_paint_state& state);
  void paint_rovik(device_paint_request& r, uint32_t flags, color_t colour, bool use_state_colour, double s,
                   bool details, device_paint_state& state);
};

class tdraw_device_robot : public tdraw_device_type {
 public:
  using tdraw_device_type::tdraw_device_type;
  void paint(int mode, device_paint_request& r, uint32_t flags, color_t colour, bool use_state_colour,
             device_paint_state& state) override;
};

class tdraw_device_none : public tdraw_device_type {
 public:
  using tdraw_device_type::tdraw_device_type;
};

class tdraw_device_types {
 public:
  // The default painter and the table's painters, in table order.
  tdraw_device_types();
  void add_painter(std::unique_ptr<tdraw_device_type> painter);
  // Paints the icon of the address at the item; nothing for an address the device list
  // does not hold, for a unit at address 0 that is not a robot, or in a mode other than 0.
  void paint_device(int mode, map_canvas& canvas, tdrawitem_map_object& item, map_view_links& links, uint32_t flags,
                    color_t colour, int32_t address, bool use_state_colour);
  // The painter of a type code, the default one when the table has none.
  tdraw_device_type& painter_of(int32_t code);

  device_paint_state state;

 private:
  std::unique_ptr<tdraw_device_type> default_;
  std::vector<std::unique_ptr<tdraw_device_type>> painters_;
};

// The program's painters, made on first use.
tdraw_device_types& device_painters();

// 0 or 1: the icons' blink phase, one change per half second.
int blink_half_second();

}  // namespace vz
