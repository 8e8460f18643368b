#include "map/links/relay_links_on_program.h"

#include <algorithm>

#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "live/curves/track_curves.h"
#include "live/live_links.h"
#include "live/raw_imu_samples.h"
#include "map/data/frozen_ranges.h"
#include "map/data/range_matrix.h"

namespace vz {

namespace {

// The radio relay stamps each fix batch with the device's newest fused frame time from the
// track curves and hands its positions and inertial samples to the IMU log as the stream's
// own; the device list's records take what is heard of them, the modem its commands and
// the distance table the distances.
class relay_links_on_program final : public relay_links {
 public:
  bool device_exists(int32_t address) override { return device_at(address) != nullptr; }
  void mark_heard(int32_t address, bool position_ok) override {
    trobot_vodudoduz_parameters* d = device_at(address);
    if (!d) return;
    d->communication_status.set(true);
    if (position_ok) d->location_status.set(true);
  }
  void send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    if (!d0) return;
    misc_command c{};
    c.code = code;
    const size_t n = std::min(payload.size(), sizeof c.args);
    std::copy_n(payload.begin(), n, c.args);
    c.args_length = uint8_t(n);  // 0: the default length, zeros
    d0->request<trobot_async_write_misc_commands>().start(false, c);
  }
  // One transmitter and its receivers, as the distance table's stream packet brings them;
  // not while frozen distances wait to be written.
  void store_distance_pack(const std::vector<distance_pair>& pairs) override {
    if (main_distance_popup().frozen_ranges_busy()) return;
    std::vector<range_pack_record> records(kPackRecords);
    for (size_t i = 0; i < pairs.size() && i < records.size(); ++i) {
      records[i].rx = uint8_t(pairs[i].beacon);
      records[i].tx = uint8_t(pairs[i].mobile);
      records[i].distance_mm = pairs[i].distance;
    }
    main_range_matrix().store_coordinates_pack(records, false, kStreamPackSource);
  }
  void note_stream_activity(int32_t address) override {
    if (trobot_vodudoduz_parameters* d = device_at(address)) d->mark_stream_seen();
  }
  bool rhu_port(std::string& port) override {
    trobots_list* list = robots_list();
    if (!list) return false;
    for (const auto& u : list->units())
      if (auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(u.get()); usb && device_is_rhu(usb)) {
        port = usb->port_name;
        return true;
      }
    return false;
  }
  int64_t newest_fix_ms(int32_t address) override { return track_curve_newest_fix_ms(address); }
  void imu_log_position(int32_t address, int64_t stamp, int32_t x_mm, int32_t y_mm, int32_t z_mm) override {
    rovik_coordinates r{};
    r.address = uint8_t(address);
    r.timestamp_ms = uint64_t(stamp);
    r.realtime_stamp = 1;
    r.x_mm = x_mm, r.y_mm = y_mm, r.z_mm = z_mm;
    live_links().imu_log->add_position_fix(r);
  }
  void imu_log_sample(int32_t address, int64_t time_ms, const std::array<int16_t, 3>& gyro,
                      const std::array<int16_t, 3>& accel) override {
    raw_imu r{};
    r.address = uint8_t(address);
    r.timestamp_ms = uint64_t(time_ms);
    r.realtime_stamp = 1;
    for (size_t k = 0; k < 3; ++k) {
      r.gyro[k] = gyro[k];
      r.accel[k] = accel[k];
    }
    // Batch size 0: the relay's samples come one by one; tag 1 tells them from the stream's.
    hand_raw_imu_sample(r, 0, kRelayImuTag);
  }

 private:
  static constexpr int32_t kRelayImuTag = 1;
  static constexpr size_t kPackRecords = 16;
  static constexpr int kStreamPackSource = 1;
  static trobot_vodudoduz_parameters* device_at(int32_t address) {
    trobots_list* list = robots_list();
    return list ? list->device(address) : nullptr;
  }
};

}  // namespace

relay_links& program_relay_links() {
  static relay_links_on_program links;
  return links;
}

}  // namespace vz
