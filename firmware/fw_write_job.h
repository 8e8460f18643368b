// The device request that writes the loaded firmware image into a device. Like every
// request it is an item of the one queue; the start of a write creates it once per target
// record, keeps it there and starts it with the extent, the target's version and the
// write mode. Its work runs on the GUI thread and holds the queue for the whole write
// (the queue's exclusive mark), letting window messages through after each block.
//
// The plain write: the port hold and the paused reader, the flash address, the 32-byte
// blocks each checked against the device's sum echo, the commit only when the echoes
// allow it, the verdict, and the release of everything taken, whatever the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/requests/async_items.h"
#include "firmware/fw_image.h"

namespace vz {

// Which way a write goes.
enum class fw_write_path { plain, rounds, broadcast, broadcast_hubrex };
// Newer beacons from firmware 6.26.0 take the write in rounds, or the broadcast with the
// group box checked; a hubrex reached through the main modem with the box checked takes
// the hubrex broadcast; everything else the plain write.
fw_write_path fw_choose_path(const trobot_vodudoduz_parameters& device, bool group_box_checked, bool relay_mode);

class trobot_async_firmware_update : public trobot_async_any_modbus_item {
 public:
  // The queue must not drop a running write for lack of time.
  static constexpr int32_t kQueueTimeoutS = 100500;

  explicit trobot_async_firmware_update(trobot_vodudoduz_parameters* device);
  const request_traits& traits() const override;

  // Stores the extent, the target's version (major * 100 + minor) and the write mode,
  // and submits the job. False when the queue did not take it. A .gz package goes with
  // its flash address's bit 31 set, a named file with the address's top byte 0xA5.
  bool start(int32_t start, int32_t end, uint16_t version, int32_t mode);

  int32_t image_start = 0;
  int32_t image_end = 0;
  int32_t current_block = 0;
  bool all_written = false;
  bool handled_this_round = false;
  int32_t round = 0;
  uint16_t target_version = 0;
  uint32_t target_address = 0;
  bool group_write = false;
  int32_t write_mode = fw_mode_hex;
  bool network_woken = false;
  std::vector<uint32_t> asleep_before_wake;
  std::vector<uint32_t> roviks_put_to_sleep;

 protected:
  void run() override;
  void answer() override;

 private:
  void write_single();
  bool write_flash_address(const std::string& own_port);
  void release_after_write(const std::string& own_port, bool reader_was_running);
  void show_devices_list();
};

// The commit's result to the flash indicator and, when the commit was sent, the events
// log's "firmware commit" line.
void fw_report_commit(bool commit_sent, bool accepted, uint32_t address, const std::string& own_port,
                      trobot_vodudoduz_parameters* device);

// The block text of the window: "Writing buffer: packet 0007/0120".
std::string fw_block_label(int32_t current_block, int32_t block_count);
// The progress bar position after a block: -1 leaves it; the unit on the port stops at 90.
int32_t fw_block_percent(int32_t current_block, int32_t block_count, uint32_t target_address);

}  // namespace vz
