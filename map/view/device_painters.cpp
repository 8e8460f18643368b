/*
 * Turns a device's record into an icon on the map. paint_device reads the record by address,
 * translates its state into flags and a colour, and passes them to the first painter registered
 * for the type code, or to the default one. Painters divide pixel sizes by the map scale, so icons
 * keep their size on screen while being drawn in metres. They also leave the icon's size and
 * colour in a state shared by the whole table, which the labels read afterwards, so an icon has to
 * be painted before its labels.
 */
#include "map/view/device_painters.h"

#include <cmath>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "map/view/polled_positions.h"

namespace vz {

namespace {

// Colour words are 0x00BBGGRR, so 0x0040FF is red 255 with green 64, and 0xFF9000 is blue 255 with
// green 144.
constexpr color_t kMagenta = 0xFF00FF;
constexpr color_t kOrange = 0x0040FF;
constexpr color_t kSkyBlue = 0xFF9000;

// A device type code the robot painter paints in place of an externally controlled
// mobile beacon.
constexpr int32_t kRobotIconCode = 12;

}  // namespace

// At 10.2 s the count is 20, phase 0; at 10.7 s it is 21, phase 1. Icons share this phase and
// blink together.
int blink_half_second() { return int(int64_t(std::floor(mono_now() * 2)) & 1); }

// ---- Beacon painter ----

double tdraw_device_beacon::icon_size(double scale, int32_t beacons_view) {
  // 0.26 * 128 is 33.28 pixels, turned into metres: at 100 pixels per metre the icon is 0.3328 m
  // wide. The scale must not be zero.
  const double s = 0.26 * 128 / scale;
  return beacons_view > 4 ? s / 2 : s;
}

void tdraw_device_beacon::paint(int mode, device_paint_request& r, uint32_t flags, color_t colour,
                                bool use_state_colour, device_paint_state& state) {
  if (mode != 0) return;
  const double scale = r.canvas.transform.scale();
  const double s = icon_size(scale, r.beacons_view), h = s / 2;
  // Stored before the early returns, so the size is current for grey and magenta discs too.
  state.beacon_icon_size = s;
  const bool details = r.beacons_view < 5 && !(flags & kPaintControlsRobot);
  // The order of these tests is the priority: a code without a painter shows grey even when the
  // pack mark is set, and the pack mark hides the device's normal icon.
  if (flags & kPaintNoPainter) {
    r.item.circle_rel(r.canvas, 0, 0, h, kColourGrey, true);
    state.last_icon_colour = kColourGrey;
    return;
  }
  if (flags & kPaintPackMark) {
    r.item.circle_rel(r.canvas, 0, 0, h, kMagenta, true);
    state.last_icon_colour = kMagenta;
    return;
  }
  if (flags & kPaintRovik)
    paint_rovik(r, flags, colour, use_state_colour, s, details, state);
  else
    paint_stationary(r, flags, colour, s, details, state);
}

// Sleeping wins over blinking. Either one reduces the icon to an outline and returns, so the
// reference square and the nailed marks are absent then. A blinking outline keeps the caller's
// colour and a sleeping one is grey.
void tdraw_device_beacon::paint_stationary(device_paint_request& r, uint32_t flags, color_t colour, double s,
                                           bool details, device_paint_state& state) {
  const double h = s / 2;
  bool on = true;
  if (flags & kPaintSleeping) {
    colour = kColourGrey;
    on = false;
  } else if ((flags & kPaintBlinking) && blink_half_second() == 0) {
    on = false;
  }
  tdrawitem_map_object& item = r.item;
  map_canvas& c = r.canvas;
  if (!on) {
    item.circle_rel(c, 0, 0, h, colour, false);
    state.last_icon_colour = colour;
    return;
  }
  if (flags & kPaintReference) {
    if (details) {
      item.filled_rect_rel(c, -h, -h, h, h, colour);
      item.filled_rect_rel(c, -0.35 * s, -0.35 * s, 0.35 * s, 0.35 * s, kColourPurple);
    } else {
      item.filled_rect_rel(c, -h, -h, h, h, kColourPurple);
    }
  } else if (flags & kPaintAttachedSubmap) {
    item.ring_disc_rel(c, 0, 0, h, colour, colour);
  } else if (details) {
    item.ring_disc_rel(c, 0, 0, h, colour, kColourGreen);
  } else {
    item.circle_rel(c, 0, 0, h, kColourGreen, true);
  }
  state.last_icon_colour = kColourGreen;
  // An upright cross for the floorplan, a diagonal one for the other kind. With both flags set,
  // the upright cross is drawn.
  if (flags & kPaintNailedFloorplan) {
    item.line_rel(c, -h, 0, h, 0, kColourBlack, 2);
    item.line_rel(c, 0, -h, 0, h, kColourBlack, 2);
  } else if (flags & kPaintNailedEther) {
    item.line_rel(c, -s / 4, s / 4, s / 4, -s / 4, kColourBlack, 2);
    item.line_rel(c, -s / 4, -s / 4, s / 4, s / 4, kColourBlack, 2);
  }
}

// Settles the look in layers, later ones overriding earlier ones, and draws only afterwards, so
// the order of the blocks matters. Despite its name, filled selects the hollow forms: a ring
// around the background or a custom centre, or a bare outline. When it is false the icon is a
// solid disc or a ring with a coloured centre.
void tdraw_device_beacon::paint_rovik(device_paint_request& r, uint32_t flags, color_t colour, bool use_state_colour,
                                      double s, bool details, device_paint_state& state) {
  const double h = s / 2, d = 0.03 * 128 / r.canvas.transform.scale();
  tdrawitem_map_object& item = r.item;
  map_canvas& c = r.canvas;
  const map_device_state& dev = r.device;
  bool filled = false;
  bool has_custom = false;
  color_t custom = 0;
  color_t icon = colour;
  const color_t caller = colour;
  if (flags & kPaintTarnex) details = false;
  const bool sleeping = flags & kPaintSleeping;
  // Each field is two bits wide: 0 is no failure, 2 blinks, the other values show steadily. Flags
  // of 0x40 shifted by 5 give 2, a blinking first failure. The first failure hides the second.
  const int first_fail = int(flags >> kPaintFirstFailShift & 3), second_fail = int(flags >> kPaintSecondFailShift & 3);
  if (sleeping) {
    icon = kColourGrey;
    filled = true;
  } else if (first_fail != 0) {
    filled = true;
    has_custom = true;
    custom = first_fail == 2 && blink_half_second() == 0 ? r.background : kColourBlue;
  } else if (second_fail != 0) {
    filled = true;
    use_state_colour = true;
    if (second_fail == 2 && blink_half_second() == 0) icon = kColourOrange;
  }
  // Fading comes before the bad, low quality and submap colours, which replace icon outright and
  // so stay at full strength.
  if (!sleeping && state.icon_fade > 0) icon = color_blend(r.background, icon, state.icon_fade);
  if (filled) {
    use_state_colour = true;
  } else if (flags & kPaintBadRovik) {
    use_state_colour = true;
    icon = 0x0000FF;
  } else if (flags & kPaintLowQuality) {
    use_state_colour = true;
    icon = kColourOrange;
  }
  // Membership overrides the failure looks above, but sleeping has to be put back, or a sleeping
  // member would show orange.
  if (flags & kPaintSubmapMember) {
    filled = false;
    use_state_colour = true;
    icon = kOrange;
    if (sleeping) icon = kColourGrey, filled = true;
  }
  // Clearing both filled and details leads to the plain outlined disc below, even for a sleeping
  // device, which is then solid grey.
  if (flags & kPaintSecondary) {
    filled = false;
    use_state_colour = true;
    details = false;
  }
  color_t caller_colour = caller;
  const bool pen = dev.imu_drawing;
  const bool external = dev.ext_ctrl_mode == 1;
  // Both candidate colours are set, so the marker colour is drawn whatever use_state_colour says.
  if (external) {
    details = false;
    icon = caller_colour = dev.marker_colour;
  }
  const color_t drawn = use_state_colour ? icon : caller_colour;
  state.last_icon_colour = drawn;
  if (pen) {
    if (dev.imu_draw_mode == 2) {
      // The radius is real centimetres, so this circle grows with zoom, unlike the icons. 0.705 is
      // just under the cosine of 45 degrees, which ends the cross just inside the circle: 50 cm
      // gives e = 0.5 and k = 0.3525.
      const double e = dev.imu_erase_rad_cm / 100.0, k = 0.705 * e;
      item.circle_rel(c, 0, 0, e, kColourBlack, false);
      item.line_rel(c, -k, -k, k, k, kColourBlack, 1);
      item.line_rel(c, -k, k, k, -k, kColourBlack, 1);
    } else {
      const double p = dev.imu_draw_rad_cm / 100.0;
      item.circle_rel(c, 0, 0, p, kSkyBlue, false);
      item.circle_rel(c, 0, 0, p / 2, dev.imu_draw_mode == 1 ? r.background : kSkyBlue, true);
    }
    return;
  }
  if (!external) {
    // Four ticks point outwards on the axes and four run inwards from the corners of the enclosing
    // square. At full size h is 16.64 pixels and d 3.84, so a corner tick ends at 12.8 on both
    // axes, about 18.1 from the centre and still outside the disc.
    for (int sign : {-1, 1}) {
      item.line_rel(c, sign * h, 0, sign * (h + d), 0, kColourBlack, 1);
      item.line_rel(c, 0, sign * h, 0, sign * (h + d), kColourBlack, 1);
      for (int sy : {-1, 1})
        item.line_rel(c, sign * h, sy * h, sign * (h - d), sy * (h - d), kColourBlack, 1);
    }
  }
  if (!filled && details) {
    if (flags & kPaintSubmapMember) {
      item.ring_disc_rel(c, 0, 0, h, drawn, kOrange);
      state.last_icon_colour = kOrange;
      return;
    }
    // Written even when the flags are clear, so that values set for another device do not carry
    // over to this ring.
    c.ring_disc_black_left = flags & kPaintBlackLeft;
    c.ring_disc_black_right = flags & kPaintBlackRight;
    if (flags & kPaintPairedHeading) {
      const double a = state.paired_heading * std::numbers::pi / 180;
      // The setting counts in icon diameters beyond the first: 1 gives a line two diameters long
      // from the centre. It is drawn before the ring, which then covers its start.
      const double len = s * (1 + double(gparams().angle_arrow_length));
      item.line_rel(c, 0, 0, len * std::cos(a), len * std::sin(a), drawn, std::max(1, int(gparams().angle_arrow_thickness)));
    }
    item.ring_disc_rel(c, 0, 0, h, drawn, kColourBlue);
    // The number is written over the centre, so the centre's colour is recorded, not the rim's.
    state.last_icon_colour = kColourBlue;
  } else if (!filled) {
    item.disc_outlined_rel(c, 0, 0, h, drawn, true);
    if (flags & kPaintTwoColour) item.half_disc_rel(c, 0, 0, h, state.second_icon_colour, true);
  } else if (details) {
    const color_t inner = has_custom ? custom : r.background;
    item.ring_disc_rel(c, 0, 0, h, drawn, inner);
    state.last_icon_colour = inner;
  } else {
    item.circle_rel(c, 0, 0, h, drawn, false);
  }
}

// ---- Robot painter ----

void tdraw_device_robot::paint(int mode, device_paint_request& r, uint32_t, color_t colour, bool,
                               device_paint_state& state) {
  if (mode != 0) return;
  // The icon is 32 pixels wide and step is an eighth of a pixel. Flags are ignored, so sleeping or
  // blinking does not change this shape.
  const double S = 0.25 * 128 / r.canvas.transform.scale(), h = S / 2, step = S / 256;
  tdrawitem_map_object& item = r.item;
  map_canvas& c = r.canvas;
  // The body from -h to 0.6 h filled by lines of both directions, then the three edges.
  item.filled_rect_rel(c, -h, -h, 0.6 * h, h, colour);
  // With h at 16 pixels the body ends at 9.6 while the right edge stands at 16, leaving a gap
  // between them.
  for (double e : {-h, -h + step}) item.line_rel(c, -h, e, h, e, colour, 1);
  for (double e : {h, h - step}) item.line_rel(c, -h, e, h, e, colour, 1);
  for (double e : {h, h - step}) item.line_rel(c, e, -h, e, h, colour, 1);
  state.last_icon_colour = colour;
}

// ---- The table ----

tdraw_device_types::tdraw_device_types() : default_(std::make_unique<tdraw_device_beacon>(-1)) {
  for (int32_t code : {42, 43, 56, 57, 44, 45, 58, 59, 32, 41, 22, 23, 30, 31, 36, 37, 52, 53})
    add_painter(std::make_unique<tdraw_device_beacon>(code));
  // This painter draws nothing. Without an entry the code would fall to the default painter and
  // show a grey disc.
  add_painter(std::make_unique<tdraw_device_none>(47));
  // Code 12 must stay in this list, since paint_device switches externally controlled devices to
  // it.
  for (int32_t code : {49, 50, 55, 12, 10, 38, 39}) add_painter(std::make_unique<tdraw_device_robot>(code));
}

// The table takes ownership. Lookups stop at the first match, so a second painter for the same
// code is not reached.
void tdraw_device_types::add_painter(std::unique_ptr<tdraw_device_type> painter) {
  painters_.push_back(std::move(painter));
}

tdraw_device_type& tdraw_device_types::painter_of(int32_t code) {
  for (const auto& p : painters_)
    if (p->code == code) return *p;
  return *default_;
}

// With a payload address of 5, device 5 gets the heading, 6 and 7 read next_states 0 and 1, and 8
// gets no flags. A status of 1 blackens the right half. paired_heading is written only for the
// payload's own address.
uint32_t two_microphone_flags(map_heading_source& source, int32_t address, double& paired_heading) {
  map_heading_payload h;
  if (!source.heading_payload(h)) return 0;
  if (address == h.address) {
    paired_heading = h.heading_deg;
    return kPaintPairedHeading;
  }
  const int32_t next = address - h.address - 1;
  if (next < 0 || next > 1) return 0;
  const uint8_t status = h.next_states[size_t(next)];
  return ((status & 1) ? 0 : kPaintBlackLeft) | ((status & 2) ? 0 : kPaintBlackRight);
}

void tdraw_device_types::paint_device(int mode, map_canvas& canvas, tdrawitem_map_object& item, map_view_links& links,
                                      uint32_t flags, color_t colour, int32_t address, bool use_state_colour) {
  if (mode != 0) return;
  map_device_state dev;
  if (!links.devices->device_state(address, dev)) return;
  if (address == 0 && !dev.robot) return;
  int32_t code = dev.type_code;
  if (dev.rovik && dev.ext_ctrl_mode == 1 && dev.pairing_mode == 0) {
    item.set_angle(dev.rotation_deg);
    colour = dev.device_colour;
    // At 360 degrees or more the code is kept, so the device's own painter draws it in the device
    // colour.
    if (dev.rotation_deg < 360) code = kRobotIconCode;
  }
  if (dev.beacon && links.submaps->attached_rovik_of(address) != 0) {
    flags |= kPaintAttachedSubmap;
    colour = kColourBlue;
  }
  if (dev.sleeping) flags |= kPaintSleeping;
  if (pack_mark_shown(address, mono_now())) flags |= kPaintPackMark;
  if (dev.reference_beacon) flags |= kPaintReference;
  if (dev.nailed_to_floorplan) flags |= kPaintNailedFloorplan;
  if (dev.nailed_to_ether) flags |= kPaintNailedEther;
  // Comes after the attached submap test, so the robot's colour wins over blue.
  if (dev.controls_robot) {
    flags |= kPaintControlsRobot;
    colour = dev.robot_colour;
  }
  if (dev.blinking && !busy_any()) flags |= kPaintBlinking;
  if (links.draw_rules->tarnex_system()) flags |= kPaintTarnex;
  flags |= two_microphone_flags(*links.heading, address, state.paired_heading);
  // Holds references to the local record and the caller's canvas and item, so a painter must not
  // keep it after paint returns.
  device_paint_request request{canvas, item, dev, links.window->background_colour(), gparams().beacons_view_mode};
  tdraw_device_type* painter = nullptr;
  // Searched here and not through painter_of, which returns the default painter without telling
  // that nothing matched.
  for (const auto& p : painters_)
    if (p->code == code) {
      painter = p.get();
      break;
    }
  if (!painter) {
    painter = default_.get();
    flags |= kPaintNoPainter;
  }
  painter->paint(mode, request, flags, colour, use_state_colour, state);
}

tdraw_device_types& device_painters() {
  static tdraw_device_types painters;
  return painters;
}

}  // namespace vz
