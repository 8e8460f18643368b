/*
 * Clamps top-level windows into their screen's usable area. An application-wide filter watches
 * show, move and resize events and calls keep_on_screen, which measures the window, lets
 * fitted_frame compute the size first and the position from it, and applies the result only if the
 * frame sticks out.
 */
#include "app/widgets/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vz {

namespace {

// The minimum is applied last and wins: length 1200, room 1000 and least 1100 give 1100.
int fitted_length(int length, int least, int room) { return std::max(std::min(length, room), least); }

int fitted_start(int start, int length, int first, int room) {
  // Without this exit std::clamp could get an upper bound below its lower one. Past it, start 1800
  // with length 400 in an area from 0 to 1920 becomes 1520.
  if (length >= room) return first;
  return std::clamp(start, first, first + room - length);
}

class screen_fit_filter final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize)
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->isVisible()) keep_on_screen(w);
    return false;
  }
};

}  // namespace

QRect fitted_frame(const QRect& frame, const QSize& least, const QRect& area) {
  const int w = fitted_length(frame.width(), least.width(), area.width());
  const int h = fitted_length(frame.height(), least.height(), area.height());
  return {fitted_start(frame.x(), w, area.x(), area.width()), fitted_start(frame.y(), h, area.y(), area.height()), w, h};
}

bool keep_on_screen(QWidget* window) {
  if (!window || !window->isWindow()) return false;
  const Qt::WindowType type = window->windowType();
  if (type == Qt::Popup || type == Qt::Desktop || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return false;
  QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  if (area.isEmpty() || area.contains(frame)) return false;
  static bool fitting = false;  // the move and resize below come back through the filter
  if (fitting) return false;
  fitting = true;
  // frameGeometry() includes the title bar and borders while resize() takes the size without them,
  // so the difference is added to the minimum and taken off again.
  const QSize margins = frame.size() - window->size();
  const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
  const QRect fitted = fitted_frame(frame, least + margins, area);
  if (fitted.size() != frame.size()) window->resize(fitted.size() - margins);
  window->move(fitted.topLeft());
  fitting = false;
  return true;
}

// The application is the filter's parent and deletes it.
void keep_windows_on_screen(QObject* application) { application->installEventFilter(new screen_fit_filter(application)); }

}  // namespace vz
