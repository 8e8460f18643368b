/*
 * Only posts the message; no stream data is touched in this call.
 */
#include "live/links/stream_wakeup_on_message_router.h"

#include "base/state/message_router.h"

namespace vz {

void stream_wakeup_on_message_router::request_drain() { router_post(stream_data_message); }

}  // namespace vz
