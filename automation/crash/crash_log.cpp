/*
 * Turns an exception that reached the application's handler into an entry appended to a log file.
 * install_crash_hook registers hook_handler, which passes the exception to the hook's handle
 * method. That collects the throw's addresses, finds the class and message, and gives them to
 * crash_log_write, which counts and writes the entry.
 */
#include "automation/crash/crash_log.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>

#include "app/shell/application.h"
#include "automation/journal/events_journal.h"
#include "base/util/program_folder.h"

namespace vz {

namespace {

int g_entries = 0;

std::string demangled(const char* name) {
  if (!name) return "unknown exception";
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it is released with free; on failure the
  // raw name is returned.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(name);
}

void hook_handler(QObject* sender, std::exception_ptr error) {
  static tbench_crash_hook hook;
  hook.handle(sender, std::move(error));
}

}  // namespace

std::string crash_address_text(uintptr_t address) {
  char buf[24];
  // 12 is a minimum width; a full 64-bit address takes 17 characters and still fits.
  std::snprintf(buf, sizeof(buf), "$%012llX", static_cast<unsigned long long>(address));
  return buf;
}

void crash_log_write(const std::string& class_name, const std::string& message, const crash_frames& where) {
  if (g_entries >= kCrashEntriesPerRun) return;
  ++g_entries;
  // An error while logging must not escape from the exception handler, so the entry is given up
  // instead.
  try {
    std::string entry = "=== " + journal_stamp(std::time(nullptr)) + "  " + class_name + ": " + message + "\r\n";
    entry += "  " + crash_address_text(where.raised_at) + "\r\n";
    for (uintptr_t frame : where.frames) entry += "  " + crash_address_text(frame) + "\r\n";
    entry += "---\r\n";
    FILE* f = std::fopen(program_file("_crash_log.txt").c_str(), "ab");
    if (!f) return;
    std::fwrite(entry.data(), 1, entry.size(), f);
    std::fclose(f);
  } catch (...) {
  }
}

int crash_entries_written() { return g_entries; }
void crash_log_reset_count() { g_entries = 0; }

void tbench_crash_hook::handle(QObject*, std::exception_ptr error) {
  // Taken before anything below may throw and catch on its own.
  const crash_frames where = last_throw_frames();
  std::string class_name, message;
  // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by the catch
  // clauses.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    class_name = demangled(typeid(e).name());
    message = e.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    class_name = demangled(type ? type->name() : nullptr);
  }
  crash_log_write(class_name, message, where);
}

void install_crash_hook() { app_exception_handler() = &hook_handler; }

}  // namespace vz
