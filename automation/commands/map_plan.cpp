/*
 * Finds a frame for a map from measured distances alone. plan_map() tries ordered pairs of beacons
 * as origin and X axis, lays the others out by triangles over that base, and keeps the layout with
 * the lowest score, ties going to the smaller residual. The other functions merge the two readings
 * of a pair and print or check a layout. Nothing is kept between calls; the chosen roles are
 * indexes into the caller's list.
 */
#include "automation/commands/map_plan.h"

#include <cmath>

#include "automation/commands/command_text.h"

namespace vz {

namespace {

constexpr double kMinBase = 0.3;
constexpr double kQuadrantSlack = 0.05;

bool out_of_quadrant(const plan_entry& e) { return e.x < -kQuadrantSlack || e.y < -kQuadrantSlack; }

}  // namespace

// Readings up to 0.05 count as missing: 2.0 and 2.2 give 2.1, 2.0 and 0 give 2.0, and two missing
// ones give -1.
double pair_distance_mean(double ab, double ba) {
  const bool a = ab > 0.05, b = ba > 0.05;
  if (a && b) return (ab + ba) / 2;
  if (a) return ab;
  if (b) return ba;
  return -1;
}

map_plan_result plan_map(const std::vector<plan_entry>& candidates, const plan_distance& distance, int current_origin,
                         int current_x_axis) {
  const size_t n = candidates.size();
  // The table read once: the search below reads each cell many times.
  std::vector<double> d(n * n, -1);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (a != b) d[a * n + b] = distance(a, b);
  // The measured pairs the residual sums over.
  struct measured {
    size_t a, b;
    double metres;
  };
  std::vector<measured> pairs;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      if (d[a * n + b] > 0) pairs.push_back({a, b, d[a * n + b]});

  map_plan_result best;
  double best_score = 1e9, best_residual = 1e9;
  std::vector<plan_entry> layout(candidates);
  for (size_t j = 0; j < n; ++j) {
    for (size_t k = 0; k < n; ++k) {
      const double g = j == k ? -1 : d[j * n + k];
      if (j == k || g < kMinBase) continue;
      // The pair's own part of the score: a pair that cannot beat the best is not laid out.
      double score = (int(j) == current_origin ? 0 : 0.5) + (int(k) == current_x_axis ? 0 : 0.25);
      // Changing both roles costs 0.75, less than the 1 for a single beacon outside the quadrant.
      // Equal scores go on, as the residual may still win.
      if (score > best_score) continue;
      layout[j].x = 0, layout[j].y = 0;
      layout[k].x = g, layout[k].y = 0;
      bool dropped = false;
      size_t reference = n;
      for (size_t l = 0; l < n && !dropped; ++l) {
        if (l == j || l == k) continue;
        const double nn = d[j * n + l], mm = d[k * n + l];
        if (nn < 0 || mm < 0) {
          dropped = true;
          break;
        }
        // Law of cosines: g = 4, nn = 3, mm = 5 gives x = 0 and y = 3. The clamp below turns a
        // triangle that does not close into y = 0 instead of a NaN.
        const double x = (g * g + nn * nn - mm * mm) / (2 * g);
        double y = std::sqrt(std::max(nn * nn - x * x, 0.0));
        if (reference == n) {
          reference = l;
        } else if (const double r = d[l * n + reference]; r > 0) {
          // The first beacon laid out fixes the +Y side, the others are mirrored to match it:
          // reference (0, 3), beacon (4, 3) and a measured 7.2 give errors of 3.2 and 0.01, so y
          // becomes -3.
          const plan_entry& ref = layout[reference];
          const double up = std::fabs(std::hypot(x - ref.x, y - ref.y) - r);
          const double down = std::fabs(std::hypot(x - ref.x, -y - ref.y) - r);
          if (down < up) y = -y;
        }
        layout[l].x = x, layout[l].y = y;
        // Past the best score the pair cannot win: the rest of its layout is not needed.
        if (out_of_quadrant(layout[l]) && (score += 1) > best_score) break;
      }
      if (dropped || score > best_score) continue;
      // The residual only decides among equal scores, and stops once it cannot win.
      const double bound = score < best_score ? 1e300 : best_residual;
      double residual = 0;
      for (const measured& p : pairs) {
        residual += std::fabs(std::hypot(layout[p.a].x - layout[p.b].x, layout[p.a].y - layout[p.b].y) - p.metres);
        if (residual >= bound) break;
      }
      if (score < best_score || residual < best_residual) {
        best_score = score, best_residual = residual;
        best.found = true;
        // With two beacons there is no reference, and third repeats the X-axis index.
        best.origin = j, best.x_axis = k, best.third = reference == n ? k : reference;
        best.layout = layout;
        best.score = score, best.residual = residual;
      }
    }
  }
  return best;
}

std::string plan_positions_text(const std::vector<plan_entry>& entries) {
  std::string text;
  for (const plan_entry& e : entries)
    text += " " + std::to_string(e.address) + "(" + fixed_text(e.x, 3) + "," + fixed_text(e.y, 3) + ")";
  return text;
}

bool plan_first_quadrant(const std::vector<plan_entry>& entries) {
  for (const plan_entry& e : entries)
    if (out_of_quadrant(e)) return false;
  return true;
}

}  // namespace vz
