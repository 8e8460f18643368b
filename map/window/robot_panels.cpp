/*
 * Works out the robot panels over the map, along with the test route and the automatic service
 * zone they offer. The wizard picks the first condition not yet met, and wizard_panel() lays out
 * that step. Most functions return plain values computed from their arguments; robot_demo_panel()
 * also stores the button places and flags in the context it is given.
 */
#include "map/window/robot_panels.h"
#include "base/util/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vz {

namespace {

constexpr uint32_t kBrightGreen = 0x00FF00, kAqua = 0x00FFFF;
constexpr double kWizardMinSpan = 0.3;   // metres between the two beacons
constexpr double kZoneMinSpan = 0.1;

double span(const tvector_2d& a, const tvector_2d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

tvector_2d add(tvector_2d a, tvector_2d b, double k) { return {a.x + k * b.x, a.y + k * b.y}; }

// The unit normal (B.y - A.y, A.x - B.x) / |AB|.
tvector_2d normal(tvector_2d a, tvector_2d b) {
  // The points must differ, or this divides by zero. From (0,0) to (2,0) the normal is (0,-1), so
  // swapping the points flips the side.
  const double l = span(a, b);
  return {(b.y - a.y) / l, (a.x - b.x) / l};
}

tvector_3d single(tvector_2d p) { return {double(float(p.x)), double(float(p.y)), 0}; }

// Both halves are integer divisions: width 1000 and w 400 give 300..700, while an odd w comes out
// one pixel narrower.
panel_rect centred(int width, int top, int w, int h) { return {width / 2 - w / 2, top, width / 2 + w / 2, top + h}; }

}  // namespace

robot_wizard_step robot_wizard_next_step(const robot_wizard_facts& f) {
  if (!f.modem_active) return kWizardModem;
  // The order matters: the member positions are tested before span() reads them. Beacons exactly
  // 0.3 m apart still count as too close.
  if (!f.has_submap || f.members != 2 || !f.member0 || !f.member1 || span(*f.member0, *f.member1) <= kWizardMinSpan)
    return kWizardMap;
  if (!f.map_frozen) return kWizardFreeze;
  if (!f.awake_robot || !f.robot_identified) return kWizardRobotOn;
  return kWizardStart;
}

// A square with sides of half the beacon distance, starting half that distance away from their
// line; the points must differ. For (0,0) and (4,0) the corners are (1,-2), (3,-2), (3,-4) and
// (1,-4), then the first again to close the loop, and line one begins W01(100,-200. Mirror swaps
// the points and so puts the square on the other side.
std::vector<std::string> robot_test_program(tvector_2d p1, tvector_2d p2, bool mirror) {
  if (mirror) std::swap(p1, p2);
  const tvector_2d d{p2.x - p1.x, p2.y - p1.y};
  const double h = span(p1, p2) / 2;
  const tvector_2d a = add(p1, d, 0.25), b = add(p1, d, 0.75);
  const tvector_2d n = normal(a, b);
  const tvector_2d corners[] = {add(a, n, h), add(b, n, h), add(b, n, 2 * h), add(a, n, 2 * h), add(a, n, h)};
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "W%02d(%lld,%lld,27)", i + 1, std::llround(corners[i].x * 100),
                  std::llround(corners[i].y * 100));
    lines.push_back(text);
  }
  lines.push_back("Run forever");
  return lines;
}

std::optional<std::vector<tvector_3d>> auto_service_zone(const auto_zone_facts& f) {
  if (!f.submaps_exist || !f.submap_selected || f.map_frozen || f.has_service_points || !f.distances_good ||
      f.members.size() < 2 || f.no_auto_zone)
    return std::nullopt;
  std::optional<tvector_2d> m0 = f.members[0], m1 = f.members[1];
  // Swaps when exactly one of the two flags is set. For two beacons this chooses the side of the
  // line the zone lies on.
  if (!f.mirror == f.first_is_starting_beacon) std::swap(m0, m1);
  if (!m0 || !m1) return std::nullopt;
  const double a = span(*m0, *m1);
  // Also keeps normal() below from dividing by zero.
  if (a < kZoneMinSpan) return std::nullopt;
  if (f.members.size() == 2) {
    const tvector_2d p1 = *m0, p2 = *m1;
    const tvector_2d d{p1.x - p2.x, p1.y - p2.y};
    // The line is lengthened by 15% at both ends and the zone starts 0.2 of the distance away from
    // it. With m0 (0,0) and m1 (2,0) after the swap, A is (2.3,0), B is (-0.3,0), the normal is
    // (0,1), and the zone spans x -0.3..2.3 and y 0.4..2.4.
    const tvector_2d A = add(p2, d, -0.15), B = add(p2, d, 1.15);
    const tvector_2d n = normal(A, B);
    const double e = 0.2 * a;
    return std::vector<tvector_3d>{single(add(A, n, e)), single(add(B, n, e)), single(add(B, n, e + a)),
                                   single(add(A, n, e + a))};
  }
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  // Only the first four members shape the box, and one of them without a position cancels the
  // zone.
  for (size_t i = 0; i < std::min<size_t>(f.members.size(), 4); ++i) {
    if (!f.members[i]) return std::nullopt;
    xmin = std::min(xmin, f.members[i]->x), xmax = std::max(xmax, f.members[i]->x);
    ymin = std::min(ymin, f.members[i]->y), ymax = std::max(ymax, f.members[i]->y);
  }
  // Each side moves out by 30% of the box's size: 0..10 becomes -3..13.
  const double gx = 0.3 * (xmax - xmin), gy = 0.3 * (ymax - ymin);
  xmin -= gx, xmax += gx, ymin -= gy, ymax += gy;
  return std::vector<tvector_3d>{single({xmin, ymin}), single({xmin, ymax}), single({xmax, ymax}),
                                 single({xmax, ymin})};
}

robot_panels_layout wizard_panel(robot_wizard_step step, int width, panel_text_measure& m) {
  robot_panels_layout l;
  if (step == kWizardStart) {
    l.mode = 3;
    l.button1 = {centred(width, 20, 400, 50), "START ROBOT", kBrightGreen, 24, true};
    return l;
  }
  static const char* const kInstructions[] = {"", "Connect modem to build the map", "Build map with 2 stationary beacons",
                                              "Freeze the map", "Turn on the robot"};
  l.mode = 2;
  int top = 20;
  // The step indexes the table, so the texts must keep the order of the steps; this range also
  // guards the index. Another step gets the skip button alone, at the top.
  if (step >= kWizardModem && step <= kWizardRobotOn) {
    const std::string text = kInstructions[step];
    l.instruction = panel_text{text, width / 2 - m.width(text, 24, true) / 2, 20, 24};
    // The button follows the measured text: a height of 30 puts it at 58.
    top = 20 + m.height(text, 24, true) + 8;
  }
  l.button1 = {centred(width, top, 400, 30), "Skip robot test", kAqua, 16, true};
  return l;
}

robot_panels_layout robot_control_panel(int width) {
  robot_panels_layout l;
  l.mode = 1;
  l.button1 = {centred(width, 20, 400, 50), "Robot control panel", kBrightGreen, 24, true};
  return l;
}

robot_panels_layout auto_zone_offer(int width, int below) {
  robot_panels_layout l;
  l.mode = 4;
  const int top = below + 20;
  // With below at 100 the first button takes 120..170 and the second 180..210.
  l.button1 = {centred(width, top, 400, 50), " Press to auto build service zone", kBrightGreen, 18, true};
  l.button2 = panel_button{centred(width, top + 60, 400, 30), "Cancel", kBrightGreen, 14, false};
  return l;
}

std::optional<demo_panel> robot_demo_panel(tdemo_robot_context& demo, int width, bool robot_mode) {
  // Written even when the panel is off. The rectangles then keep their old values, so active tells
  // whether they still apply.
  demo.active = robot_mode;
  if (!robot_mode) return std::nullopt;
  demo_panel p;
  // The stored rectangles repeat the numbers of the drawn buttons below; change both together, or
  // the stored places no longer match the picture.
  demo.start_rect = {width - 390, 20, width - 90, 70};
  demo.stop_button_shown = demo.state != 0;
  demo.stop_rect = {width - 390, 90, width - 90, 140};
  const char* start_text = demo.state == 1 ? "Press to pause" : demo.state == 2 ? "Press to continue" : "Start robot";
  p.start = {{width - 390, 20, width - 90, 70},
             start_text,
             demo.start_allowed ? kColourGreen : kColourGrey,
             24,
             true};
  // Returned in state 0 as well, only grey; stop_button_shown carries the difference.
  p.stop = {{width - 390, 90, width - 90, 140},
            "Stop robot",
            demo.stop_button_shown ? kColourGreen : kColourGrey,
            24,
            true};
  return p;
}

}  // namespace vz
