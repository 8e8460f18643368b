/*
 * Reads and writes one device's identity, state and parameter blocks through the modem library and
 * passes each outcome to the device record and its listeners. For most classes a run has three
 * steps: prepare_call settles what depends on the device or the settings, call makes the library
 * exchange, and answered applies the result. Members ending in an underscore hold what
 * prepare_call fixed for the run under way, so call need not look at values a later start may
 * change. The control write and the router write build their job in prepare instead, one to add a
 * routed list read, the other to send up to two blocks in one run.
 */
#include "devices/requests/block_requests.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/state_answer.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// The classes a unit on a USB port of its own serves through that port.
const request_traits& own_port_traits() {
  // Built on first use and kept for the life of the program, so the reference handed out stays
  // valid and all the classes sharing these traits see one object.
  static const request_traits t{.own_port_on_ext_usb = true};
  return t;
}

const request_traits& version_traits() {
  static const request_traits t{.version_read = true, .own_port_on_ext_usb = true};
  return t;
}

const request_traits& state_traits() {
  static const request_traits t{.state_read = true, .own_port_on_ext_usb = true};
  return t;
}

// Differs from state_traits in one point: a unit on a USB port of its own is not marked as serving
// the extended state through that port.
const request_traits& state_ext_traits() {
  static const request_traits t{.state_read = true};
  return t;
}

const request_traits& routed_read_traits() {
  static const request_traits t{.routed_params = true, .own_port_on_ext_usb = true};
  return t;
}

const request_traits& routed_traits() {
  static const request_traits t{.routed_params = true};
  return t;
}

// Only the write of the first extension block uses these; the second block's write takes
// routed_traits, without the routed_ext_write mark.
const request_traits& routed_write_traits() {
  static const request_traits t{.routed_params = true, .routed_ext_write = true};
  return t;
}

// The control block's layout is the device's, whatever the caller filled in.
void fill_control_form(control_parameters& record, const trobot_vodudoduz_parameters* device) {
  // With no device the short form, 0, is chosen.
  record.long_form = device && device->control_block_extended() ? 1 : 0;
}

// The fusion blocks go over the radio only when the setting allows it; a read asks for
// them only in the advanced view or while the client view may read them.
uint8_t imu_radio_blocks(bool for_read) {
  // Example: with the radio setting on, the advanced view off and the client view not reading, a
  // read gets 0 while a write gets 1. With the radio setting off both get 0.
  const global_params& g = gparams();
  if (!g.fusion_params_blocks_radio) return 0;
  return !for_read || g.view_advanced || g.fusion_read_in_client_view ? 1 : 0;
}

}  // namespace

// ---- Classes served through a unit's own port ----

const request_traits& trobot_async_ultrasound_parameters_read::traits() const { return own_port_traits(); }
const request_traits& trobot_async_ultrasound_parameters_write::traits() const { return own_port_traits(); }
const request_traits& trobot_async_ekf_parameters_read::traits() const { return own_port_traits(); }
const request_traits& trobot_async_ekf_parameters_write::traits() const { return own_port_traits(); }
const request_traits& trobot_async_control_params_read::traits() const { return own_port_traits(); }
const request_traits& trobot_async_control_params_write::traits() const { return own_port_traits(); }
const request_traits& trobot_async_imu_params_read::traits() const { return own_port_traits(); }
const request_traits& trobot_async_imu_params_write::traits() const { return own_port_traits(); }
const request_traits& trobot_async_router_params_read::traits() const { return own_port_traits(); }
const request_traits& trobot_async_router_params_write::traits() const { return own_port_traits(); }

// ---- Identification and state ----

const request_traits& trobot_async_getversion::traits() const { return version_traits(); }

uint8_t trobot_async_getversion::call(uint8_t address, record_type& record) {
  // Cleared before the exchange, so a version read that fails cannot leave the previous run's pack
  // looking fresh to answered.
  pack_ok = 0;
  const uint8_t ok_byte = ok_of(mb_read_versions_and_id, address, &record);
  // 255 addresses the unit on the port itself, the one whose version the library has to know; an
  // answer from any other address says nothing about it.
  if (ok_byte && address == 255) modem_version_success();
  // The pack has an outcome of its own: when it fails, ok_byte still reports the good version read
  // and only pack_ok stays 0.
  if (ok_byte && pack_wanted_) pack_ok = read_coordinates_pack(pack, pack_options_);
  return ok_byte;
}

// Decides before the exchange whether the pack is read too. It takes a modem as device 0 and a
// device that is not marked embedded_absent; device 0 itself also must not be in its bootloader.
// The null test inside both conditions lets a request without a device pass through here, with no
// pack wanted.
void trobot_async_getversion::prepare_call() {
  const bool device0_in_bootloader = device && device->is_device0() && device->is_in_bootloader();
  pack_wanted_ = device0_is_modem() && device && !device->embedded_absent && !device0_in_bootloader;
  pack_options_ = coordinates_options();
}

// The record's own handling of the answer: identity, CPU identifier, bootloader state.
void trobot_async_getversion::answered() {
  if (!device) return;
  if (ok) {
    if (const auto answer = device->kept_answer<versions_and_id>()) apply_version_answer(*device, *answer);
  } else {
    version_read_failed(*device);
  }
  // Comes after the version answer has been applied, and call sets pack_ok only after a good
  // version read, so a pack is not taken from a failed run.
  if (pack_ok) device_links().map_view->apply_devices_coordinates_pack(pack);
}

bool trobot_async_read_bootloader_status::start_selector(uint8_t selector) {
  // The selector travels inside the record that call hands to the library, so it has to be set
  // before the start.
  record.selector = selector;
  return start();
}

uint8_t trobot_async_read_bootloader_status::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_bootloader_status, address, &record);
}

void trobot_async_read_bootloader_status::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<bootloader_status>()) apply_bootloader_status(*device, *answer);
}

const request_traits& trobot_async_read_state_data::traits() const {
  return state_traits();
}

bool trobot_async_read_state_data::start_mode(uint8_t request_mode) {
  // The mode is a separate argument of the library call, not part of the record. prepare_call
  // copies it to mode_sent_ and call sends the copy, so a start_mode during a run does not alter
  // what that run sends.
  mode = request_mode;
  return start();
}

uint8_t trobot_async_read_state_data::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_robot_state_data, address, &record, mode_sent_);
}

void trobot_async_read_state_data::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<robot_state_data>()) {
    // Applied before the listeners are told, so a listener that looks at the device finds this
    // answer already handled.
    apply_state_answer(*device, *answer, state_layout::robot);
    device_events().state_data_block.notify(*device, answer->raw_state);
  }
  // The spectrum scan takes each of device 0's answers as the sample of the frequency
  // the scanned unit was tuned to last.
  if (device->is_device0() && device_type_is_modem_or_tarnex(device->type_code) && device->rows.rssi)
    device_events().radio_scan_sample.notify(device->rows.rssi->value());
}

const request_traits& trobot_async_read_state_ext_data::traits() const {
  return state_ext_traits();
}

bool trobot_async_read_state_ext_data::start_pages(uint8_t request_mode, uint8_t pages) {
  mode = request_mode;
  record.pages = pages;
  return start();
}

uint8_t trobot_async_read_state_ext_data::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_robot_state_ext_data, address, &record, mode_sent_);
}

// Sorts a page by its kind: kind 0 goes to the acceleration rows and the chart, kind 2 to the
// calibration, and a kind 1 page changes nothing here.
void trobot_async_read_state_ext_data::answered() {
  if (!ok || !device) return;
  // Only a kind-0 page fills the first block; another kind leaves there what an earlier
  // answer put (zeros before any), which would overwrite the state answer's readings.
  if (record.block_kind == 0) {
    tdevice_rows& rows = device->rows;
    rowf::put(rows.acceleration_x, double(record.first_block[0]));
    rowf::put(rows.acceleration_y, double(record.first_block[1]));
    rowf::put(rows.acceleration_z, double(record.first_block[2]));
  }
  // Kind 0 of the selected device feeds the accelerometer chart; kind 2 carries the steady
  // readings the calibration collects (the flag bit stays as the last kind 0 or 1 page set it).
  device_event_lists& windows = device_events();
  // The owner is tested first because a device without one cannot be the selected device. Samples
  // of unselected devices still reach their rows but not the windows.
  const bool selected = device->owner && device->owner->selected_device() == device;
  if (selected && record.block_kind == 0 && windows.sensor_window_shown.any_of(sensor_window::accelerometer))
    windows.sensor_sample.notify(sensor_window::accelerometer, float(record.first_block[0]),
                                 float(record.first_block[1]), float(record.first_block[2]));
  if (selected && record.block_kind == 2 && windows.accel_calibration_shown.any_of())
    windows.accel_calibration_sample.notify(float(record.third_block[0]), float(record.third_block[1]),
                                            float(record.third_block[2]), record.block_flag);
}

// ---- Ultrasound or UWB parameters ----

bool trobot_async_ultrasound_parameters_read::start_mode(bool uwb) {
  uwb_mode = uwb;
  return start();
}

void trobot_async_ultrasound_parameters_read::prepare_call() {
  // The device's layout depends on its type and variant.
  record.device_type = device->type_code;
  // Both fields are inputs to the library call, so they are refilled for each run in case the
  // device's type or variant has become known since the last one.
  record.sub_variant = device->variant;
  uwb_sent_ = uwb_mode;
}

uint8_t trobot_async_ultrasound_parameters_read::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  // The UWB answer lands in uwb_record and leaves the request's own record untouched, which is why
  // answered has to treat the two modes differently.
  if (uwb_sent_) {
    mb_read_uwb_parameters(address, &uwb_record, &ok_byte);
  } else {
    mb_read_ultrasound_parameters(address, &record, &ok_byte);
  }
  return ok_byte;
}

void trobot_async_ultrasound_parameters_read::answered() {
  if (!ok || !device) return;
  if (uwb_mode) {
    // The request's own record type is the ultrasound one, so the UWB block must be kept on the
    // device explicitly; the ultrasound answer is already there to be fetched.
    device->keep_answer(uwb_record);
    apply_uwb_answer(*device, uwb_record);
  } else if (const auto answer = device->kept_answer<ultrasound_parameters>()) {
    apply_ultrasound_answer(*device, *answer);
  }
}

bool trobot_async_ultrasound_parameters_write::start_ultrasound(const ultrasound_parameters& r) {
  uwb_mode = false;
  return start_with(r);
}

bool trobot_async_ultrasound_parameters_write::start_uwb(const uwb_parameters& r) {
  uwb_mode = true;
  // start_with accepts only an ultrasound record, so the UWB block waits in a member and the plain
  // start is used.
  uwb_record = r;
  return start();
}

// Copies both the mode and the block, since call sends the copies: a start_uwb that comes during
// the exchange replaces uwb_record without changing the bytes being sent.
void trobot_async_ultrasound_parameters_write::prepare_call() {
  uwb_sent_ = uwb_mode;
  uwb_record_sent_ = uwb_record;
}

uint8_t trobot_async_ultrasound_parameters_write::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  if (uwb_sent_) {
    mb_write_uwb_parameters(address, &uwb_record_sent_, &ok_byte);
  } else {
    mb_write_ultrasound_parameters(address, &record, &ok_byte);
  }
  return ok_byte;
}

// A failed write leaves the device's block unknown: it is read back, in the same mode,
// so that what is shown is what the device holds.
void trobot_async_ultrasound_parameters_write::answered() {
  if (!device) return;
  if (ok && uwb_mode) device->keep_answer(uwb_record);
  // The scope object is named so that it lasts to the end of the method and covers the apply and
  // the read back; an unnamed temporary would end on this line.
  const write_answer_scope written(changes_sent());
  apply_ultrasound_write_answer(*device, ok, uwb_mode);
  if (!ok) device->request<trobot_async_ultrasound_parameters_read>().start_mode(uwb_mode);
}

// ---- EKF parameters ----

uint8_t trobot_async_ekf_parameters_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ekf_parameters, address, record.bytes);
}

void trobot_async_ekf_parameters_read::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<ekf_block>()) apply_ekf_answer(*device, *answer);
}

uint8_t trobot_async_ekf_parameters_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_ekf_parameters, address, record.bytes);
}

void trobot_async_ekf_parameters_write::answered() {
  if (!device) return;
  const write_answer_scope written(changes_sent());
  apply_ekf_write_answer(*device, ok);
  // As with the ultrasound write, a failure starts a read, so the values shown come from the
  // device again and not from the block that was refused.
  if (!ok) device->request<trobot_async_ekf_parameters_read>().start();
}

// ---- Control parameters ----

void trobot_async_control_params_read::prepare_call() { fill_control_form(record, device); }

uint8_t trobot_async_control_params_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_control_parameters, address, &record);
}

void trobot_async_control_params_read::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<control_parameters>()) apply_control_answer(*device, *answer);
}

void trobot_async_control_params_write::prepare_call() { fill_control_form(record, device); }

uint8_t trobot_async_control_params_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_control_parameters, address, &record);
}

// Returns true even when the base refuses the run, so that the routed devices list is still read.
// For a sleeping device the write call is emptied, the outcome is accounted as 0, and the list
// read follows all the same.
bool trobot_async_control_params_write::prepare(exchange_job& job) {
  if (!record_request::prepare(job)) {
    // A device that is not present and awake is not written: the run fails.
    job.call = {};
    job.then = [this] { account(0); };
  }
  // Must come after the refusal branch, which replaces job.call and job.then; added earlier, the
  // follow-up would be lost there.
  follow_with_routed_read(job, routed, device != nullptr);
  return true;
}

void trobot_async_control_params_write::answered() {
  // Applied whatever became of the write, as the list was read independently of it.
  routed.apply();
  const write_answer_scope written(changes_sent());
  if (device) apply_control_write_answer(*device, ok);
}

// ---- IMU parameters ----

void trobot_async_imu_params_read::prepare_call() {
  // The second part is asked for only from a device that has the fusion block; with no device it
  // is left out.
  record.with_second = device && device->fusion_block_available() ? 1 : 0;
  record.with_blocks = imu_radio_blocks(true);
}

uint8_t trobot_async_imu_params_read::call(uint8_t address, record_type& record) {
  uint8_t ok_byte = 0;
  mb_read_imu_parameters(address, &record, &ok_byte);
  return ok_byte;
}

void trobot_async_imu_params_read::answered() {
  if (!ok || !device) return;
  if (const auto answer = device->kept_answer<imu_parameters>()) apply_imu_answer(*device, *answer);
}

// A write does not depend on which view is open: the radio setting alone decides whether the
// fusion blocks go along.
void trobot_async_imu_params_write::prepare_call() { record.with_blocks = imu_radio_blocks(false); }

uint8_t trobot_async_imu_params_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_imu_parameters, address, &record);
}

void trobot_async_imu_params_write::answered() {
  const write_answer_scope written(changes_sent());
  if (device) apply_imu_write_answer(*device, ok);
}

// ---- Router parameters ----

bool router_extension(const trobot_vodudoduz_parameters& device) {
  // The comparison is strict: firmware 7400 gives false and 7401 gives true, while a HW v2.7 modem
  // gives false at any version.
  return !device_type_is_modem_hw27(device.type_code) && device.firmware_version_number() > 7400;
}

void trobot_async_router_params_read::prepare_call() {
  record.read_second = device && router_extension(*device) ? 1 : 0;
}

uint8_t trobot_async_router_params_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_router_params, address, &record);
}

// Leaves the block and its pending flag for prepare to collect. A second call before the run
// replaces the waiting block, so only the latest one is written.
bool trobot_async_router_params_write::start_first(const router_params& block) {
  if (!device) return false;
  first = block;
  first_pending = true;
  return start_or_prompt();
}

bool trobot_async_router_params_write::start_second(const router_params& block) {
  if (!device) return false;
  second = block;
  second_pending = true;
  return start_or_prompt();
}

bool trobot_async_router_params_write::prepare(exchange_job& job) {
  // The blocks this run writes; the export may correct the first one as it sends it.
  struct blocks {
    std::optional<router_params> first, second;
    uint8_t ok_byte = 0;
  };
  // Shared by both lambdas: call sends from it and fills the ok byte, then reads them back. The
  // exchange thus never touches the request's members, which a new start may be changing
  // meanwhile.
  auto run = std::make_shared<blocks>();
  first_written = second_involved = false;
  if (first_pending) {
    // Lowered as the block is taken, so that the flag found raised later can only mean a newer
    // start.
    first_pending = false;
    run->first = first;
    first_written = true;
  }
  if (second_pending) {
    second_pending = false;
    second_involved = true;
    // On a device without the extension the block is dropped but second_involved stays true, so
    // router_write_done still learns that it was asked for. If it was the only block, ok_byte
    // stays 0 and the run fails.
    second.read_second = device && router_extension(*device) ? 1 : 0;
    if (second.read_second) run->second = second;
  }
  // The address is captured by value while the job is built, so the exchange does not reach into
  // the device record; 255 stands in when there is no device.
  job.call = [run, a = device ? device->request_address() : uint8_t(255)] {
    if (run->first) run->ok_byte = ok_of(mb_write_router_params, a, &*run->first);
    if (run->second) run->ok_byte = ok_of(mb_write_router_params2, a, &*run->second);
  };
  job.then = [this, run] {
    // A block started meanwhile waits for the next run; it is not overwritten.
    if (run->first && !first_pending) first = *run->first;
    account(run->ok_byte);
  };
  return true;
}

void trobot_async_router_params_read::answered() {
  if (ok && device) apply_router_answer(*device, record);
}

void trobot_async_router_params_write::answer() {
  // Only the first block is kept here, in the form in which it was sent, since job.then has copied
  // any correction back unless a newer block was waiting.
  if (ok && device && first_written) device->keep_answer(first);
  if (device) router_write_done(*device, first_written, second_involved, ok);
  if (!write_again || !device) return;
  const bool tarnex = write_again_tarnex;
  // Both flags are lowered before the new write, so it is repeated once and not after each answer;
  // the tarnex permission is saved first because it is passed on below.
  write_again = write_again_tarnex = false;
  // Out of the queue first, as a write is refused while its request is queued; the new
  // run takes the link once this one has given it back.
  get_async_queue()->remove(this);
  write_router_params(*device, tarnex, false);
}

// ---- Routed-device extension blocks ----

const request_traits& trobot_async_routed_device_ext_params_read::traits() const {
  return routed_read_traits();
}

uint8_t trobot_async_routed_device_ext_params_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ext_routed_device_params, address, &record);
}

void trobot_async_routed_device_ext_params_read::answered() {
  if (ok && device) apply_routed_ext_answer(*device, record);
}

const request_traits& trobot_async_routed_device_ext_params_write::traits() const { return routed_write_traits(); }

uint8_t trobot_async_routed_device_ext_params_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_ext_routed_device_params, address, &record);
}

void trobot_async_routed_device_ext_params_write::answered() {
  if (ok && device) routed_ext_write_done(*device, record);
}

const request_traits& trobot_async_routed_device_ext2_params_read::traits() const {
  return routed_read_traits();
}

uint8_t trobot_async_routed_device_ext2_params_read::call(uint8_t address, record_type& record) {
  return ok_of(mb_read_ext2_routed_device_params, address, record.bytes);
}

const request_traits& trobot_async_routed_device_ext2_params_write::traits() const {
  return routed_traits();
}

uint8_t trobot_async_routed_device_ext2_params_write::call(uint8_t address, record_type& record) {
  return ok_of(mb_write_ext2_routed_device_params, address, record.bytes);
}

void trobot_async_routed_device_ext2_params_read::answered() {
  if (ok && device) apply_ext2_answer(*device, record.bytes);
}

// The block is read again to see what the device holds now.
void trobot_async_routed_device_ext2_params_write::answered() {
  // Only a good write is followed by this read; after a failed one nothing is applied or requested
  // here.
  if (ok && device) read_routed_device_ext2_params(*device);
}

}  // namespace vz
