// The pictures in docs/ come from the window tests: with VZ_SAVE_PICTURES naming the
// repository folder, a test keeps its window's picture as docs/<name>. Without it nothing
// is written.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace testsupport {

inline bool doc_pictures_wanted() { return std::getenv("VZ_SAVE_PICTURES") != nullptr; }

inline void save_doc_picture(QWidget& window, const char* name) {
  const char* root = std::getenv("VZ_SAVE_PICTURES");
  if (!root) return;
  QCoreApplication::processEvents();
  window.grab().save(QString(root) + "/docs/" + name, "PNG");
}

// Several windows seen together in one picture, `columns` to a row, each at the top left of
// its cell, on a grey ground.
inline void save_doc_picture_grid(const std::vector<QWidget*>& windows, int columns, const char* name) {
  const char* root = std::getenv("VZ_SAVE_PICTURES");
  if (!root || windows.empty() || columns < 1) return;
  QCoreApplication::processEvents();
  constexpr int kGap = 8;
  std::vector<QPixmap> shots;
  for (QWidget* w : windows) shots.push_back(w->grab());
  std::vector<int> widths(size_t(columns), 0), heights((shots.size() + size_t(columns) - 1) / size_t(columns), 0);
  for (size_t i = 0; i < shots.size(); ++i) {
    widths[i % size_t(columns)] = std::max(widths[i % size_t(columns)], shots[i].width());
    heights[i / size_t(columns)] = std::max(heights[i / size_t(columns)], shots[i].height());
  }
  int total_w = kGap, total_h = kGap;
  for (int w : widths) total_w += w + kGap;
  for (int h : heights) total_h += h + kGap;
  QImage out(total_w, total_h, QImage::Format_RGB32);
  out.fill(QColor(0x80, 0x80, 0x80));
  QPainter p(&out);
  int y = kGap;
  for (size_t row = 0; row < heights.size(); ++row) {
    int x = kGap;
    for (size_t col = 0; col < size_t(columns); ++col) {
      const size_t i = row * size_t(columns) + col;
      if (i < shots.size()) p.drawPixmap(x, y, shots[i]);
      x += widths[col] + kGap;
    }
    y += heights[row] + kGap;
  }
  p.end();
  out.save(QString(root) + "/docs/" + name, "PNG");
}

}  // namespace testsupport
