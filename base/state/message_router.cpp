/*
 * Keeps one route per message number, filled in by two setters that may run in either order.
 * Setting a window or a handler again replaces the earlier one. A post copies the window under the
 * lock and queues a dispatch to its thread. The handler is looked up only at the dispatch, so one
 * set after the post is still called.
 */
#include "base/state/message_router.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <vector>

namespace vz {

namespace {

struct message_route {
  QObject* window = nullptr;  // lives until exit (the main window)
  bool has_window = false;
  int32_t message = 0;
  router_handler handler = nullptr;
};

std::mutex g_lock;
std::vector<message_route> g_routes;

message_route* find(int32_t message) {
  for (auto& r : g_routes)
    if (r.message == message) return &r;
  return nullptr;
}

}  // namespace

void router_set_window(int32_t message, QObject* window) {
  std::lock_guard<std::mutex> g(g_lock);
  if (message_route* r = find(message)) {
    r->window = window;
    r->has_window = true;
  } else {
    // The handler stays null until router_set_handler fills in this same route; a dispatch before
    // that calls nothing.
    g_routes.push_back({window, true, message, nullptr});
  }
}

void router_set_handler(int32_t message, router_handler handler) {
  std::lock_guard<std::mutex> g(g_lock);
  if (message_route* r = find(message))
    r->handler = handler;
  else
    g_routes.push_back({nullptr, false, message, handler});
}

void router_post(int32_t message) {
  QObject* target = nullptr;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (const auto& r : g_routes)
      if (r.message == message && r.has_window) {
        target = r.window;
        break;
      }
  }
  if (!target) return;
  QMetaObject::invokeMethod(target, [message] { router_dispatch(message); }, Qt::QueuedConnection);
}

void router_dispatch(int32_t message) {
  std::vector<router_handler> handlers;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (const auto& r : g_routes)
      if (r.message == message && r.handler) handlers.push_back(r.handler);
  }
  // Called without the lock: a handler may post or register, which would deadlock on this
  // non-recursive mutex if it were still held.
  for (router_handler h : handlers) h();
}

void router_init() {
  std::lock_guard<std::mutex> g(g_lock);
  g_routes.clear();
}

}  // namespace vz
