// A two-beacon submap on the map: a line between its beacons with an arrowhead near the
// middle and the submap's name beside it, drawn by the item of its *from* end. The
// arrowheads are kept with the map view so that a double click on one selects the submap.
#include <algorithm>
#include <cmath>
#include <string>

#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr color_t kLinkGreen = 0x008000;
constexpr color_t kLinkGrey = 0x808080;
constexpr double kArrowMinPx = 20, kArrowMaxPx = 60;
// Ends closer than this (pixels) get no arrowhead; closer than the second nothing at all.
constexpr double kArrowFromPx = 0.15, kLinkFromPx = 0.0001;
// Pixels by which the line stops short of the *to* beacon.
constexpr double kToEndPull = 10;
constexpr int kLabelRow = 101;

// An address the device list does not know counts as not awake.
bool awake(map_device_list& devices, int32_t a) {
  map_device_state s;
  return devices.device_state(a, s) && s.active && !s.sleeping;
}

bool active(map_device_list& devices, int32_t a) {
  map_device_state s;
  return devices.device_state(a, s) && s.active;
}

bool has_member(const map_submap_link& s, int32_t a) {
  return std::find(s.members.begin(), s.members.end(), a) != s.members.end();
}

}  // namespace

// Runs once per device item and goes through every link. The item at the *to* end only stores its
// position with the link; the item at the *from* end reads that back and does the drawing, so each
// link is drawn once.
void tdrawitem_ultrasound_beacon_calc::draw_submap_links(map_canvas& canvas, int draw_mode) {
  trobot_map_view* view = owner();
  if (!view) return;
  map_view_links& links = view->links();
  map_device_list& devices = *links.devices;
  const bool tarnex = links.draw_rules->tarnex_system();
  const int32_t a = address();
  const int32_t count = links.submap_links->link_count();
  const int selected = links.submaps->selected();
  // Found once before the loop; if no link has the selected number, selected_found stays false and
  // every link turns grey.
  map_submap_link selected_link;
  bool selected_found = false;
  if (selected >= 0)
    for (int32_t i = 0; i < count && !selected_found; ++i)
      selected_found = links.submap_links->link(i, selected_link) && selected_link.number == selected;

  for (int32_t i = 0; i < count; ++i) {
    map_submap_link s;
    if (!links.submap_links->link(i, s)) continue;
    int32_t from = s.from, to = s.to;
    if (tarnex) {
      if (!has_member(s, a) || s.members.size() != 2) continue;
    } else if (s.awake_beacons == 2) {
      // With all members awake the link's own ends stand; otherwise the first two awake members
      // replace them. Members 3, 5, 9 with 5 asleep give from 3 and to 9.
      if (!std::all_of(s.members.begin(), s.members.end(), [&](int32_t m) { return awake(devices, m); })) {
        std::vector<int32_t> up;
        for (int32_t m : s.members)
          if (awake(devices, m)) up.push_back(m);
        if (up.size() < 2) continue;
        from = up[0], to = up[1];
      }
    } else if (!(has_member(s, a) && active(devices, a) && s.beacon_units == 2)) {
      continue;
    }
    if (!s.in_use || s.hidden) continue;
    const tvector_3d here = get_position();
    // Must come before the *from* test, which ends the round for the *to* item. It also runs in
    // every draw mode, and an x within 0.00001 of zero is stored as 0.
    if (to == a) links.submap_links->store_to_position(s.number, {std::fabs(here.x) < 0.00001 ? 0 : here.x, here.y, here.z});
    if (from != a) continue;
    if (tarnex ? !has_member(s, to) : !(has_member(s, to) && active(devices, to))) continue;

    // Geometry.
    color_t colour = kLinkGreen;
    // While a submap is selected, a link stays green only if both its ends are active members of
    // that submap.
    if (selected >= 0) {
      const bool both = selected_found && has_member(selected_link, from) && has_member(selected_link, to) &&
                        active(devices, from) && active(devices, to);
      if (!both) colour = kLinkGrey;
    }
    const tvector_3d from_w = here, to_w = links.submap_links->to_position(s.number);
    const taffine_transform_map_view& t = canvas.transform;
    const double scale = t.scale();
    tvector_3d from_s = t.forward_point(from_w), to_s = t.forward_point(to_w);
    const double h = std::hypot(to_s.x - from_s.x, to_s.y - from_s.y);
    const double m = vector_3d_distance(to_w, from_w, kDistance3d);
    // The arrowhead's base width in metres: a 25th of the link, held between 20 and 60 pixels. At
    // scale 128 a 10 m link gives 51.2 pixels, so 0.4 m.
    const double o = std::clamp(m / 25 * scale, kArrowMinPx, kArrowMaxPx) / scale;
    bool has_arrow = false;
    tvector_3d tip_s, b1_s, b2_s, label_s;
    // Coinciding ends give h = 0, so this test also keeps m from being zero in the division below.
    if (h > kArrowFromPx) {
      // Share of the midpoint in each base point. For 10 m and 0.4 m it is 0.96, which puts the
      // points 0.2 m either side of the middle; the floor of 0.8 limits the base to a fifth of the
      // link.
      const double tt = std::max((m - o) / m, 0.8);
      const tvector_3d mid = vector_3d_scale(vector_3d_add(from_w, to_w), 0.5);
      const tvector_3d b1 = vector_3d_add(vector_3d_scale(mid, tt), vector_3d_scale(from_w, 1 - tt));
      const tvector_3d b2 = vector_3d_add(vector_3d_scale(mid, tt), vector_3d_scale(to_w, 1 - tt));
      b1_s = t.forward_point(b1), b2_s = t.forward_point(b2);
      tvector_3d label;
      // The label starts from the base point with the larger screen y, or from the one with the
      // smaller x when the two are within 2 pixels in height.
      if (std::fabs(b1_s.y - b2_s.y) > 2)
        label = b1_s.y > b2_s.y ? b1 : b2;
      else
        label = b2_s.x > b1_s.x ? b1 : b2;
      // In the submap's plane (the horizontal one): the arrow's tip beside the middle, on
      // the side the submap's mirroring gives.
      const tvector_3d F = to_w, H = from_w, D = vector_3d_sub(H, F);
      // Dividing by the scale keeps the tip 19.2 pixels off the line at any zoom.
      const double g = 128 / scale * 0.15, dl = std::hypot(D.x, D.y);
      // (p, q) is perpendicular to the link with length g; its sign depends on which axis the link
      // mostly follows, so the side is tested below.
      double p, q;
      if (std::fabs(D.x) >= std::fabs(D.y))
        p = g * -D.y / dl, q = g * D.x / dl;
      else
        p = g * D.y / dl, q = g * -D.x / dl;
      tvector_3d tip{(F.x + H.x) / 2 + p, (F.y + H.y) / 2 + q, mid.z};
      const double side = (H.y - F.y) * tip.x - (H.x - F.x) * tip.y + (H.x - F.x) * F.y - (H.y - F.y) * F.x;
      // With to (0, 0), from (4, 0) and g 0.15, the tip starts at (2, 0.15) and side is -0.6. A
      // mirrored submap keeps that tip; otherwise it flips to (2, -0.15). The label moves the
      // opposite way from the tip in both cases.
      if ((side <= 0) != !s.mirrored) {
        label.x -= 0.4 * p, label.y -= 0.4 * q;
      } else {
        tip.x -= 2 * p, tip.y -= 2 * q;
        label.x += 0.4 * p, label.y += 0.4 * q;
      }
      tip_s = t.forward_point(tip);
      label_s = t.forward_point(label);
      links.submap_links->set_label_anchor(s.number, float(tip_s.x), float(tip_s.y));
      has_arrow = true;
    }
    if (h <= kLinkFromPx) continue;
    const double dx = from_s.x - to_s.x, dy = from_s.y - to_s.y;
    if (h > kToEndPull) to_s.x += dx / h * kToEndPull, to_s.y += dy / h * kToEndPull;
    // Other draw modes stop here, having updated only the stored position and label anchor.
    if (draw_mode != 0) continue;

    // Drawing.
    if (has_arrow) {
      canvas.map_line(tip_s.x, tip_s.y, b1_s.x, b1_s.y, colour, s.line_style, s.emphasis);
      canvas.map_line(tip_s.x, tip_s.y, b2_s.x, b2_s.y, colour, s.line_style, s.emphasis);
      view->frame_submap_boxes.push_back(
          {s.number, {{tip_s.x, tip_s.y, 0}, {b1_s.x, b1_s.y, 0}, {b2_s.x, b2_s.y, 0}}});
    }
    canvas.map_line(from_s.x, from_s.y, to_s.x, to_s.y, colour, s.line_style, s.emphasis);
    if (!has_arrow) continue;
    // An unnamed submap 7 is labelled Sub_7.
    const std::string name = s.name.empty() ? "Sub_" + std::to_string(s.number) : s.name;
    const int lx = int(std::lround(label_s.x)), ly = int(std::lround(label_s.y));
    // If a 101 pixel row to the right of the label point would cross the line of the arrow's base,
    // the text ends at that point instead of starting there.
    if (points_on_opposite_sides(b1_s, b2_s, {double(lx), double(ly), 0}, {double(lx + kLabelRow), double(ly), 0}))
      canvas.buf.text_out_ending_at(lx, ly, name, colour, kTextEndsAtX, true, true, false);
    else
      canvas.buf.text_out(lx, ly, name, colour, kTextRight, false, true, true, false);
  }
}

}  // namespace vz
