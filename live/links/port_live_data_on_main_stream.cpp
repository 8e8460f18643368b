/*
 * Asks the stream processor afresh at each call and keeps no state.
 */
#include "live/links/port_live_data_on_main_stream.h"

#include "live/stream/stream_processor.h"

namespace vz {

bool port_live_data_on_main_stream::main_stream_active() { return main_stream_reading(); }

}  // namespace vz
