// The modem's map registers: submaps (length chosen by byte 5), limiting zones kept in
// parts, the fixed-length tables, position packs and the queue of user payloads that
// the position packs announce.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class map_registers : public register_behaviour {
 public:
  explicit map_registers(sim_network& net);

  // Queues a payload answer (the 132 data bytes of a 0x0004 read) at a device.
  void queue_user_payload(uint8_t address, std::vector<uint8_t> answer);
  // A well-formed payload answer: length, stamp width, source, count, data, stamp.
  static std::vector<uint8_t> payload_answer(uint8_t source, const std::vector<uint8_t>& data, int64_t stamp,
                                             bool wide_stamp);
  size_t queued_user_payloads(uint8_t address) const;
  // Payloads that hosts sent to a device, oldest first.
  std::vector<std::vector<uint8_t>> sent_user_payloads(uint8_t address) const;
  // The zone parts a device holds, in order.
  std::vector<std::vector<uint8_t>> zone_parts(uint8_t address) const;
  // Stream-log blocks (the 128 data bytes of a 0x4120 read) that a device hands out one
  // per read, oldest first; an empty block is answered too short to be taken. Without
  // queued blocks the register answers what was stored.
  void queue_stream_log(uint8_t address, std::vector<uint8_t> block);
  // A stream-log block of one beacon event (kind '3': address, event code), the last block.
  static std::vector<uint8_t> beacon_event_block(uint8_t address, uint8_t event, uint32_t time_ms);
  // A stream-log block of one entry of the kind (its character) carrying the payload (at
  // most 113 bytes), the last block; empty for a longer payload.
  static std::vector<uint8_t> log_entry_block(uint8_t kind, const std::vector<uint8_t>& payload, uint32_t time_ms);
  // The modem's stream log hands out one entry of the kind, stamped with the modem's clock.
  bool queue_modem_log_entry(uint8_t kind, const std::vector<uint8_t>& payload);

  // Ranging: a mobile beacon placed at a point measures its true distance to every placed
  // beacon within reach (metres). The modem hands the distances out in its last-ranges
  // registers, eight at most, the mobile beacon receiving and the beacons, lowest address
  // first, transmitting; its position packs announce them as new.
  struct place {
    double x = 0, y = 0, z = 0;
  };
  void place_beacon(uint8_t address, place at);
  void place_mobile(uint8_t address, place at);
  void set_ranging_reach(double metres);
  void clear_ranging();

  // The modem's position packs carry where its listed mobile beacons are (each walks the
  // stream's circle, the second and later ones a step apart per beacon), so that the map
  // can place them from the packs alone; off, the packs' records stay as stored.
  void set_pack_positions(bool on);

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;

 private:
  struct device_state {
    std::deque<std::vector<uint8_t>> queued;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::vector<uint8_t>> zones;
    std::deque<std::vector<uint8_t>> stream_log;
    size_t zone_cursor = 0;
  };
  std::vector<uint8_t> zone_answer(device_state& s, bool first);
  std::vector<uint8_t> ranges_answer(bool with_channels) const;
  void fill_pack_positions(std::vector<uint8_t>& pack, size_t entry_size) const;

  sim_network& net_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex lock_;
  std::map<uint8_t, device_state> states_;
  std::map<uint8_t, place> placed_beacons_;
  std::optional<std::pair<uint8_t, place>> mobile_;
  double reach_ = 65.0;
  bool pack_positions_ = false;
};

}  // namespace devsim
