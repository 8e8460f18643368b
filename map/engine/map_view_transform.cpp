/*
 * Converts world points to view coordinates and back. A point is turned for the current view
 * plane, scaled, shifted by the offset and, for the screen, mirrored in y; the way back undoes
 * these steps. Each plane has one angle the user can turn, which is kept while another plane is
 * shown. The submap plane takes its orientation from a registered source and remembers the depth
 * of the last projected point, so projecting forward affects later back projections. The screen
 * transform adds notices to a listener on top of the same arithmetic.
 */
#include "map/engine/map_view_transform.h"

#include <cmath>
#include <numbers>

#include "base/util/date_time.h"

namespace vz {

namespace {

// Shared by every transform. While it is null, the submap view turns nothing.
submap_plane_source* g_plane_source = nullptr;

constexpr double kDegToRad = std::numbers::pi / 180.0;

void cache_angle(double degrees, double& c, double& s) {
  c = std::cos(degrees * kDegToRad);
  s = std::sin(degrees * kDegToRad);
}

// (a, b) turned by the angle whose cosine and sine are given.
void turn_pair(double& a, double& b, double c, double s) {
  // Both results need the old a and b, hence the temporaries. At 90 degrees (c = 0, s = 1) the
  // pair (1, 0) becomes (0, -1).
  const double a2 = a * c + b * s;
  const double b2 = b * c - a * s;
  a = a2;
  b = b2;
}

// Offsets, angles and scales that are not finite would leave every later projection NaN;
// the setters ignore them and keep the value they hold.
bool usable(double v) { return std::isfinite(v); }

// The plane of the selected submap while the submap plane is shown.
taffine_transform_submap_plane* active_submap_plane(int32_t plane) {
  // Null in the other planes as well as when nothing is selected, so callers need only test the
  // pointer.
  return plane == kViewPlaneSubmap ? selected_submap_plane() : nullptr;
}

}  // namespace

void set_submap_plane_source(submap_plane_source* source) { g_plane_source = source; }

taffine_transform_submap_plane* selected_submap_plane() {
  return g_plane_source ? g_plane_source->selected_submap_plane() : nullptr;
}

// ---- taffine_transform_general ----

taffine_transform_general::taffine_transform_general() : quaternion(quaternion_identity()) {}

tvector_3d taffine_transform_general::forward_direction(const tvector_3d& v) const {
  // The conjugate undoes a rotation only for a quaternion of unit length; forward and back are
  // inverses on that condition.
  return quaternion_rotate_vector(quaternion_conjugate(quaternion), v);
}

tvector_3d taffine_transform_general::back_direction(const tvector_3d& v) const {
  return quaternion_rotate_vector(quaternion, v);
}

tvector_3d taffine_transform_general::forward_point(const tvector_3d& p) const { return forward_direction(p); }

tvector_3d taffine_transform_general::back_point(const tvector_3d& p) const { return back_direction(p); }

bool taffine_transform_general::has_rotation() const {
  // The real part is not needed: a unit quaternion with x, y and z at 0 has w = 1 or -1, and both
  // leave a vector as it is.
  return quaternion.x != 0 || quaternion.y != 0 || quaternion.z != 0;
}

// ---- taffine_transform_submap_plane ----

tvector_3d taffine_transform_submap_plane::forward_point(const tvector_3d& p) const {
  // The rotation is about origin_, which therefore maps to itself. Directions use the inherited
  // forms, without the origin.
  return vector_3d_add(forward_direction(vector_3d_sub(p, origin_)), origin_);
}

tvector_3d taffine_transform_submap_plane::back_point(const tvector_3d& p) const {
  return vector_3d_add(back_direction(vector_3d_sub(p, origin_)), origin_);
}

// ---- taffine_transform_map_view ----

taffine_transform_map_view::taffine_transform_map_view(int32_t plane) {
  // The virtual call stays in this class during construction, which is what is wanted:
  // a screen transform under construction has nobody to tell.
  taffine_transform_map_view::set_view_plane(plane);
}

// With no turns, scale 20, offset (-100, 300, 0) and y_factor_ -1, the point (2, 3, 0) gives x =
// 40 + 100 = 140 and y = (60 - 300) * -1 = 240.
tvector_3d taffine_transform_map_view::forward_point(const tvector_3d& p) const {
  tvector_3d r = p;
  rotate_for_view(r, false);
  tvector_3d s{r.x * scale_ - offset_.x, r.y * scale_ - offset_.y, r.z * scale_ - offset_.z};
  s.y *= y_factor_;
  // Written on every call although the method is const: the point projected last decides the
  // depth.
  if (taffine_transform_submap_plane* plane = active_submap_plane(plane_)) plane->last_depth = s.z;
  return s;
}

tvector_3d taffine_transform_map_view::back_point(const tvector_3d& screen) const {
  tvector_3d s = screen;
  // A pixel has no depth of its own, so the z passed in is replaced, and the result lies at the
  // depth of the last point projected forward.
  if (taffine_transform_submap_plane* plane = active_submap_plane(plane_)) s.z = plane->last_depth;
  s.y /= y_factor_;
  s = vector_3d_add(s, offset_);
  // Turning before dividing by the scale gives the same result as the other order, since the scale
  // is equal on all axes. The offset, however, must be added back before the turn, because it was
  // subtracted after it.
  rotate_for_view(s, true);
  return {s.x / scale_, s.y / scale_, s.z / scale_};
}

// Only the submap plane's quaternion is applied here. The view angles, the submap angle included,
// do not turn a direction.
tvector_3d taffine_transform_map_view::forward_direction(const tvector_3d& v) const {
  if (taffine_transform_submap_plane* plane = active_submap_plane(plane_))
    return quaternion_rotate_vector(quaternion_conjugate(plane->quaternion), v);
  return v;
}

tvector_3d taffine_transform_map_view::back_direction(const tvector_3d& v) const {
  if (taffine_transform_submap_plane* plane = active_submap_plane(plane_))
    return quaternion_rotate_vector(plane->quaternion, v);
  return v;
}

void taffine_transform_map_view::stamp_change() {
  // Keeps the time of the first change: later ones leave the stamp alone until it is 0 again.
  if (change_stamp_ == 0) change_stamp_ = now_local_days();
}

void taffine_transform_map_view::set_offset(const tvector_3d& offset) {
  // One unusable component refuses the whole vector. Unlike the x and y setters, this one leaves
  // the change stamp untouched.
  if (usable(offset.x) && usable(offset.y) && usable(offset.z)) offset_ = offset;
}

void taffine_transform_map_view::set_offset_x(double v) {
  if (!usable(v)) return;
  if (v != offset_.x) stamp_change();
  offset_.x = v;
}

void taffine_transform_map_view::set_offset_y(double v) {
  if (!usable(v)) return;
  if (v != offset_.y) stamp_change();
  offset_.y = v;
}

void taffine_transform_map_view::set_offset_z(double v) {
  if (usable(v)) offset_.z = v;
}

void taffine_transform_map_view::set_scale(double v) {
  // The negated test also refuses NaN. The scale must stay above 0 because back projection divides
  // by it.
  if (!(v > 0) || !usable(v)) return;
  if (v != scale_) stamp_change();
  scale_ = v;
}

void taffine_transform_map_view::set_angle_x(double degrees) {
  if (degrees == angle_x_ || !usable(degrees)) return;
  // The angle and its cached cosine and sine must change together, since rotate_axis tests the
  // angle but turns with the cached pair. Angles are not wrapped: 360 is kept as 360.
  angle_x_ = degrees;
  cache_angle(degrees, cos_x_, sin_x_);
}

void taffine_transform_map_view::set_angle_y(double degrees) {
  if (degrees == angle_y_ || !usable(degrees)) return;
  angle_y_ = degrees;
  cache_angle(degrees, cos_y_, sin_y_);
}

void taffine_transform_map_view::set_angle_z(double degrees) {
  if (degrees == angle_z_ || !usable(degrees)) return;
  angle_z_ = degrees;
  cache_angle(degrees, cos_z_, sin_z_);
}

void taffine_transform_map_view::set_view_plane(int32_t plane) {
  // The outgoing plane's free angle is saved before the setters below overwrite it. Leaving XY at
  // 30 degrees for XZ stores 30 in saved_xy_, and returning to XY brings it back.
  switch (plane_) {
    case kViewPlaneXY: saved_xy_ = angle_z_; break;
    case kViewPlaneYZ: saved_yz_ = angle_x_; break;
    case kViewPlaneXZ: saved_xz_ = angle_y_; break;
    case kViewPlaneSubmap: saved_submap_angle_ = submap_angle_; break;
    default: break;
  }
  // Assigned before the angles are set: the setters are virtual, and a listener told by one of
  // them already finds the new plane.
  plane_ = plane;
  switch (plane) {
    case kViewPlaneXY:
      set_angle_x(0);
      set_angle_y(0);
      set_angle_z(saved_xy_);
      break;
    case kViewPlaneYZ:
      set_angle_x(saved_yz_);
      // With the free angle at 0, these two turns bring world y onto view x and world z onto view
      // y.
      set_angle_y(-90);
      set_angle_z(90);
      break;
    case kViewPlaneXZ:
      // Brings world z onto view y, while x stays where it is when the free angle is 0.
      set_angle_x(90);
      set_angle_y(saved_xz_);
      set_angle_z(0);
      break;
    // The x, y and z angles keep their last values, which the submap view does not read.
    case kViewPlaneSubmap: submap_angle_ = saved_submap_angle_; break;
    default: break;
  }
}

double taffine_transform_map_view::plane_angle() const {
  switch (plane_) {
    case kViewPlaneXY: return angle_z_;
    case kViewPlaneYZ: return angle_x_;
    case kViewPlaneXZ: return angle_y_;
    case kViewPlaneSubmap: return submap_angle_;
    default: return 0;
  }
}

void taffine_transform_map_view::set_plane_angle(double degrees) {
  switch (plane_) {
    case kViewPlaneXY: set_angle_z(degrees); break;
    case kViewPlaneYZ: set_angle_x(degrees); break;
    case kViewPlaneXZ: set_angle_y(degrees); break;
    case kViewPlaneSubmap:
      // This angle has no setter of its own, so the check is made here.
      if (usable(degrees)) submap_angle_ = degrees;
      break;
    default: break;
  }
}

void taffine_transform_map_view::save_view(tmap_view_saved& out) const {
  // The view plane is not recorded; restore_view applies the angle to whichever plane is shown at
  // that time.
  out.valid = 1;
  out.plane_angle = plane_angle();
  out.scale = scale_;
  out.offset_x = offset_.x;
  out.offset_y = offset_.y;
  out.offset_z = offset_.z;
}

void taffine_transform_map_view::restore_view(const tmap_view_saved& saved) {
  if (!saved.valid) return;
  // Each value goes through its own setter, so an unusable one is skipped and the rest are still
  // restored.
  set_plane_angle(saved.plane_angle);
  set_scale(saved.scale);
  set_offset_x(saved.offset_x);
  set_offset_y(saved.offset_y);
  set_offset_z(saved.offset_z);
}

bool taffine_transform_map_view::is_parallel_to(const taffine_transform_map_view* other) {
  if (!other) return false;
  if (plane_ == kViewPlaneSubmap) return true;
  // The test looks at the planes, not at their rotation; the angle is put back afterwards,
  // through this class's own setters so that nobody is told of a change that never shows.
  const double kept = plane_angle();
  auto set_active_angle = [this](double a) {
    switch (plane_) {
      case kViewPlaneXY: taffine_transform_map_view::set_angle_z(a); break;
      case kViewPlaneYZ: taffine_transform_map_view::set_angle_x(a); break;
      case kViewPlaneXZ: taffine_transform_map_view::set_angle_y(a); break;
      default: break;
    }
  };
  set_active_angle(0);
  bool parallel = true;
  const tvector_3d origin;
  for (const tvector_3d& axis : {tvector_3d{1, 0, 0}, tvector_3d{0, 1, 0}}) {
    // Subtracting the projected origin removes the offset, and dividing by the lengths removes the
    // scale. For XY against an unturned YZ, world x points along (1, 0, 0) in one and (0, 0, 1) in
    // the other: cosine 0, not parallel.
    const tvector_3d d1 = vector_3d_sub(forward_point(axis), forward_point(origin));
    const tvector_3d d2 = vector_3d_sub(other->forward_point(axis), other->forward_point(origin));
    const double lengths = vector_3d_length(d1, kDistance3d) * vector_3d_length(d2, kDistance3d);
    const double cosine = (d1.x * d2.x + d1.y * d2.y + d1.z * d2.z) / lengths;
    // Passes above a cosine of 0.9 in size, about 26 degrees, and accepts opposite directions, so
    // a mirrored y does not matter. A zero length gives NaN, which counts as not parallel. The
    // loop runs on so that the kept angle is put back below.
    if (!(std::fabs(std::fabs(cosine) - 1) < 0.1)) parallel = false;
  }
  set_active_angle(kept);
  return parallel;
}

void taffine_transform_map_view::rotate_axis(tvector_3d& p, int axis, bool inverse) const {
  double c, s;
  switch (axis) {
    case 0:
      if (angle_x_ == 0) return;
      c = cos_x_, s = sin_x_;
      break;
    case 1:
      if (angle_y_ == 0) return;
      c = cos_y_, s = sin_y_;
      break;
    case 2:
      if (angle_z_ == 0) return;
      c = cos_z_, s = sin_z_;
      break;
    case 3:
      if (submap_angle_ == 0) return;
      // Not cached, so a turned submap view computes the cosine and sine for every point.
      cache_angle(submap_angle_, c, s);
      break;
    default: return;
  }
  // Negating the sine alone reverses the turn, as the cosine is the same for both signs of an
  // angle.
  if (inverse) s = -s;
  switch (axis) {
    case 0: turn_pair(p.y, p.z, c, s); break;
    case 1: turn_pair(p.x, p.z, c, s); break;
    // Axes 2 and 3 both turn x and y: after the quaternion, the submap plane's own x and y lie
    // there.
    default: turn_pair(p.x, p.y, c, s); break;
  }
}

void taffine_transform_map_view::rotate_for_view(tvector_3d& p, bool inverse) const {
  // The top view without rotation, the map's usual state, turns nothing.
  if (plane_ == kViewPlaneXY && angle_x_ == 0 && angle_y_ == 0 && angle_z_ == 0) return;
  switch (plane_) {
    case kViewPlaneXY:
    case kViewPlaneYZ:
      if (!inverse) {
        rotate_axis(p, 0, false), rotate_axis(p, 1, false), rotate_axis(p, 2, false);
      } else {
        // The inverse takes the axes in the opposite order, because turns about different axes
        // cannot be swapped.
        rotate_axis(p, 2, true), rotate_axis(p, 1, true), rotate_axis(p, 0, true);
      }
      break;
    case kViewPlaneXZ:
      if (!inverse) {
        // The free y angle comes first, while x and z are still the world's. After the fixed tilt
        // about x, the same turn would mix view x with depth.
        rotate_axis(p, 1, false), rotate_axis(p, 2, false), rotate_axis(p, 0, false);
      } else {
        rotate_axis(p, 0, true), rotate_axis(p, 2, true), rotate_axis(p, 1, true);
      }
      break;
    case kViewPlaneSubmap:
      // Without a selected plane the point stays unturned, submap_angle_ included. Only the
      // plane's quaternion is used here, not its origin.
      if (taffine_transform_submap_plane* plane = selected_submap_plane()) {
        if (!inverse) {
          p = quaternion_rotate_vector(quaternion_conjugate(plane->quaternion), p);
          rotate_axis(p, 3, false);
        } else {
          rotate_axis(p, 3, true);
          p = quaternion_rotate_vector(plane->quaternion, p);
        }
      }
      break;
    default: break;
  }
}

// ---- taffine_transform_screen ----

taffine_transform_screen::taffine_transform_screen(int32_t plane) : taffine_transform_map_view(plane) {
  // World y grows upwards and pixel rows grow downwards.
  y_factor_ = -1.0;
}

void taffine_transform_screen::view_changed() {
  if (listener_) listener_->mark_view_changed();
}

void taffine_transform_screen::rotation_changed() {
  if (!listener_) return;
  listener_->mark_view_changed();
  listener_->view_rotation_changed();
}

// The inherited setter refuses unusable values, so a change is told only when one was made.
void taffine_transform_screen::set_offset(const tvector_3d& offset) {
  const tvector_3d before = this->offset();
  taffine_transform_map_view::set_offset(offset);
  if (!vector_3d_equal(before, this->offset())) view_changed();
}

void taffine_transform_screen::set_offset_x(double v) {
  const double before = offset().x;
  taffine_transform_map_view::set_offset_x(v);
  if (offset().x != before) view_changed();
}

void taffine_transform_screen::set_offset_y(double v) {
  const double before = offset().y;
  taffine_transform_map_view::set_offset_y(v);
  if (offset().y != before) view_changed();
}

void taffine_transform_screen::set_offset_z(double v) {
  const double before = offset().z;
  taffine_transform_map_view::set_offset_z(v);
  if (offset().z != before) view_changed();
}

void taffine_transform_screen::set_angle_x(double degrees) {
  const double before = angle_x();
  taffine_transform_map_view::set_angle_x(degrees);
  if (angle_x() != before) rotation_changed();
}

void taffine_transform_screen::set_angle_y(double degrees) {
  const double before = angle_y();
  taffine_transform_map_view::set_angle_y(degrees);
  if (angle_y() != before) rotation_changed();
}

void taffine_transform_screen::set_angle_z(double degrees) {
  const double before = angle_z();
  taffine_transform_map_view::set_angle_z(degrees);
  if (angle_z() != before) rotation_changed();
}

void taffine_transform_screen::set_view_plane(int32_t plane) {
  const int32_t before = view_plane();
  taffine_transform_map_view::set_view_plane(plane);
  // The angle setters may already have sent rotation notices by now: going from XY at 0 to YZ
  // changes the y and z angles, so at least two come before this one. Choosing the same plane
  // again sends nothing here.
  if (plane != before && listener_) listener_->view_plane_changed();
}

taffine_transform_screen& screen_transform() {
  // Built on the first call; every caller shares this one transform and its listener.
  static taffine_transform_screen t(kViewPlaneXY);
  return t;
}

}  // namespace vz
