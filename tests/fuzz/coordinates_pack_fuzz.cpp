// Feeds arbitrary bytes to the map as polled coordinate packs (any length, addresses 0
// and 255, payload length bytes over 127, records of every status) and as stream position
// records. The pack's user payload handed on must never be longer than 127 bytes nor
// reach past what arrived; every position is taken or skipped without touching memory
// outside the pack.
#include <cstdint>
#include <cstdlib>

#include "map/view/map_view.h"
#include "map/view/polled_positions.h"

namespace {

// Every address a device: odd ones mobile beacons, even ones stationary beacons, every
// seventh asleep, every fifth still being identified.
struct fuzz_devices : vz::map_device_list {
  bool exists() override { return true; }
  bool device_state(int32_t a, vz::map_device_state& out) override {
    out = {};
    out.active = true;
    out.rovik = a & 1;
    out.beacon = !(a & 1);
    out.sleeping = a % 7 == 0;
    out.identified = a % 5 != 0;
    return a >= 0 && a < 256;
  }
  bool selected_is_modem() override { return true; }
  void device_left_map(int32_t) override {}
  void set_fail_marks(int32_t, bool, int) override {}
  bool grid_visible() override { return false; }
  bool axes_visible() override { return false; }
};

struct checked_outputs : vz::map_position_outputs {
  size_t limit = 0;
  void rovik_position(int32_t, float, float, float, uint32_t, uint32_t) override {}
  void quality(uint16_t) override {}
  void beacon_position(int32_t, float, float, float, uint32_t) override {}
  void user_payload(const uint8_t* data, int32_t length) override {
    if (length <= 0 || size_t(length) > limit || length > 127) std::abort();
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < length; ++i) sum = uint8_t(sum + data[i]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_devices devices;
  static checked_outputs outputs;
  static vz::taffine_transform_screen transform;
  vz::map_view_links links;
  links.devices = &devices;
  links.outputs = &outputs;
  vz::trobot_map_view view(links, transform);
  vz::coordinates_pack_state() = {};

  const tessaro::byte_view bytes(data, size);
  outputs.limit = size > vz::kPackPayloadOffset ? size - vz::kPackPayloadOffset : 0;
  vz::apply_coordinates_pack_bytes(view, bytes);
  // The same bytes again, now that the items exist and their slots age.
  vz::apply_coordinates_pack_bytes(view, bytes);

  for (size_t at = 0; at < size; at += 40) {
    const tessaro::byte_view record(data + at, size - at);
    vz::apply_stream_position(view, vz::decode_stream_position(record));
  }
  return 0;
}
