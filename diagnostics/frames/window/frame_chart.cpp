/*
 * Paints the frames model's curves, bars and axis marks, and turns a left-button drag into a zoom
 * range. frame_drawn only counts and schedules a repaint; paintEvent then pulls the series and
 * marks from the model. In the other direction, a model view writes its plot width and label width
 * into the model's settings. Drawing goes through to_widget and dragging through to_chart, so the
 * two must stay exact inverses. The zoom is not applied here but emitted with zoom_dragged.
 */
#include "diagnostics/frames/window/frame_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cstdio>

namespace vz {

namespace {

constexpr int kMarginLeft = 8, kMarginRight = 8, kMarginTop = 8, kMarginBottom = 24;

QColor rgb(uint32_t c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

}  // namespace

frame_chart::frame_chart(tsignal_frames& frames, QWidget* parent, bool model_view)
    : QWidget(parent), frames_(frames), model_view_(model_view) {
  setMinimumSize(200, 120);
  if (model_view_) {
    frames_.set_view(this);
    tell_metrics();
  }
}

// Unhooks only what the constructor hooked, so a chart that is not the model view leaves the
// registered one alone. The model is held by reference and must outlive the widget.
frame_chart::~frame_chart() {
  if (model_view_) frames_.set_view(nullptr);
}

void frame_chart::frame_drawn(const tsignal_frames&, bool) {
  ++frames_drawn_;
  update();
}

void frame_chart::set_vertical_range(double low, double high) {
  // Written this way round it also refuses NaN. It keeps high_ − low_ above zero, which to_widget
  // divides by.
  if (!(high > low)) return;
  low_ = low, high_ = high;
  update();
}

// A widget of 200 × 120 leaves 184 × 88. The floor of 1 keeps to_chart from dividing by zero.
QRectF frame_chart::plot_area() const {
  return QRectF(kMarginLeft, kMarginTop, std::max(1, width() - kMarginLeft - kMarginRight),
                std::max(1, height() - kMarginTop - kMarginBottom));
}

void frame_chart::tell_metrics() {
  frame_settings& s = frames_.settings;
  s.chart_width = plot_area().width();
  s.mark_text_width = fontMetrics().horizontalAdvance(QString::fromLatin1(frames_.marks().sample_text));
}

void frame_chart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (model_view_) tell_metrics();
}

// An empty axis range falls back to the frame's own extent, and an empty extent to a span of 1.
// Widget y grows downwards, so the bottom edge maps to low_: with −2048 … 2048 the middle gives 0.
QPointF frame_chart::to_chart(QPointF w) const {
  const QRectF r = plot_area();
  double lo = frames_.axis_x_min(), hi = frames_.axis_x_max();
  if (!(hi > lo)) lo = frames_.x_first(), hi = frames_.x_last();
  const double span = hi > lo ? hi - lo : 1;
  return {lo + (w.x() - r.left()) / r.width() * span, low_ + (r.bottom() - w.y()) / r.height() * (high_ - low_)};
}

// The rectangle's top holds the low value, so its height is positive in chart units.
QRectF frame_chart::full_extent() const {
  return QRectF(QPointF(frames_.x_first(), low_), QPointF(frames_.x_last(), high_));
}

// A click without movement counts as no drag to the right and also returns the full extent.
QRectF frame_chart::dragged_extent(QPointF from, QPointF to) const {
  // Like the usual chart zoom tools: only a drag to the right narrows the picture.
  if (to.x() <= from.x()) return full_extent();
  const QPointF a = to_chart(from), b = to_chart(to);
  return QRectF(QPointF(a.x(), std::min(a.y(), b.y())), QPointF(b.x(), std::max(a.y(), b.y())));
}

void frame_chart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  drag_from_ = drag_to_ = event->position();
  emit pressed();
}

void frame_chart::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  drag_to_ = event->position();
  update();
}

void frame_chart::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button in mid-drag does not end the drag.
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  drag_to_ = event->position();
  update();
  emit zoom_dragged(dragged_extent(drag_from_, drag_to_));
}

QPointF frame_chart::to_widget(double x, double y) const {
  const QRectF r = plot_area();
  double lo = frames_.axis_x_min(), hi = frames_.axis_x_max();
  if (!(hi > lo)) lo = frames_.x_first(), hi = frames_.x_last();
  const double span = hi > lo ? hi - lo : 1;
  return {r.left() + (x - lo) / span * r.width(), r.bottom() - (y - low_) / (high_ - low_) * r.height()};
}

void frame_chart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QRectF area = plot_area();
  p.setClipRect(area.adjusted(-1, -1, 1, 1));

  auto line = [&](const std::vector<chart_point>& points, const QColor& colour, qreal width = 1) {
    QPainterPath path;
    // After a gap the next point starts a new subpath, so no line bridges the missing stretch.
    bool open = false;
    for (const chart_point& c : points) {
      if (c.gap()) {
        open = false;
        continue;
      }
      const QPointF w = to_widget(c.x, c.y);
      if (open)
        path.lineTo(w);
      else
        path.moveTo(w);
      open = true;
    }
    p.setPen(QPen(colour, width));
    p.drawPath(path);
  };

  // Bars come first in each set so that the curves lie over them, and the second set is painted
  // over the first.
  for (bool second : {false, true}) {
    if (!shows_frame_sets) break;
    const frame_series& s = frames_.series(second);
    for (const freq_bar& b : s.bars) {
      p.setPen(QPen(rgb(b.colour), 2));
      p.drawLine(to_widget(b.x, kBarLow), to_widget(b.x, kBarHigh));
    }
    line(s.x_axis, Qt::gray);
    if (shows_averaged) line(s.averaged, QColor(0, 160, 160));
    line(s.main, second ? QColor(160, 0, 160) : QColor(0, 0, 200));
    line(s.trigger, Qt::red, 2);
    line(s.candidate2, QColor(0, 140, 0), 2);
    line(s.candidate3, QColor(200, 120, 0), 2);
    line(s.distance, Qt::black, 2);
  }

  for (const chart_line& l : lines)
    if (l.visible && l.points) line(*l.points, l.colour);
  // Same condition as in dragged_extent: a drag to the left shows no rectangle because it selects
  // no range.
  if (dragging_ && drag_to_.x() > drag_from_.x()) {
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawRect(QRectF(drag_from_, drag_to_).normalized());
  }

  // The labels lie below the plot area, where the clip would cut them off.
  p.setClipping(false);
  const axis_marks& m = frames_.marks();
  p.setPen(palette().text().color());
  for (double x : m.marks) {
    const QPointF at = to_widget(x, low_);
    // marks_of may start left of the axis; the half pixel keeps marks that rounding puts just past
    // an edge.
    if (at.x() < area.left() - 0.5 || at.x() > area.right() + 0.5) continue;
    char text[32];
    std::snprintf(text, sizeof text, m.format, x);
    p.drawLine(QPointF(at.x(), area.bottom()), QPointF(at.x(), area.bottom() + 4));
    p.drawText(QRectF(at.x() - 40, area.bottom() + 4, 80, kMarginBottom - 4), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromLatin1(text));
  }
}

}  // namespace vz
