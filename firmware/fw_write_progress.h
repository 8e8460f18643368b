// The progress of the running firmware write, one record for the whole program: written
// by the write job, read by the firmware window (block strips, progress texts) and by the
// flash indicator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

// A device's part in the write.
enum fw_device_state : uint8_t {
  fw_device_not_involved = 0,
  fw_device_being_written = 1,
  fw_device_written = 2,
  fw_device_failed = 3,
};

constexpr int kFwRounds = 8;

struct fw_write_progress_record {
  int32_t block_count = 0;
  int32_t current_block = -1;
  int32_t round = -1;  // -1 while no round-based write runs
  bool group_run = false;
  // The request address of the device being written; 255 is the unit on the port, whose
  // share of the progress ends at 90 %: its restart after the blocks is the rest.
  int32_t target_address = -1;
  // [0]: each block's current status (0 not written, 1..99 share of the devices holding
  // it, 100 written); [1..8]: what rounds 1..8 reached.
  std::array<std::vector<uint8_t>, kFwRounds + 1> block_status;
  std::vector<uint8_t> block_error;  // 1 where the block is not written
  std::array<uint8_t, 256> device_state{};
  std::array<uint32_t, 256> device_cpu_id{};

  // Sizes the per-block arrays for n blocks, every entry 0.
  void set_block_count(int32_t n);
  void clear_device_states() { device_state.fill(fw_device_not_involved); }
};

fw_write_progress_record& fw_write_progress();

// A broadcast round's status of a block: the current status takes it; round 0 puts it in
// strip 1 too; a later round puts 100 in its own strip only when no earlier strip holds
// 100 for the block, and any other value as it is. So each strip shows what its round
// completed.
void fw_set_block_status(fw_write_progress_record& p, int32_t round, int32_t block, uint8_t status);

// The window's lists: the devices (addresses 0..254 not uninvolved, " OK" once written),
// the hubrex units by their CPU ids, the failed blocks one by one, and the failed blocks
// as ranges of 256 ("256..511") where the range's first block failed.
std::string fw_devices_list_text(const fw_write_progress_record& p);
std::string fw_units_list_text(const fw_write_progress_record& p, size_t unit_count);
std::string fw_error_blocks_text(const fw_write_progress_record& p);
std::string fw_error_ranges_text(const fw_write_progress_record& p);

}  // namespace vz
