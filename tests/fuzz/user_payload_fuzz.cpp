// Arbitrary bytes as the user payload area of a coordinates pack (with a filled length
// and a capacity of their own) and as the items of a device file read. Whatever the
// bytes: nothing is read past the area, a record reaches a handler only when it fits, the
// history keeps its bound, and a file takes a read whole or keeps what it held.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/files/device_files.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct list_devices : vz::robot_device_list {
  vz::trobots_list* list = nullptr;
  vz::trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override {
    return list->find_device_by_address(a);
  }
  bool is_selected(const vz::trobot_vodudoduz_parameters&) override { return false; }
  vz::trobot_vodudoduz_parameters* robot_of_device(vz::trobot_vodudoduz_parameters&) override {
    return list->robot(1);
  }
  void read_all(vz::trobot_vodudoduz_parameters&) override {}
};

// Each record's bytes must lie inside the area the handler was given.
class bounded_payload : public vz::tuser_payload {
 public:
  void on_payload(uint8_t, uint16_t, const uint8_t* data, int32_t capacity, int32_t start, bool,
                  int32_t n) override {
    check(n >= 2 && start == 4 && start + n - 2 <= capacity);
    volatile uint8_t sum = 0;
    for (int32_t i = start; i < start + n - 2; ++i) sum = uint8_t(sum + data[i]);
  }
};

void fuzz_area(const uint8_t* data, size_t size) {
  static vz::record_payloads payloads;
  static vz::trobots_list* list = [] {
    vz::device_links().payloads = &payloads;
    return new vz::trobots_list();
  }();
  static list_devices devices;
  devices.list = list;
  vz::robot_links().devices = &devices;
  if (size < 2) return;
  const int32_t capacity = data[0] % (vz::kPayloadAreaCapacity + 1);
  const int32_t length = data[1];
  // The area in a buffer of exactly its capacity, so that reading past it is caught.
  std::vector<uint8_t> area(data + 2, data + 2 + std::min(size - 2, size_t(capacity)));
  area.resize(size_t(capacity));
  const uint8_t sender = area.empty() ? 0 : area[0];
  // Each input starts from the same state, so that nothing one input leaves behind grows
  // with the run: a plain handler on the sender, and a monitor whose only history is the
  // sender's, filled to just below its limit so that the input's record crosses it.
  if (vz::trobot_vodudoduz_parameters* d = list->device(sender)) d->user_payload = std::make_shared<bounded_payload>();
  vz::payload_monitor() = vz::user_payload_monitor();
  const std::vector<uint8_t> filler(99, 0x5A);
  for (size_t held = 0; held + filler.size() + 1 < vz::kHistoryLimit; held += filler.size() + 1)
    vz::payload_monitor().append(sender, filler.data(), int32_t(filler.size()));
  vz::handle_user_payload_area(area.data(), capacity, length);
  if (const std::vector<uint16_t>* h = vz::payload_monitor().history(sender)) {
    check(h->size() <= vz::kHistoryLimit + 1 + vz::kPayloadAreaCapacity);
    for (uint16_t v : *h) check(v <= vz::kHistoryRecordEnd);
  }
}

void fuzz_items(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint8_t id = data[0];
  const int reported = int8_t(data[1]);
  data += 2;
  size -= 2;
  std::vector<filet_item> items;
  for (size_t at = 0; at < size; at += sizeof(filet_item)) {
    filet_item it{};
    std::memcpy(&it, data + at, std::min(sizeof it, size - at));
    items.push_back(it);
  }
  vz::tdevice_file f(id);
  f.lines = {{1, 2, 3}};
  std::string error;
  if (f.take_read(items, reported, true, error)) {
    check(f.read_done && (!f.has_items || f.sum == f.device_sum));
    for (const auto& line : f.lines) check(line.size() <= 120);
    std::vector<filet_item> back;
    check(f.write_items(back, error) && back.size() == f.lines.size());
  } else {
    check(!error.empty() && f.lines == std::vector<std::vector<uint8_t>>{{1, 2, 3}} && !f.read_done);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) fuzz_items(data + 1, size - 1);
  else fuzz_area(data + 1, size - 1);
  return 0;
}
