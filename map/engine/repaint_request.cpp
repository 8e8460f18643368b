/*
 * Keeps one atomic flag for the whole program, so requests raised before the next take merge into
 * a single repaint.
 */
#include "map/engine/repaint_request.h"

#include <atomic>

namespace vz {

namespace {
std::atomic<bool> g_requested{false};
}

void request_map_repaint() { g_requested.store(true, std::memory_order_release); }

bool take_map_repaint_request() { return g_requested.exchange(false, std::memory_order_acq_rel); }

bool map_repaint_requested() { return g_requested.load(std::memory_order_acquire); }

}  // namespace vz
