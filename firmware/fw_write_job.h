// The device request that writes the loaded firmware image into a device. Like every
// request it is an item of the one queue; the start of a write creates it once per target
// record, keeps it there and starts it with the extent, the target's version and the
// write mode. Its work runs on the GUI thread and holds the queue for the whole write
// (the queue's exclusive mark), letting window messages through after each block.
//
// The plain write: the port hold and the paused reader, the flash address, the 32-byte
// blocks each checked against the device's sum echo, the commit only when the echoes
// allow it, the verdict, and the release of everything taken, whatever the result.
// Newer beacons take the write in rounds instead: a silent target is waited for (and the
// network woken), blocks that did not get through are sent again in the next of up to
// eight rounds, the install command is retried, and an appended section follows as
// device-file items. With the group box checked the image goes to the modem on the main
// port, which broadcasts every block to all units of the target's kind and reports which
// blocks each holds; missing ones go out again in the next round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/requests/async_items.h"
#include "firmware/fw_image.h"

namespace vz {

// The most rounds a round-based write runs, and the most blocks a broadcast can number
// (its block indices are 16-bit; the hubrex units' counts cover 65 536 blocks).
constexpr int32_t kFwMaxRounds = 8;
constexpr int32_t kFwBlockBytes = 32;
// How long the end of a write waits while the window shows the result.
constexpr int32_t kFwReleaseWaitMs = 2000;
constexpr int32_t kFwBroadcastMaxBlocks = 65536;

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
  // Taken as the write starts, for the telling of a write the link cut off: the port the
  // target was reached through and the firmware it ran.
  std::string start_port_text;
  std::string start_version_text;

 protected:
  void run() override;
  void answer() override;

 private:
  // Gives back what a single write took when it goes out of scope, however the write
  // ends; release() does it at the normal end.
  struct hold {
    trobot_async_firmware_update& job;
    std::string port;
    bool reader = false;
    bool armed = true;
    ~hold() {
      if (armed) job.release_after_write(port, reader);
    }
    void release() {
      armed = false;
      job.release_after_write(port, reader);
    }
  };
  void write_single();
  void write_single_retry();
  void write_broadcast();
  void write_broadcast_hubrex();
  // Forgets the devices a former write woke or quieted.
  void clear_wake_lists();
  // The port hold, the paused reader and the queue's exclusive mark of the single writes;
  // the target alone shown as being written.
  bool take_port_and_queue(const std::string& own_port);
  bool write_flash_address(const std::string& own_port);
  bool write_flash_address_tries(const std::string& own_port, int32_t tries, bool second_series);
  bool send_rounds(const std::string& own_port, bool& refused);
  bool send_appended_section(const std::string& own_port);
  void release_after_write(const std::string& own_port, bool reader_was_running);
  // The single writes' result: the item's outcome, the target's state, the list, the wait.
  void finish_single(bool written);
  // A write that stopped at a block that did not go (the port went, the target fell
  // silent) tells the window and the indicator what was sent and what the target holds.
  void report_cut(const std::string& own_port, int32_t sent, int32_t block_count);
  // The end of a broadcast: the exclusive mark off, the job done.
  void release_broadcast();
  bool broadcast_block(int32_t block, bool hubrex, uint32_t cpu_id);
  void broadcast_round(int32_t r, bool hubrex, uint32_t cpu_id);
  void begin_broadcast(const char* note);
  void first_broadcast_round(int32_t block_count);
  void end_broadcast(bool ok);
  void show_devices_list();
  void show_units_list(size_t units);
  void show_round_strips();
  void show_round_block_progress();
  void show_error_blocks();
  void show_error_ranges();
};

// The commit's result to the flash indicator and, when the commit was sent, the events
// log's "firmware commit" line.
void fw_report_commit(bool commit_sent, bool accepted, uint32_t address, const std::string& own_port,
                      trobot_vodudoduz_parameters* device);

// What a write cut off by the link tells: why it stopped, how far it got, and that the
// target keeps the firmware it ran since the install command was never sent.
std::string fw_cut_text(const std::string& device, const std::string& port, bool port_gone, int32_t sent,
                        int32_t block_count, const std::string& version_before);

// 32 bytes of the program's image from offset (0xFF past its end).
void fw_copy_image_block(int32_t offset, uint8_t* block);

// "0007/0120": a count out of a total, four digits each.
std::string fw_count_text(int32_t n, int32_t total);
// The block text of the window: "Writing buffer: packet 0007/0120".
std::string fw_block_label(int32_t current_block, int32_t block_count);

}  // namespace vz
