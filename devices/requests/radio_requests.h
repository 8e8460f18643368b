// The radio chip's register blocks of one device: the block read, which also keeps the
// one-shot rule of the second (TX) block, and the block write with its attempt limit.
#pragma once

#include <cstdint>
#include <optional>

#include "devices/records/radio_settings_set.h"
#include "devices/requests/async_items.h"
#include "tessaro.h"

namespace vz {

static_assert(sizeof(radio_parameters_regs) == 31);

// Reads one register block (main or TX, by the settings set's block selector).
class trobot_async_cc1101_parameters_regs : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_cc1101_parameters_regs(trobot_vodudoduz_parameters* d)
      : trobot_async_any_modbus_item(d, false) {}
  const request_traits& traits() const override;

  // Submits; a queued item remembers the set it reads.
  bool start(tradio_settings_set* set);

  tradio_settings_set* settings = nullptr;
  uint8_t buffer[64] = {};

 protected:
  void run() override;
  bool prepare(exchange_job& job) override;
  void answer() override;
};

// Writes the radio items of one block. A change that keeps failing is dropped after
// the setting radio_write_max_attempts (0 or less: never).
class trobot_async_write_cc1101_parameters_regs : public trobot_async_any_modbus_item {
 public:
  trobot_async_write_cc1101_parameters_regs(trobot_vodudoduz_parameters* d, uint8_t block)
      : trobot_async_any_modbus_item(d, false), block_selector(block) {}
  const request_traits& traits() const override;

  // Copies the record; a queued item is moved up and keeps its set.
  bool start(const radio_parameters_regs& r, tradio_settings_set* set);

  radio_parameters_regs record{};
  routed_list_follow_up routed;
  uint8_t block_selector;
  tradio_settings_set* settings = nullptr;
  // After a good write, the device of this address gets `follow_up_value` in its
  // paired-address row and writes its routed-device parameters (0: none).
  int32_t follow_up_address = 0;
  int32_t follow_up_value = 0;
  bool address_only = false;  // the next run writes the address item only
  // Items started while a run was under way: written once that run has ended.
  struct waiting_write {
    radio_parameters_regs record;
    tradio_settings_set* settings;
  };
  std::optional<waiting_write> waiting;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;

 private:
  // A submitted write counts in flight and shows its map-load step.
  void submitted(tradio_settings_set* set);
  void count_attempt();
  void settle_rows();
  void apply_follow_up();
};

// Sets the radio chip's own address.
class trobot_async_write_cc1101_address : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_write_cc1101_address(trobot_vodudoduz_parameters* d)
      : trobot_async_any_modbus_item(d, true) {}
  const request_traits& traits() const override;

  bool start(uint8_t address);

  uint8_t new_address = 0;

 protected:
  void run() override;
  bool prepare(exchange_job& job) override;
  void answer() override;
};

}  // namespace vz
