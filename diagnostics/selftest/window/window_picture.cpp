/*
 * Turns a window into an image with white rows beneath it, paints texts onto that image and writes
 * it out as PNG. window_picture comes first because both painters draw on the image it returns.
 * paint_band must get the same window height, as that is where the band begins.
 */
#include "diagnostics/selftest/window/window_picture.h"

#include <QPainter>
#include <QWidget>

#include "diagnostics/selftest/selftest_pictures.h"

namespace vz {

namespace {

const QColor kEnabledBrush(0, 128, 0), kBadBrush(255, 0, 0);
constexpr int32_t kBandMargin = 5;

}  // namespace

QFont band_font(const QWidget& window) {
  QFont font = window.font();
  font.setPointSize(8);
  return font;
}

int32_t font_measure::width(const std::string& text) const {
  return metrics_.horizontalAdvance(QString::fromStdString(text));
}

int32_t font_measure::line_height() const { return metrics_.boundingRect("Receiver:").height() + 3; }

QImage window_picture(QWidget& window) {
  const int32_t w = window.width(), h = window.height();
  QImage image(w, h + kPictureBand, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawPixmap(0, 0, window.grab());
  return image;
}

void paint_band(QImage& image, int32_t window_height, const QFont& font, const picture_band& band) {
  QPainter p(&image);
  p.setFont(font);
  const font_measure measure(font);
  const QFontMetrics metrics(font);
  const int32_t line = measure.line_height();
  for (const picture_text& t : band.texts()) {
    const QString q = QString::fromStdString(t.text);
    const QRect box(t.x, window_height + kBandMargin + t.line * line, metrics.horizontalAdvance(q), metrics.height());
    p.fillRect(box, t.look == picture_look::plain     ? QColor(Qt::white)
                    : t.look == picture_look::enabled ? kEnabledBrush
                                                      : kBadBrush);
    p.setPen(t.look == picture_look::plain ? Qt::black : Qt::white);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, q);
  }
}

void paint_title(QImage& image, const QFont& font, const std::string& title) {
  QPainter p(&image);
  QFont big = font;
  big.setPointSize(14);
  p.setFont(big);
  p.setPen(Qt::black);
  // drawText takes a point as the baseline, so adding the ascent puts the top of the text at 65.
  p.drawText(QPoint(50, 65 + QFontMetrics(big).ascent()), QString::fromStdString(title));
}

bool save_picture_file(const QImage& image, const std::string& path) {
  // A picture that could not be written is not reported as saved: a bench would record a
  // file that does not exist.
  if (!image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "PNG")) return false;
  // Reached only after a successful write, so a failed save does not use up a number.
  ++picture_counter();
  return true;
}

}  // namespace vz
