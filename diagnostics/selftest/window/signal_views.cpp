/*
 * Builds the charts for windows with a signal and a spectrum view, and runs the two-pass picture
 * save through the caller's callbacks.
 */
#include "diagnostics/selftest/window/signal_views.h"

#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QWidget>

namespace vz {

signal_chart make_signal_chart(QWidget* parent, const char* name, const char* bottom_title) {
  signal_chart c;
  c.chart = new QChart;
  c.chart->legend()->hide();
  c.x = new QValueAxis;
  c.x->setTitleText(bottom_title);
  c.y = new QValueAxis;
  // The chart takes ownership of both axes, and the view below takes the chart.
  c.chart->addAxis(c.x, Qt::AlignBottom);
  c.chart->addAxis(c.y, Qt::AlignLeft);
  c.view = new QChartView(c.chart, parent);
  c.view->setObjectName(name);
  c.view->setMinimumSize(560, 360);
  return c;
}

bool save_signal_and_spectrum(QWidget& window, bool spectrum_shown, const std::function<void(bool)>& show,
                              const std::function<bool(bool)>& save) {
  show(false);
  // repaint() draws at once, whereas update() would wait for the event loop.
  window.repaint();
  bool ok = save(false);
  if (ok) {
    show(true);
    window.repaint();
    ok = save(true);
  }
  show(spectrum_shown);
  window.repaint();
  return ok;
}

}  // namespace vz
