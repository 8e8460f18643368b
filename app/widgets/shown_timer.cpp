/*
 * Ties a timer to a window's visibility through a small watch object. The watch is a child of the
 * timer, checks the window's state once when made and again on each show or hide event.
 */
#include "app/widgets/shown_timer.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vz {

namespace {

class shown_timer_watch final : public QObject {
 public:
  shown_timer_watch(QTimer* timer, QWidget* window) : QObject(timer), timer_(timer), window_(window) {
    window->installEventFilter(this);
    follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) follow();
    return false;
  }

 private:
  // An active timer is left alone, since start() would restart its interval.
  void follow() {
    if (!window_) return;
    // A minimised window gets a hide event but still reads as visible.
    const bool shown = window_->isVisible() && !window_->isMinimized();
    if (!shown)
      timer_->stop();
    else if (!timer_->isActive())
      timer_->start();
  }

  QTimer* timer_;
  QPointer<QWidget> window_;
};

}  // namespace

void run_while_shown(QTimer* timer, QWidget* window) {
  if (!timer || !window) return;
  new shown_timer_watch(timer, window);
}

}  // namespace vz
