// The chart of received frames: draws both sets of a frame model (curve, averaged curve,
// frequency bars, markers, detection windows, x-axis line) over the model's distance
// axis with its marks. The oscilloscope window places it and feeds the model; the chart
// tells the model its width and the width of a mark's text.
#pragma once

#include <QWidget>

#include "diagnostics/frames/frame_display.h"

namespace vz {

class frame_chart : public QWidget, public frame_view {
  Q_OBJECT

 public:
  explicit frame_chart(tsignal_frames& frames, QWidget* parent = nullptr);
  ~frame_chart() override;

  void frame_drawn(const tsignal_frames& frames, bool second_set) override;
  // The vertical range drawn (levels).
  void set_vertical_range(double low, double high);
  bool shows_averaged = true;

  // The widget point of a chart point (for tests and the window's hints).
  QPointF to_widget(double x, double y) const;
  int frames_drawn() const { return frames_drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void tell_metrics();
  QRectF plot_area() const;

  tsignal_frames& frames_;
  double low_ = -2100, high_ = 2100;
  int frames_drawn_ = 0;
};

}  // namespace vz
