/*
 * Carries out the poll requests as queue items and block operations, and turns a short telemetry
 * answer into a state answer. item_poll_requests::start maps a request and its two arguments to an
 * item of the device or to a block operation. The short telemetry item reads in call() and changes
 * the device only in answered(); the routed block may ride along in the same call and is applied
 * apart from the telemetry. The same class answers the scheduler's questions on answer age, queue
 * length and the port.
 */
#include "devices/polling/poll_request_items.h"

#include <algorithm>
#include <cstring>

#include "base/queue/async_queue_db.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/radio_counters.h"
#include "devices/blocks/state_answer.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/links/device_links.h"
#include "devices/links/radio_stats_link.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "wire/bytes.h"

namespace vz {

namespace {

// Starts the device's item of class T unless it waits in the queue already.
template <class T, class F>
void start_unless_queued(trobot_vodudoduz_parameters& d, F&& start) {
  // The device keeps its item of the type, so a beat that comes round while the earlier request
  // still waits in the queue adds no second one.
  T& item = d.request<T>();
  if (!item.is_queued()) start(item);
}

template <class T>
void start_unless_queued(trobot_vodudoduz_parameters& d) {
  start_unless_queued<T>(d, [](T& item) { item.start(); });
}

// Seconds since an item's last success; a large number for an item never asked.
template <class T>
double age_of(const trobot_vodudoduz_parameters& d) {
  const T* item = d.find_request<T>();
  // find_request makes no item. A device that was never asked, or never answered, gets 1e9
  // seconds, which loses against any real age in the std::min of state_answer_age.
  return item && item->last_success > 0 ? mono_now() - item->last_success : 1e9;
}

}  // namespace

// ---- Short telemetry ----

void short_telemetry_answer_bytes(robot_state_data& r) {
  // The library hands the short telemetry over as decoded fields; the state answer reads
  // the device's answer bytes, so they are laid out again where the device sent them. Bit 0
  // of byte 13 is the one bit the fields do not carry.
  uint8_t* raw = r.raw_state;
  // Zeroed first, so bytes that no field fills read as 0 and nothing of an earlier answer stays
  // behind.
  std::memset(raw, 0, sizeof r.raw_state);
  tessaro::store_le<uint32_t>(raw, r.time_since_reset);
  raw[4] = r.status_a;
  raw[5] = r.status_b;
  // The byte counts from 23 degrees: a temperature of 25 is stored as 2.
  raw[6] = uint8_t(r.temperature_c - 23);
  // Bits 0 to 13 carry the voltage and the two flags take bits 15 and 14, so the mask keeps a
  // large reading out of the flags. A raw 0x0E10 with only the high flag set becomes 0x8E10,
  // stored as 0x10 then 0x8E.
  tessaro::store_le<uint16_t>(raw + 7, uint16_t((r.supply_voltage_raw & 0x3FFF) | (r.supply_flag_high ? 0x8000 : 0) |
                                                (r.supply_flag_low ? 0x4000 : 0)));
  // One four-byte slot serves two fields. The flag that picks the field also goes out as bit 1 of
  // byte 13, so a reader of the bytes can tell which one it holds.
  const bool second_form = r.telemetry_flags[0] != 0;
  tessaro::store_le<uint32_t>(raw + 9, second_form ? r.telemetry_long9_alt : r.telemetry_long9);
  // Each flag has its own bit: with only telemetry_flags[0] and flag_c set the byte is 0x02 | 0x40
  // = 0x42.
  raw[13] = uint8_t((r.telemetry_flags[0] ? 0x02 : 0) | (r.telemetry_flags[1] ? 0x04 : 0) |
                    (r.telemetry_flags[2] ? 0x08 : 0) | (r.telemetry_flag4 ? 0x10 : 0) | (r.shared_flag ? 0x20 : 0) |
                    (r.flag_c ? 0x40 : 0) | (r.telemetry_flag7 ? 0x80 : 0));
  raw[14] = r.telemetry_byte14;
  raw[15] = r.telemetry_byte15;
  tessaro::store_le<uint16_t>(raw + 16, r.telemetry_word16);
  tessaro::store_le<uint16_t>(raw + 18, uint16_t(r.telemetry_value18));
  // The two-byte store at 18 also covers byte 19, so this store has to come after it; byte 19 ends
  // up holding telemetry_byte19.
  raw[19] = r.telemetry_byte19;
  tessaro::store_le<uint16_t>(raw + 20, r.word_g);
  raw[22] = r.power_save;
  raw[23] = r.telemetry_byte23;
  tessaro::store_le<uint32_t>(raw + 24, r.telemetry_long24);
  raw[28] = r.telemetry_byte28;
  raw[29] = r.telemetry_byte29;
  raw[30] = r.telemetry_byte30;
  raw[31] = r.telemetry_byte31;
}

const request_traits& trobot_async_read_short_telemetry::traits() const {
  static const request_traits t{.state_read = true, .own_port_on_ext_usb = true};
  return t;
}

bool trobot_async_read_short_telemetry::start_short() {
  // Looked at on each start. prepare_call moves the wish into fetch_routed_ and clears it, so a
  // run under way keeps its own choice whatever is set here afterwards.
  with_routed_counters = radio_stats()->window_shown();
  routed_ok = false;
  return start();
}

uint8_t trobot_async_read_short_telemetry::call(uint8_t address, record_type& record) {
  robot_state_data answer{};
  const uint8_t ok_byte = ok_of(mb_read_beacon_short_telemetry, address, &answer);
  short_telemetry_answer_bytes(answer);
  std::memcpy(record.bytes, &answer, sizeof answer);
  // The second read does not depend on the first one's result, and its own result goes to
  // routed_ok; the returned byte speaks for the telemetry alone.
  if (fetch_routed_) {
    routed = routed_device_params{};
    routed_ok = ok_of(mb_read_routed_device_params, address, &routed, uint8_t(1)) != 0;  // the modem's copy
  }
  return ok_byte;
}

void trobot_async_read_short_telemetry::answered() {
  // Stands before the check of ok, so the counters are taken even when the telemetry read failed.
  // The flag is cleared after use, so one routed answer is applied once.
  if (routed_ok && device) take_routed_counters(*device, routed, true);
  routed_ok = false;
  if (!ok || !device) return;
  // The state comes from the answer the device keeps, not from this item's own members; with none
  // kept, the state is left as it was.
  const auto kept = device->kept_answer<record_type>();
  if (!kept) return;
  robot_state_data answer;
  std::memcpy(&answer, kept->bytes, sizeof answer);
  apply_state_answer(*device, answer, state_layout::short_telemetry);
}

// ---- The program's request layer ----

void item_poll_requests::start(trobot_vodudoduz_parameters& d, poll_request what, int32_t arg, int32_t arg2) {
  // Only the radio cases use the set: arg 0 means radio_block and any other value radio_tx_block.
  // For other requests arg is a mode, a page kind or a submap number.
  tradio_settings_set& set = arg ? d.radio_tx_block : d.radio_block;
  switch (what) {
    case poll_request::state_read:
      start_unless_queued<trobot_async_read_state_data>(d, [&](auto& item) { item.start_mode(uint8_t(arg)); });
      break;
    case poll_request::short_telemetry:
      start_unless_queued<trobot_async_read_short_telemetry>(d, [](auto& item) { item.start_short(); });
      break;
    case poll_request::ext_state_read:
      start_unless_queued<trobot_async_read_state_ext_data>(
          d, [&](auto& item) { item.start_pages(uint8_t(arg), uint8_t(arg2)); });
      break;
    case poll_request::version: d.request_version(); break;
    case poll_request::read_all: d.read_all_blocks(false); break;
    case poll_request::radio_read:
      set.start_second_timer();
      read_radio_block(d, set);
      break;
    case poll_request::radio_write: write_radio_block(d, set, false); break;
    case poll_request::ultrasound_read: read_ultrasound_params(d); break;
    case poll_request::ultrasound_write:
      // One request and one pending flag serve both kinds of ranging; the capability bit decides
      // which block is written.
      if (d.has_capability_bit5()) write_uwb_params(d);
      else write_ultrasound_params(d);
      break;
    case poll_request::ekf_read: read_ekf_params(d); break;
    case poll_request::ekf_write: write_ekf_params(d); break;
    case poll_request::control_read: read_control_params(d); break;
    case poll_request::control_write: write_control_params(d); break;
    case poll_request::routed_write: write_routed_device_params(d, 0, false); break;
    case poll_request::imu_read: read_imu_params(d); break;
    case poll_request::imu_write: write_imu_params(d, d.imu_write_mode); break;
    case poll_request::selfcal_read: read_selfcal_state(d); break;
    // The zones come back through the map data's zone transfer; without one they count as read.
    case poll_request::zones_read:
      if (!device_links().map_data->read_zones_from_modem()) d.zones_read = true;
      break;
    case poll_request::router_read: read_router_params(d); break;
    case poll_request::mask_read: read_devices_submaps_mask(d); break;
    case poll_request::ranges_pack:
      if (link_ready())
        start_unless_queued<trobot_async_read_pack_ultrasound_ranges>(
            d, [&](auto& item) { item.start_mode(uint8_t(arg)); });
      break;
    case poll_request::updates_mask:
      if (link_ready()) start_unless_queued<trobot_async_router_updates_mask_read>(d);
      break;
    case poll_request::coordinates_pack: d.poll_coordinates_pack(); break;
    case poll_request::routed_read: read_routed_device_params(d, false); break;
    case poll_request::routed_ext_read: read_routed_device_ext2_params(d); break;
    case poll_request::range_adjust_read:
      // The flag is set when the read is asked for, not when it is answered, so the scheduler
      // stops asking from then on. While the link is not ready or the device may not be asked, it
      // stays false and a later turn tries again.
      if (link_ready() && may_request(d)) {
        start_unless_queued<trobot_async_ranges_adj_read>(d);
        d.range_adjust_read = true;
      }
      break;
    case poll_request::debug_read:
      if (link_ready()) start_unless_queued<trobot_async_read_debug_registers>(d);
      break;
    case poll_request::gyro_read: read_gyroscope(d); break;
    case poll_request::routed_devices_list: start_unless_queued<trobot_async_read_routed_devices_list>(d); break;
    case poll_request::submap_read_step: submap_read_poll(d); break;
    case poll_request::submap_write_step: submap_write_pump(d); break;
    case poll_request::robot_files:
      // A record of another class gives a null cast and the request does nothing.
      if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(&d)) device_links().payloads->robot_turn(*robot);
      break;
  }
}

double item_poll_requests::state_answer_age(trobot_vodudoduz_parameters& d) {
  // The state item is made on its first question: a device's silence counts from then.
  const double state_age = mono_now() - d.request<trobot_async_read_state_data>().last_success;
  // The fresher answer counts: state data 4 s old and short telemetry 1.2 s old give 1.2, so
  // either kind of read keeps a device from looking silent.
  return std::min(state_age, age_of<trobot_async_read_short_telemetry>(d));
}

int32_t item_poll_requests::queue_length() { return get_async_queue()->count(); }

bool item_poll_requests::port_opened() { return device_links().port->port_opened(); }

}  // namespace vz
