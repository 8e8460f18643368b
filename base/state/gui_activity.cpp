/*
 * Keeps one pointer to the current work's name; a scope swaps its own in and puts the outer one
 * back, so nested scopes must end in reverse order.
 */
#include "base/state/gui_activity.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

namespace vz {

namespace {
std::atomic<const char*> g_activity{nullptr};
}

const char* gui_activity() { return g_activity.load(std::memory_order_relaxed); }

gui_activity_scope::gui_activity_scope(const char* what)
    : outer_(g_activity.exchange(what, std::memory_order_relaxed)) {}

gui_activity_scope::~gui_activity_scope() { g_activity.store(outer_, std::memory_order_relaxed); }

std::string gui_activity_text(const char* what) {
  if (!what) return {};
  int status = 0;
  char* plain = abi::__cxa_demangle(what, nullptr, nullptr, &status);
  if (status != 0 || !plain) return what;
  std::string out = plain;
  // The demangler allocates its result with malloc, so it is freed here once copied.
  std::free(plain);
  return out;
}

}  // namespace vz
