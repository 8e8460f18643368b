// The message router: a table from message number to a target window and a handler, so
// that code on another thread can post a message and the GUI thread dispatches it to a
// handler that some other unit registered. The post is queued onto the target window's
// thread; the handler never runs on the poster's thread.
#pragma once

#include <cstdint>

class QObject;

namespace vz {

using router_handler = void (*)();

// "Stream data waiting": posted by the stream reader, handled by stream processing.
constexpr int32_t stream_data_message = 3029;

void router_set_window(int32_t message, QObject* window);
void router_set_handler(int32_t message, router_handler handler);
// Any thread. Queues a dispatch of the message onto its window; nothing before a window is set.
void router_post(int32_t message);
// GUI thread. Calls every handler registered for the message, in registration order.
void router_dispatch(int32_t message);
// Empties the table (program start).
void router_init();

}  // namespace vz
