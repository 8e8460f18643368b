// Cells painted over the map (a filled, outlined box with an optional text and cross) and a
// picture that keeps them between frames: a table whose cells, font and surface stay the
// same is copied from the picture instead of being drawn cell by cell and text by text.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "map/window/map_tables.h"

namespace vz {

namespace cells {
// 0x00BBGGRR (the toolkit-neutral colour word of the device and map code).
QColor tcolour(uint32_t c);
// A filled cell outlined in black, the right and bottom edges exclusive.
void box(QPainter& p, const cell_rect& r, uint32_t tcolor_fill);
// Text whose top is at y.
void text_at(QPainter& p, int x, int y, const std::string& text, uint32_t tcolor_text);
// Text ending at right, its top at y.
void text_right(QPainter& p, int right, int y, const std::string& text, uint32_t tcolor_text);
}  // namespace cells

// One cell as it is painted: its box, then its text, then its cross.
struct drawn_cell {
  cell_rect box;
  uint32_t fill = 0;  // 0x00BBGGRR
  std::string text;   // none: no text
  int text_x = 0;     // the text's left edge, or its right edge when right_aligned
  int text_y = 0;     // the text's top
  uint32_t ink = 0;
  bool right_aligned = false;
  bool cross = false;  // corner to corner, 2 pixels in
  bool operator==(const drawn_cell& o) const;
};

void paint_cells(QPainter& p, const std::vector<drawn_cell>& cells);

class cell_picture {
 public:
  // Paints the cells with the painter's font. While the cells, the font, the painter's state
  // and its surface (size, format, resolution) are those of the last paint, the kept picture
  // is copied; otherwise it is drawn again first. Where a copy could differ from a fresh
  // draw by a single pixel (a text beyond the cells, a gap between them, a surface the
  // picture cannot match) the cells are drawn straight onto the surface.
  void paint(QPainter& p, const std::vector<drawn_cell>& cells);
  // false: every paint draws the cells straight onto the surface.
  bool keep = true;
  // How many times the picture was drawn, and how many paints were copies of it.
  int redraws() const { return redraws_; }
  int copies() const { return copies_; }

 private:
  struct surface {
    QImage::Format format = QImage::Format_Invalid;
    int width = 0, height = 0, dpi_x = 0, dpi_y = 0;
    QFont font;
    QPainter::RenderHints hints;
    bool operator==(const surface& o) const;
  };
  // The surface the painter draws on, or false when a copy cannot match a fresh draw there.
  static bool surface_of(QPainter& p, surface& out);
  void redraw(const std::vector<drawn_cell>& cells, const surface& s);

  std::vector<drawn_cell> cells_;
  surface surface_;
  bool valid_ = false;
  bool copyable_ = false;  // the cells cover their bounds and hold their texts
  QImage picture_;
  QPoint origin_;
  int redraws_ = 0, copies_ = 0;
};

}  // namespace vz
