// The modem's network tables (submaps, masks, zones, floors, sleeping robots), routed
// device blocks, distance adjustment and the diagnostic registers of a device. Each
// class is one library call; its answered record is kept on the device record.
#pragma once

#include <cstdint>
#include <optional>

#include "base/util/refusal_backoff.h"
#include "devices/requests/record_request.h"
#include "tessaro.h"

namespace vz {

using sleeping_list_block = raw_block<32>;
using submap_command_block = raw_block<33>;
using ranges_adjust_block = raw_block<64>;

// The modem speaks the longer masks and submap forms: a modem other than HW v2.7 with
// firmware 6303 or later.
bool modem_protocol_6303();

class trobot_async_robots_sleeping_list_write : public record_request<sleeping_list_block> {
 public:
  explicit trobot_async_robots_sleeping_list_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
};

class trobot_async_submap_command_write : public record_request<submap_command_block> {
 public:
  explicit trobot_async_submap_command_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  // A submap the modem added or deleted shows in its devices/submaps mask: the mask is
  // read again, which brings the submap into the map's list or takes it out.
  void answered() override;
};

class trobot_async_submap_parameters_read : public record_request<submap_params> {
 public:
  explicit trobot_async_submap_parameters_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  bool start_submap(uint8_t submap, uint8_t mode_byte);

  uint8_t mode = 0;  // what the caller does with the answer

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;  // the map's submap takes the answer
};

// A write started while the previous one waits or runs is written once more, right
// after it, with the latest parameters.
class trobot_async_submap_parameters_write : public record_request<submap_params> {
 public:
  explicit trobot_async_submap_parameters_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  bool start_params(const submap_params& parameters);
  bool start_with_mask(const submap_params& parameters, const mask_devices_and_submaps& devices_mask);

  mask_devices_and_submaps mask{};
  bool with_mask = false;
  bool pending_rewrite = false;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  bool start_or_mark();
  // The mask the run under way writes first, if any, and in which form.
  std::optional<mask_devices_and_submaps> mask_sent_;
  uint8_t long_masks_ = 0;
  bool rewriting_ = false;  // the run under way repeats the write before it
};

class trobot_async_router_updates_mask_read : public record_request<updates_mask> {
 public:
  explicit trobot_async_router_updates_mask_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_router_mask_devices_and_submaps_read : public record_request<mask_devices_and_submaps> {
 public:
  explicit trobot_async_router_mask_devices_and_submaps_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { long_masks_ = modem_protocol_6303() ? 1 : 0; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  uint8_t long_masks_ = 0;  // the run under way asks for the long form
};

class trobot_async_router_mask_devices_and_submaps_write : public record_request<mask_devices_and_submaps> {
 public:
  explicit trobot_async_router_mask_devices_and_submaps_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { long_masks_ = modem_protocol_6303() ? 1 : 0; }
  uint8_t call(uint8_t address, record_type& record) override;

 private:
  uint8_t long_masks_ = 0;  // the run under way sends the long form
};

class trobot_async_zones_item_write : public record_request<zones_part> {
 public:
  explicit trobot_async_zones_item_write(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
};

class trobot_async_zones_item_read : public record_request<zones_part> {
 public:
  explicit trobot_async_zones_item_read(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}
  // first: start from the first part, else read the next one.
  bool start_from(bool first);

  bool from_first = true;
  uint8_t more = 0;  // the modem has further parts (written by the call)

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { first_sent_ = from_first; }
  uint8_t call(uint8_t address, record_type& record) override;

 private:
  bool first_sent_ = true;  // the run under way asks for the first part
};

class trobot_async_floors_write : public record_request<floors> {
 public:
  explicit trobot_async_floors_write(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  // The main unit's answer reaches the map's floors.
  void answered() override;
};

class trobot_async_floors_read : public record_request<floors> {
 public:
  explicit trobot_async_floors_read(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  // The main unit's answer reaches the map's floors.
  void answered() override;
};

class trobot_async_rf_scan_cmd_write : public record_request<radio_scan_freq> {
 public:
  explicit trobot_async_rf_scan_cmd_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
};

// count 0 reads the device itself and counts; otherwise the modem's copy, uncounted.
class trobot_async_routed_device_params_read : public record_request<routed_device_params> {
 public:
  explicit trobot_async_routed_device_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;
  bool start_count(uint8_t entries);

  uint8_t count = 0;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { count_sent_ = count; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;  // the device's rows take the answer

 private:
  uint8_t count_sent_ = 0;  // the entries the run under way asks for
};

class trobot_async_ranges_adj_read : public record_request<ranges_adjust_block> {
 public:
  explicit trobot_async_ranges_adj_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;  // the distance table takes the device's pair flags
};

class trobot_async_ranges_adj_write : public record_request<ranges_adjust_block> {
 public:
  explicit trobot_async_ranges_adj_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
};

class trobot_async_read_debug_registers : public record_request<debug_regs> {
 public:
  explicit trobot_async_read_debug_registers(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_write_debug_registers : public record_request<debug_regs> {
 public:
  explicit trobot_async_write_debug_registers(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_read_gyro_data : public record_request<gyroscope_data> {
 public:
  explicit trobot_async_read_gyro_data(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_read_us_ampl_selfcal_state : public record_request<ultrasound_ampl_selfcal_state> {
 public:
  explicit trobot_async_read_us_ampl_selfcal_state(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}

  // Devices without the self-calibration amplifier refuse its state on every turn.
  refusal_backoff refusals;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_write_us_ampl_selfcal_cmd : public record_request<ultrasound_ampl_selfcal_cmd> {
 public:
  explicit trobot_async_write_us_ampl_selfcal_cmd(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  bool start_command(const ultrasound_ampl_selfcal_cmd& command, uint32_t command_value);

  uint32_t value = 0;  // what the command's follow-up reports

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

}  // namespace vz
