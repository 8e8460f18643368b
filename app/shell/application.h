// The program's application object. An exception that escapes an event handler (a button,
// a timer's callback) ends at the toolkit's event dispatch; the program hands it to the
// application's exception handler there and the message loop goes on.
#pragma once

#include <QApplication>

#include <exception>

namespace vz {

// The sender is the object whose event was being delivered.
using application_exception_handler = void (*)(QObject* sender, std::exception_ptr error);
// None (the default): an escaping exception ends the program as the toolkit would.
application_exception_handler& app_exception_handler();

class tvodudoduz_application : public QApplication {
 public:
  tvodudoduz_application(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vz
