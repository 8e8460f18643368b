/*
 * Carries out a firmware write as a queued request. start stores the extent, version and mode and
 * submits the job; run then chooses between a plain write, a write in rounds and two broadcast
 * forms. The plain write takes the port and the queue, sends the flash address, then the blocks in
 * order, and sends the install command only when all of that succeeded and the verification
 * agrees. Progress lives in the shared fw_write_progress record, from which the window's lists are
 * drawn, so the record has to be updated before a show method is called.
 */
#include "firmware/fw_write_job.h"

#include <cmath>
#include <cstdio>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_links.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_progress.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int32_t kBlockBytes = kFwBlockBytes;
// This and the next constant are ORed onto the start address to tell the file modes from a hex
// write. A start of 0x2000 goes out as 0x80002000 for a gz package and 0xA5002000 for a named
// file, so the start must leave those upper bits clear.
constexpr uint32_t kGzAddressBit = 0x80000000u;
constexpr uint32_t kNamedFileAddressByte = 0xA5000000u;
constexpr int32_t kRoundsFromVersion = 6260;  // 6.26.0

// Pads to at least four digits, 7 becoming "0007"; a larger number such as 12345 keeps all its
// digits.
std::string digits4(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

// The device's own port for the next exchange, nothing when it has none.
void select_own_port(const std::string& own_port) { select_port_single_exchange(own_port); }

}  // namespace

// The block must have room for kBlockBytes. Positions outside the image are filled with 0xFF: with
// a 40-byte image and offset 32, bytes 0 to 7 come from the image and the other 24 are 0xFF. The
// position is computed in 64 bits so that a large offset cannot overflow.
void fw_copy_image_block(int32_t offset, uint8_t* block) {
  const auto image = program_fw_image().main_image();
  for (int32_t i = 0; i < kBlockBytes; ++i) {
    const int64_t at = int64_t(offset) + i;
    block[i] = at >= 0 && at < int64_t(image.size()) ? image[size_t(at)] : 0xFF;
  }
}

// A hubrex device in relay mode with the group box checked skips the version test. Otherwise
// rounds and broadcast need a new-generation device with version number 6260 or higher; one at
// 6259 gets the plain write even when the group box is checked.
fw_write_path fw_choose_path(const trobot_vodudoduz_parameters& device, bool group_box_checked, bool relay_mode) {
  const bool hubrex_group = device_type_is_hubrex(device.type_code) && relay_mode && group_box_checked;
  const bool round_capable = hubrex_group || (device_type_is_new_gen(device.type_code, device.variant) &&
                                              device.firmware_version_number() >= kRoundsFromVersion);
  if (!round_capable) return fw_write_path::plain;
  if (!group_box_checked) return fw_write_path::rounds;
  return hubrex_group ? fw_write_path::broadcast_hubrex : fw_write_path::broadcast;
}

std::string fw_count_text(int32_t n, int32_t total) { return digits4(n) + "/" + digits4(total); }

// The text states that nothing was installed, so it may be used only when the install command was
// not sent. write_single keeps to this: a failed block clears written, which rules out the commit.
std::string fw_cut_text(const std::string& device, const std::string& port, bool port_gone, int32_t sent,
                        int32_t block_count, const std::string& version_before) {
  const std::string why = port_gone ? "the port " + port + " went away" : device + " stopped answering";
  return "FIRMWARE UPDATE CUT OFF - " + why + " after " + std::to_string(sent) + " of " + std::to_string(block_count) +
         " blocks; the install command was not sent - nothing was installed, " + device + " keeps its firmware " +
         version_before;
}

void trobot_async_firmware_update::report_cut(const std::string& own_port, int32_t sent, int32_t block_count) {
  // A unit on a port of its own is told by its silence; the main port by its absence.
  const bool port_gone = own_port.empty() && !robot_port_opened();
  // The port and version texts were captured by take_port_and_queue before the first block, so
  // nothing has to be asked of a device that no longer answers.
  const std::string text =
      fw_cut_text(fw_job_device_name(), start_port_text, port_gone, sent, block_count, start_version_text);
  log_event("firmware cut off", text);
  fw_links().flash->flash_cut(text);
  fw_links().window->write_cut(text);
}

// current_block counts from 0 and the label from 1: block 0 of 120 reads "0001/0120".
std::string fw_block_label(int32_t current_block, int32_t block_count) {
  return ml_string(s_fwuf_writing_buffer) + fw_count_text(current_block + 1, block_count);
}

trobot_async_firmware_update::trobot_async_firmware_update(trobot_vodudoduz_parameters* device)
    : trobot_async_any_modbus_item(device, false) {
  timeout_s = kQueueTimeoutS;
}

const request_traits& trobot_async_firmware_update::traits() const {
  // Built on the first call and shared by all jobs, so the returned reference outlives the job.
  static const request_traits t = [] {
    request_traits r;
    r.firmware_update = true;
    r.own_port_on_ext_usb = true;
    return r;
  }();
  return t;
}

// The fields must be set before submit, since run works from them once the queue takes the job.
// end is exclusive: the size is end minus start.
bool trobot_async_firmware_update::start(int32_t start, int32_t end, uint16_t version, int32_t mode) {
  image_start = start;
  image_end = end;
  target_version = version;
  write_mode = mode;
  return submit();
}

void trobot_async_firmware_update::run() {
  // Without a device nothing has been taken yet, so the job just fails and marks itself done, with
  // nothing to release.
  if (!device) {
    fail(false);
    done = true;
    return;
  }
  // -1 means that no round is running; end_broadcast puts the same value back.
  fw_write_progress().round = -1;
  fw_write_progress().group_run = false;
  fw_window_link& window = *fw_links().window;
  const fw_write_path path = fw_choose_path(*device, window.update_all_checked(), fw_surroundings()->relay_mode());
  if (path == fw_write_path::plain) {
    window.show_plain_progress();
    fw_process_messages();
    write_single();
    return;
  }
  // The box is read once, as the write starts, and stays disabled while it runs.
  round = 0;
  show_round_strips();
  group_write = window.update_all_checked();
  window.set_update_all_enabled(false);
  fw_process_messages();
  if (!group_write) {
    write_single_retry();
    return;
  }
  fw_write_progress().group_run = true;
  if (path == fw_write_path::broadcast_hubrex) write_broadcast_hubrex();
  else write_broadcast();
}

void trobot_async_firmware_update::answer() { fw_links().window->update_done(ok); }

void trobot_async_firmware_update::show_devices_list() {
  fw_links().window->show_devices_list(fw_devices_list_text(fw_write_progress()));
  fw_process_messages();
}

void trobot_async_firmware_update::show_units_list(size_t units) {
  fw_links().window->show_devices_list(fw_units_list_text(fw_write_progress(), units));
  fw_process_messages();
}

void trobot_async_firmware_update::show_round_strips() {
  fw_links().window->show_round_strips(round);
  fw_process_messages();
}

void trobot_async_firmware_update::show_round_block_progress() {
  fw_window_link& window = *fw_links().window;
  const fw_write_progress_record& p = fw_write_progress();
  // The percentage is passed as -1 here, while write_single passes a real one.
  window.show_block_progress(fw_block_label(current_block, p.block_count), -1);
  fw_links().flash->flash_progress();
  if (handled_this_round) {
    // Painting a strip for every block would slow the write: every 4th block (every
    // 20th for the fast unit on the port) and the last 20.
    const int32_t every = target_address == 255 ? 20 : 4;
    // With 1000 blocks the second test holds from index 981 on; index 980 is painted as a multiple
    // of both 4 and 20. The strip number is one higher than round, which counts from 0.
    if (current_block % every == 0 || current_block > p.block_count - 20) window.paint_block_strip(round + 1);
  }
  fw_pump_messages();
}

void trobot_async_firmware_update::show_error_blocks() {
  fw_links().window->show_error_blocks(fw_error_blocks_text(fw_write_progress()));
}

void trobot_async_firmware_update::show_error_ranges() {
  fw_links().window->show_error_blocks(fw_error_ranges_text(fw_write_progress()));
}

// The port is selected right before the exchange because the selection serves a single exchange.
// ok_byte starts at 0, so an exchange that leaves it untouched counts as a failure, and an unknown
// mode returns false without sending anything.
bool trobot_async_firmware_update::write_flash_address(const std::string& own_port) {
  select_own_port(own_port);
  com_timeouts_fwupd(1);
  uint8_t ok_byte = 0;
  const uint8_t address = uint8_t(target_address);
  switch (write_mode) {
    case fw_mode_hex:
      mb_write_flash_adr(address, uint32_t(image_start), &ok_byte);
      break;
    case fw_mode_gz_package:
      mb_write_flash_adr_file(address, uint32_t(image_start) | kGzAddressBit, &ok_byte);
      break;
    case fw_mode_named_file:
      mb_write_flash_adr_file(address, uint32_t(image_start) | kNamedFileAddressByte, &ok_byte);
      break;
    default:
      return false;
  }
  return ok_byte != 0;
}

void trobot_async_firmware_update::write_single() {
  fw_window_link& window = *fw_links().window;
  fw_flash_link& flash = *fw_links().flash;
  fw_write_progress_record& progress = fw_write_progress();
  const std::string device_name = fw_job_device_name();

  // 1-3: the own port, quiet roviks for an RHU, the hold and the paused reader.
  const std::string own_port = device_port_name(device);
  // Cleared before the quieting below and the possible wake, which are both handed this job; done
  // later, it would drop whatever they had noted in the lists.
  clear_wake_lists();
  if (device_is_rhu(device)) fw_links().network->quiet_roviks_for_rhu(*this);
  // Whatever ends the write, even an exception thrown on the way, gives back the port,
  // the reader and the queue: a queue left exclusive would never start a request again.
  hold release{*this, own_port, take_port_and_queue(own_port)};

  // 6-8: the flash address, once more after a wake or a wait.
  bool written = write_flash_address(own_port);
  // There is one retry at most, and a setting of 0 turns it off. The mode test keeps an unknown
  // mode, which write_flash_address rejects without sending, from waking the network for nothing.
  if (!written && gparams().fw_adr_retry_ms > 0 && (write_mode == fw_mode_hex || write_mode == fw_mode_gz_package ||
                                                    write_mode == fw_mode_named_file)) {
    // The flag is true only on the main port and for an address other than 255.
    fw_links().network->wake_network(*this, own_port.empty() && target_address != 255);
    written = write_flash_address(own_port);
  }
  if (gparams().fw_start_steps)
    flash.flash_start_step(written ? std::string() : "no answer from " + device_name + " - update stopped");

  // 9-10: the block count and the verification run.
  const bool file_mode = write_mode == fw_mode_gz_package || write_mode == fw_mode_named_file;
  int32_t block_count = (image_end - image_start) / kBlockBytes;
  // A file image may end inside a block. With 100 bytes from offset 0 the division gives 3 blocks,
  // 100 differs from 96, and a fourth block is added for the last 4 bytes.
  if (file_mode && image_end != block_count * kBlockBytes) ++block_count;
  if (block_count < 0) block_count = 0;
  progress.set_block_count(block_count);
  fw_verify_begin(device_name, fw_file_short_name(), block_count, true, std::string());

  // 11: the blocks, up to the first that fails.
  const uint8_t address = uint8_t(target_address);
  int32_t sent = 0;
  bool block_failed = false;
  // If the flash address was not accepted, the body never runs, but the verification run begun
  // above is still settled and finished below.
  for (int32_t i = 0; written && i < block_count; ++i) {
    current_block = i;
    progress.current_block = i;
    uint8_t block[kBlockBytes];
    const int32_t offset = i * kBlockBytes;
    fw_copy_image_block(image_start + offset, block);
    // Checked before each block goes out. A cancel clears written, which prevents the commit, but
    // leaves block_failed alone, so it is not reported as a cut.
    if (window.cancel_requested()) {
      written = false;
      break;
    }
    uint8_t ok_byte = 0;
    int32_t length = kBlockBytes;
    if (write_mode == fw_mode_hex) {
      select_own_port(own_port);
      // The offset sent counts from 0, while the data is read from image_start + offset; the start
      // itself already went out in write_flash_address.
      mb_fw_write_buf32(address, target_version, offset, block, kBlockBytes - 1, &ok_byte);
    } else if (file_mode) {
      // The last file block reports its true length: at offset 96 of a 100-byte image, 128 exceeds
      // 100 and the length becomes 4. The buffer is still sent whole, padded with 0xFF.
      if (offset + kBlockBytes > image_end) length = image_end - offset;
      select_own_port(own_port);
      com_timeouts_fwupd(1);
      mb_fw_write_buf32_file(address, target_version, offset, block, kBlockBytes - 1, uint8_t(length), &ok_byte);
    }
    if (!ok_byte) {
      written = false;
      block_failed = true;
      break;
    }
    // Counts confirmed blocks only; this is the number given in the cut text.
    ++sent;
    // Gets the true length, so the padding of a short last file block is not counted as image
    // data.
    fw_verify_block(i, uint32_t(image_start + offset), block, length);
    window.show_block_progress(fw_block_label(i, block_count), fw_progress_percent());
    flash.flash_progress();
    fw_process_messages();
  }

  // 12-13: the commit, only when every block went and the echoes allow it.
  fw_verify_settle();
  // A verdict against the commit is handled like a failed block: the branch below reports the
  // install command as not sent.
  if (written && !fw_verify_commit_allowed()) written = false;
  if (!written) {
    fw_report_commit(false, false, target_address, own_port, device);
  } else {
    select_own_port(own_port);
    com_timeouts_fwupd(1);
    uint8_t ok_byte = 0;
    if (write_mode == fw_mode_hex) mb_start_fw_update(address, &ok_byte);
    else mb_start_fw_update_file(address, &ok_byte);
    // From here on written no longer means that all blocks went out but that the device accepted
    // the install command.
    written = ok_byte != 0;
    fw_report_commit(true, written, target_address, own_port, device);
  }

  // 14-17: verdict, result, the wait, and the release of all that was taken.
  fw_verify_finish();
  // A block that failed on a port that is gone is a cut; one the device answered wrongly
  // (its echo) or a silence on a port still open keeps the ordinary failure.
  if (block_failed && own_port.empty() && !robot_port_opened()) report_cut(own_port, sent, block_count);
  // finish_single includes the release wait, so the port, the reader and the queue are still held
  // during it and are given back only afterwards.
  finish_single(written);
  release.release();
}

void trobot_async_firmware_update::finish_single(bool written) {
  fw_write_progress_record& progress = fw_write_progress();
  if (written) {
    succeed(false, true);
    // The mask keeps the index within the 256 entries of the device tables.
    progress.device_state[target_address & 0xFF] = fw_device_written;
  } else {
    fail(false);
    progress.device_state[target_address & 0xFF] = fw_device_failed;
  }
  show_devices_list();
  fw_links().flash->wait_ms(kFwReleaseWaitMs);
}

bool trobot_async_firmware_update::take_port_and_queue(const std::string& own_port) {
  // Must be read before the pause below, after which the reader would look as if it had been off.
  // The result is returned so that release_after_write restarts only a reader that was running.
  const bool reader_was_running = !own_port.empty() && is_serial_stream_active_name(own_port.c_str());
  fw_port_hold_begin(own_port);
  if (reader_was_running) serial_stream_read_pause_name(own_port.c_str());
  if (!own_port.empty())
    log_event("firmware port hold", own_port + "," + fw_job_device_name() + "," +
                                        (reader_was_running ? "reader was ON - paused" : "reader was already off"));
  // No other request starts while the write runs.
  get_async_queue()->exclusive = true;
  // Set here, before the first exchange, because write_flash_address and the block loop send to
  // this address.
  target_address = device->request_address();
  requests_state().firmware_job_device = int32_t(target_address);
  fw_write_progress().target_address = int32_t(target_address);
  // Captured now, while the device and its port are known to the program, for the text of a
  // possible cut.
  start_port_text = own_port.empty() ? device_port_text(device) : own_port;
  start_version_text = device->version_known ? version_text_or_unknown(device->firmware_major, device->firmware_minor,
                                                                        device->firmware_build)
                                             : "(its version was not read)";
  fw_write_progress_record& progress = fw_write_progress();
  // The old states are cleared first, so the list shows this device alone as being written.
  progress.clear_device_states();
  progress.device_state[target_address & 0xFF] = fw_device_being_written;
  show_devices_list();
  return reader_was_running;
}

void trobot_async_firmware_update::clear_wake_lists() {
  network_woken = false;
  asleep_before_wake.clear();
  roviks_put_to_sleep.clear();
}

// Undoes take_port_and_queue: the queue opens again, the job device returns to -1, and the reader
// restarts only if it was running before. The network calls come last, when the hold has ended,
// and receive the job itself, which carries the wake and sleep lists.
void trobot_async_firmware_update::release_after_write(const std::string& own_port, bool reader_was_running) {
  done = true;
  get_async_queue()->exclusive = false;
  requests_state().firmware_job_device = -1;
  if (reader_was_running) serial_stream_read_start_name(own_port.c_str());
  if (!own_port.empty())
    log_event("firmware port release", own_port + "," + fw_job_device_name() + "," +
                                           (reader_was_running ? "reader restarted" : "reader left off as found"));
  fw_port_hold_end();
  fw_links().network->resleep_devices(*this);
  fw_links().network->wake_roviks_after_rhu(*this);
}

// Called whether or not the install command went out. The flash link is told in both cases, but
// the log gets an entry only for a command that was sent.
void fw_report_commit(bool commit_sent, bool accepted, uint32_t address, const std::string& own_port,
                      trobot_vodudoduz_parameters* device) {
  const std::string port_text = own_port.empty() ? device_port_text(device) : own_port;
  fw_links().flash->flash_commit(commit_sent, accepted, port_text, int32_t(address));
  if (!commit_sent) return;
  std::string uptime = "?";
  // The seconds come from the row already held in the record, not from a new request; without a
  // device or that row the log shows "?".
  if (device && device->rows.time_from_reset) uptime = std::to_string(device->rows.time_from_reset->device_seconds);
  log_event("firmware commit", port_text + ",adr=" + std::to_string(address) + "," +
                                   (accepted ? "ACCEPTED" : "REFUSED") + ",device_uptime_sec_before_reset=" + uptime +
                                   "," + fw_job_device_name());
}

}  // namespace vz
