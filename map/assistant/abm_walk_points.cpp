/*
 * Fills a cluster's walk cloud with random points and colours them from the marks the walk has
 * left. regenerate_walk_points is the centre: it rebuilds the whole cloud from the shown positions
 * of three solved beacons, the merge records, the density and the marks. The methods that change
 * marks or the track box store their data first and then call it, while refresh_geometry supplies
 * the density and redraws during glides. A rebuild draws new random positions, so the cloud shifts
 * even when its inputs are unchanged.
 */
#include "map/assistant/abm_walk_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/util/random.h"
#include "map/assistant/abm_clusters.h"
#include "map/assistant/assistant_links.h"

namespace vz {

namespace {

// Density 80 pixels per metre puts one point per 5 cm square.
constexpr double kWalkCell = 0.05;
constexpr double kWalkDensityUnit = 80;

double horizontal_distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

// With edge 0.5, half is 0.25 and k is 1.5, so r below 1/6 falls in the lower tail and r from 5/6
// in the upper one. For example r = 0.1 gives asin(-0.4), which lands at about -0.13 w, while r =
// 0.5 lands at 0.5 w. The arcsine makes points sparser towards the outer ends.
double walk_spread(double w, double edge) {
  const double r = random_below(10000) / 10000.0;
  const double half = edge / 2, k = edge + 1;
  if (r < half / k) return w * edge * (std::asin(k * r / half - 1) + std::numbers::pi / 2) * 2 / std::numbers::pi - edge * w;
  if (r < (half + 1) / k) return (k * r - half) * w;
  return w * edge * std::asin((k * r - 1 - half) / half) * 2 / std::numbers::pi + w;
}

// Without an owner, or when a solved beacon has no item state, the old cloud stays as it is; a
// zero-length line or an unusable point count empties it.
void tabm_beacons_cluster::regenerate_walk_points() {
  if (!owner) return;
  abm_map_view& view = *owner->links().map_view;
  std::array<tvector_3d, 3> p;
  bool moving = false;
  for (size_t i = 0; i < 3; ++i) {
    abm_item_state item;
    if (!view.item_state(solution[i].address, item)) return;
    p[i] = item.shown;
    moving |= item.gliding;
  }
  const double x1 = p[0].x, y1 = p[0].y, x2 = p[1].x, y2 = p[1].y;
  const double length = horizontal_distance(x1, y1, x2, y2);
  // Two solved beacons on one spot draw no line to walk beside.
  if (!(length > 0)) {
    walk_points.clear();
    return;
  }
  // Coefficients of the line through the first two beacons; the value is zero on the line and its
  // sign tells the side. For beacons at (0,0) and (4,0) the point (1,2) gives -8, and divided by
  // the norm 4 that is 2 m from the line.
  const float a = float(y2 - y1), b = float(x1 - x2), c = float((x2 - x1) * y1 - (y2 - y1) * x1);
  const auto side_value = [&](double x, double y) { return a * float(x) + b * float(y) + c; };
  const bool walk_side = side_value(p[2].x, p[2].y) > 0;

  const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
  const auto to_local = [&](double x, double y) {
    const double dx = x - x1, dy = y - y1;
    return std::pair{dx * ux - dy * uy, dy * ux + dx * uy};
  };
  double min_s = kAbmNoValue, max_s = -kAbmNoValue, min_t = kAbmNoValue, max_t = -kAbmNoValue;
  const auto extend = [&](double x, double y) {
    const auto [s, t] = to_local(x, y);
    min_s = std::min(min_s, s), max_s = std::max(max_s, s);
    min_t = std::min(min_t, t), max_t = std::max(max_t, t);
  };
  for (const tvector_3d& q : p) extend(q.x, q.y);
  // While the beacons glide the merge points no longer sit where the cluster will be.
  if (!moving)
    for (const tabm_merge_record& m : owner->merges)
      if (m.cluster_a == id || m.cluster_b == id) extend(m.merge_point.x, m.merge_point.y);
  const double w = max_s - min_s, h = max_t - min_t;

  // walk_margin serves as the density here; zero means none has been stored yet, and the view's
  // scale takes its place.
  const double density = walk_margin != 0 ? walk_margin : owner->links().map_view->view_scale();
  // A box of 4 m by 3 m at density 80 asks for 80 * 60 = 4800 points, and at density 40 for 2400.
  // The finite and range tests must come before the conversion to size_t.
  const double wanted = std::round(w / kWalkCell * (h / kWalkCell) * (density / kWalkDensityUnit));
  if (!std::isfinite(wanted) || wanted < 0 || wanted > double(kAbmWalkPointsMax)) {
    walk_points.clear();
    return;
  }
  const size_t n = size_t(wanted);
  walk_points.assign(n, {});
  const double near_band = length / 10;
  const double norm = std::sqrt(double(a) * a + double(b) * b);
  size_t found = 0;
  // Points are drawn in the box and rejected if unsuitable, so the number of tries is capped at
  // ten per wanted point; otherwise a box lying almost wholly on the wrong side could loop
  // endlessly. A shortfall is trimmed by the resize below.
  for (size_t tries = 0; found < n && tries < 10 * n; ++tries) {
    const double s = walk_spread(w) + min_s, t = walk_spread(h) + min_t;
    // The exact inverse of to_local, so the two must be changed together.
    const double x = t * uy + s * ux + x1, y = t * ux + y1 - s * uy;
    const float e = side_value(x, y);
    if ((e > 0) != walk_side) continue;
    // Thinner towards the line, and none in its nearest half band.
    const double d = std::fabs(e) / norm;
    // With a 10 m line the band is 1 m: at 0.8 m the draw is from 80 values and 50 of them reject
    // the point, while at 0.5 m or less no draw can reach 50.
    if (d < near_band && random_below(int32_t(std::lround(d / near_band * 100))) < 50) continue;
    walk_points[found++] = {x, y, 0, false};
  }
  walk_points.resize(found);

  const bool verifying = owner->window().step == kAbmVerificationStep;
  const double yellow = gparams().abm_yellow_radius, green = gparams().abm_green_radius;
  for (tabm_walk_point& wp : walk_points) {
    wp.in_final_walk = verifying;
    for (const tabm_visit_mark& m : visit_marks)
      if (horizontal_distance(wp.x, wp.y, m.x, m.y) < yellow) {
        wp.colour = m.key == 0 ? kAbmWalkVisitedColour : kAbmWalkVisitedOtherColour;
        break;
      }
    if (!verifying) continue;
    const auto crossed = std::count_if(cross_marks.begin(), cross_marks.end(), [&](const tabm_cross_mark& m) {
      return horizontal_distance(wp.x, wp.y, m.x, m.y) < green;
    });
    // Four crossings within the green radius retire a point. Cross marks are kept apart by
    // add_cross_mark, so lingering on one spot doesn't do it.
    if (crossed > 3) wp.in_final_walk = false;
  }
}

void tabm_beacons_cluster::update_track_box() {
  float min_x = float(kAbmNoValue), max_x = float(-kAbmNoValue), min_y = float(kAbmNoValue), max_y = float(-kAbmNoValue);
  for (const tabm_track_view_record& r : track_view) {
    const float x = float(r.position.x), y = float(r.position.y);
    if (x < min_x) min_x = x;
    if (x > max_x) max_x = x;
    if (y < min_y) min_y = y;
    if (y > max_y) max_y = y;
  }
  track_box = {min_x - 1, max_x + 1, min_y - 1, max_y + 1};
  regenerate_walk_points();
}

// A mark with the same key on the same spot only takes the new value. The cloud is not redrawn
// then, because colours depend on a mark's place and key, not on its value.
void tabm_beacons_cluster::add_visit_mark(float x, float y, int32_t key, float value) {
  for (tabm_visit_mark& m : visit_marks)
    if (m.key == key && horizontal_distance(x, y, m.x, m.y) < kAbmMarkSameSpot) {
      m.value = value;
      return;
    }
  visit_marks.push_back({x, y, key, value});
  regenerate_walk_points();
}

// Removes at most one mark, the first that matches, and redraws the cloud even when none did.
void tabm_beacons_cluster::remove_visit_mark(float x, float y, int32_t key) {
  const auto it = std::find_if(visit_marks.begin(), visit_marks.end(), [&](const tabm_visit_mark& m) {
    return m.key == key && horizontal_distance(x, y, m.x, m.y) < kAbmMarkSameSpot;
  });
  if (it != visit_marks.end()) visit_marks.erase(it);
  regenerate_walk_points();
}

void tabm_beacons_cluster::add_cross_mark(float x, float y) {
  const bool near = std::any_of(cross_marks.begin(), cross_marks.end(), [&](const tabm_cross_mark& m) {
    return horizontal_distance(x, y, m.x, m.y) < kAbmMarkSameSpot;
  });
  if (!near) cross_marks.push_back({x, y});
  regenerate_walk_points();
}

void tabm_beacons_clusters::refresh_geometry(float density) {
  for (const auto& c : clusters) {
    // A changed density is only stored on this call. The redraw below happens on calls with an
    // unchanged density, once per cluster, while one of its beacons is gliding.
    if (density != c->walk_margin) {
      c->walk_margin = density;
      continue;
    }
    for (const tabm_cluster_beacon& b : c->beacons) {
      abm_item_state item;
      if (links().map_view->item_state(b.address, item) && item.gliding) {
        c->regenerate_walk_points();
        break;
      }
    }
  }
}

}  // namespace vz
