/*
 * Keeps one set of angles, fed as a quaternion or as Euler tenths, and paints the box from it.
 * Each setter stores the angles and asks for a repaint; paintEvent then renders a fresh image
 * through picture(), which also works without a paint event.
 */
#include "diagnostics/imucharts/window/imu_3d_form.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace vz {

Timu_3d_form::Timu_3d_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Timu_3d_form");
  setWindowTitle("3D orientation");
  resize(392, 278);
}

void Timu_3d_form::set_quaternion(int32_t w, int32_t x, int32_t y, int32_t z) {
  if (!quaternion_to_angles(w, x, y, z, angles_)) return;
  // The angles are already stored here, so a hidden window opens with the latest orientation; only
  // the caption and the repaint depend on visibility.
  if (!isVisible()) return;
  setWindowTitle(QStringLiteral("3D orientation    %1").arg(int(angles_.yaw)));
  update();
}

void Timu_3d_form::set_euler(int32_t roll, int32_t yaw, int32_t pitch) {
  angles_.roll = float(roll) / 10.0f;
  angles_.yaw = float(yaw) / 10.0f;
  angles_.pitch = float(pitch) / 10.0f;
  if (isVisible()) update();
}

QImage Timu_3d_form::picture() const {
  QImage image(size(), QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (const box_face& f : render_oriented_box(angles_, width(), height())) {
    QPolygonF poly;
    for (const auto& c : f.corners) poly << QPointF(c[0], c[1]);
    p.setBrush(QColor(f.r, f.g, f.b));
    p.drawPolygon(poly);
  }
  return image;
}

void Timu_3d_form::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture());
}

}  // namespace vz
