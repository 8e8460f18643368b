// The modem's devices/submaps mask: which devices take part in the network (the use
// boxes of the device buttons) and which submaps exist with their two state bits, and
// the updates mask that names what changed on the modem's side.
#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"

namespace vz {

using namespace netgate;

namespace {

// Without the map's submap model the mask carries no submaps and an answer changes none.
class no_submaps : public network_submaps {
 public:
  std::vector<uint8_t> submap_numbers() override { return {}; }
  void create_submap(uint8_t) override {}
  void remove_submap(uint8_t) override {}
  uint8_t state_bits(uint8_t) override { return 0; }
  void set_state_bits(uint8_t, uint8_t) override {}
  void submaps_changed(bool) override {}
  bool params_write_in_progress() override { return false; }
  void mark_submap_for_read(uint8_t) override {}
};

// Bit n sits in word n / 32 at position n % 32, so address 40 is bit 8 of word 1. Neither helper
// checks the range; callers keep n within the mask.
bool bit_of(const uint32_t* words, int n) { return (words[n / 32] >> (n % 32)) & 1; }
void set_bit(uint32_t* words, int n) { words[n / 32] |= 1u << (n % 32); }

// A plain device whose use box the mask mirrors (the box is the record's own: its tree
// is not needed).
trobot_vodudoduz_parameters* boxed_device(trobots_list& list, int address) {
  // Null covers an empty address, a record without a use box and an ext unit, so callers skip all
  // three alike.
  trobot_vodudoduz_parameters* d = list.device_record(address);
  return d && d->use_checkbox && !is_ext_unit(d) ? d : nullptr;
}

}  // namespace

network_submaps*& network_submaps_link() {
  static no_submaps none;
  static network_submaps* link = &none;
  return link;
}

// A set device bit means the use box is off, so addresses without a boxed device stay 0, the same
// as devices in use. Submap presence starts at word 8 and the state bits at word 16, sixteen
// submaps to a word: submap 20 is bit 20 of word 8, with its state in bits 8 and 9 of word 17.
mask_devices_and_submaps pack_devices_submaps_mask(const trobot_vodudoduz_parameters& d0) {
  mask_devices_and_submaps m{};
  if (trobots_list* list = list_of(d0)) {
    for (int a = 1; a < trobots_list::kDeviceCount; ++a)
      if (auto* d = boxed_device(*list, a); d && !d->use_checkbox->checked) set_bit(m.words, a);
  }
  network_submaps& submaps = *network_submaps_link();
  for (uint8_t n : submaps.submap_numbers()) {
    // 255 is no submap number here; the answer's loop also stops at 254.
    if (n == 255) continue;
    set_bit(m.words + 8, n);
    m.words[16 + n / 16] |= uint32_t(submaps.state_bits(n) & 3) << (n % 16 * 2);
  }
  return m;
}

bool read_devices_submaps_mask(trobot_vodudoduz_parameters& d) {
  if (!link_ready() || !is_device0_record(d)) return false;
  return d.request<trobot_async_router_mask_devices_and_submaps_read>().start();
}

bool write_devices_submaps_mask(trobot_vodudoduz_parameters& d) {
  if (!list_of(d) || !app_running() || !link_ready()) return false;
  if (!is_device0_record(d) || !device_type_is_modem(d.type_code) || !device_is_normal_modem(d)) return false;
  // The mask goes out whole, so it waits until apply_devices_submaps_mask has taken an answer; an
  // earlier write would replace the modem's submaps with whatever the map holds.
  if (!d.mask_read) return false;
  if (gparams().router_write_identity_gate && router_write_refused(&d, false)) return false;
  if (!check_block_cpu_before_write(d, "devices/submaps mask", d.mask_read_cpu)) {
    d.mask_read = false;  // read from another unit: read it again before any write
    return false;
  }
  const mask_devices_and_submaps m = pack_devices_submaps_mask(d);
  journal("DEVICE-WRITE devices/submaps mask: cpu=" + d.mask_read_cpu +
          " submaps=" + std::to_string(network_submaps_link()->submap_numbers().size()));
  return d.request<trobot_async_router_mask_devices_and_submaps_write>().start_with(m);
}

void apply_devices_submaps_mask(trobot_vodudoduz_parameters& d, const mask_devices_and_submaps& m) {
  network_submaps& submaps = *network_submaps_link();
  // Both early returns come before mask_read is set, so a dropped answer does not open the way for
  // a write.
  if (submaps.params_write_in_progress()) return;
  // A queued write was packed from the current boxes and submaps; applying an answer now could put
  // back the state that write is about to replace.
  if (auto* w = d.find_request<trobot_async_router_mask_devices_and_submaps_write>(); w && w->is_queued()) return;
  d.mask_read = true;
  d.mask_read_cpu = cpu_text(d);
  if (trobots_list* list = list_of(d)) {
    for (int a = 1; a < trobots_list::kDeviceCount; ++a)
      if (auto* dev = boxed_device(*list, a)) dev->set_use_checked(!bit_of(m.words, a));
  }
  // For this kind of device only the use boxes are taken from the answer.
  if (device_is_rhu(&d)) return;
  bool added = false;
  bool changed = false;
  // The numbers come back as a separate vector, so removing submaps does not disturb this loop.
  for (uint8_t n : submaps.submap_numbers()) {
    if (n != 255 && !bit_of(m.words + 8, n)) {
      submaps.remove_submap(n);
      changed = true;
    }
  }
  // Fetched again after the removals; each number is visited once below, so creations need not be
  // added to it.
  const std::vector<uint8_t> present = submaps.submap_numbers();
  for (int n = 0; n < 255; ++n) {
    if (!bit_of(m.words + 8, n)) continue;
    if (std::find(present.begin(), present.end(), uint8_t(n)) == present.end()) {
      submaps.create_submap(uint8_t(n));
      added = changed = true;
    }
    // A submap created just above passes through here too and gets its state at once.
    const uint8_t bits = uint8_t((m.words[16 + n / 16] >> (n % 16 * 2)) & 3);
    if (submaps.state_bits(uint8_t(n)) != bits) {
      submaps.set_state_bits(uint8_t(n), bits);
      changed = true;
    }
  }
  // One notice covers the whole answer: losing submap 3 and gaining 5 gives a single call with
  // true, a mere state change one with false.
  if (changed) submaps.submaps_changed(added);
}

void apply_updates_mask(trobot_vodudoduz_parameters& d, const updates_mask& m) {
  (void)d;
  // Only the submap part from word 8 is used, and submaps are marked here, not read.
  for (int n = 0; n < 255; ++n)
    if (bit_of(m.words + 8, n)) network_submaps_link()->mark_submap_for_read(uint8_t(n));
}

}  // namespace vz
