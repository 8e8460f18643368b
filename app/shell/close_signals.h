// SIGTERM, SIGINT and SIGHUP end the program the way the main window's close does
// (settings saved, ports closed, exit status 0) instead of killing it mid-step.
#pragma once

#include <functional>

class QObject;

namespace vz {

// Installs the handlers. The handler only writes the signal's number into a pipe; the
// GUI thread reads it through a socket notifier owned by `owner` and runs `close` there.
// False when the pipe could not be made (the signals then keep their default action).
bool close_on_signals(QObject* owner, std::function<void()> close);

}  // namespace vz
