// The picture an ultrasound window saves of itself: its image with the information band
// below, painted from the band's texts, written as a 24-bit PNG that takes the program's
// picture number.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <string>

#include "diagnostics/selftest/picture_band.h"

class QWidget;

namespace vz {

// The band's font: the window's, at 8 points.
QFont band_font(const QWidget& window);

class font_measure : public text_measure {
 public:
  explicit font_measure(const QFont& font) : metrics_(font) {}
  int32_t width(const std::string& text) const override;
  // A band line: the height of "Receiver:" and three pixels.
  int32_t line_height() const;

 private:
  QFontMetrics metrics_;
};

// The window's client area with a white band of kPictureBand pixels below it.
QImage window_picture(QWidget& window);
// Paints the band's texts from 5 pixels below the window's image.
void paint_band(QImage& image, int32_t window_height, const QFont& font, const picture_band& band);
// A title over the window's image (a bench's), at (50, 65) in 14 points.
void paint_title(QImage& image, const QFont& font, const std::string& title);
// Writes the picture as a 24-bit PNG; on success the program's picture counter moves on.
bool save_picture_file(const QImage& image, const std::string& path);

}  // namespace vz
