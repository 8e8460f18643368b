// What a mobile beacon draws for its heading and its pairing: the heading arrow with its
// waiting spinner, the base line of two paired beacons with the body of the vehicle they
// ride on, and a picture stretched between them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "map/engine/pixel_round.h"
#include "map/view/device_item.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr color_t kArrowOrange = 0x0080FF;
constexpr color_t kSpinner = 0x00A0FF;
// The skipped colour of a rendered picture besides its own transparent one.
constexpr color_t kPictureKey = 0xFEFFFC;
// Cosine and sine of 0.32 radian, about 18.3 degrees. Their squares add up to 1, so a wing keeps
// its length when turned; change them only as a pair.
constexpr double kWingCos = 0.9492354180824408, kWingSin = 0.31456656061611776;
// The pair's direction is found by dividing by its distance, so beacons closer than this have no
// usable direction and their pair is not drawn.
constexpr double kPairMinDistance = 0.001;
// A range sensor: five rays 5.4 degrees apart from -13.5 degrees about its direction, its
// reading written at the end of the third; readings above this are far (blue), nearer red.
constexpr double kFarReadingMm = 1499;
constexpr int kSensorRays = 5;
constexpr int kLabelledRay = 2;
constexpr double kFirstRayDeg = -13.5, kRayStepDeg = 5.4;
// A ray ending further out than this (pixels, either axis) ends the sensor's drawing.
constexpr double kRayLimitPx = 5000;
constexpr double kSensorMarkerSize = 0.06;  // x 128 / scale metres
constexpr double kWheelTextAlong = 0.4;

tvector_3d along(const tvector_3d& p, double ux, double uy, double k) { return {p.x + ux * k, p.y + uy * k, p.z}; }

}  // namespace

// A quaternion whose length is zero or not finite cannot be normalised; it marks the heading
// invalid and leaves the old value in place. Otherwise a normalised copy gives the yaw in radians,
// which is passed on in degrees.
void tdrawitem_ultrasound_beacon_calc::set_heading_from_quaternion(const tquaternion& q, bool show) {
  const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!std::isfinite(norm) || norm == 0) {
    heading_valid = false;
    return;
  }
  tquaternion n = q;
  quaternion_normalize(n);
  quaternion_to_euler(n);
  set_heading(float(n.yaw / kDeg), show);
}

// Gives 0 before a heading has come, 1 while waiting, 2 for a fresh heading and 3 for a stale one.
// A positive nose_after_motion_mps also means waiting until the beacon has moved. With a limit of
// 5 seconds an age of 4.9 gives 2 and an age of 5 gives 3. The owner's frame time is preferred, so
// beacons drawn in one frame are aged against the same instant.
int tdrawitem_ultrasound_beacon_calc::heading_state() const {
  if (heading_time == 0) return 0;
  if (heading_waiting || (gparams().nose_after_motion_mps > 0 && !moved)) return 1;
  const double now = owner() ? owner()->frame_time : mono_now();
  return now - heading_time < double(gparams().nose_stale_after_s) ? 2 : 3;
}

// Returns the partner only to the beacon that comes first in drawing order, so the two ends do not
// both draw the pair. The partner must be known, active and itself a rovik, and have an item in
// the view. partner_state is written only on success.
tdrawitem_ultrasound_beacon_calc* tdrawitem_ultrasound_beacon_calc::pair_partner(const map_device_state& dev,
                                                                                 map_device_state* partner_state) {
  if (!owner() || !dev.rovik || dev.pairing_mode != 1) return nullptr;
  map_device_state partner;
  if (!owner()->links().devices->device_state(dev.paired_address, partner) || !partner.rovik || !partner.active)
    return nullptr;
  tdrawitem_ultrasound_beacon_calc* item = owner()->find_device_item_by_key(int64_t(dev.paired_address));
  if (!item || item->order_index < order_index) return nullptr;
  if (partner_state) *partner_state = partner;
  return item;
}

void tdrawitem_ultrasound_beacon_calc::draw_pair_picture(map_canvas& canvas) {
  map_device_state dev;
  if (!owner()->links().devices->device_state(address(), dev)) return;
  tdrawitem_ultrasound_beacon_calc* partner = pair_partner(dev);
  if (!partner) return;
  const tvector_3d here = get_position(), there = partner->map_position();
  const double dx = there.x - here.x, dy = there.y - here.y, e = std::hypot(dx, dy);
  if (e < kPairMinDistance) return;
  const double ux = dx / e, uy = dy / e;
  // The arc cosine covers 0 to 180 degrees, and a negative uy mirrors it into the other half: a
  // partner straight along negative y gives 90, then 270. The clamp keeps a rounding excess over 1
  // from producing NaN.
  double angle = std::acos(std::clamp(ux, -1.0, 1.0)) / kDeg;
  if (uy < 0) angle = 360 - angle;
  const double scale = canvas.transform.scale();
  double length = e * scale;
  map_rovik_picture* picture = owner()->links().rovik_pictures->picture_of(address());
  if (!picture) return;
  tvector_3d place = here;
  const double w = picture->anchor_length();
  // The picture cannot be narrower than w pixels, so both ends move out equally from the middle.
  // At 50 pixels per metre a pair 1 m apart covers 50 pixels; a w of 80 gives h = 0.8 and ends 1.6
  // m apart, which is 80 pixels again.
  if (w > 0 && length < w) {
    // The pair spreads to the picture's width for this frame.
    const double h = w / scale / 2;
    const tvector_3d middle{(here.x + there.x) / 2, (here.y + there.y) / 2, here.z};
    partner->pair_position = along(middle, ux, uy, h);
    pair_position = along(middle, ux, uy, -h);
    place = pair_position;
    length = w;
  }
  rovik_picture_grid grid;
  picture->render(angle, length, canvas.transform.plane_angle(), grid);
  // The grid's left and top are offsets from this pixel, so it is taken from place after any
  // spreading, not from the beacon's own point.
  const pixel_point p = canvas.world_to_pixel(place);
  const color_t transparent = picture->transparent_colour();
  const int32_t opacity = picture->opacity();
  for (int32_t j = 0; j < grid.height; ++j)
    for (int32_t i = 0; i < grid.width; ++i) {
      const size_t k = size_t(j) * size_t(grid.width) + size_t(i);
      if (k >= grid.cells.size()) break;
      color_t c = grid.cells[k];
      if (c == transparent || c == kPictureKey) continue;
      const int x = p.x + grid.left + i, y = p.y + grid.top + j;
      if (x < 0 || y < 0 || x >= canvas.buf.width() || y >= canvas.buf.height()) continue;
      // Opacity 0 skips the blending and plots the picture's colour as it is; other values are
      // percentages, 40 giving a share of 0.4.
      if (opacity != 0) {
        const pixel_t under = canvas.buf.get_pixel(x, y);
        const color_t beneath = rgb_color(uint8_t(under >> 16), uint8_t(under >> 8), uint8_t(under));
        c = color_blend(beneath, c, float(opacity) / 100);
      }
      canvas.buf.plot(x, y, color_to_dib(c));
    }
  picture_drawn = true;
}

// The result tells whether the heading has been dealt with, not whether something was drawn: a
// stale heading that is kept hidden also gives true. A beacon in a pairing mode gets an arrow only
// with loc_against_center set.
bool tdrawitem_ultrasound_beacon_calc::draw_heading_arrow(map_canvas& canvas, const map_device_state& dev) {
  if (!owner() || !dev.rovik) return false;
  if (dev.pairing_mode != 0 && !dev.loc_against_center) return false;
  // Comes before the state and the heading are read, so both are taken after this frame's step.
  heading_step(owner()->frame_time);
  const int state = heading_state();
  const double scale = canvas.transform.scale();
  double s = device_painters().state.beacon_icon_size;
  // A stored icon size of zero or less means none is set, and the size is worked out from the zoom
  // and the view mode.
  if (s <= 0) s = tdraw_device_beacon::icon_size(scale, gparams().beacons_view_mode);
  const tvector_3d p = get_position();
  if (state == 1) {
    // The waiting spinner: spokes flicker in a pattern that only the time decides.
    const double day_seconds = std::fmod(mono_now(), 86400.0);
    // The step number changes 6.5 times a second, and the pattern stays the same between changes
    // however often the map is repainted.
    const int64_t k = int64_t(std::floor(day_seconds * 6.5));
    const double shift = 128 / scale * 0.03 * 0.6;
    for (int i = 0; i < 8; ++i) {
      const int64_t r = k * 7919 + int64_t(i) * 104729 + (k / 8) * 31;
      // Remainders 0 to 6 of 13 are drawn. For k = 0 the eight spokes give 0 to 7, so only the
      // last is missing; for k = 3 they start at 6, and just the first and the last are drawn.
      if (r % 13 > 6) continue;
      const double c = std::cos(i * 45 * kDeg), sn = std::sin(i * 45 * kDeg);
      const tvector_3d a = along(p, c, sn, 0.55 * s), b = along(p, c, sn, 1.15 * s);
      canvas.line_at(a, b, kSpinner, 1);
      canvas.line_at(along(a, -sn, c, shift), along(b, -sn, c, shift), kSpinner, 1);
    }
    return true;
  }
  // A stale heading is shown, in dashes, only while rhu_active() holds; otherwise the arrow is
  // dropped and the call still counts as handled.
  if (state == 3 && !owner()->links().draw_rules->rhu_active()) return true;
  if (!std::isfinite(heading)) return false;
  const double ux = std::cos(heading * kDeg), uy = std::sin(heading * kDeg);
  const double nx = -uy, ny = ux;
  const bool bad = position_flags & kStatusBadPosition;
  color_t colour = bad ? kColourRed : kColourBlue;
  const tvector_3d tip = along(p, ux, uy, 2 * s);
  // The side points: twice the half-width of the middle rectangle across, at its place.
  const tvector_3d mid = along(p, ux, uy, 0.75 * s);
  // For heading 0, size 1 and a beacon at the origin the tip is (2, 0) and the side points are
  // (0.75, 0.75) and (0.75, -0.75), which makes a kite with its long end forward.
  const tvector_3d side1 = along(mid, nx, ny, 1.5 * s * 0.5), side2 = along(mid, nx, ny, -1.5 * s * 0.5);
  if (canvas.transform.view_plane() == kViewPlaneXY && gparams().rovik_look == 0) {
    if (!bad) colour = kArrowOrange;
    const double len = 2 * s * 0.34;
    canvas.line_at(p, tip, colour, 2);
    for (double sign : {1.0, -1.0}) {
      // Back from the tip, turned by ±18.43°.
      const double bx = -ux * kWingCos - sign * -uy * kWingSin, by = -uy * kWingCos + sign * -ux * kWingSin;
      canvas.line_at(tip, along(tip, bx, by, len), colour, 2);
    }
  } else {
    const tvector_3d ends[4][2] = {{tip, side1}, {tip, side2}, {p, side1}, {p, side2}};
    for (const auto& e : ends) {
      if (state != 3) {
        canvas.line_at(e[0], e[1], colour, 1);
        continue;
      }
      // Dashes cover 0 to 0.2, 0.4 to 0.6 and 0.8 to 1 of the edge, so both corners of an edge are
      // always touched and the kite keeps its shape.
      for (double f0 : {0.0, 0.4, 0.8}) {
        const tvector_3d d = vector_3d_sub(e[1], e[0]);
        canvas.line_at(vector_3d_add(e[0], vector_3d_scale(d, f0)), vector_3d_add(e[0], vector_3d_scale(d, f0 + 0.2)),
                       colour, 1);
      }
    }
  }
  if (dev.pairing_mode != 0) {
    // Two crossbars, at half the icon size and at the full size ahead, each reaching as far to
    // either side as it lies ahead. The circles after them sit level with the beacon, one on each
    // side.
    for (double half : {0.5 * s, s}) {
      const tvector_3d c = along(p, ux, uy, half);
      canvas.line_at(along(c, nx, ny, half), along(c, nx, ny, -half), colour, 1);
    }
    canvas.circle_at(along(p, nx, ny, s), s / 4, colour, false, true);
    canvas.circle_at(along(p, nx, ny, -s), s / 4, colour, false, true);
  }
  return true;
}

// Draws the pair from the end that pair_partner() picks. Location mode 2 draws nothing and mode 1
// only the heading arrow. Once something is drawn pair_drawn is set, and pair_step() reads it to
// place the beacon at the middle of the two reported points.
void tdrawitem_ultrasound_beacon_calc::draw_pair(map_canvas& canvas, const map_device_state& dev) {
  if (!owner() || dev.location_mode == 2) return;
  map_device_state partner_state;
  tdrawitem_ultrasound_beacon_calc* partner = pair_partner(dev, &partner_state);
  if (!partner) return;
  if (dev.location_mode == 1) {
    pair_drawn = true;
    draw_heading_arrow(canvas, dev);
    return;
  }
  const bool body = dev.ext_ctrl_mode == 1 || partner_state.ext_ctrl_mode == 1;
  const double scale = canvas.transform.scale();
  double s = device_painters().state.beacon_icon_size;
  if (s <= 0) s = tdraw_device_beacon::icon_size(scale, gparams().beacons_view_mode);
  const tvector_3d here = get_position(), there = partner->map_position();
  const double dx = there.x - here.x, dy = there.y - here.y, e = std::hypot(dx, dy);
  if (e < kPairMinDistance) return;
  const double ux = dx / e, uy = dy / e, nx = -uy, ny = ux;
  // The line is at least two icon sizes long, so the icons of a close pair do not cover each
  // other. It is centred on the pair's middle, and the ends are moved to match at the end of the
  // method.
  const double drawn_length = std::max(e, 2 * s);
  pair_anchor = {(here.x + there.x) / 2, (here.y + there.y) / 2, here.z};
  const tvector_3d a = along(pair_anchor, ux, uy, -drawn_length / 2), b = along(pair_anchor, ux, uy, drawn_length / 2);
  const bool left = !dev.loc_against_center;
  const color_t colour = dev.controls_robot ? dev.robot_colour : kColourBlue;
  double angle = std::acos(std::clamp(ux, -1.0, 1.0)) / kDeg + (left ? 0 : 180);
  if (uy < 0) angle = 360 - angle;
  // A quarter turn back from the direction to the partner, folded into 0 to 360; the inner
  // remainder can be negative, hence the added 360. A partner along +y gives 0 with left set and
  // 180 without; one along +x gives -90, folded to 270, with left set.
  angle = std::fmod(std::fmod(angle - 90, 360) + 360, 360);
  const bool xy = canvas.transform.view_plane() == kViewPlaneXY;
  // Chooses the side of the base line for the guide and the body. For a partner along +x the
  // normal is +y, so -1 puts them on the -y side and 1 on the +y side.
  const double k = left ? -1 : 1;
  if (xy) {
    const tvector_3d guide = along(pair_anchor, nx, ny, k * s);
    canvas.line_at(along(pair_anchor, ux, uy, -s / 2), guide, colour, 1);
    canvas.line_at(along(pair_anchor, ux, uy, s / 2), guide, colour, 1);
  }
  canvas.line_at(a, b, colour, 1);
  if (body) {
    // The robot's payload, the device's own or else the partner's, tells its model.
    map_robot_payloads& payloads = *owner()->links().robot_payloads;
    map_robot_body robot;
    // Stays -1 when neither beacon has a payload; the outline is still drawn, but without sensors
    // or wheel speeds.
    int32_t robot_address = -1;
    if (payloads.robot_body(address(), robot))
      robot_address = address();
    else if (payloads.robot_body(partner->address(), robot))
      robot_address = partner->address();
    // The body: a rectangle from the base line to one side, its front edge on the pair; a
    // model whose beacons sit in its middle has it centred on the base line.
    const double h = drawn_length / 2 + s / 2, w = 2 * h;
    const double back = robot_address >= 0 && robot.centred_on_base ? -k * w / 2 : 0;
    const tvector_3d front_mid = along(pair_anchor, nx, ny, back);
    const tvector_3d f1 = along(front_mid, ux, uy, -h), f2 = along(front_mid, ux, uy, h);
    const tvector_3d b1 = along(f1, nx, ny, k * w), b2 = along(f2, nx, ny, k * w);
    const color_t outline = robot_mode_one ? kColourRed : colour;
    const tvector_3d corners[4] = {f1, f2, b2, b1};
    for (int i = 0; i < 4; ++i) {
      canvas.line_at(corners[i], corners[(i + 1) % 4], outline, dev.selected ? 2 : 1);
      // Corners are stored in pixels and appended to what the list already holds.
      body_corners.push_back(canvas.transform.forward_point(corners[i]));
    }
    if (robot_address >= 0 && owner()->links().draw_rules->robot_display_level() == 0)
      draw_robot_sensors(canvas, robot_address, robot, {b1, b2, f2, f1}, left);
    // The front mark 0.3 m out from the middle of the front edge.
    canvas.circle_at(along(front_mid, nx, ny, -k * 0.3), 128 / scale * 0.1, colour, true, false);
  } else if (xy && gparams().paired_beacon_angle_visible2) {
    const pixel_point pa = canvas.world_to_pixel(a), pb = canvas.world_to_pixel(b),
                      pm = canvas.world_to_pixel(pair_anchor);
    // The label goes 20 pixels below the lowest of the three points, so the line does not run
    // through it at any slope.
    const int lowest = std::max({pa.y, pb.y, pm.y});
    canvas.buf.text_out(pm.x, lowest + 20, "Ang=" + float_to_text(angle, 1, false), 0, kTextCentred, true, true,
                        false, false);
  }
  pair_drawn = true;
  if (e < 2 * s) {
    // A pair closer than the icons is drawn stretched: this end and the partner's move
    // apart for the frame.
    const tvector_3d offset{a.x - here.x, a.y - here.y, 0};
    // Only this end and the partner's pair_position change; the true distance e is left as
    // measured. With e = 0.1 and icons of 0.2 the line is 0.4 long, so each end moves out by 0.15.
    set_map_position(vector_3d_add(map_position(), offset));
    set_position(vector_3d_add(get_position(), offset));
    partner->pair_position = b;
  }
}

void tdrawitem_ultrasound_beacon_calc::draw_robot_sensors(map_canvas& canvas, int32_t robot_address,
                                                          const map_robot_body& robot,
                                                          const std::array<tvector_3d, 4>& corners, bool left) {
  // Screen pixels throughout: the sensors' directions turn clockwise on the screen from the
  // body's forward direction (from the middle of the rear edge to the middle of the front
  // edge); with the body on the other side of its beacons the model is mirrored.
  const double scale = canvas.transform.scale();
  auto screen = [&](const tvector_3d& p) { return canvas.transform.forward_point(p); };
  const tvector_3d rear = screen(vector_3d_scale(vector_3d_add(corners[0], corners[1]), 0.5));
  const tvector_3d front = screen(vector_3d_scale(vector_3d_add(corners[2], corners[3]), 0.5));
  // Pixel y grows downwards, so this angle grows clockwise: a body facing up the screen gives -90.
  const double heading = std::atan2(front.y - rear.y, front.x - rear.x) / kDeg;
  std::vector<map_range_sensor> sensors;
  owner()->links().robot_payloads->range_sensors(robot_address, corners, sensors);
  for (const map_range_sensor& sensor : sensors) {
    // A missing reading takes precedence over distance. The limit itself still counts as near:
    // 1499 is red, anything above it blue.
    const color_t colour = sensor.no_reading                   ? kColourSilver
                           : sensor.reading_mm > kFarReadingMm ? kColourBlue
                                                               : kColourRed;
    const tvector_3d place = screen(sensor.place);
    const std::string reading = float_to_text(sensor.reading_mm / 1000, 2, false);
    // A sensor that looks down has no direction in the plane, so it gets its number at its own
    // place and no rays.
    if (sensor.direction_deg == kRangeSensorLooksDown) {
      if (!sensor.no_reading)
        canvas.text_px_centred(round_pixel(place.x), round_pixel(place.y), reading, kColourBlack, false);
    } else {
      // On a body facing up the screen a sensor at 90 points to 90 - 90 = 0, the right of the
      // screen; mirrored it becomes 270 - 90 = 180, the left.
      const double a = (left ? sensor.direction_deg : 360 - sensor.direction_deg) + heading;
      const double length = sensor.reading_mm / 1000 * scale;
      tvector_3d label_at;
      bool whole = true;
      for (int i = 0; i < kSensorRays; ++i) {
        // The rays lie at -13.5, -8.1, -2.7, 2.7 and 8.1 degrees about the direction, so the label
        // goes to the end of the ray at -2.7.
        const double ray = (a + kFirstRayDeg + i * kRayStepDeg) * kDeg;
        const tvector_3d end{place.x + length * std::cos(ray), place.y + length * std::sin(ray), 0};
        if (std::abs(end.x) > kRayLimitPx || std::abs(end.y) > kRayLimitPx) {
          whole = false;
          break;
        }
        canvas.line_px(round_pixel(place.x), round_pixel(place.y), round_pixel(end.x), round_pixel(end.y), colour);
        if (i == kLabelledRay) label_at = end;
      }
      // Rays drawn before the limit was met stay, but the label and the marker are skipped, and
      // the loop goes on with the next sensor.
      if (!whole) continue;
      if (!sensor.no_reading)
        canvas.text_px_centred(round_pixel(label_at.x), round_pixel(label_at.y), reading, kColourBlack,
                               false);
    }
    if (sensor.marked)
      canvas.circle_px(round_pixel(place.x), round_pixel(place.y), 128 / scale * kSensorMarkerSize, colour, true, false);
  }
  // The wheel speeds 0.4 of the way along the sides, the right wheel's on the side the
  // sensors at +90 degrees look from.
  const tvector_3d& c1 = corners[0];
  const tvector_3d& c2 = corners[1];
  const tvector_3d& c3 = corners[2];
  const tvector_3d& c4 = corners[3];
  auto at = [&](const tvector_3d& from, const tvector_3d& to) {
    return screen(vector_3d_add(from, vector_3d_scale(vector_3d_sub(to, from), kWheelTextAlong)));
  };
  // With left set and the partner along +x the body faces +y, so its right side is the partner's
  // end, corners 1 and 2; mirrored, it is the other side. Both texts are measured from the rear
  // corner towards the front.
  const tvector_3d right = left ? at(c2, c3) : at(c1, c4), left_side = left ? at(c1, c4) : at(c2, c3);
  canvas.text_px_centred(round_pixel(right.x), round_pixel(right.y),
                         float_to_text(robot.right_speed, 2, false), kColourBlack, false);
  canvas.text_px_centred(round_pixel(left_side.x), round_pixel(left_side.y),
                         float_to_text(robot.left_speed, 2, false), kColourBlack, false);
}

}  // namespace vz
