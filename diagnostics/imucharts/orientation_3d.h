// The 3D orientation of a device: the angles a reported quaternion gives, and the device
// drawn as a coloured box turned by them: the box's eight corners rotated and projected, the
// faces that look at the viewer sorted far to near and shaded by one directional light.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vz {

// Whole degrees.
struct orientation_angles {
  float roll = 0, yaw = 0, pitch = 0;
};

// (w, x, y, z) × 10000 to angles; the stored yaw is the negated one, so a turn to the left
// shows as a negative yaw. False (out untouched) when the quaternion gives no valid pitch.
bool quaternion_to_angles(int32_t w, int32_t x, int32_t y, int32_t z, orientation_angles& out);

struct box_face {
  std::array<std::array<double, 2>, 4> corners{};  // screen pixels
  uint8_t r = 0, g = 0, b = 0;                      // shaded colour
  double depth = 0;
};

// The faces to paint, far first, for a picture of width × height pixels.
std::vector<box_face> render_oriented_box(const orientation_angles& angles, int32_t width, int32_t height);

}  // namespace vz
