// Feeds arbitrary numbers (NaN, infinities, zero and huge scales, quaternions of norm 0) to
// the map's view transforms and polygon operations, and draws what they give into a small
// back buffer with every primitive. Nothing may read or write outside the buffer or convert
// an unusable number to a pixel; and what must hold for usable input holds: a view takes
// its points back, a polygon answers the same whichever vertex it starts from, an angle lies
// within 0..180 degrees.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/engine/map_canvas.h"
#include "map/engine/view_plane_ops.h"
#include "map/engine/zone_outline_pen.h"

namespace {

// Hands out the input byte by byte from a pointer it does not own. Once the bytes run out, byte()
// gives 0 for good, so the code below never has to check the length: a short or empty input simply
// continues as zeros, and number() then gives 0.0.
class reader {
 public:
  reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Any eight bytes: every double there is, NaN and infinities among them.
  double raw() {
    uint8_t b[8] = {};
    for (auto& v : b) v = byte();
    double d;
    std::memcpy(&d, b, sizeof d);
    return d;
  }
  // Mostly ordinary numbers, sometimes a raw one.
  double number() {
    // 200 of the 256 kinds give a signed 16-bit value in steps of 1/64, from -512 to just under
    // 512, which keeps most inputs inside the limits of the round-trip check.
    const uint8_t kind = byte();
    if (kind < 200) return double(int16_t(byte() << 8 | byte())) / 64.0;
    return raw();
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

// Holds a borrowed pointer; null stands for no submap plane being selected.
struct plane_source : vz::submap_plane_source {
  vz::taffine_transform_submap_plane* plane = nullptr;
  vz::taffine_transform_submap_plane* selected_submap_plane() override { return plane; }
};

bool finite(const vz::tvector_3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Aborts when a point sent forward and back lands too far from where it began. Points, scales and
// offsets outside the limits return early, since rounding there would say nothing about the
// transform.
void check_round_trip(const vz::taffine_transform_map_view& t, const vz::tvector_3d& p, bool invertible) {
  if (!invertible || !finite(p) || std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) > 1e4) return;
  if (t.scale() < 0.5 || t.scale() > 20000) return;
  if (std::fabs(t.offset().x) + std::fabs(t.offset().y) + std::fabs(t.offset().z) > 1e7) return;
  const vz::tvector_3d back = t.back_point(t.forward_point(p));
  // The allowance grows with the point and with the offset divided by the scale. For p = (3, 4,
  // 0), offsets summing to 1000 and scale 2 it is 8e-6 + 5e-7 = 8.5e-6.
  const double tolerance = 1e-6 * (1 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z)) +
                           1e-9 * (std::fabs(t.offset().x) + std::fabs(t.offset().y) + std::fabs(t.offset().z)) / t.scale();
  if (vz::vector_3d_distance(back, p, vz::kDistance3d) > tolerance) std::abort();
}

}  // namespace

// All settings come from one byte stream, so adding, removing or moving a read changes what the
// later bytes of a saved input mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in(data, size);

  // The view, and the submap plane it may show.
  const vz::tvector_3d origin{in.number(), in.number(), in.number()};
  vz::taffine_transform_submap_plane plane(origin);
  plane.quaternion = vz::quaternion_make(in.number(), in.number(), in.number(), in.number());
  // Taken before normalizing, because afterwards the length would no longer show that the
  // quaternion was too short to give a dependable rotation.
  const double norm = std::sqrt(plane.quaternion.w * plane.quaternion.w + plane.quaternion.x * plane.quaternion.x +
                                plane.quaternion.y * plane.quaternion.y + plane.quaternion.z * plane.quaternion.z);
  const bool unit_plane = in.byte() & 1;
  if (unit_plane) vz::quaternion_normalize(plane.quaternion);
  plane_source source;
  source.plane = in.byte() & 1 ? &plane : nullptr;
  vz::set_submap_plane_source(&source);

  vz::taffine_transform_screen t;
  t.set_view_plane(in.byte() % 5);
  t.set_scale(in.number());
  t.set_offset({in.number(), in.number(), in.number()});
  t.set_plane_angle(in.number());
  t.set_angle_x(in.byte() & 1 ? in.number() : t.angle_x());
  // Written as !(scale > 0) so that NaN fails too; scale <= 0 would let it through.
  if (!(t.scale() > 0) || !std::isfinite(t.scale())) std::abort();  // refused, never taken

  // The quaternion matters only when the submap view is chosen and a plane is supplied; other
  // cases do not depend on it.
  const bool plane_invertible =
      t.view_plane() != vz::kViewPlaneSubmap || !source.plane || (unit_plane && norm > 1e-3 && std::isfinite(norm));
  // The view number runs from 0 to 4, and values above kViewPlaneSubmap are left out of the round
  // trip.
  const bool invertible = plane_invertible && t.view_plane() <= vz::kViewPlaneSubmap;

  // The polygon.
  std::vector<vz::tvector_3d> polygon(in.byte() % 12);
  for (auto& v : polygon) v = {in.number(), in.number(), in.number()};
  if (!polygon.empty() && (in.byte() & 1)) polygon.push_back(polygon.front());  // repeated vertex

  const double px = in.number(), py = in.number();
  const bool inside = vz::point_in_polygon(px, py, polygon);
  std::vector<vz::tvector_3d> rotated(polygon);
  if (!rotated.empty()) {
    // Shifts the start by 0 to size - 1 places and keeps the cyclic order; the modulo needs the
    // non-empty test above.
    std::rotate(rotated.begin(), rotated.begin() + in.byte() % rotated.size(), rotated.end());
    if (vz::point_in_polygon(px, py, rotated) != inside) std::abort();
  }
  vz::polygon_centroid(polygon);
  if (polygon.size() >= 3) {
    const double a = vz::vector_3d_angle_at(polygon[0], polygon[1], polygon[2], in.byte() & 1);
    // The negated range makes a NaN angle abort, while non-finite vertices are excused.
    if (finite(polygon[0]) && finite(polygon[1]) && finite(polygon[2]) && !(a >= 0 && a <= 180)) std::abort();
    // With exactly three vertices the last two arguments are the same point, so a zero-length
    // segment is covered too.
    vz::segments_intersect(polygon[0], polygon[1], polygon[2], polygon.back());
  }

  for (const auto& v : polygon) {
    check_round_trip(t, v, invertible);
    vz::tvector_3d snapped = v;
    vz::snap_to_grid(t, snapped);
    vz::plane_point(t, v.x, v.y, v.z);
  }
  if (!(vz::grid_step(t.scale()) > 0)) std::abort();
  vz::quaternion_euler_vector(plane.quaternion);
  vz::imu_up_vector(float(plane.quaternion.w), float(plane.quaternion.x), float(plane.quaternion.y),
                    float(plane.quaternion.z));

  // Everything drawn into a small buffer through every primitive.
  vz::tbmp_buf buf(48, 32);
  // The limits run over 40..55 and 28..35, on both sides of the buffer's 48 by 32.
  buf.set_clip(40 + in.byte() % 16, 28 + in.byte() % 8);
  buf.fill(0, 0, 0xFFFFFFFF);
  if (in.byte() & 1) buf.fade_on(in.byte(), 0x0000FF, 0xFFFFFF);
  vz::map_canvas canvas(buf, t, 40, 30);
  canvas.ring_disc_black_left = in.byte() & 1;
  canvas.ring_disc_black_right = in.byte() & 1;

  vz::zone_outline_pen pen;
  pen.line_style = in.byte() % 5;
  // Gives -1 to 4, so zero and negative thickness are tried.
  pen.line_thickness = int(in.byte() % 6) - 1;
  pen.outline_begin(int(polygon.size()));
  std::vector<vz::tvector_2d> centres;
  for (const auto& v : polygon) {
    const vz::tvector_3d s = t.forward_point(v);
    pen.outline_vertex(canvas, false, s.x, s.y, 0x00FF00, in.byte() % 3, in.byte() % 8);
    const vz::pixel_point p = canvas.world_to_pixel(v);
    // Kept for the clipped circle after the loop, whose casts to int then meet only coordinates
    // that world_to_pixel produced, never raw input.
    centres.push_back({double(p.x), double(p.y)});
    const double radius = in.number();
    switch (in.byte() % 8) {
      case 0: canvas.circle_at(v, radius, 0xFF0000, in.byte() & 1, in.byte() & 1); break;
      case 1: canvas.disc_outlined_at(v, radius, 0x00FF00, in.byte() & 1); break;
      case 2: canvas.half_disc_at(v, radius, 0x00FF00, in.byte() & 1); break;
      case 3: canvas.ring_disc_at(v, radius, 0x00FF00, 0xFF0000); break;
      case 4: canvas.arc_label_at(v, radius, 0x0000FF, origin, int(in.byte()), int(in.byte() % 5) - 1, ""); break;
      case 5: canvas.tint_square_px(p.x, p.y, radius, 0x00808080); break;
      case 6: canvas.filled_rect_at(v, origin, 0x808080); break;
      default: canvas.line_at_tracked(v, origin, 0x0000FF, int(in.byte() % 4)); break;
    }
    canvas.plus_dot_at(v, 0xFF000000, 0xFF808080);
    canvas.point_visible(v);
  }
  pen.outline_close(canvas, false, in.byte() % 8);
  pen.outline_mark_last(canvas, 0x0000FF, in.byte() % 3);
  if (!centres.empty()) {
    vz::tvector_3d out;
    canvas.clipped_circle_px(int(centres[0].x), int(centres[0].y), in.number(), 0xFF00FF, centres, 0,
                             {in.number(), in.number()}, out, in.byte() & 1);
    // The result must carry a definite 1 or -1 in z, whatever the radius and point were.
    if (!(out.z == 1 || out.z == -1)) std::abort();
  }
  buf.move_to(int(in.byte()) - 100, int(in.byte()) - 100);
  // The end reaches far outside the buffer, x over the whole 16-bit range, and the last argument
  // runs from -20 to 235.
  buf.thick_line_to(int(int16_t(in.byte() << 8 | in.byte())), int(in.byte()) - 50, 0xFF, int(in.byte()) - 20);
  // Tripled, the largest values 19 and 11 become 57 and 33, just past 48 by 32; zero occurs as
  // well.
  buf.scale3x(in.byte() % 20, in.byte() % 12);

  // The source and its plane are locals of this call, so the registration must end before they do.
  vz::set_submap_plane_source(nullptr);
  return 0;
}
