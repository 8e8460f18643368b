// The chart of received frames: draws both sets of a frame model (curve, averaged curve,
// frequency bars, markers, detection windows, x-axis line) over the model's distance
// axis with its marks. The oscilloscope window places it and feeds the model; the chart
// tells the model its width and the width of a mark's text. A left drag marks a stretch to
// zoom onto (a drag to the left, or a click, asks for the whole picture back); the owner
// decides what a zoom does.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "diagnostics/frames/frame_display.h"

namespace vz {

// A line the owner keeps (channels of several units, captures), drawn over the frame's own
// series while it is visible.
struct chart_line {
  const std::vector<chart_point>* points = nullptr;
  QColor colour;
  bool visible = true;
};

class frame_chart : public QWidget, public frame_view {
  Q_OBJECT

 public:
  // A chart that is not the model's view draws the model's axis and its own lines only.
  explicit frame_chart(tsignal_frames& frames, QWidget* parent = nullptr, bool model_view = true);
  ~frame_chart() override;

  void frame_drawn(const tsignal_frames& frames, bool second_set) override;
  // The vertical range drawn (levels).
  void set_vertical_range(double low, double high);
  double vertical_low() const { return low_; }
  double vertical_high() const { return high_; }
  bool shows_averaged = true;
  bool shows_frame_sets = true;
  std::vector<chart_line> lines;

  // The chart's logical point of a widget point, and the extent of the last frame
  // (x: its first to its last sample, y: the vertical range).
  QPointF to_chart(QPointF widget_point) const;
  QRectF full_extent() const;
  // What a left drag from `from` to `to` (widget points) asks for: the dragged stretch in
  // chart units, or the full extent for a drag to the left or a click.
  QRectF dragged_extent(QPointF from, QPointF to) const;
  // The left button is down on the chart.
  bool dragging() const { return dragging_; }

 signals:
  // A left button went down on the chart (the owner pauses the frames for a moment).
  void pressed();
  // The left button came up after a drag or a click: the extent it asks for.
  void zoom_dragged(QRectF extent);

 public:
  // The widget point of a chart point (for tests and the window's hints).
  QPointF to_widget(double x, double y) const;
  int frames_drawn() const { return frames_drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void tell_metrics();
  QRectF plot_area() const;

  tsignal_frames& frames_;
  bool model_view_ = true;
  bool dragging_ = false;
  QPointF drag_from_, drag_to_;
  double low_ = -2100, high_ = 2100;
  int frames_drawn_ = 0;
};

}  // namespace vz
