// The map window made offscreen at 1000 x 700 with the given links, and its map painted
// into a picture as the paint handler would.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <memory>

#include "map/window/map_window.h"
#include "support/qt_app.h"

namespace vz::maptest {

inline std::unique_ptr<Tvodudoduz_graph_form> offscreen_form(trobot_map_view& view, const map_window_links& links) {
  testsupport::qt_app();
  auto form = std::make_unique<Tvodudoduz_graph_form>(view, links);
  form->resize(1000, 700);
  form->show();
  QApplication::processEvents();
  form->fit_map_image();
  QApplication::processEvents();
  return form;
}

// Counts the paints a widget receives.
struct paint_counter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

inline QImage map_picture(Tvodudoduz_graph_form& form) {
  QImage image(form.map_image()->size(), QImage::Format_RGB32);
  QPainter p(&image);
  form.paint_map(p);
  return image;
}

}  // namespace vz::maptest
