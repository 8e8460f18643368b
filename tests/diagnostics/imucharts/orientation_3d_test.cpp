// The 3D orientation: quaternions to angles, the caption, and the rendered box.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "diagnostics/imucharts/orientation_3d.h"
#include "diagnostics/imucharts/window/imu_3d_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// Checks the conversion of quaternions to angles, the projection of a box turned by those angles,
// and the window that joins the two in its caption and picture. Quaternion parts are passed as
// integers in units of 1/10000, which this helper produces by rounding.
int32_t q(double v) { return int32_t(std::lround(v * 10000)); }

TEST(orientation_3d, quaternion_angles) {
  struct row {
    const char* what;
    double w, x, y, z;
    float roll, pitch, yaw;
  };
  const double h = std::cos(M_PI / 12), s = std::sin(M_PI / 12);  // half of 30°
  // A quaternion carries half the turn, hence the 15° sine and cosine. For pitch, 2 · 0.9659 ·
  // 0.2588 is 0.49995, whose arcsine is about 29.997°, so exact equality with 30 relies on the
  // result being rounded.
  for (const row& r : {row{"identity", 1, 0, 0, 0, 0, 0, 0}, row{"yaw +30 shown -30", h, 0, 0, s, 0, 0, -30},
                       row{"roll 30", h, s, 0, 0, 30, 0, 0}, row{"pitch 30", h, 0, s, 0, 0, 30, 0}}) {
    orientation_angles a;
    ASSERT_TRUE(quaternion_to_angles(q(r.w), q(r.x), q(r.y), q(r.z), a)) << r.what;
    EXPECT_EQ(a.roll, r.roll) << r.what;
    EXPECT_EQ(a.pitch, r.pitch) << r.what;
    EXPECT_EQ(a.yaw, r.yaw) << r.what;
  }
  orientation_angles kept{5, 6, 7};
  // 2 (w y - x z) = 2 · 1 · 1 > 1: not a rotation, nothing changes.
  EXPECT_FALSE(quaternion_to_angles(10000, 0, 10000, 0, kept));
  // Yaw is the second field of orientation_angles, so 6 is its starting value.
  EXPECT_EQ(kept.yaw, 6);
}

TEST(orientation_3d, box_faces_face_the_viewer_far_first) {
  const std::vector<box_face> level = render_oriented_box({}, 392, 278);
  // Level: only the face towards the viewer (z = -10) is seen.
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0].g > 0 && level[0].r == 0, true);
  const std::vector<box_face> turned = render_oriented_box({20, 35, 25}, 392, 278);
  ASSERT_EQ(turned.size(), 3u);
  // Painting in this order lets nearer faces cover farther ones; equal depths are allowed.
  for (size_t i = 1; i < turned.size(); ++i) EXPECT_GE(turned[i - 1].depth, turned[i].depth);
  for (const box_face& f : turned)
    for (const auto& c : f.corners) {
      EXPECT_GT(c[0], 0);
      EXPECT_LT(c[0], 392);
      EXPECT_GT(c[1], 0);
      EXPECT_LT(c[1], 278);
    }
}

TEST(imu_3d_form, caption_and_picture) {
  // Qt needs its application object before any widget is created.
  testsupport::qt_app();
  Timu_3d_form form;
  form.show();
  form.set_quaternion(10000, 0, 0, 0);
  EXPECT_EQ(form.windowTitle(), "3D orientation    0");
  const double h = std::cos(M_PI / 12), s = std::sin(M_PI / 12);
  form.set_quaternion(q(h), 0, 0, q(s));
  EXPECT_EQ(form.windowTitle(), "3D orientation    -30");
  // The same impossible quaternion as above: the caption keeps the last valid yaw.
  form.set_quaternion(10000, 0, 10000, 0);
  EXPECT_EQ(form.windowTitle(), "3D orientation    -30");
  // Angles come in tenths of a degree, so 350 is a yaw of 35. The caption stays at -30 although
  // the angles change.
  form.set_euler(200, 350, 250);
  EXPECT_EQ(form.windowTitle(), "3D orientation    -30");
  EXPECT_FLOAT_EQ(form.angles().yaw, 35);
  const QImage picture = form.picture();
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
  int coloured = 0;
  // Samples every fourth pixel both ways, one in sixteen, so 200 hits mean roughly 3200 green
  // pixels.
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) coloured += qGreen(picture.pixel(x, y)) > 40;
  EXPECT_GT(coloured, 200);
  testsupport::save_doc_picture(form, "imu_3d_orientation.png");
}

}  // namespace
}  // namespace vz
