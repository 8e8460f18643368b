/*
 * Reads and writes a device's radio register blocks and sets its radio chip address, as queued
 * exchanges. start stores the values and submits, prepare packs copies of them into a job for the
 * library call, and answer applies the result on the device's side. The register read and write
 * work on a tradio_settings_set, which carries the registers, failure counts and flags such as
 * blocked and write_pending from one run to the next. The write also keeps a count of writes in
 * flight, so each accepted submission must be matched by one answer.
 */
#include "devices/requests/radio_requests.h"

#include <cstring>
#include <memory>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/record_request.h"

namespace vz {

namespace {

// An EXT-USB unit answers these through its own port.
const request_traits& own_port_traits() {
  static const request_traits t{.own_port_on_ext_usb = true};
  return t;
}

constexpr const char* kRadioSettingsStep = "radio settings";
// Seconds, added to the monotonic clock once an address write has succeeded.
constexpr double kRereadDelayS = 10.0;

}  // namespace

// ---- Register block read ----

const request_traits& trobot_async_cc1101_parameters_regs::traits() const { return own_port_traits(); }

// settings changes only after submit has accepted, so a refused start leaves the earlier set in
// place.
bool trobot_async_cc1101_parameters_regs::start(tradio_settings_set* set) {
  if (!submit()) return false;
  settings = set;
  return true;
}

// Makes no library call; it only accounts for an ok byte of 0, the value of a failed exchange.
void trobot_async_cc1101_parameters_regs::run() { account(0); }

bool trobot_async_cc1101_parameters_regs::prepare(exchange_job& job) {
  if (!settings) return false;
  struct registers {
    uint8_t bytes[sizeof buffer] = {};
  };
  // The call fills this shared block instead of buffer, so buffer is not touched while the
  // exchange runs. Both lambdas hold the block, which keeps it alive until the later of them is
  // gone.
  auto read = std::make_shared<registers>();
  // Starting from the present contents means that bytes the library does not write keep their last
  // values instead of turning to zero.
  std::memcpy(read->bytes, buffer, sizeof buffer);
  if (!exchange_when_awake(job, [read, block = settings->block_selector](uint8_t a) {
        uint8_t ok_byte = 0;
        // The library is given the last index, not the size: a block of 64 bytes would pass 63.
        mb_read_radio_parameters_regs(a, read->bytes, int32_t(sizeof read->bytes) - 1, &ok_byte, block);
        return ok_byte;
      }))
    return false;
  // Wraps the step already in the job: the bytes must be in buffer before that step runs, since
  // answer reads them from there.
  job.then = [this, read, then = std::move(job.then)] {
    std::memcpy(buffer, read->bytes, sizeof buffer);
    then();
  };
  return true;
}

void trobot_async_cc1101_parameters_regs::answer() {
  if (!device || !settings) return;
  tradio_settings_set& set = *settings;
  const bool tx_block = set.block_selector != 0;
  if (ok) {
    // Only failures in a row count towards the limit, so one good read starts the count afresh.
    set.failed_reads = 0;
    std::memcpy(set.registers.data(), buffer, sizeof buffer);
    set.registers_read = true;
    set.mark_answered();
    device_links().rows->apply_radio_regs(*device, set);
    device_events().radio_registers_read.notify(*device, set);
    // A one-shot read is a single permitted look at the block. Under the manual policy a transmit
    // block, one with a nonzero selector, is closed again after it.
    if (set.one_shot) {
      set.one_shot = false;
      if (tx_block && !tx_radio_block_policy_auto()) {
        set.blocked = true;
        journal("RADIO-TX BLOCK of " + display_name_of(*device) +
                ": one-shot read OK - values shown, block re-blocked (policy manual)");
      }
    }
    return;
  }
  ++set.failed_reads;
  // With a limit of 3, the third failure in a row would block the set. Testing blocked keeps later
  // failures from writing the journal line again. Block 0 counts its failures too but is not
  // blocked here.
  if (tx_block && !set.blocked && set.failed_reads >= kTxBlockReadFailLimit) {
    set.blocked = true;
    set.one_shot = false;
    journal("RADIO-TX BLOCK of " + display_name_of(*device) + ": " + std::to_string(set.failed_reads) +
            " reads failed in a row - NOT asked any more" +
            " (the unit switches to the stream profile on this read and goes deaf)");
  }
}

// ---- Register block write ----

const request_traits& trobot_async_write_cc1101_parameters_regs::traits() const { return own_port_traits(); }

// Three cases: a run under way puts the values in waiting, where a later start replaces them; a
// run queued but not begun takes the new record in place; otherwise a new run is submitted.
bool trobot_async_write_cc1101_parameters_regs::start(const radio_parameters_regs& r,
                                                      tradio_settings_set* set) {
  // A run under way keeps the items it sends; the newest ones go out after it.
  if (is_queued() && started) {
    waiting = waiting_write{r, set};
    return true;
  }
  record = r;
  if (prompt_run_if_queued(*this)) return true;
  if (!submit()) return false;
  submitted(set);
  return true;
}

// Called once for each accepted submission, because answer takes one off the count. A start that
// only prompts a queued run skips it, as that run is already counted.
void trobot_async_write_cc1101_parameters_regs::submitted(tradio_settings_set* set) {
  settings = set;
  writes_in_flight_inc();
  if (device && device->request_address() != 255 && (device->map_upload_mark & device->kMapLoadRadio)) {
    device_links().map_data->map_load_progress_text(*device, kRadioSettingsStep);
  }
}

bool trobot_async_write_cc1101_parameters_regs::prepare(exchange_job& job) {
  if (device) record.block = block_selector;
  // The flag holds for one run: it is copied for the job and cleared, so the next write sends the
  // whole register block unless it is set again.
  const bool only_address = address_only;
  address_only = false;
  if (!device || !exchange_when_awake(job, [sent = record, only_address](uint8_t a) {
        return only_address ? ok_of(mb_write_radio_address_only, a, &sent)
                            : ok_of(mb_write_radio_parameters_regs, a, &sent);
      })) {
    // The job is kept with an empty call instead of being given up, so the list read added below
    // still has a job to travel in. The write itself is accounted as failed.
    job.call = {};
    job.then = [this] { account(0); };
  }
  // The modem's list is read whether or not the device could be written.
  follow_with_routed_read(job, routed);
  return true;
}

// With a limit of 3, two failures leave write_pending set; the third logs the loss, drops the
// write and zeroes the count. A limit of 0 or less means no limit.
void trobot_async_write_cc1101_parameters_regs::count_attempt() {
  tradio_settings_set& set = *settings;
  if (ok) {
    set.failed_writes = 0;
    return;
  }
  ++set.failed_writes;
  const int32_t limit = gparams().radio_write_max_attempts;
  if (limit <= 0 || set.failed_writes < limit) return;
  log_event("RADIO WRITE", "NOT applied after " + std::to_string(set.failed_writes) +
                               " attempts - dropped, device " + std::to_string(device->rows.device_address->value()));
  set.write_pending = false;
  set.failed_writes = 0;
}

void trobot_async_write_cc1101_parameters_regs::settle_rows() {
  settings->write_pending = false;
  // The device now holds what was written: the rows show it as its own value.
  tvodudoduz_parameter_int& address_row = *device->rows.device_address;
  if (!is_ext_unit(device) && device->radio_address != 0) address_row.set_value(device->radio_address);
  // Comes after set_value, so the row ends up unmodified whatever set_value does to the flag.
  address_row.set_modified(false);
  settings->rows_modified = false;
  settings->tx_power_modified = false;
  if (device->map_upload_mark & device->kMapLoadRadio) {
    device_links().map_data->map_load_progress_step(*device, kRadioSettingsStep);
    // Only the radio bit goes, so the other marks of the map upload stay and a later write does
    // not report this step twice.
    device->map_upload_mark &= ~uint32_t(device->kMapLoadRadio);
  }
  device_links().rows->refresh_caption(*device);
}

// The address is taken and zeroed first, so the follow-up is tried once and is dropped if the
// partner is not in the device list.
void trobot_async_write_cc1101_parameters_regs::apply_follow_up() {
  const int32_t address = follow_up_address;
  follow_up_address = 0;
  trobots_list* devices = robots_list();
  trobot_vodudoduz_parameters* partner = devices ? devices->device(address) : nullptr;
  if (!partner) return;
  tvodudoduz_parameter_int& paired = *partner->rows.address_of_paired_rovik;
  paired.force_modified = true;
  paired.set_value(follow_up_value);
  paired.set_modified(true);
  paired.force_modified = false;
  record_rows_link& rows = *device_links().rows;
  rows.refresh_caption(*partner);
  rows.write_routed_device_params(*partner, false, true);
}

void trobot_async_write_cc1101_parameters_regs::answer() {
  writes_in_flight_dec();
  if (settings && device) {
    count_attempt();
    if (ok) settle_rows();
  }
  if (follow_up_address != 0) apply_follow_up();
  routed.apply();
  if (device && dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(device)) {
    device_links().device_list->refresh_rhu_unit(*device);
  }
  // Handled last, once the finished run's outcome has been settled. waiting is emptied before the
  // new submission so that it can take a newer write, and submitted is called only on acceptance,
  // which keeps the in-flight count matched.
  if (waiting) {
    const waiting_write next = *waiting;
    waiting.reset();
    record = next.record;
    if (submit_again()) submitted(next.settings);
  }
}

// ---- Radio chip address ----

const request_traits& trobot_async_write_cc1101_address::traits() const { return own_port_traits(); }

bool trobot_async_write_cc1101_address::start(uint8_t address) {
  new_address = address;
  return start_or_prompt();
}

void trobot_async_write_cc1101_address::run() { account(0); }

bool trobot_async_write_cc1101_address::prepare(exchange_job& job) {
  // The address is copied into the job, so a later start cannot change what this exchange sends.
  return exchange_when_awake(job, [address = new_address](uint8_t a) { return ok_of(mb_set_cc1101_address, a, address); });
}

// Failure is shown to the user and leaves the deadline alone. After a success at clock time 100
// the reread deadline becomes 110.
void trobot_async_write_cc1101_address::answer() {
  if (!ok) {
    message_dlg(ml_string(s_msg_write_cc1101_adr_fail), dlg_error, btn_ok);
    return;
  }
  if (device) device->reread_deadline = mono_now() + kRereadDelayS;
}

}  // namespace vz
