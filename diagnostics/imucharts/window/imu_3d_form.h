// The 3D orientation window ("3D orientation"): the device drawn as a coloured box on black,
// turned by the orientation its IMU reports. No controls; the caption shows the yaw.
#pragma once

#include <QWidget>

#include "diagnostics/imucharts/orientation_3d.h"

namespace vz {

class Timu_3d_form : public QWidget {
  Q_OBJECT
 public:
  explicit Timu_3d_form(QWidget* parent = nullptr);

  // Components × 10000; a quaternion that gives no valid pitch changes nothing.
  void set_quaternion(int32_t w, int32_t x, int32_t y, int32_t z);
  // Tenths of a degree; the caption stays.
  void set_euler(int32_t roll, int32_t yaw, int32_t pitch);
  const orientation_angles& angles() const { return angles_; }
  // The picture as painted.
  QImage picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  orientation_angles angles_;
};

}  // namespace vz
