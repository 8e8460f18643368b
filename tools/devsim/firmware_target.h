// A device as a firmware target: the flash address, 32-byte blocks answered with the
// sum of their data, the start command that commits what was written (each target with
// its own guard), the flash dump area reached by 16-bit offsets, and device files kept
// part by part. Around a write: units that sleep (and the wake broadcast that wakes them
// all), a target that stays silent for a number of flash-address tries, blocks a unit
// refuses for a number of writes, and the modem's broadcast update, which sends every
// block to all units of a kind (or to the hubrex units by CPU id) and reports per round
// which blocks each unit holds.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class firmware_target : public register_behaviour {
 public:
  enum class image { main, sbc, file };
  static constexpr uint8_t kRefused = 3;
  static constexpr size_t kDumpSpan = 0x10000;

  explicit firmware_target(sim_network& net);

  // While set, block answers echo a sum one off: the device claims it stored other bytes.
  std::atomic<bool> wrong_sum_echo{false};

  // Blocks written at these offsets (of the main image) echo a sum one off, the others
  // their true sum: a device that received some blocks spoiled.
  void spoil_echo_at(uint32_t offset);
  // A commit of the main image makes the device report this version from then on, as a
  // device restarted on its new firmware does.
  void set_version_after_commit(uint8_t address, uint8_t major, uint8_t minor, uint8_t build);

  // Bytes written to an image (0xFF where nothing was), and how often it was committed.
  std::vector<uint8_t> image_bytes(uint8_t address, image which, uint32_t offset, size_t length) const;
  int commits(uint8_t address, image which) const;
  uint32_t flash_address(uint8_t address) const;
  // The flash dump area (64 KiB).
  std::vector<uint8_t> dump_bytes(uint8_t address, uint32_t offset, size_t length) const;
  void set_dump_bytes(uint8_t address, uint32_t offset, const std::vector<uint8_t>& bytes);
  // One part of a device file (up to 128 data bytes) at its register.
  void set_file_part(uint8_t address, uint16_t reg, uint16_t part, std::vector<uint8_t> bytes);
  std::vector<uint8_t> file_part(uint8_t address, uint16_t reg, uint16_t part) const;
  // The device answers reads of its files as a unit that numbers them: every item echoes
  // the file id, and the last one carries the file's checksum (the sum of the CRC-16 of
  // each item's data). Off by default: the other files answer as they were written.
  void number_files(uint8_t address);
  // Faults of a numbering device: one item of a file answers with another file's id; the
  // checksum of a file is reported one off.
  void spoil_file_echo(uint8_t address, uint16_t file_id, uint16_t part, uint8_t echo);
  void spoil_file_sum(uint8_t address, uint16_t file_id);

  // ---- Sleep and silence ----
  // The exception with which the modem answers for a unit behind it that does not answer.
  static constexpr uint8_t kNoAnswerFromUnit = 0x0B;
  // A sleeping unit takes no flash address until a wake reaches it: its own, or the wake
  // broadcast to address 0, which wakes every unit. Sleep commands put a radio unit (not
  // the unit on the port) to sleep.
  void put_to_sleep(uint8_t address);
  bool asleep(uint8_t address) const;
  // Wake broadcast frames seen (nobody answers a broadcast, so each is tried again).
  int wake_broadcasts() const;
  // The next `tries` flash-address writes to the unit go unanswered (each library call
  // makes several tries).
  void silent_for_address_tries(uint8_t address, int tries);
  // Flash-address writes the unit was sent.
  int address_tries(uint8_t address) const;
  // The next `writes` writes of the main-image block at offset are refused.
  void refuse_block_writes(uint8_t address, uint32_t offset, int writes);
  // Writes of main-image blocks the unit took, by offset, in the order they came.
  std::vector<uint32_t> blocks_taken(uint8_t address) const;

  // ---- Broadcast update through the modem on the port ----
  // In its first `rounds` rounds the unit (radio address) misses these block indices.
  void miss_broadcast_blocks(uint8_t address, std::set<uint32_t> blocks, int rounds);
  // Hubrex units of the super-map, by CPU id (24 bits); the same misses by CPU id; a unit
  // that reports a failure.
  void add_hubrex_unit(uint32_t cpu_id);
  void miss_hubrex_blocks(uint32_t cpu_id, std::set<uint32_t> blocks, int rounds);
  void fail_hubrex_unit(uint32_t cpu_id);
  std::vector<uint8_t> hubrex_image(uint32_t cpu_id, size_t length) const;
  // After each round the modem reports this run state (else 3 when every unit holds
  // every block, 1 otherwise).
  void set_run_state_after_round(uint8_t state);
  // The next `answers` block commands of a broadcast are answered busy (exception 6).
  void busy_block_commands(int answers);
  // The next `reads` status reads of the broadcast are answered short, so they fail.
  void fail_status_reads(int reads);
  // Broadcast commands seen (first byte each), block commands by index in order, and the
  // start command's bytes.
  std::vector<uint8_t> broadcast_commands() const;
  std::vector<uint32_t> broadcast_blocks() const;
  std::vector<uint8_t> broadcast_start() const;
  int hubrex_queries(uint32_t cpu_id) const;

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;
  void observe(const request_info& rq) override;
  bool confirmed_when_relayed(uint16_t reg) const override;

 private:
  struct device_state {
    uint32_t flash_address = 0;
    std::map<image, std::map<uint32_t, uint8_t>> images;
    std::map<image, int> commits;
    std::vector<uint8_t> dump = std::vector<uint8_t>(kDumpSpan, 0xFF);
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> file_parts;
    // XOR of every data byte since the flash address, echoed in the answer's high byte.
    uint8_t running_xor = 0;
    std::optional<std::array<uint8_t, 3>> version_after_commit;
    bool numbered_files = false;
    std::map<std::pair<uint16_t, uint16_t>, uint8_t> spoiled_echoes;  // (file, part) -> echo
    std::set<uint16_t> spoiled_sums;
  };
  void number_answer(const device_state& s, uint16_t reg, uint16_t part, std::vector<uint8_t>& out) const;
  write_outcome store_block(device_state& s, image which, uint32_t offset, const std::vector<uint8_t>& data);
  // The modem's side of the broadcast (lock_ held).
  std::optional<write_outcome> broadcast_command(const std::vector<uint8_t>& d);
  std::vector<uint8_t> broadcast_status() const;
  std::vector<uint8_t> hubrex_status(uint32_t cpu_id) const;

  struct unit_broadcast {
    std::set<uint32_t> held;
    std::set<uint32_t> missing;
    int miss_rounds = 0;
    bool failed = false;
    std::map<uint32_t, uint8_t> image;  // hubrex units keep their bytes here
    int queries = 0;
  };
  struct broadcast_run {
    bool active = false;
    bool hubrex = false;
    uint8_t kind = 0;
    uint32_t block_count = 0;
    int round = 0;
    uint8_t run_state = 0;
    std::vector<uint8_t> start;
    std::optional<uint32_t> queried;
  };

  sim_network& net_;
  std::set<uint32_t> spoiled_offsets_;
  std::set<uint8_t> asleep_;
  int wake_broadcasts_ = 0;
  std::map<uint8_t, int> silent_tries_, address_tries_;
  std::map<std::pair<uint8_t, uint32_t>, int> refused_blocks_;
  std::map<uint8_t, std::vector<uint32_t>> blocks_taken_;
  std::map<uint8_t, unit_broadcast> radio_units_;
  std::map<uint32_t, unit_broadcast> hubrex_units_;
  std::optional<uint8_t> run_state_after_round_;
  int failing_status_reads_ = 0;
  int busy_block_commands_ = 0;
  broadcast_run run_;
  std::vector<uint8_t> commands_;
  std::vector<uint32_t> command_blocks_;
  mutable std::mutex lock_;
  std::map<uint8_t, device_state> states_;
};

}  // namespace devsim
