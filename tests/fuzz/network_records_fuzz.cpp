// Feeds arbitrary bytes to the answers of the network blocks, as the modem or a device
// could send them: the router blocks, the devices/submaps mask, the updates mask, the
// routed-device parameters, a radio register image, and a run of device-file parts.
// Whatever the bytes: nothing crashes, the submaps and use boxes after a mask answer pack
// back into the same mask, and a file takes no more parts (nor bytes) than its cap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/state/global_state.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tests/devices/blocks/fake_submaps.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

template <class R>
R record_from(const uint8_t* data, size_t size) {
  R r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(&r, data, std::min(size, sizeof r));
  return r;
}

bool bit(const uint32_t* words, int n) { return (words[n / 32] >> (n % 32)) & 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list();
    vz::trobot_vodudoduz_parameters* d0 = made->device0();
    d0->type_code = 48;
    d0->firmware_major = 8;
    d0->firmware_minor = 47;
    made->device(4)->type_code = 23;
    made->device(4)->active = true;
    return made;
  }();
  static testsupport::fake_submaps submaps;
  vz::network_submaps_link() = &submaps;
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  vz::trobot_vodudoduz_parameters& d0 = *list->device0();
  vz::trobot_vodudoduz_parameters& rovik = *list->device(4);
  switch (selector % 6) {
    case 0:
      d0.type_code = (selector & 0x80) ? 54 : 48;  // a tarnex takes the answer its own way
      vz::apply_router_answer(d0, record_from<router_params>(data, size));
      d0.type_code = 48;
      break;
    case 1: {
      const auto m = record_from<mask_devices_and_submaps>(data, size);
      vz::apply_devices_submaps_mask(d0, m);
      const mask_devices_and_submaps back = vz::pack_devices_submaps_mask(d0);
      for (int n = 0; n < 255; ++n) {
        check(bit(back.words + 8, n) == bit(m.words + 8, n));
        if (bit(m.words + 8, n)) check(((back.words[16 + n / 16] ^ m.words[16 + n / 16]) >> (n % 16 * 2) & 3) == 0);
      }
      for (int a = 1; a < 255; ++a) check(bit(back.words, a) == bit(m.words, a));
      break;
    }
    case 2:
      vz::apply_updates_mask(d0, record_from<updates_mask>(data, size));
      break;
    case 3:
      vz::apply_routed_answer(rovik, record_from<routed_device_params>(data, size));
      (void)vz::pack_routed_device_params(rovik, selector);
      break;
    case 4: {
      vz::tradio_settings_set& set = (selector & 0x80) ? rovik.radio_tx_block : rovik.radio_block;
      std::memset(set.registers.data(), 0, set.registers.size());
      std::memcpy(set.registers.data(), data, std::min(size, set.registers.size()));
      vz::apply_radio_regs(rovik, set);
      check(rovik.radio_chip_kind >= 0 && rovik.radio_chip_kind <= 2);
      break;
    }
    default: {
      // Parts of 8 header bytes each (index, part number, reported count, length) and
      // their data, as a read would deliver them.
      vz::device_file_store store;
      store.file_id = uint16_t(selector | (size ? data[0] << 8 : 0));
      for (size_t at = 0; at + 8 <= size; at += 8) {
        filet_item part{};
        const int index = data[at] | data[at + 1] << 8;
        part.part = uint16_t(data[at + 2] | data[at + 3] << 8);
        const int reported = data[at + 4] | data[at + 5] << 8;
        part.length = data[at + 6];
        const int before = store.parts_taken;
        const bool taken = vz::take_file_part(store, part, index, reported);
        check(store.parts_taken == before + (taken ? 1 : 0));
        check(store.parts_taken <= vz::max_file_parts(store.file_id));
        check(store.bytes.size() <= size_t(store.parts_taken) * sizeof part.data);
      }
      break;
    }
  }
  return 0;
}
