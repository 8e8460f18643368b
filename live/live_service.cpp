#include "live/live_service.h"

#include "live/log/loggers.h"
#include "live/realtime/realtime_player.h"
#include "live/stream/stream_processor.h"
#include "live/trackers/device_health.h"

namespace vz {

bool live_service::stream_or_playback_active() {
  tstream_process_main* main = main_stream_processor();
  return main && is_serial_stream_active_name(main->port_name().c_str()) != 0;
}

void live_service::log_empty_record() { vz::log_empty_record(); }

void live_service::log_stream_records_pump(const stream_log* blocks, int count) {
  vz::log_stream_records_pump(blocks, count);
}

void live_service::reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) {
  reset_tracking().sent(address, name, ext_usb);
}

void live_service::reset_player_streams(int32_t key) {
  for (trealtime_player* p : {&rtp_player_1(), &rtp_player_imu(), &rtp_player_2()}) p->reset_stream(key);
}

}  // namespace vz
