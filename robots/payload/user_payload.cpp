/*
 * Chooses a device's handler object by the type code of its records and decodes the handover and
 * IMU-lock records. The two create functions turn the code into a class and swap
 * device->user_payload only when the class differs from the present one, so what a handler has
 * gathered lasts until such a swap. The on_payload overrides check the bounds, store the decoded
 * value in the handler and then pass it on through a link.
 */
#include "robots/payload/user_payload.h"

#include <algorithm>

#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/q58/q58_payload.h"
#include "robots/payload/robot_payload_base.h"

#include "base/util/bytes.h"
#include "base/util/date_time.h"
#include "devices/records/device_record.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"

namespace vz {

std::optional<payload_class> robot_class_of(uint16_t code) {
  if (code >= 0x3001 && code <= 0x3005) return payload_class::q58;
  if (code >= 0x3101 && code <= 0x3106) return payload_class::kubrel;
  // The ranges have gaps: 0x3161 and 0x3163 give kubrel2, while 0x3162 and 0x312A give nothing,
  // which leaves the handler as it is.
  if ((code >= 0x3121 && code <= 0x3129) || code == 0x3161 || code == 0x3163 || code == 0x3167)
    return payload_class::kubrel2;
  return std::nullopt;
}

std::optional<payload_class> info_class_of(uint16_t code) {
  if (code == kRovikInfoCode) return payload_class::rovik_info;
  if (code == kImuLockCode) return payload_class::imu_lock;
  return std::nullopt;
}

model_descriptor make_model_descriptor(uint8_t model) {
  model_descriptor d{};
  d[2] = 1;
  d[8] = model;
  return d;
}

void tuser_payload::get_footprint(float, float& half_length, float& margin) const {
  half_length = 0.3f;
  margin = 0.1f;
}

void tuser_payload::on_payload(uint8_t, uint16_t, const uint8_t*, int32_t, int32_t, bool, int32_t) {}

void tuser_payload::on_file_read_done(trobot_vodudoduz_parameters&, uint16_t file_id,
                                      const std::vector<filet_item>& items, int reported, bool ok) {
  if (file_id > 0xFF) return;
  tdevice_file* file = files.find(device_file_id(file_id));
  if (!file) return;
  // A negative count is raised to 0 before the cast, since size_t(-1) is huge and min would then
  // pick all the items. With 3 items, reported 5 checks 3 and reported -1 checks none.
  const size_t count = std::min(items.size(), size_t(std::max(reported, 0)));
  for (size_t i = 0; i < count; ++i)
    if (item_echo(items[i]) != 0 && item_echo(items[i]) != file_id) {
      // The break holds one read to a single count however many items differ; the read still goes
      // on to take_read.
      ++foreign_file_items();
      break;
    }
  std::string error;
  if (file->take_read(items, reported, ok, error)) last_file_error.clear();
  else last_file_error = error;
}

void tuser_payload::on_file_written(trobot_vodudoduz_parameters&, uint16_t, bool) {}

// A record needs n of at least 4, two bytes of type code and two of value, and both value bytes
// inside the area: at capacity 64 the last accepted body_start is 62.
void tuser_payload_imu_lock::on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity,
                                        int32_t body_start, bool, int32_t n) {
  // A record without its value (n counts the type code) would read what an earlier
  // record left in the area.
  if (code != kImuLockCode || !data || n < 4 || body_start < 0 || body_start + 2 > capacity) return;
  value = get_i16_at(data, body_start);
  ++records;
  robot_links().imu_lock->set_imu_lock(now_local_days(), address, value, {255, 255, 255});
}

// The layout is the submap number and time in bytes 0 to 4, five channels of 3 bytes in 5 to 19,
// three submaps of 7 bytes in 20 to 40, the reserved byte 41 and two heights in 42 to 45. Extra
// bytes of a longer body are ignored.
std::optional<rovik_info_record> decode_rovik_info(const uint8_t* body, int32_t length) {
  if (!body || length < kRovikInfoBytes) return std::nullopt;
  rovik_info_record r;
  r.cur_submap = body[0];
  r.time = get_u32_at(body, 1);
  for (size_t i = 0; i < r.channels.size(); ++i) {
    const int32_t at = 5 + int32_t(i) * 3;
    r.channels[i].freq_code = body[at];
    r.channels[i].level = float(get_u16_at(body, at + 1));
  }
  for (size_t j = 0; j < r.submaps.size(); ++j) {
    const int32_t at = 20 + int32_t(j) * 7;
    rovik_info_submap& s = r.submaps[j];
    s.number = body[at];
    s.quality = body[at + 1];
    s.dh_map = get_u16_at(body, at + 2);
    s.dh_meas = get_u16_at(body, at + 4);
    s.flags = body[at + 6];
  }
  r.reserved = body[41];
  r.dh_map = get_u16_at(body, 42);
  r.dh_meas = get_u16_at(body, 44);
  return r;
}

void tuser_payload_rovik_info::on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity,
                                          int32_t body_start, bool, int32_t n) {
  if (code != kRovikInfoCode || !data || body_start < 0 || body_start > capacity) return;
  // n counts the type code; a short record must not be filled up from what an earlier
  // record left in the area.
  const int32_t length = std::min(n - 2, capacity - body_start);
  // A full record has n = 48, which leaves 46 after the code. A smaller or negative length is
  // refused by the decoder, and last keeps the previous record.
  const std::optional<rovik_info_record> r = decode_rovik_info(data + body_start, length);
  if (!r) return;
  last = *r;
  ++records;
  // The sink gets a reference to last, which the next record overwrites, so a sink that needs the
  // values later must copy them.
  rovik_info_link()->rovik_info(address, last);
}

rovik_info_sink*& rovik_info_link() {
  static rovik_info_sink* link = &shared_stand_in<rovik_info_sink_stand_in>();
  return link;
}

std::shared_ptr<tuser_payload> make_user_payload(payload_class c) {
  switch (c) {
    case payload_class::plain: return std::make_shared<tuser_payload>();
    case payload_class::q58: return std::make_shared<tdravel_q58_payload>();
    case payload_class::kubrel: return std::make_shared<tkubrel_u10_payload>();
    case payload_class::kubrel2: return std::make_shared<tkubrel2_payload>();
    case payload_class::rovik_info: return std::make_shared<tuser_payload_rovik_info>();
    case payload_class::imu_lock: return std::make_shared<tuser_payload_imu_lock>();
  }
  return std::make_shared<tuser_payload>();
}

void create_robot_payload(trobot_vodudoduz_parameters* device, uint16_t code) {
  if (!device || !device->user_payload) return;
  const std::optional<payload_class> c = robot_class_of(code);
  if (!c || device->user_payload->kind() == *c) return;
  // The new handler must be in place before the rows are configured, because configure_device_rows
  // is called on it below. It starts with its own files and error text; nothing is carried over
  // from the old one.
  device->user_payload = make_user_payload(*c);
  robot_device_list& list = *robot_links().devices;
  if (trobot_vodudoduz_parameters* robot = list.robot_of_device(*device)) {
    list.read_all(*robot);
    device->user_payload->configure_device_rows(*robot);
  }
}

void create_info_payload(trobot_vodudoduz_parameters* device, uint16_t code) {
  if (!device || !device->user_payload) return;
  const std::optional<payload_class> c = info_class_of(code);
  if (!c || device->user_payload->kind() == *c) return;
  device->user_payload = make_user_payload(*c);
}

int32_t& foreign_file_items() {
  static int32_t count = 0;
  return count;
}

}  // namespace vz
