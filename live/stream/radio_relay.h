// The radio packets a modem relays (stream code 0x1115) taken out on the GUI thread: the
// library decodes each one and the relay passes on what it holds: mobile-beacon positions
// with their beacon distances, IMU sample payloads, and stream packets that travelled by
// radio (fused and raw inertial records, own fixes, fix batches). It also forwards modem
// positions of mobile beacons to an RHU unit on USB (the RHU feed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class tstream_process_class;

// A pair of the distance table: a beacon and the mobile beacon that measured it.
struct distance_pair {
  int32_t beacon = 0;
  int32_t mobile = 0;
  float distance = 0;  // as the pack stores it (the device's unit, millimetres)
};

// What the relay needs of the device list, the IMU log window, the distance table and the
// track curves.
class relay_links {
 public:
  virtual ~relay_links() = default;
  // A plain device record of the address exists.
  virtual bool device_exists(int32_t address) = 0;
  // Heard status, and the position status when the position is valid.
  virtual void mark_heard(int32_t address, bool position_ok) = 0;
  // A misc command to the device on the main port (47: a packet of the modem's own radio,
  // 48: an all-zero payload asking for the IMU stream).
  virtual void send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) = 0;
  virtual void store_distance_pack(const std::vector<distance_pair>& pairs) = 0;
  // The IMU log window: a position fix, and one inertial sample.
  virtual void imu_log_position(int32_t address, int64_t stamp, int32_t x_mm, int32_t y_mm, int32_t z_mm) = 0;
  virtual void imu_log_sample(int32_t address, int64_t time_ms, const std::array<int16_t, 3>& gyro,
                              const std::array<int16_t, 3>& accel) = 0;
  virtual void note_stream_activity(int32_t address) = 0;
  // The port of the first USB unit that is an RHU.
  virtual bool rhu_port(std::string& port) = 0;
  // The newest fused frame time of the address in the track curves (0 = none).
  virtual int64_t newest_fix_ms(int32_t address) = 0;
};

class relay_links_stand_in : public relay_links, public stand_in {
 public:
  relay_links_stand_in()
      : stand_in("live data -> device list, IMU log window, distance table, track curves (radio relay)") {}
  // For links that answer a part themselves and name what still stands in.
  explicit relay_links_stand_in(std::string name) : stand_in(std::move(name)) {}
  bool device_exists(int32_t) override { return false; }
  void mark_heard(int32_t, bool) override {}
  void send_misc_command(uint8_t, const std::vector<uint8_t>&) override {}
  void store_distance_pack(const std::vector<distance_pair>&) override {}
  void imu_log_position(int32_t, int64_t, int32_t, int32_t, int32_t) override {}
  void imu_log_sample(int32_t, int64_t, const std::array<int16_t, 3>&, const std::array<int16_t, 3>&) override {}
  void note_stream_activity(int32_t) override {}
  bool rhu_port(std::string&) override { return false; }
  int64_t newest_fix_ms(int32_t) override { return 0; }
};

// The IMU payload state of a device: stream seen, the last sequence byte, the time base and
// the clock factor measured against it.
struct imu_payload_state {
  bool stream_seen = false;
  int32_t last_sequence = -1;
  uint32_t time_base = 0;
  int64_t samples_since_base = 0;
  float clock_factor = 1;
  bool has_reference = false;
  uint32_t reference = 0;
  int64_t samples_since_reference = 0;
};

constexpr int kRhuFeedFrameSize = 57;
std::array<uint8_t, kRhuFeedFrameSize> rhu_feed_frame(uint8_t address, int64_t stamp, int32_t x, int32_t y, int32_t z);

class radio_relay {
 public:
  // The taken-out radio packets of a processor, in order.
  void drain(tstream_process_class& p, const radio_4modem* packets, int32_t count);
  // One packet: its decoded kind is dispatched (public for the fuzz targets and tests).
  void dispatch(tstream_process_class& p, const radio_4modem& packet);
  void relay_imu_fusion(tstream_process_class& p, uint16_t code, const processed_imu& r, bool second_kind);

  void rhu_feed_set(bool on) { feed_on_ = on; }
  bool rhu_feed_on() const { return feed_on_; }
  void rhu_feed_send(const rovik_coordinates& r);
  std::string rhu_feed_text() const;

  int32_t last_relayed_fusion_address() const { return last_fusion_address_; }
  const imu_payload_state& payload_state(int32_t address) const { return payload_[size_t(address & 255)]; }
  void reset();

  relay_links* links = &shared_stand_in<relay_links_stand_in>();
  uint64_t sent = 0, failed = 0, no_rhu = 0, held_back = 0;

 private:
  void position(const uint8_t* record);
  void payload(const uint8_t* record);
  void embedded(tstream_process_class& p, const uint8_t* record, int32_t radio_length);

  bool feed_on_ = false;
  int32_t last_fusion_address_ = -1;
  std::array<imu_payload_state, 256> payload_{};
};

radio_relay& relay();

}  // namespace vz
