/*
 * Paints table cells either one by one or as a single copied image that must match the direct
 * drawing pixel for pixel. paint first asks surface_of whether the painter's target allows such a
 * copy, then compares the cells and the surface with those of the last redraw and calls redraw
 * when either differs. redraw records what it was given and sets copyable_ only after its checks
 * pass. Both routes go through paint_cells, so the look of a cell is defined once.
 */
#include "map/window/cell_picture.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>

namespace vz {

namespace cells {

QColor tcolour(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

void box(QPainter& p, const cell_rect& r, uint32_t tcolor_fill) {
  const QRect q(r.left, r.top, r.right - r.left, r.bottom - r.top);
  p.fillRect(q, tcolour(tcolor_fill));
  p.setPen(Qt::black);
  // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height. Shrunk
  // by one, a cell from 10 to 20 is filled over 10..19 and outlined at 10 and 19.
  p.drawRect(q.adjusted(0, 0, -1, -1));
}

void text_at(QPainter& p, int x, int y, const std::string& text, uint32_t tcolor_text) {
  p.setPen(tcolour(tcolor_text));
  p.drawText(QPoint(x, y + p.fontMetrics().ascent()), QString::fromStdString(text));
}

void text_right(QPainter& p, int right, int y, const std::string& text, uint32_t tcolor_text) {
  const QString t = QString::fromStdString(text);
  text_at(p, right - p.fontMetrics().horizontalAdvance(t), y, text, tcolor_text);
}

}  // namespace cells

// Decides whether the kept picture is still current, so a new field that changes how a cell looks
// must be compared here too, or paint would copy a stale picture.
bool drawn_cell::operator==(const drawn_cell& o) const {
  return box.left == o.box.left && box.top == o.box.top && box.right == o.box.right && box.bottom == o.box.bottom &&
         fill == o.fill && text == o.text && text_x == o.text_x && text_y == o.text_y && ink == o.ink &&
         right_aligned == o.right_aligned && cross == o.cross;
}

void paint_cells(QPainter& p, const std::vector<drawn_cell>& cells) {
  for (const drawn_cell& c : cells) {
    cells::box(p, c.box, c.fill);
    if (!c.text.empty()) {
      if (c.right_aligned) cells::text_right(p, c.text_x, c.text_y, c.text, c.ink);
      else cells::text_at(p, c.text_x, c.text_y, c.text, c.ink);
    }
    if (c.cross) {
      const cell_rect& r = c.box;
      p.setPen(Qt::black);
      p.drawLine(r.left + 2, r.top + 2, r.right - 3, r.bottom - 3);
      p.drawLine(r.left + 2, r.bottom - 3, r.right - 3, r.top + 2);
    }
  }
}

bool cell_picture::surface::operator==(const surface& o) const {
  return format == o.format && width == o.width && height == o.height && dpi_x == o.dpi_x && dpi_y == o.dpi_y &&
         font == o.font && hints == o.hints;
}

bool cell_picture::surface_of(QPainter& p, surface& out) {
  QPaintDevice* device = p.device();
  QPaintEngine* engine = p.paintEngine();
  // A widget's painter can draw into a backing image, so the engine's device is tested for being
  // an image, while size and resolution come from the painter's own device.
  QPaintDevice* target = engine ? engine->paintDevice() : device;
  if (!device || !target || target->devType() != QInternal::Image) return false;
  const QImage& image = *static_cast<const QImage*>(target);
  // Only a copy of whole pixels, at their places, onto the same kind of pixels is exact.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  if (device->devicePixelRatio() != 1 || image.devicePixelRatio() != 1) return false;
  const QTransform t = p.deviceTransform();
  // Whole-pixel shifts are allowed and are not recorded in the surface: cells painted under
  // another such shift are still copied, and drawImage applies the shift.
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
    return false;
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0) return false;
  out.format = image.format();
  out.width = device->width();
  out.height = device->height();
  out.dpi_x = device->logicalDpiX();
  out.dpi_y = device->logicalDpiY();
  out.font = p.font();
  out.hints = p.renderHints();
  return true;
}

void cell_picture::redraw(const std::vector<drawn_cell>& cells, const surface& s) {
  ++redraws_;
  // Set ahead of the early returns below, so cells that cannot be copied are remembered as well:
  // paint then draws them directly without repeating these checks each frame.
  valid_ = true;
  cells_ = cells;
  surface_ = s;
  copyable_ = false;
  QRect bounds;
  for (const drawn_cell& c : cells) bounds |= QRect(c.box.left, c.box.top, c.box.right - c.box.left, c.box.bottom - c.box.top);
  if (bounds.isEmpty()) return;
  // The picture is opaque only where a cell covers it: every pixel of the bounds must be.
  std::vector<uint8_t> covered(size_t(bounds.width()) * size_t(bounds.height()), 0);
  // Marks each cell's pixels relative to the bounds. Cells over 0..10 and 12..20 leave columns 10
  // and 11 at zero, and one such gap rules the copy out.
  for (const drawn_cell& c : cells)
    for (int y = c.box.top; y < c.box.bottom; ++y)
      std::fill_n(covered.begin() + std::ptrdiff_t(size_t(y - bounds.top()) * size_t(bounds.width()) +
                                                   size_t(c.box.left - bounds.left())),
                  c.box.right - c.box.left, uint8_t(1));
  if (std::find(covered.begin(), covered.end(), 0) != covered.end()) return;

  picture_ = QImage(bounds.size(), s.format);
  // Text in point sizes scales with the resolution, so the picture must report the same one. 96
  // dpi is stored as 3780 dots per metre; the readback below catches a value lost to rounding.
  picture_.setDotsPerMeterX(int(std::lround(s.dpi_x / 0.0254)));
  picture_.setDotsPerMeterY(int(std::lround(s.dpi_y / 0.0254)));
  if (picture_.logicalDpiX() != s.dpi_x || picture_.logicalDpiY() != s.dpi_y) return;
  picture_.fill(Qt::white);
  origin_ = bounds.topLeft();
  QPainter q(&picture_);
  q.setRenderHints(s.hints);
  q.setFont(s.font);
  q.translate(-origin_);
  // A text's pixels beyond the cells would land on the map, which the picture does not hold.
  const QFontMetrics m = q.fontMetrics();
  for (const drawn_cell& c : cells) {
    if (c.text.empty()) continue;
    const QString t = QString::fromStdString(c.text);
    // Must place the text just as text_at and text_right do, or the test would measure the wrong
    // spot.
    const int x = c.right_aligned ? c.text_x - m.horizontalAdvance(t) : c.text_x;
    const QRect ink = m.boundingRect(t).translated(x, c.text_y + m.ascent()).adjusted(-1, -1, 1, 1);
    if (!bounds.contains(ink)) return;
  }
  paint_cells(q, cells);
  copyable_ = true;
}

void cell_picture::paint(QPainter& p, const std::vector<drawn_cell>& cells) {
  surface s;
  if (!keep || cells.empty() || !surface_of(p, s)) {
    paint_cells(p, cells);
    return;
  }
  if (!valid_ || !(s == surface_) || !(cells == cells_)) redraw(cells, s);
  if (copyable_) {
    p.drawImage(origin_, picture_);
    ++copies_;
  } else {
    paint_cells(p, cells);
  }
}

}  // namespace vz
