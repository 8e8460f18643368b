/*
 * Starts ultrasound signal dumps, makes their library calls and passes successful samples to the
 * diagnostic windows. A start method puts the caller's choice on the item and submits it;
 * prepare_call then copies that choice, so that call, which may run off the GUI thread, does not
 * see a later start. Once the exchange ends, record_request keeps the answer and runs answered.
 */
#include "devices/requests/signal_dump_requests.h"

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"

namespace vz {

int32_t& receive_dump_skips() {
  static int32_t skips = 0;
  return skips;
}

// A refused dump leaves the options as they were, so an item already queued keeps its request.
bool trobot_async_ultrasound_rcv_data_read::start_dump(const ultrasound_rcv_request& request_options) {
  if (device && device->request_address() == 255) {
    ++receive_dump_skips();
    return false;
  }
  options = request_options;
  return start();
}

uint8_t trobot_async_ultrasound_rcv_data_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ultrasound_rcv_data, address, &options_sent_, record.samples, int32_t(300), &record.data);
}

bool trobot_async_ultrasound_listener_data_read::start_channel(uint8_t channel_byte) {
  channel = channel_byte;
  return start();
}

// The count goes up here, before answer asks keeps_answer: the first success makes it 1 and is
// dropped, the second makes it 2 and is kept. A failed call does not count.
uint8_t trobot_async_ultrasound_listener_data_read::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  mb_read_ultrasound_listener_data(address, record.samples, 1500, &record.data, &ok_byte, channel_sent_);
  return counted(ok_byte);
}

bool trobot_async_ultrasound_selfrcv_data_read::start() {
  modem = device0_is_modem() ? 1 : 0;
  return record_request::start();
}

// Runs on the GUI thread before the call; if no window answers, default options are used.
void trobot_async_ultrasound_selfrcv_data_read::prepare_call() {
  window_ = device_events().selftest_window.first_answer().value_or(selftest_window_options{});
  modem_sent_ = modem;
}

uint8_t trobot_async_ultrasound_selfrcv_data_read::call(uint8_t address, record_type& record) {
  const selftest_window_options& o = window_;
  // The selector choice travels as bit 0x40 of the mode byte: mode 3 goes out as 0x43.
  const uint8_t mode = uint8_t(o.mode | (o.a_selector_at_first ? 0x40 : 0));
  uint8_t ok_byte = 0;
  mb_read_ultrasound_selfrcv_data(address, record.samples, 1500, &record.data, &ok_byte, mode, o.second, o.third,
                                  modem_sent_);
  return counted(ok_byte);
}

bool trobot_async_ultrasound_autogain_data_read::start_pair(uint8_t device_address, uint8_t peer_address,
                                                            uint16_t test_parameter) {
  dump_address = device_address;
  peer = peer_address;
  parameter = test_parameter;
  return start();
}

// The address passed in is not used: the dump runs between the pair that prepare_call copied.
uint8_t trobot_async_ultrasound_autogain_data_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ultrasound_autogain_rcv_data, pair_sent_.dump_address, pair_sent_.peer, pair_sent_.parameter, record.samples, int32_t(300),
               &record.data);
}

// ---- Dumps to the windows that asked for them ----

namespace {

template <class Dump>
void to_windows(const trobot_vodudoduz_parameters* device, block_windows::signal_kind kind, const Dump& dump) {
  // The last sample buffer byte is beyond the highest sample.
  if (device) block_windows_link()->signal_frame(*device, kind, dump.samples, sizeof dump.samples - 1, dump.data);
}

}  // namespace

// Of the four dumps, only this one also tells the windows of a failure.
void trobot_async_ultrasound_rcv_data_read::answered() {
  if (ok && keeps_answer()) to_windows(device, block_windows::signal_kind::receive, record);
  if (!ok && device) block_windows_link()->signal_failed(*device, block_windows::signal_kind::receive);
}
void trobot_async_ultrasound_listener_data_read::answered() {
  if (ok && keeps_answer()) to_windows(device, block_windows::signal_kind::listener, record);
}
void trobot_async_ultrasound_selfrcv_data_read::answered() {
  if (ok && keeps_answer()) to_windows(device, block_windows::signal_kind::self_receive, record);
}
void trobot_async_ultrasound_autogain_data_read::answered() {
  if (ok) to_windows(device, block_windows::signal_kind::autogain, record);
}

}  // namespace vz
