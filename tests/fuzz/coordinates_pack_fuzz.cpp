// Feeds arbitrary bytes to the map as polled coordinate packs (as the library decodes an
// answer of each form, and as packs of any content: addresses 0 and 255, payload length
// bytes over 127, records of every status) and as the live stream's positions. The pack's
// user payload handed on must never be longer than 127 bytes nor reach past what arrived;
// every position is taken or skipped without touching memory outside the pack.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "live/live_links.h"
#include "map/view/live_positions.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"
#include "tessaro/requests/map_requests.h"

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
  devices_coordinates_pack pack{};
  // The answer as the library decodes it, in the form the first byte picks.
  tessaro::decode_coordinates_pack(bytes, tessaro::pack_form_for(size > 0 ? data[0] : 0), &pack);
  outputs.limit = vz::kPackPayloadMax;
  vz::apply_devices_coordinates_pack(view, pack);

  // A pack of any content, of which only the bytes that arrived are to be handed on.
  pack = {};
  const size_t received = std::min(size, sizeof pack);
  if (received != 0) std::memcpy(&pack, data, received);
  outputs.limit = received > vz::kPackPayloadOffset ? received - vz::kPackPayloadOffset : 0;
  vz::apply_devices_coordinates_pack(view, pack, received);
  // The same again, now that the items exist and their slots age.
  vz::apply_devices_coordinates_pack(view, pack, received);

  // Live positions: address, millimetres, style, quality, kind, stamp and the invalid mark.
  constexpr size_t kLiveRecord = 32;
  for (size_t at = 0; at + kLiveRecord <= size; at += kLiveRecord) {
    const tessaro::byte_view r(data + at, kLiveRecord);
    vz::map_position_update u;
    u.x = r.i32(4) / 1000.0;
    u.y = r.i32(8) / 1000.0;
    u.z = r.i32(12) / 1000.0;
    u.style = r.i32(16);
    u.quality = r.i32(20);
    u.kind = int32_t(r.u16(24));
    u.invalid = r.u8(26) & 1;
    u.stamp = int64_t(r.u32(28));
    vz::apply_live_position(view, r.i32(0), u);
  }
  return 0;
}
