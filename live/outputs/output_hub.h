// The one way live data leaves the program for other software. Producers call one
// operation per datum on the GUI thread; the hub routes it to the UDP stream sender of
// the given slot, the HTTP output and the MQTT output by the settings, read at every call.
// It holds no state of its own and never waits for the network: each output queues and
// sends on its own thread, dropping the newest datum when its queue is full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "live/outputs/output_records.h"

namespace vz {

struct global_params;
class udp_stream_output;
class rest_output;
class mqtt_output;

class output_hub {
 public:
  output_hub(const global_params& settings, udp_stream_output& udp, rest_output& rest, mqtt_output& mqtt)
      : settings_(settings), udp_(udp), rest_(rest), mqtt_(mqtt) {}

  // x, y, z in metres; angle in degrees; vx, vy, vz in mm/s. With realtime clear only the
  // stamp's low 32 bits count.
  void output_rovik_position(int slot, int32_t address, uint64_t stamp, uint8_t realtime, float x, float y, float z,
                             const position_flags& flags, float angle, uint8_t has_velocity, int16_t vx, int16_t vy,
                             int16_t vz);
  void output_beacon_position(int slot, int32_t address, float x, float y, float z, const position_flags& flags);
  void output_imu(int slot, int32_t address, uint64_t stamp, uint8_t realtime, imu_sample sample);
  void output_raw_distances(int slot, raw_distances_sample sample);
  void output_telemetry(int slot, telemetry_sample sample);
  // word: low byte the address, high byte the quality. The UDP stream carries one quality
  // per position; HTTP and MQTT every call.
  void output_quality(int slot, uint16_t word);
  // The payload is length bytes of data from offset, its last 8 bytes its time stamp;
  // forwarded: the same payload also reaches the stream as a modem packet.
  void output_user_payload(int slot, uint8_t address, const uint8_t* data, size_t offset, size_t length,
                           uint8_t forwarded);
  // head + tail: one whole packet as the modem sent it (at most 255 bytes; longer ones are
  // not repeated).
  void output_stream_packet(int slot, const uint8_t* head, size_t head_length, const uint8_t* tail,
                            size_t tail_length);

 private:
  bool rest_wants(output_data_mask bit) const;
  bool mqtt_wants(output_data_mask bit) const;
  class tudp_stream_thread* own_stream(int slot) const;  // nullptr in same-as-modem mode

  const global_params& settings_;
  udp_stream_output& udp_;
  rest_output& rest_;
  mqtt_output& mqtt_;
};

}  // namespace vz
