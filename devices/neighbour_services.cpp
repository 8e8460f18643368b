/*
 * Keeps the program's single set of replaceable functions, built on first use; the helpers
 * tolerate empty entries.
 */
#include "devices/neighbour_services.h"

namespace vz {

neighbour_services& neighbours() {
  static neighbour_services services;
  return services;
}

bool call_or(const std::function<bool()>& fn, bool fallback) { return fn ? fn() : fallback; }

void journal(const std::string& text) {
  if (const auto& fn = neighbours().events_journal_write) fn(text);
}

}  // namespace vz
