// A device as a firmware target: the flash address, 32-byte blocks answered with the
// sum of their data, the start command that commits what was written (each target with
// its own guard), the flash dump area reached by 16-bit offsets, and device files kept
// part by part.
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

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;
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

  std::set<uint32_t> spoiled_offsets_;
  mutable std::mutex lock_;
  std::map<uint8_t, device_state> states_;
};

}  // namespace devsim
