// The transforms between map coordinates (metres) and map pixels. Every conversion of the
// map goes through the one screen transform; the zone editor keeps a private map-view
// transform of its own, and each submap owns the plane transform of its tilted plane.
// Plain C++ without Qt.
#pragma once

#include <cstdint>

#include "base/util/vector_3d.h"


namespace vz {

class taffine_transform_submap_plane;

// Where the map finds the plane of the selected submap; the submap model plugs it in.
class submap_plane_source {
 public:
  virtual ~submap_plane_source() = default;
  // The plane transform of the selected submap, or none when no submap is selected.
  virtual taffine_transform_submap_plane* selected_submap_plane() = 0;
};

// None unplugs it; without a source the submap view plane neither rotates nor keeps depths.
void set_submap_plane_source(submap_plane_source* source);
taffine_transform_submap_plane* selected_submap_plane();

// A pure rotation held as a quaternion (the identity at creation).
class taffine_transform_general {
 public:
  taffine_transform_general();
  virtual ~taffine_transform_general() = default;

  // Rotation by the conjugate of the quaternion, respectively by the quaternion.
  virtual tvector_3d forward_direction(const tvector_3d& v) const;
  virtual tvector_3d back_direction(const tvector_3d& v) const;
  virtual tvector_3d forward_point(const tvector_3d& p) const;
  virtual tvector_3d back_point(const tvector_3d& p) const;
  // The quaternion's x, y or z is not 0.
  bool has_rotation() const;

  tquaternion quaternion;
};

// The tilted plane of one submap, rotated about the submap's origin (which the submap owns).
class taffine_transform_submap_plane : public taffine_transform_general {
 public:
  explicit taffine_transform_submap_plane(const tvector_3d& origin) : origin_(origin) {}

  tvector_3d forward_point(const tvector_3d& p) const override;
  tvector_3d back_point(const tvector_3d& p) const override;

  const tvector_3d& origin() const { return origin_; }
  // The depth of the last point the screen projected in the submap view plane: taking a
  // pixel back to the world in that plane needs it.
  double last_depth = 0;

 private:
  const tvector_3d& origin_;
};

enum view_plane : int32_t {
  kViewPlaneXY = 0,  // top view
  kViewPlaneYZ = 1,
  kViewPlaneXZ = 2,
  kViewPlaneSubmap = 3,  // the selected submap's plane
};

// The map's view saved per view plane (the main submap list keeps one per plane).
struct tmap_view_saved {
  double scale = 0;
  double offset_x = 0, offset_y = 0, offset_z = 0;
  double plane_angle = 0;
  uint8_t valid = 0;
};

// Scale, pixel offset, a sign for the vertical axis and a choice of four view planes, each
// with its own rotation angle. The inherited quaternion is not used. Every projection
// depends on all of these, so a setter given a value that is not finite ignores it.
class taffine_transform_map_view : public taffine_transform_general {
 public:
  explicit taffine_transform_map_view(int32_t plane = kViewPlaneXY);

  // World point to pixels (x, y) with the depth in z, and back.
  tvector_3d forward_point(const tvector_3d& p) const override;
  tvector_3d back_point(const tvector_3d& s) const override;
  // In the submap plane with a selected submap: rotated by that plane; otherwise unchanged.
  tvector_3d forward_direction(const tvector_3d& v) const override;
  tvector_3d back_direction(const tvector_3d& v) const override;

  virtual void set_offset(const tvector_3d& offset);
  virtual void set_offset_x(double v);
  virtual void set_offset_y(double v);
  virtual void set_offset_z(double v);
  virtual void set_angle_x(double degrees);
  virtual void set_angle_y(double degrees);
  virtual void set_angle_z(double degrees);
  // Keeps the rotation of the plane shown so far and brings back the new plane's own.
  virtual void set_view_plane(int32_t plane);

  // Pixels per metre. A scale that is not a positive number is ignored as well: taking a
  // pixel back to the world divides by it.
  void set_scale(double v);
  // The rotation of the active plane: about z in XY, x in YZ, y in XZ, the submap-plane
  // angle in the submap plane.
  double plane_angle() const;
  void set_plane_angle(double degrees);
  void save_view(tmap_view_saved& out) const;
  // Nothing when the record is not valid.
  void restore_view(const tmap_view_saved& saved);
  // Both of this view's in-plane axes project parallel (within about 25 degrees) in the
  // other view; always true in the submap plane, false without another view.
  bool is_parallel_to(const taffine_transform_map_view* other);
  // The view's rotation (forward), or its reverse (inverse).
  void rotate_for_view(tvector_3d& p, bool inverse) const;
  // One axis: 0 x, 1 y, 2 z, 3 the submap-plane angle about z. An angle of 0 is skipped.
  void rotate_axis(tvector_3d& p, int axis, bool inverse) const;

  // The view is the top view without turns, the map's usual state: forward_point is then
  // the scale and the offset alone, which a pass over many points may take directly.
  bool projects_plainly() const { return plane_ == kViewPlaneXY && angle_x_ == 0 && angle_y_ == 0 && angle_z_ == 0; }
  double y_factor() const { return y_factor_; }
  const tvector_3d& offset() const { return offset_; }
  double scale() const { return scale_; }
  double angle_x() const { return angle_x_; }
  double angle_y() const { return angle_y_; }
  double angle_z() const { return angle_z_; }
  double saved_xy_angle() const { return saved_xy_; }
  double submap_plane_angle() const { return submap_angle_; }
  int32_t view_plane() const { return plane_; }

  // Day-based date-time of the first change of scale or offset x or y since the view was
  // last sent to the modem; 0 when none. Sending the view clears it.
  double change_stamp() const { return change_stamp_; }
  void clear_change_stamp() { change_stamp_ = 0; }

 protected:
  double y_factor_ = 1.0;

 private:
  void stamp_change();

  tvector_3d offset_;
  double angle_x_ = 0, cos_x_ = 1, sin_x_ = 0;
  double angle_y_ = 0, cos_y_ = 1, sin_y_ = 0;
  double angle_z_ = 0, cos_z_ = 1, sin_z_ = 0;
  double saved_yz_ = 0, saved_xz_ = 0, saved_xy_ = 0;
  double scale_ = 1;
  double saved_submap_angle_ = 0;
  double submap_angle_ = 0;
  int32_t plane_ = kViewPlaneXY;
  double change_stamp_ = 0;
};

// What the screen transform tells the map when the view moves. The map view plugs itself
// in once it exists; until then nobody is told.
class view_change_listener {
 public:
  virtual ~view_change_listener() = default;
  // Scale, offset or a rotation changed: the view is kept in the settings a moment later.
  virtual void mark_view_changed() = 0;
  // A rotation changed: the view-plane selector redraws its picture.
  virtual void view_rotation_changed() = 0;
  // Another plane is shown: the view-plane selector shows it.
  virtual void view_plane_changed() = 0;
};

// The map window's transform: world y grows upwards on the screen, and changes are told.
class taffine_transform_screen : public taffine_transform_map_view {
 public:
  explicit taffine_transform_screen(int32_t plane = kViewPlaneXY);

  void set_listener(view_change_listener* listener) { listener_ = listener; }
  view_change_listener* listener() const { return listener_; }

  void set_offset(const tvector_3d& offset) override;
  void set_offset_x(double v) override;
  void set_offset_y(double v) override;
  void set_offset_z(double v) override;
  void set_angle_x(double degrees) override;
  void set_angle_y(double degrees) override;
  void set_angle_z(double degrees) override;
  void set_view_plane(int32_t plane) override;

 private:
  void view_changed();
  void rotation_changed();

  view_change_listener* listener_ = nullptr;
};

// The program's one screen transform, in the XY plane from the start, living for the run.
taffine_transform_screen& screen_transform();

}  // namespace vz
