// The write in rounds of a newer beacon: blocks that did not get through go out again in
// the next round, blocks already written are skipped, the install command is retried,
// and the image's appended section follows as device-file items.
#include <algorithm>

#include "base/settings/global_params.h"
#include "devices/records/device_record.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_image.h"
#include "firmware/fw_links.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_job.h"
#include "firmware/fw_write_progress.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int32_t kAddressTries = 9;
constexpr int32_t kCommitTries = 8;
// Blocks in a row without success, while the main modem's version is unknown, that tell
// the link is lost.
constexpr int32_t kMissesLinkLost = 10;
constexpr int32_t kRebootWaitMs = 12000;
constexpr uint16_t kAppendedFileId = 0x83;
constexpr uint8_t kFileItemWrite = 1;

}  // namespace

bool trobot_async_firmware_update::write_flash_address_tries(const std::string& own_port, int32_t tries,
                                                             bool second_series) {
  fw_flash_link& flash = *fw_links().flash;
  const std::string device_name = fw_job_device_name();
  for (int32_t t = 1; t <= tries; ++t) {
    if (t >= 2 && (!second_series || gparams().fw_start_steps)) {
      const std::string try_text = "try " + std::to_string(t) + " of " + std::to_string(tries);
      flash.flash_start_step(second_series ? "second try - no answer from " + device_name + " yet - " + try_text
                                           : "no answer from " + device_name + " yet - " + try_text);
    }
    select_port_single_exchange(own_port);
    com_timeouts_fwupd(1);
    uint8_t ok_byte = 0;
    mb_write_flash_adr(uint8_t(target_address), uint32_t(image_start), &ok_byte);
    if (ok_byte) return true;
  }
  return false;
}

void trobot_async_firmware_update::write_single_retry() {
  fw_flash_link& flash = *fw_links().flash;
  fw_write_progress_record& progress = fw_write_progress();
  const std::string device_name = fw_job_device_name();

  // the hold as in the plain write; no rovik quiet on this path.
  const std::string own_port = device_port_name(device);
  clear_wake_lists();
  hold release{*this, own_port, take_port_and_queue(own_port)};

  // always the flash-mode requests, whatever the write mode.
  const int32_t block_count = std::max((image_end - image_start) / kFwBlockBytes, 0);
  progress.set_block_count(block_count);
  fw_verify_begin(device_name, fw_file_short_name(), block_count, true, std::string());
  round = 0;
  progress.round = 0;
  current_block = 0;
  progress.current_block = 0;
  handled_this_round = true;
  show_error_blocks();
  show_round_strips();
  show_round_block_progress();

  // a sleeping target may need several tries, a wake of the network or a wait.
  const global_params& gp = gparams();
  const bool wake_allowed = own_port.empty() && (!gp.fw_wake_radio_only || target_address != 255);
  const int32_t tries = wake_allowed && gp.fw_adr_retry_ms > 0 && gp.fw_adr_tries_before_wake > 0
                            ? gp.fw_adr_tries_before_wake
                            : kAddressTries;
  if (gp.fw_start_steps) flash.flash_start_step("waiting for " + device_name + " to answer");
  bool answered = write_flash_address_tries(own_port, tries, false);
  if (!answered && gp.fw_adr_retry_ms > 0) {
    fw_links().network->wake_network(*this, wake_allowed);
    answered = write_flash_address_tries(own_port, kAddressTries, true);
  }
  if (gp.fw_start_steps) flash.flash_start_step(answered ? std::string() : "no answer from " + device_name + " - update stopped");

  // the rounds; 10: the appended section, only behind an installed firmware.
  bool written = false;
  if (answered) {
    bool refused = false;
    written = send_rounds(own_port, refused);
    const int32_t sent = int32_t(std::count_if(progress.block_status[0].begin(), progress.block_status[0].end(),
                                               [](uint8_t s) { return s >= 100; }));
    // Rounds that ended with blocks unsent, not by the operator nor by the verification:
    // the link let the write down.
    if (!written && !refused && !fw_links().window->cancel_requested() && sent < progress.block_count)
      report_cut(own_port, sent, progress.block_count);
    if (written && program_fw_image().appended_size() > 0) written = send_appended_section(own_port);
  }

  // the verdict, the result, the wait and the release.
  progress.round = -1;
  fw_verify_finish();
  finish_single(written);
  release.release();
}

// The rounds; true when every block went and the install command was accepted.
bool trobot_async_firmware_update::send_rounds(const std::string& own_port, bool& refused) {
  fw_window_link& window = *fw_links().window;
  fw_write_progress_record& progress = fw_write_progress();
  const int32_t block_count = progress.block_count;
  const uint8_t address = uint8_t(target_address);
  int32_t misses = 0;
  bool ok = false;
  for (int32_t r = 0; r < kFwMaxRounds; ++r) {
    round = r;
    progress.round = r;
    show_round_strips();
    show_round_block_progress();
    bool stop = false;
    for (int32_t i = 0; i < block_count && !stop; ++i) {
      current_block = i;
      progress.current_block = i;
      bool sent = false;
      if (progress.block_status[0][size_t(i)] < 100) {
        uint8_t block[kFwBlockBytes];
        const int32_t offset = i * kFwBlockBytes;
        fw_copy_image_block(image_start + offset, block);
        if (window.cancel_requested()) break;
        if (i == 0) {
          show_round_strips();
          show_round_block_progress();
        }
        select_port_single_exchange(own_port);
        uint8_t ok_byte = 0;
        mb_fw_write_buf32(address, target_version, offset, block, kFwBlockBytes - 1, &ok_byte);
        sent = ok_byte != 0;
        if (sent) {
          fw_verify_block(i, uint32_t(image_start + offset), block, kFwBlockBytes);
          progress.block_status[0][size_t(i)] = 100;
          progress.block_status[size_t(r + 1)][size_t(i)] = 100;
        } else {
          progress.block_status[0][size_t(i)] = 0;
        }
        const uint8_t error = sent ? 0 : 1;
        if (progress.block_error[size_t(i)] != error) {
          progress.block_error[size_t(i)] = error;
          show_error_blocks();
        }
        handled_this_round = true;
        show_round_block_progress();
        if (sent && r > 0 && window.cancel_requested()) stop = true;
      } else {
        handled_this_round = false;
        fw_pump_messages();
        if (window.cancel_requested()) break;
      }
      // A lost link to the main modem shows as its version gone: stop after a run of
      // blocks that went nowhere rather than walk the whole image.
      if (sent) {
        misses = 0;
      } else if (!get_modem_version_available() && ++misses > kMissesLinkLost) {
        break;
      }
    }
    if (window.cancel_requested() || misses > kMissesLinkLost) break;
    all_written = std::all_of(progress.block_status[0].begin(), progress.block_status[0].end(),
                              [](uint8_t s) { return s >= 100; });
    ok = all_written;
    show_error_blocks();
    if (ok) {
      fw_verify_settle();
      if (!fw_verify_commit_allowed()) {
        ok = false;
        refused = true;
      }
    }
    if (ok) {
      uint8_t accepted = 0;
      for (int32_t a = 0; a < kCommitTries && !accepted; ++a) {
        select_port_single_exchange(own_port);
        com_timeouts_fwupd(1);
        mb_start_fw_update(address, &accepted);
      }
      fw_report_commit(true, accepted != 0, target_address, own_port, device);
      ok = accepted != 0;
    }
    if (ok || refused) break;
  }
  return ok;
}

// The appended section after the device restarted on its new firmware: 32-byte items of
// device file 0x83, up to the first that fails; a tail under 32 bytes is not sent.
bool trobot_async_firmware_update::send_appended_section(const std::string& own_port) {
  fw_window_link& window = *fw_links().window;
  fw_write_progress_record& progress = fw_write_progress();
  window.set_update_label("Waiting beacon reboot");
  fw_links().flash->wait_ms(kRebootWaitMs);
  const fw_image& image = program_fw_image();
  const int32_t items = image.appended_size() / kFwBlockBytes;
  // Items are numbered in 16 bits: a longer section would overwrite its own start.
  if (items > 0xFFFF) return false;
  progress.set_block_count(items);
  const auto bytes = image.appended_image();
  bool ok = true;
  for (int32_t k = 0; k < items && ok; ++k) {
    current_block = k;
    filet_item item{};
    item.file_code = kAppendedFileId;
    item.part = uint16_t(k);
    item.parts = uint16_t(items);
    item.length = uint8_t(kFwBlockBytes);
    item.header[0] = 1;
    std::copy_n(bytes.begin() + ptrdiff_t(k) * kFwBlockBytes, kFwBlockBytes, item.data);
    window.set_update_label("Map uploading: " + fw_count_text(k + 1, items));
    fw_process_messages();
    select_port_single_exchange(own_port);
    uint8_t ok_byte = 0;
    mb_write_filet_item(uint8_t(target_address), &item, kFileItemWrite, &ok_byte);
    ok = ok_byte != 0;
  }
  return ok;
}

}  // namespace vz
