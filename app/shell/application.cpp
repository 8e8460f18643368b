/*
 * Event delivery runs inside a catch-all that looks up one process-wide handler slot, set by
 * assigning through the returned reference.
 */
#include "app/shell/application.h"

namespace vz {

application_exception_handler& app_exception_handler() {
  static application_exception_handler handler = nullptr;
  return handler;
}

bool tvodudoduz_application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    application_exception_handler handler = app_exception_handler();
    // Rethrows the same exception object, its type intact.
    if (!handler) throw;
    handler(receiver, std::current_exception());
    return false;
  }
}

}  // namespace vz
