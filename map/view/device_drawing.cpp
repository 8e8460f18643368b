// The device item's part of the render pass: which items are drawn at all, the position
// the frame uses, the icon through the device painters, the per-submap positions of a
// mobile beacon and the timed marks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/util/colors.h"
#include "map/view/device_item.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"

namespace vz {

namespace {

constexpr color_t kDraggedGreen = 0x00FF00;
// A mobile beacon whose last current fix is older than this is not drawn.
constexpr double kStaleAfter = 8;
// Only the first seven per-submap positions are painted.
constexpr int kPaintedSubmapSlots = 7;
constexpr int kSubmapLabelRise = 24;
constexpr double kSmallScale = 65;
constexpr color_t kSingleBeaconLine = 0xFF0000;
// A device that drives a robot shows no labels from this robot display level, nothing from
// the next.
constexpr int32_t kRobotLabelsOff = 2, kRobotHidden = 3;

// Either condition lifts the start-up and age limits for mobile beacons in drawn_at_all.
bool capture_or_busy() { return busy_any() || gparams().stream_capture; }

}  // namespace

void tdrawitem_ultrasound_beacon_calc::prepare_frame(map_canvas& canvas) {
  visible_in_frame = true;
  if (!owner()) {
    visible_in_frame = false;
    return;
  }
  // The flag is cleared as the report is taken, so a reported position is applied once, and before
  // the drawn position is derived from it below.
  if (report_pending) {
    report_pending = false;
    set_map_position(reported_position);
  }
  // The drawn position follows the map position the updates give.
  if (!gliding) set_position(map_position());
  map_view_links& links = owner()->links();
  // The height goes to the floor filter as a whole number of thousandths: z = 1.25 gives 1250.
  // draw() repeats this test, so leaving here skips only the picture and the line.
  if (!links.floors->z_range_visible(int32_t(std::lround(map_position().z * 1000)))) return;
  // The beacons of a submap carried by a mobile beacon vanish with that beacon.
  map_device_state dev;
  if (links.devices->device_state(address(), dev) && !dev.rovik) {
    const int32_t carrier = links.submaps->attached_rovik_of(address());
    // A carrier of 0 means the submap is not attached. A carrier without an item on the map does
    // not hide its beacons.
    tdrawitem_ultrasound_beacon_calc* carrier_item = carrier != 0 ? owner()->find_device_item(carrier) : nullptr;
    if (carrier_item && carrier_item->position_hidden) {
      visible_in_frame = false;
      return;
    }
  }
  draw_pair_picture(canvas);
  draw_single_beacon_line(canvas);
}

void tdrawitem_ultrasound_beacon_calc::draw_single_beacon_line(map_canvas& canvas) {
  map_view_links& links = owner()->links();
  map_device_state dev;
  if (!links.devices->device_state(address(), dev) || !dev.beacon || !dev.active || dev.sleeping) return;
  const int32_t count = links.submap_links->link_count();
  for (int32_t i = 0; i < count; ++i) {
    map_submap_link s;
    // Only a visible link made of exactly one beacon gets a line, and the first one that lists
    // this address ends the search, so at most one line is drawn per beacon.
    if (!links.submap_links->link(i, s) || s.hidden || s.beacon_units != 1) continue;
    if (std::find(s.members.begin(), s.members.end(), address()) == s.members.end()) continue;
    // The direction is in hundredths of a degree and mirroring turns it round: 9000 gives 90
    // degrees, along +y, and 270 degrees, along -y, when mirrored.
    const double angle = (s.direction / 100.0 + (s.mirrored ? 180 : 0)) * std::numbers::pi / 180;
    const tvector_3d from = map_position();
    const tvector_3d to{from.x + s.line_length * std::cos(angle), from.y + s.line_length * std::sin(angle), from.z};
    canvas.line_at(from, to, kSingleBeaconLine, s.emphasis);
    return;
  }
}

// A chain of vetoes in which the first failing rule hides the item. A tarnex system lifts many of
// them, and its mobile beacons take the else branch below together with the stationary ones.
bool tdrawitem_ultrasound_beacon_calc::drawn_at_all(const map_device_state& dev) {
  map_view_links& links = owner()->links();
  const bool tarnex = links.draw_rules->tarnex_system();
  if (required_awake_address != 0) {
    map_device_state required;
    if (!links.devices->device_state(required_awake_address, required) || required.sleeping) return false;
  }
  if (!dev.active && !tarnex) return false;
  if (dev.rovik && !tarnex) {
    const double now = owner()->frame_time;
    if (!dev.init_confirmed && !capture_or_busy()) return false;
    if (!dev.ready || dev.no_connection || dev.answer_overdue) return false;
    // A zero update time means there is no age to judge. At frame time 100, a last update at 91 is
    // hidden, while one at 92 is exactly 8 old and still drawn.
    if (last_update_time != 0 && now - last_update_time > kStaleAfter && !capture_or_busy()) return false;
    if (!dev.imu_drawing && position_hidden && !gparams().stream_capture) {
      bool partner_shows = false;
      if (dev.pairing_mode != 0) {
        tdrawitem_ultrasound_beacon_calc* partner = owner()->find_device_item(dev.paired_address);
        // A hidden position does not remove one beacon of a pair while its partner shows; a
        // partner without an item counts as showing.
        partner_shows = !partner || !partner->position_hidden;
      }
      if (!partner_shows) return false;
    }
  } else {
    // On a tarnex system a stationary beacon is drawn even with its position hidden; a mobile one
    // is not.
    if (position_hidden && !(!dev.rovik && tarnex)) return false;
    if (!tarnex && !links.positions->beacon_in_any_submap(address())) return false;
  }
  if (dev.rovik && dev.sleeping && !links.draw_rules->show_sleeping_roviks()) return false;
  if (dev.robot) return false;
  // The key picks one bit of the mask: with mask 5 (binary 101), keys 0 and 2 are drawn and key 1
  // is not. Keys from 8 up are refused before the shift.
  if (dev.channel_mask_capable && !(key() < 8 && (dev.channel_mask >> key() & 1))) return false;
  // The submap filter, unless a stream or the modem's own map build decides what is shown.
  if (dev.beacon && !links.draw_rules->serial_stream_active() && !links.submaps->beacon_passes_filter(address()))
    return false;
  // Level 3 on either counter hides a mobile beacon unless it or its partner is under external
  // control, which is looked at only while pairing is on.
  if (dev.rovik && !tarnex && !busy_any() && (dev.first_fail_level == 3 || dev.second_fail_level == 3)) {
    bool external = false;
    if (dev.pairing_mode != 0) {
      map_device_state partner;
      external = dev.ext_ctrl_mode != 0 ||
                 (links.devices->device_state(dev.paired_address, partner) && partner.ext_ctrl_mode != 0);
    }
    if (!external) return false;
  }
  if (dev.controls_robot && links.draw_rules->robot_display_level() >= kRobotHidden) return false;
  return true;
}

void tdrawitem_ultrasound_beacon_calc::draw(map_canvas& canvas, int draw_mode) {
  trobot_map_view* view = owner();
  if (!view) return;
  map_view_links& links = view->links();
  const bool tarnex = links.draw_rules->tarnex_system();
  if (!links.floors->z_range_visible(int32_t(std::lround(map_position().z * 1000)))) return;
  if (!fresh && !tarnex) return;
  if (links.draw_rules->hidden_by_window(address())) return;
  const tvector_3d kept = map_position();
  body_corners.clear();
  // Zero in both x and y means there is no pair position. Otherwise it replaces x and y for the
  // drawing, while z stays the device's own.
  pair_position_set = pair_position.x != 0 || pair_position.y != 0;
  if (pair_position_set) set_map_position({pair_position.x, pair_position.y, kept.z});
  // Defaults that stand until draw_details picks the real colour and state.
  icon_colour = kColourRed;
  icon_state = 2;
  set_position(map_position());
  glide_step(view->frame_time);
  map_device_state dev;
  if (!links.devices->device_state(address(), dev) || dev.location_mode == 2) return;
  if (!drawn_at_all(dev)) return;
  if (!draw_details(canvas, draw_mode, dev)) return;
  if (dev.controls_robot && links.draw_rules->robot_display_level() >= kRobotLabelsOff) return;
  // draw_details sets labels_done when it has already put the labels at the target of a pending
  // move, so they are not drawn twice.
  if (!labels_done && !(dev.rovik && awaiting_first_poll)) draw_labels(canvas, draw_mode, dev);
  // True in interface mode 2 when role_flag and rovik agree, both set or both clear.
  admin_extras = get_interface_mode() == 2 && (dev.role_flag ? dev.rovik : !dev.rovik);
  set_map_position(kept);
  set_position(kept);
}

// Paints from the bottom up: pair or heading arrow, main icon, per-submap icons, then the dragged
// copy. False tells draw() to stop before the labels.
bool tdrawitem_ultrasound_beacon_calc::draw_details(map_canvas& canvas, int draw_mode, const map_device_state& dev) {
  map_view_links& links = owner()->links();
  const bool tarnex = links.draw_rules->tarnex_system();
  robot_mode_one = false;
  pair_drawn = false;
  if (!picture_drawn) {
    if (heading_valid) {
      pair_drawn = true;
      // A failed arrow ends the drawing only for a paired device that is not located against the
      // centre; others go on to their icon.
      if (!draw_heading_arrow(canvas, dev) && dev.pairing_mode != 0 && !dev.loc_against_center) return false;
    } else {
      draw_pair(canvas, dev);
    }
  }
  picture_drawn = false;
  if (dev.controls_robot && links.draw_rules->robot_display_level() >= kRobotLabelsOff) return false;

  paint_flags = 0;
  if (int32_t(quality) < links.positions->quality_threshold() &&
      (gparams().stream_capture || links.submaps->frozen()))
    paint_flags |= kPaintLowQuality;
  // The order is the priority: a failed position shows red even while highlighted, and the
  // device's own map colour comes last.
  if (position_flags & kStatusFailed) {
    icon_colour = kColourRed;
    icon_state = 2;
  } else if (coordinates_pack_state().highlight != 0) {
    icon_colour = kColourYellow;
    icon_state = 1;
  } else {
    icon_colour = dev.map_colour;
    icon_state = 0;
  }
  if (dev.rovik) paint_flags |= kPaintRovik;
  if (!dev.imu_state_ok) paint_flags |= kPaintImuNotOk;
  if (position_flags & kStatusBadPosition) paint_flags |= dev.rovik ? kPaintBadRovik : kPaintBadBeacon;
  if (!tarnex) {
    // Each fail level takes two bits, 0 to 3, in its own field. An external position counts as
    // level 3 whatever the device reports.
    const uint32_t first = external_position ? 3 : uint32_t(dev.first_fail_level & 3);
    paint_flags |= first << kPaintFirstFailShift;
    if (dev.rovik) paint_flags |= uint32_t(dev.second_fail_level & 3) << kPaintSecondFailShift;
  }
  if (position_flags & 0x10) paint_flags |= kPaintStatusBit4;
  drawn_in_frame = true;
  // Only level 2 fades. When both levels are 2 the first one's fade wins, because it is assigned
  // last. The zero start also clears the fade that the previous device left in the painters' state
  // below.
  label_dim_factor = 0;
  if (!tarnex) {
    if (dev.rovik && dev.second_fail_level == 2) label_dim_factor = dev.second_fail_fade;
    if ((external_position ? 3 : dev.first_fail_level) == 2) label_dim_factor = dev.first_fail_fade;
  }
  device_painters().state.icon_fade = label_dim_factor;
  if (canvas.transform.scale() <= kSmallScale) paint_flags |= kPaintSmallScale;
  labels_done = false;
  is_helper_beacon = dev.helper_beacon;
  hit_position = get_position();
  // A device that a pending drag or turn of submaps moves shows where it is going, with
  // its labels there.
  double pending_x = 0, pending_y = 0;
  // labels_done, set here, also keeps the icon from being painted again at the old place further
  // down. The hit position moves along, so it matches what is on screen.
  if (links.actions->pending_screen_point(address(), get_position(), pending_x, pending_y)) {
    const tvector_3d screen = canvas.transform.forward_point(get_position());
    label_anchor = canvas.transform.back_point({pending_x, pending_y, screen.z});
    labels_done = true;
    hit_position = label_anchor;
    paint_icon_at(canvas, label_anchor, 0, icon_colour, true);
    draw_labels(canvas, draw_mode, dev);
  }
  if (get_interface_mode() == 2) draw_admin_telemetry(canvas, draw_mode, dev);
  if (!labels_done) {
    // For a mobile beacon the device colour replaces even the red or yellow chosen above, though
    // icon_state keeps that choice. A non-zero override beats both.
    if (dev.rovik) icon_colour = dev.device_colour;
    if (icon_colour_override != 0) icon_colour = icon_colour_override;
    if (!(dev.rovik && awaiting_first_poll)) paint_icon_at(canvas, get_position(), 0, icon_colour, true);
  }
  if (links.draw_rules->triple_cases_on() || links.positions->submap_mode_on()) {
    const tvector_3d here = get_position();
    // paint_icon_at moves the item's position and reads paint_flags, so both are saved here and
    // put back after the loop.
    const uint32_t kept_flags = paint_flags;
    for (int i = 0; i < kPaintedSubmapSlots; ++i) {
      const tvector_3d& p = submap_positions[size_t(i)];
      if (p.x == 0 && p.y == 0) continue;
      paint_flags = kept_flags | kPaintSubmapMember;
      paint_icon_at(canvas, p, submap_slots[size_t(i)].submap, kColourOrange, false);
    }
    paint_flags = kept_flags;
    set_position(here);
  }
  if (links.actions->dragged_item(address(), key())) paint_icon_at(canvas, drag_position, 0, kDraggedGreen, false);
  set_position(map_position());
  return true;
}

// Moves the item to the point and leaves it there; callers that need the old position must restore
// it. Submap 0 paints the plain icon, any other value adds a caption and the device number.
void tdrawitem_ultrasound_beacon_calc::paint_icon_at(map_canvas& canvas, const tvector_3d& point, int32_t submap,
                                                     color_t colour, bool with_links) {
  trobot_map_view* view = owner();
  set_position(point);
  if (with_links) draw_submap_links(canvas, view->draw_mode);
  const pixel_point px = canvas.world_to_pixel(point);
  uint32_t flags = paint_flags;
  if (submap != 0) {
    // The number passed in is one above the one shown: 3 is captioned "Submap2", 24 pixels above
    // the point.
    label_line_text(canvas, view->draw_mode, px.x, px.y, 0, -kSubmapLabelRise, "Submap" + std::to_string(submap - 1),
                    0);
    flags |= kPaintSubmapMember;
  }
  tdraw_device_types& painters = device_painters();
  painters.paint_device(view->draw_mode, canvas, *this, view->links(), flags, colour, address(), false);
  icon_size = painters.state.beacon_icon_size;
  map_device_state dev;
  if (submap != 0 && view->links().devices->device_state(address(), dev))
    draw_device_number(canvas, view->draw_mode, px.x, px.y, dev);
}

// An expiry of 0 marks a free slot. Expired marks are freed here, during drawing, so no separate
// clean-up is needed for them.
void tdrawitem_ultrasound_beacon_calc::draw_timed_marks(map_canvas& canvas) {
  trobot_map_view* view = owner();
  if (!view) return;
  const double now = view->frame_time;
  const color_t background = view->links().window->background_colour();
  for (timed_mark& m : timed_marks) {
    if (m.expiry == 0) continue;
    if (now >= m.expiry) {
      m.expiry = 0;
      continue;
    }
    color_t colour = m.colour;
    const double left = m.expiry - now;
    // In the last unit of time the time left is itself the blend factor: 0.25 left gives 0.25.
    if (left < 1) colour = color_blend(colour, background, float(left));
    const tvector_3d a{m.x1, m.y1, 0}, b{m.x2, m.y2, 0};
    canvas.line_at(a, b, colour, m.line_width);
    const tvector_3d middle = vector_3d_scale(vector_3d_add(a, b), 0.5);
    const tvector_3d pa = canvas.transform.forward_point(a), pb = canvas.transform.forward_point(b);
    // The slope is judged on screen, not in map units. Ends at (100, 100) and (160, 130) differ by
    // 60 across and 30 down, so the mark is flat; an exact diagonal counts as steep.
    const bool flat = std::fabs(pb.y - pa.y) < std::fabs(pb.x - pa.x);
    struct place {
      int dx, dy, flags;
    };
    // Texts keep clear of the line: around a flat one two go above and one below, around a steep
    // one two end to its left and one begins to its right.
    const place flat_places[3] = {{0, -30, 0}, {0, -15, 0}, {0, 15, 0}};
    const place steep_places[3] = {{-10, 0, kTextEndsAtPoint}, {-10, 15, kTextEndsAtPoint}, {10, 0, kTextBeginsAtPoint}};
    for (int i = 0; i < 3; ++i) {
      if (m.texts[i].empty()) continue;
      const place& pl = flat ? flat_places[i] : steep_places[i];
      canvas.text_at_aligned(middle, m.texts[i], pl.dx, pl.dy, colour, pl.flags);
    }
  }
}

}  // namespace vz
