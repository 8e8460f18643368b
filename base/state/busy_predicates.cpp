/*
 * Keeps three separate predicate lists, so a registration counts only for its own list's question;
 * an empty list answers no.
 */
#include "base/state/busy_predicates.h"

namespace vz {

namespace {
busy_list g_general, g_fw_window, g_fw_job;
}

bool busy_list::any() const {
  // An empty function is skipped, since calling it would throw.
  for (const auto& p : predicates_)
    if (p && p()) return true;
  return false;
}

void busy_register(busy_predicate p) { g_general.add(std::move(p)); }
bool busy_any() { return g_general.any(); }
void fw_window_busy_register(busy_predicate p) { g_fw_window.add(std::move(p)); }
bool fw_window_busy_any() { return g_fw_window.any(); }
void fw_job_busy_register(busy_predicate p) { g_fw_job.add(std::move(p)); }
bool fw_job_busy_any() { return g_fw_job.any(); }

void busy_lists_init() {
  g_general.clear();
  g_fw_window.clear();
  g_fw_job.clear();
}

}  // namespace vz
