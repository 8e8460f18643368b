// The crash log `_crash_log.txt` in the program folder: every exception that escapes an
// event handler is written there with its class, message, the address it was raised at and
// the return addresses of the calls that led there, and the program goes on. At most 200
// entries a run, so that a storm of exceptions neither fills the disk nor slows the loop.
//
// The addresses are glibc's backtrace() taken when the exception is thrown: by the time
// the event dispatch catches it, the stack of the raise is unwound, and the C++ library's
// stack trace could only show the catching side. The program's own throw entry stands in
// front of the C++ library's and records the calling thread's stack before passing the
// throw on.
#pragma once

#include <QObject>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "automation/crash/throw_frames.h"

namespace vz {

constexpr int kCrashEntriesPerRun = 200;


// "$00007F12AB34CD56": 12 upper-case hexadecimal digits.
std::string crash_address_text(uintptr_t address);
// One entry: "=== <yyyy-mm-dd hh:nn:ss>  <class>: <message>", the raise address, a line per
// frame, "---"; nothing beyond the run's 200th entry. The count rises before the write.
void crash_log_write(const std::string& class_name, const std::string& message, const crash_frames& where);
int crash_entries_written();
void crash_log_reset_count();  // tests: the count of a fresh run

// The application's exception handler.
class tbench_crash_hook {
 public:
  void handle(QObject* sender, std::exception_ptr error);
};
// Installs the one hook as the application's exception handler.
void install_crash_hook();

}  // namespace vz
