/*
 * Queues calls on the application's event loop, so post() returns before the call runs; without an
 * application object the call is dropped.
 */
#include "diagnostics/links/imupp_gui_thread_on_qt_app.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace vz {

void imupp_gui_thread_on_qt_app::post(std::function<void()> call) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

}  // namespace vz
